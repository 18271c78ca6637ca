// One frame of the scene: what our own code costs the CPU (traversal,
// ordering, sprite building and the GL calls, over entry points that do
// nothing), and the whole frame rasterised by Mesa llvmpipe at 800 x 600 and
// 1920 x 1080, drawn as before and with each saving.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>
#include <memory>

#include "app/simulation.h"
#include "render/egl_context.h"
#include "render/renderer.h"
#include "settings/memory_key_store.h"
#include "settings/settings.h"

namespace {

template <class F>
struct Noop;
template <class R, class... A>
struct Noop<R(APIENTRY*)(A...)> {
  static R APIENTRY fn(A...) { return R(); }
};

const GLubyte* APIENTRY version(GLenum) { return reinterpret_cast<const GLubyte*>("1.1 null"); }

// GL entry points that do nothing: the renderer's own CPU cost alone.
void loadNullGl(render::GlApi& gl) {
#define SAVER_NULL_GL(name) gl.name = &Noop<decltype(gl.name)>::fn;
  SAVER_GL_FUNCTIONS(SAVER_NULL_GL)
#undef SAVER_NULL_GL
  gl.glGetString = &version;
}

// The saver after start-up (609 stars), with extra star sprites copied from
// the templates until StarPole holds `stars` of them.
struct StartedSaver {
  settings::MemoryKeyStore store;
  app::Simulation sim;

  explicit StartedSaver(int stars, int clock = 1) : store(withClock(clock)), sim(store, "12:34:56") {
    scene::Scene& s = sim.window().sceneForTesting();
    scene::Node& pole = s.at("StarPole");
    const scene::Node* templates[3] = {&s.at("SpriteB"), &s.at("SpriteS"), &s.at("SpriteSt")};
    std::uint32_t r = 12345;
    auto next = [&r] { return (r = r * 1664525u + 1013904223u) >> 8; };
    for (int i = int(pole.children().size()); i < stars; ++i) {
      scene::Node& star = pole.AddChildOfKind(scene::Kind::TSprite);
      star.CopyFrom(*templates[i % 3]);
      star.setPosition(scene::point(float(next() % 2000) / 100 - 10, float(next() % 2000) / 100 - 10,
                                    float(next() % 1000) / 100 + 1));
    }
  }
  static settings::MemoryKeyStore withClock(int clock) {
    settings::MemoryKeyStore s;
    s.setInt(settings::kSettingsKey, "Clock", clock);
    return s;
  }
  const scene::Scene& scene() { return sim.window().scene(); }
  size_t stars() { return sim.window().scene().at("StarPole").children().size(); }
};

void BM_FrameCpu(benchmark::State& state) {
  StartedSaver saver(int(state.range(0)));
  render::GlApi gl;
  loadNullGl(gl);
  render::Renderer renderer(gl);
  renderer.initContext(32);
  renderer.drawFrame(saver.scene(), 800, 600, 96);  // builds shapes and textures once
  for (auto _ : state) renderer.drawFrame(saver.scene(), 800, 600, 96);
  state.counters["stars"] = double(saver.stars());
  state.counters["sprites"] = renderer.lastFrame().sprites;
  state.counters["batches"] = renderer.lastFrame().spriteBatches;
}
// 0: the scene as started, with its own 609 stars.
BENCHMARK(BM_FrameCpu)->Arg(0)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// How the frame is drawn, as the benchmark's third argument.
enum Variant {
  kBefore,        // the pbuffer EGL offers first (10-bit colour on Mesa), every frame in full
  kWindowFormat,  // the window's format (8-bit colour, no alpha, no stencil), in full
  kAfter,         // the window's format with the background shortcuts
  kAfterNoClock,  // the same with the clock hidden: the colour clear can go too
};

// A variant ready to draw, in a context of its own: a renderer keeps what
// it last set in its context.  Throws when the context cannot be made.
struct VariantFrame {
  std::unique_ptr<render::HeadlessContext> context;
  std::unique_ptr<render::Renderer> renderer;

