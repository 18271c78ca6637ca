// Run mode's monitors worked out without an X server: Xinerama's heads as
// monitors where RandR lists fewer, and which layout takes back the saver's
// own mode switch when others changed the layout meanwhile.
#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <utility>

#include "platform/x11/monitor_layout.h"

namespace x11 {

// GoogleTest finds PrintTo by argument-dependent lookup, so it has to stand in the type's own
// namespace to be used in failure messages.
void PrintTo(const Monitor& m, std::ostream* os) {
  *os << m.width << "x" << m.height << "+" << m.x << "+" << m.y << (m.primary ? " primary" : "");
}

// Prints only the number of outputs: two states that differ just in which outputs they drive look
// alike in a failure message.
void PrintTo(const CrtcState& c, std::ostream* os) {
  *os << "crtc " << c.crtc << " mode " << c.mode << " at " << c.x << "," << c.y << " rotation " << c.rotation
      << " outputs " << c.outputs.size();
}

// Leaves out valid and main, so a difference in those two does not show in the text.
void PrintTo(const ScreenLayout& l, std::ostream* os) {
  *os << l.width << "x" << l.height << " (" << l.mmWidth << "x" << l.mmHeight << " mm) primary " << l.primary
      << ", crtcs:";
  for (const CrtcState& c : l.crtcs) {
    *os << " [";
    PrintTo(c, os);
    *os << "]";
  }
}

}  // namespace x11

using x11::coverRects;
using x11::CrtcState;
using x11::Monitor;
using x11::Rect;
using x11::ScreenLayout;
using x11::undoSwitch;

