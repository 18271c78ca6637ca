// Which output shows the scene and which get covers as outputs come and
// go, and how many real pixels each surface draws.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/wayland/output_roles.h"

using wayland::OutputId;
using wayland::OutputRoles;

namespace {

// One step of what the compositor tells: "+N" output N added, "-N"
// removed, "eN" the scene entered N, "lN" it left N, "x" the scene's
// surface closed (made again).
void play(OutputRoles& roles, const std::vector<std::string>& steps) {
  for (const std::string& s : steps) {
    const OutputId id = s.size() > 1 ? OutputId(std::stoul(s.substr(1))) : 0;
    switch (s[0]) {
      case '+': roles.added(id); break;
      case '-': roles.removed(id); break;
      case 'e': roles.sceneEntered(id); break;
      case 'l': roles.sceneLeft(id); break;
      case 'x': roles.sceneLost(); break;
    }
  }
}

}  // namespace

TEST(WaylandOutputRoles, TheSceneStaysWhereItFirstEnteredAndEveryOtherOutputIsCovered) {
  struct Case {
    const char* what;
    std::vector<std::string> steps;
    std::optional<OutputId> scene;
    std::vector<OutputId> covered;
  };
  const Case cases[] = {
      {"one output", {"+1", "e1"}, 1, {}},
      {"the focused one of two, not the first listed", {"+1", "+2", "e2"}, 2, {1}},
      {"no cover before the scene's output is known", {"+1", "+2", "+3"}, std::nullopt, {}},
      {"a later enter does not move it", {"+1", "+2", "e1", "e2"}, 1, {2}},
      {"an output added during the run is covered", {"+1", "+2", "e1", "+3"}, 1, {2, 3}},
      {"a removed output loses its cover", {"+1", "+2", "+3", "e2", "-3"}, 2, {1}},
      {"left, it goes with the output it is still on", {"+1", "+2", "e1", "e2", "l1"}, 2, {1}},
      {"its output removed while on another too", {"+1", "+2", "e1", "e2", "-1"}, 2, {}},
      {"its output removed: no scene until it enters again", {"+1", "+2", "e1", "-1"}, std::nullopt, {}},
      {"made again on the output that remains", {"+1", "+2", "+3", "e1", "-1", "x", "e2"}, 2, {3}},
      {"an enter of an output it does not know counts for nothing", {"+1", "e9", "e1"}, 1, {}},
  };
  for (const Case& c : cases) {
    OutputRoles roles;
    play(roles, c.steps);
    EXPECT_EQ(roles.scene(), c.scene) << c.what;
    EXPECT_EQ(roles.covered(), c.covered) << c.what;
  }
}

TEST(WaylandOutputRoles, TheSceneFallsBackToTheFirstOutputThatRemains) {
  OutputRoles roles;
  EXPECT_EQ(roles.fallback(), std::nullopt);
  play(roles, {"+4", "+5", "+6", "e4", "-4", "x"});
  EXPECT_EQ(roles.fallback(), OutputId(5));
  EXPECT_EQ(roles.scene(), std::nullopt);
}

TEST(WaylandBufferPlan, TheBufferHasTheOutputsRealPixels) {
  struct Case {
    int width, height, outputScale, preferred120;
    bool viewporter;
    int pixelsWide, pixelsHigh, bufferScale;
    bool viewport;
    const char* scale;
  };
  const Case cases[] = {
      {1920, 1080, 1, 0, true, 1920, 1080, 1, false, "1"},
      // A 3840 x 2160 output at scale 2: its real pixels, not a magnified half.
      {1920, 1080, 2, 0, true, 3840, 2160, 2, false, "2"},
      {1920, 1080, 2, 0, false, 3840, 2160, 2, false, "2"},
      // Fractional scale, where offered with the viewporter, wins.
      {1280, 720, 2, 180, true, 1920, 1080, 1, true, "1.5"},
      {1536, 864, 2, 150, true, 1920, 1080, 1, true, "1.25"},
      // Without the viewporter a fractional scale cannot be shown.
      {1280, 720, 2, 180, false, 2560, 1440, 2, false, "2"},
      // Nothing configured yet: one pixel, never an empty buffer.
      {0, 0, 1, 0, true, 1, 1, 1, false, "1"},
  };
  for (const Case& c : cases) {
    const auto plan = wayland::planBuffer(c.width, c.height, c.outputScale, c.preferred120, c.viewporter);
    const std::string what = std::to_string(c.width) + "x" + std::to_string(c.height) + " scale " +
                             std::to_string(c.outputScale) + " fraction " + std::to_string(c.preferred120);
    EXPECT_EQ(plan.width, c.pixelsWide) << what;
    EXPECT_EQ(plan.height, c.pixelsHigh) << what;
    EXPECT_EQ(plan.bufferScale, c.bufferScale) << what;
    EXPECT_EQ(plan.viewport, c.viewport) << what;
    EXPECT_EQ(wayland::scaleText(plan.scale), c.scale) << what;
  }
}

TEST(WaylandBufferPlan, TheDiagnosticsLineNamesTheOutputItsPixelsScaleAndRole) {
  const auto plan = wayland::planBuffer(1920, 1080, 2, 0, true);
  EXPECT_EQ(wayland::outputLine("HEADLESS-1", plan, true), "output HEADLESS-1: 3840x2160 pixels, scale 2, scene");
  EXPECT_EQ(wayland::outputLine("DP-2", wayland::planBuffer(1280, 1024, 1, 0, true), false),
            "output DP-2: 1280x1024 pixels, scale 1, cover");
}
