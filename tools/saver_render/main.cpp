// saver-render: starts the saver without a window (FormCreate, FormActivate),
// runs N ticks, draws one frame offscreen and writes it as a PNG.
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#include "app/simulation.h"
#include "../common/headless_flags.h"
#include "render/egl_context.h"
#include "render/scene_view.h"
#include "settings/memory_key_store.h"
#include "settings/settings.h"

namespace {

constexpr const char* kUsage =
    "usage: saver-render --out FILE.png [--ticks N] [--speed N] [--clock N] [--rot N] [--star N]\n"
    "                    [--size WxH] [--dpi N] [--clock-text TEXT] [--clock-only 1]\n"
    "  Starts the saver headless with the given settings (the others at their\n"
    "  defaults), runs N ticks (default 0) with the clock showing TEXT (default\n"
    "  00:00:00), and draws one frame of W x H pixels (default 800x600) at N\n"
    "  pixels per inch (default 96) into FILE.png.  With --clock-only 1 the\n"
    "  frame holds the clock alone, on black.\n";

// Exit code 2 marks a bad command line, apart from the 1 of a failed run.
int usage() {
  std::cerr << kUsage;
  return 2;
}

using headless::parseNumber;

// Splits at the first x, so 800x600 gives 800 and 600, while 800x600x2 fails because 600x2 is not
// wholly a number. w may already be overwritten when the result is false. The upper bound keeps
// width * height * 4 at 2^30 or less, within an int.
bool parseSize(const std::string& text, int& w, int& h) {
  const auto x = text.find('x');
  return x != std::string::npos && parseNumber(text.substr(0, x), w) && parseNumber(text.substr(x + 1), h) &&
         w > 0 && h > 0 && w <= 16384 && h <= 16384;
}

}  // namespace

int main(int argc, char** argv) {
  std::uint64_t ticks = 0;
  int width = 800, height = 600;
  double dpi = 96;
  std::string out, clockText = "00:00:00";
  bool clockTextGiven = false, clockOnly = false;
  settings::MemoryKeyStore store;

  for (int i = 1; i < argc; ++i) {
    const std::string flag = argv[i];
    if (flag == "--help" || flag == "-h") {
      std::cout << kUsage;
      return 0;
    }
    // Every flag other than help takes a value, which is why --clock-only needs its 0 or 1.
    if (i + 1 >= argc) return usage();
    const std::string value = argv[++i];
    if (flag == "--ticks") {
      // The target is unsigned, so a negative count does not parse and ends in the usage text.
      if (!parseNumber(value, ticks)) return usage();
    } else if (flag == "--size") {
      if (!parseSize(value, width, height)) return usage();
    } else if (flag == "--dpi") {
      int d = 0;
      if (!parseNumber(value, d) || d <= 0) return usage();
      dpi = d;
    } else if (flag == "--clock-text") {
      clockText = value;
      clockTextGiven = true;
    } else if (flag == "--clock-only") {
      if (value != "0" && value != "1") return usage();
      clockOnly = value == "1";
    } else if (flag == "--out") {
      out = value;
    } else if (headless::storeSettingFlag(flag, value, store) != headless::FlagResult::Stored) {
      // An unknown flag and a setting with a bad number both end here.
      return usage();
    }
  }
  if (out.empty()) return usage();

  try {
    // The store must be filled by now: the flags are all parsed before the simulation is built on
    // it.
    app::Simulation sim(store, clockText);
    for (const std::string& m : sim.messages()) std::cerr << "saver-render: " << m << "\n";
    sim.runTicks(ticks);
    // Before the first tick the clock still shows the description's text.
    scene::Scene& scene = sim.window().sceneForTesting();
    // Set after the ticks, so that the requested text is what the frame shows even with --ticks 0.
    // Without the flag the text stays as the run left it.
    if (clockTextGiven) scene.at("HUDText1").as<scene::THUDText>().Text = clockText;
    if (clockOnly) {
      // Everything under the root but the clock and the camera it is seen through.
      for (const auto& child : scene.root().children())
        if (child.get() != &scene.at("HUDText1") && child.get() != scene.camera()) child->setVisible(false);
      // The loop only skips the clock, so it is switched on here in case it was hidden.
      scene.at("HUDText1").setVisible(true);
    }

    render::HeadlessContext context(width, height);
    render::SceneView view;
    // The view draws through the context's GL, so it is opened after the context exists and closed
    // while the context is still alive. The pixels are read back between paint and close.
    view.open(context.gl(), context.colorBits());
    view.paint(sim.window().scene(), width, height, dpi);
    std::vector<std::uint8_t> rgba;
    context.readPixels(rgba);
    view.close();
    // Four bytes a pixel with no row padding, hence the stride of width * 4. stb returns 0 on
    // failure instead of throwing, so the catch below would not see it.
    if (!stbi_write_png(out.c_str(), width, height, 4, rgba.data(), width * 4)) {
      std::cerr << "saver-render: cannot write " << out << "\n";
      return 1;
    }
  } catch (const std::exception& e) {
    std::cerr << "saver-render: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