  VariantFrame(Variant v, int width, int height)
      : context(std::make_unique<render::HeadlessContext>(
            width, height, v == kBefore ? render::BufferFormat::EglFirst : render::BufferFormat::Window)),
        renderer(std::make_unique<render::Renderer>(context->gl())) {
    renderer->initContext(context->colorBits());
    renderer->setBackLayerShortcuts(v >= kAfter);
  }
  ~VariantFrame() {
    context->makeCurrent();
    renderer->release();
  }
  // Frames drawn and finished, as before a swap.
  void draw(const scene::Scene& s, int width, int height, int frames = 1) {
    context->makeCurrent();
    for (int f = 0; f < frames; ++f) {
      renderer->drawFrame(s, width, height, 96);
      context->gl().glFinish();
    }
  }
};

int clockOf(Variant v) { return v == kAfterNoClock ? 0 : 1; }

// The whole frame rasterised by llvmpipe: width, height, variant.
void BM_FrameLlvmpipe(benchmark::State& state) {
  const int width = int(state.range(0)), height = int(state.range(1));
  const auto variant = Variant(state.range(2));
  StartedSaver saver(0, clockOf(variant));
  std::unique_ptr<VariantFrame> frame;
  try {
    frame = std::make_unique<VariantFrame>(variant, width, height);
  } catch (const std::exception& e) {
    state.SkipWithError(e.what());
    return;
  }
  frame->draw(saver.scene(), width, height);  // builds shapes and textures once
  for (auto _ : state) frame->draw(saver.scene(), width, height);
  state.counters["depth_free_boxes"] = frame->renderer->lastFrame().depthFreeBoxes;
  state.counters["clear_skipped"] = frame->renderer->lastFrame().colourClearSkipped;
}
BENCHMARK(BM_FrameLlvmpipe)
    ->ArgsProduct({{800}, {600}, {kBefore, kWindowFormat, kAfter, kAfterNoClock}})
    ->ArgsProduct({{1920}, {1080}, {kBefore, kWindowFormat, kAfter, kAfterNoClock}})
    ->ArgNames({"w", "h", "variant"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// The ordering alone, for comparison with the whole CPU frame.
void BM_DrawOrderOnly(benchmark::State& state) {
  StartedSaver saver(int(state.range(0)));
  scene::DrawOrder order;
  for (auto _ : state) benchmark::DoNotOptimize(order.compute(saver.scene().root(), scene::point(0, 0, -4)).size());
}
BENCHMARK(BM_DrawOrderOnly)->Arg(0)->Arg(100000)->Unit(benchmark::kMillisecond);

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// --paired: the variants drawn in turn, a few frames each, round after round,
// so that a machine whose speed drifts slows them alike; each round's time
// is divided by the same round's "before".  Prints per size and variant the
// median time per frame and the median of the per-round ratios.
int runPaired(int rounds) {
  constexpr int kFramesPerTurn = 5;
  StartedSaver withClock(0, 1), withoutClock(0, 0);
  const Variant order[] = {kBefore, kWindowFormat, kAfter, kAfterNoClock};
  for (const auto& [width, height] : {std::pair{800, 600}, std::pair{1920, 1080}}) {
    std::vector<std::unique_ptr<VariantFrame>> frames;
    for (const Variant v : order) frames.push_back(std::make_unique<VariantFrame>(v, width, height));
    std::vector<std::vector<double>> ms(frames.size());  // per variant, per round: time per frame
    for (int round = -1; round < rounds; ++round) {      // round -1 warms up
      for (size_t k = 0; k < frames.size(); ++k) {
        const size_t v = (k + size_t(round + 1)) % frames.size();  // a new order each round
        const scene::Scene& s = clockOf(order[v]) ? withClock.scene() : withoutClock.scene();
        const auto start = std::chrono::steady_clock::now();
        frames[v]->draw(s, width, height, kFramesPerTurn);
        const double took = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        if (round >= 0) ms[v].push_back(took / kFramesPerTurn);
      }
    }
    for (size_t v = 0; v < frames.size(); ++v) {
      std::vector<double> ratios;
      for (size_t r = 0; r < ms[v].size(); ++r) ratios.push_back(ms[v][r] / ms[0][r]);
      std::printf("paired %dx%d variant=%d ms=%.3f ratio=%.4f\n", width, height, int(order[v]), median(ms[v]),
                  median(ratios));
    }
  }
  return 0;
}

// --fit-paired: ticks per second, each tick followed by a whole frame, of the
// composition drawn at the design's scale (as before the fit) and scaled
// to fit the viewport, by turns round after round at each size: our own
// code's part alone (GL entry points that do nothing) and the frame
// rasterised by llvmpipe.  Prints per size both medians and the median of
// the per-round ratios fitted / unfitted (above 1: the fit is faster).
void printFit(const char* what, int width, int height, const std::vector<double> (&perSecond)[2]) {
  std::vector<double> ratios;
  for (size_t r = 0; r < perSecond[0].size(); ++r) ratios.push_back(perSecond[1][r] / perSecond[0][r]);
  std::printf("fit %s %dx%d unfitted_ticks_per_s=%.1f fitted_ticks_per_s=%.1f ratio=%.4f\n", what, width, height,
              median(perSecond[0]), median(perSecond[1]), median(ratios));
}

int runFitPaired(int rounds) {
  for (const auto& [width, height] : {std::pair{1920, 1080}, std::pair{3840, 2160}}) {
    StartedSaver savers[2] = {StartedSaver(0), StartedSaver(0)};
    render::GlApi gl;
    loadNullGl(gl);
    std::unique_ptr<render::Renderer> renderers[2];
    for (int fit = 0; fit < 2; ++fit) {
      renderers[fit] = std::make_unique<render::Renderer>(gl);
      renderers[fit]->initContext(24);
      renderers[fit]->setFitToViewport(fit == 1);
    }
    constexpr int kCpuTicksPerTurn = 200;
    std::vector<double> perSecond[2];
    for (int round = -1; round < rounds; ++round) {
      for (int k = 0; k < 2; ++k) {
        const int fit = (k + round + 1) % 2;
        const auto start = std::chrono::steady_clock::now();
        for (int t = 0; t < kCpuTicksPerTurn; ++t) {
          savers[fit].sim.runTicks(1);
          renderers[fit]->drawFrame(savers[fit].scene(), width, height, 96);
        }
        const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (round >= 0) perSecond[fit].push_back(kCpuTicksPerTurn / took);
      }
    }
    printFit("cpu", width, height, perSecond);
  }
  constexpr int kTicksPerTurn = 5;
  for (const auto& [width, height] : {std::pair{1920, 1080}, std::pair{3840, 2160}}) {
    StartedSaver savers[2] = {StartedSaver(0), StartedSaver(0)};
    std::unique_ptr<VariantFrame> frames[2];
    for (int fit = 0; fit < 2; ++fit) {
      frames[fit] = std::make_unique<VariantFrame>(kAfter, width, height);
      frames[fit]->renderer->setFitToViewport(fit == 1);
    }
    std::vector<double> perSecond[2];
    for (int round = -1; round < rounds; ++round) {  // round -1 warms up
      for (int k = 0; k < 2; ++k) {
        const int fit = (k + round + 1) % 2;  // each goes first every other round
        const auto start = std::chrono::steady_clock::now();
        for (int t = 0; t < kTicksPerTurn; ++t) {
          savers[fit].sim.runTicks(1);
          frames[fit]->draw(savers[fit].scene(), width, height);
        }
        const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (round >= 0) perSecond[fit].push_back(kTicksPerTurn / took);
      }
    }
    printFit("llvmpipe", width, height, perSecond);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--paired") == 0) return runPaired(std::max(1, std::atoi(argv[2])));
  if (argc == 3 && std::strcmp(argv[1], "--fit-paired") == 0) return runFitPaired(std::max(1, std::atoi(argv[2])));
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