TEST(HeadsAsMonitors, ThePrimaryIsRandrsWhereItStarts) {
  struct Case {
    const char* what;
    std::vector<Rect> heads;
    std::vector<Monitor> listed;  // RandR's monitors
    std::vector<Monitor> monitors;
  };
  // RandR's primary is matched to a head by its top left corner: 1024,0 picks the second head,
  // while 10,10 is no head's corner and falls back to the first. Each row expects exactly one
  // primary, with the heads in their given order and sizes.
  const Case cases[] = {
      {"RandR lists the first screen's",
       {{0, 0, 800, 600}, {800, 0, 800, 600}},
       {{0, 0, 800, 600, true}},
       {{0, 0, 800, 600, true}, {800, 0, 800, 600, false}}},
      {"RandR's primary on the second head",
       {{0, 0, 1024, 768}, {1024, 0, 1024, 768}},
       {{1024, 0, 1024, 768, true}},
       {{0, 0, 1024, 768, false}, {1024, 0, 1024, 768, true}}},
      {"RandR lists nothing: the first head",
       {{0, 0, 800, 600}, {0, 600, 800, 600}},
       {},
       {{0, 0, 800, 600, true}, {0, 600, 800, 600, false}}},
      {"RandR's primary at no head's corner: the first head",
       {{0, 0, 800, 600}, {800, 0, 800, 600}},
       {{10, 10, 640, 480, true}},
       {{0, 0, 800, 600, true}, {800, 0, 800, 600, false}}},
      {"two heads at the same place: the first of them",
       {{0, 0, 800, 600}, {0, 0, 800, 600}, {800, 0, 800, 600}},
       {{0, 0, 800, 600, true}},
       {{0, 0, 800, 600, true}, {0, 0, 800, 600, false}, {800, 0, 800, 600, false}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(x11::headsAsMonitors(c.heads, c.listed), c.monitors);
  }
}

// The shell's covers come from the shared rule: a second head beside the
// scene is covered whole.
TEST(HeadsAsMonitors, TheOtherHeadsAreCovered) {
  const auto monitors = x11::headsAsMonitors({{0, 0, 800, 600}, {800, 0, 800, 600}}, {{0, 0, 800, 600, true}});
  ASSERT_EQ(monitors.size(), 2u);
  EXPECT_EQ(coverRects(monitors[0], {monitors[1]}), (std::vector<Rect>{{800, 0, 800, 600}}));
}

namespace {

// The three kinds of id use separate ranges, so one passed in place of another matches nothing.
// Mode 0 stands for a CRTC that is off.
constexpr RRCrtc kMain = 1, kSecond = 2, kThird = 3;
constexpr RROutput kMainOut = 100, kSecondOut = 101, kThirdOut = 102;
constexpr RRMode k1024 = 10, k800 = 11, k640 = 12;

// The size lookup handed to undoSwitch. For a mode not in the table, 0 included, it returns false
// and leaves width and height as they were.
bool sizeOf(RRMode mode, int& width, int& height) {
  static const std::map<RRMode, std::pair<int, int>> sizes = {
      {k1024, {1024, 768}}, {k800, {800, 600}}, {k640, {640, 480}}};
  const auto it = sizes.find(mode);
  if (it == sizes.end()) return false;
  width = it->second.first;
  height = it->second.second;
  return true;
}

// Two monitors side by side, the primary at the left; a third output off.
ScreenLayout desktop() {
  ScreenLayout l;
  l.valid = true;
  l.width = 2048;
  l.height = 768;
  l.mmWidth = 542;
  l.mmHeight = 203;
  l.primary = kMainOut;
  l.main = kMain;
  // The cases below change entries by position: 0 is the main CRTC, 1 the second, 2 the one that
  // is off.
  l.crtcs = {{kMain, k1024, 0, 0, RR_Rotate_0, {kMainOut}},
             {kSecond, k1024, 1024, 0, RR_Rotate_0, {kSecondOut}},
             {kThird, 0, 0, 0, RR_Rotate_0, {}}};
  return l;
}

// The desktop with the main CRTC switched to 800 x 600 where it stands.
ScreenLayout switched() {
  // The screen stays 2048 x 768 and the second monitor stays at 1024, so the columns from 800 to
  // 1023 belong to no monitor.
  ScreenLayout l = desktop();
  l.crtcs[0].mode = k800;
  return l;
}

}  // namespace

TEST(UndoSwitch, OnlyTheSaversOwnSwitchComesBack) {
  struct Case {
    const char* what;
    ScreenLayout now;
    ScreenLayout expected;
  };
  std::vector<Case> cases;
  {
    // Nothing else changed: exactly the desktop, its millimetres too.
    cases.push_back({"nothing else changed", switched(), desktop()});
  }
  {
    ScreenLayout now = switched();
    now.crtcs[2] = {kThird, k800, 2048, 0, RR_Rotate_0, {kThirdOut}};
    // 2048 + 800. The restored 1024 x 768 fits inside this, so size and millimetres are expected
    // unchanged.
    now.width = 2848;
    now.mmWidth = 754;
    ScreenLayout expected = now;
    expected.crtcs[0].mode = k1024;
    cases.push_back({"a monitor turned on meanwhile stays on", now, expected});
  }
  {
    ScreenLayout now = switched();
    now.crtcs[1] = {kSecond, 0, 0, 0, RR_Rotate_0, {}};
    // The screen has shrunk to the switched monitor, so 1024 x 768 no longer fits and the undo has
    // to enlarge it. Millimetres grow in proportion with the fraction dropped: 203.52 becomes 203.
    now.width = 800;
    now.height = 600;
    now.mmWidth = 212;
    now.mmHeight = 159;
    ScreenLayout expected = now;
    expected.crtcs[0].mode = k1024;
    expected.width = 1024;
    expected.height = 768;
    expected.mmWidth = 271;  // 212 * 1024 / 800
    expected.mmHeight = 203;  // 159 * 768 / 600
    cases.push_back({"a monitor turned off meanwhile stays off", now, expected});
  }
  {
    ScreenLayout now = switched();
    // 640 x 480 turned by 90 degrees takes 480 x 640, so the right edge is 2048 + 480 = 2528;
    // unturned it would be 2688.
    now.crtcs[2] = {kThird, k640, 2048, 0, RR_Rotate_90, {kThirdOut}};
    now.width = 2528;
    now.mmWidth = 669;
    ScreenLayout expected = now;
    expected.crtcs[0].mode = k1024;
    expected.width = 2048 + 480;  // turned sideways: 480 wide
    expected.height = 768;
    expected.mmWidth = 669;
    cases.push_back({"a sideways monitor added keeps its turned size", now, expected});
  }
  {
    ScreenLayout now = switched();
    now.primary = kSecondOut;
    // Everything but the primary goes back: the switch changes only the main CRTC's mode, so a
    // different primary is someone else's choice.
    ScreenLayout expected = desktop();
    expected.primary = kSecondOut;
    cases.push_back({"a primary chosen by someone else stays chosen", now, expected});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // k800 is the mode the saver set; the undo applies only while the main CRTC still has it.
    const auto target = undoSwitch(desktop(), c.now, k800, sizeOf);
    // An ASSERT, not an EXPECT, since the next line dereferences the optional.
    ASSERT_TRUE(target.has_value());
    EXPECT_EQ(*target, c.expected);
  }
}

TEST(UndoSwitch, LeavesAMainMonitorThatSomeoneElseChanged) {
  struct Case {
    const char* what;
    ScreenLayout now;
  };
  ScreenLayout otherMode = switched();
  otherMode.crtcs[0].mode = k640;
  ScreenLayout off = switched();
  off.crtcs[0] = {kMain, 0, 0, 0, RR_Rotate_0, {}};
  ScreenLayout gone = switched();
  // Removes kMain, which leaves kSecond at position 0.
  gone.crtcs.erase(gone.crtcs.begin());
  ScreenLayout unread = switched();
  // Apart from this flag the layout equals switched(), which the test above expects to be undone,
  // so the flag alone has to stop it.
  unread.valid = false;
  const Case cases[] = {{"set to another mode", otherMode},
                        {"turned off", off},
                        {"no longer there", gone},
                        {"a layout that could not be read", unread}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(undoSwitch(desktop(), c.now, k800, sizeOf).has_value());
  }
}
