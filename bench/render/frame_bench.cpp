// One frame of the scene: what our own code costs the CPU (traversal,
// ordering, sprite building and the GL calls, over entry points that do
// nothing), and the whole frame rasterised by Mesa llvmpipe at 800 x 600.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>

#include "app/simulation.h"
#include "render/egl_context.h"
#include "render/renderer.h"
#include "settings/memory_key_store.h"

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
  app::Simulation sim{store, "12:34:56"};

  explicit StartedSaver(int stars) {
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

void BM_FrameLlvmpipe(benchmark::State& state) {
  StartedSaver saver(0);
  std::unique_ptr<render::HeadlessContext> context;
  try {
    context = std::make_unique<render::HeadlessContext>(800, 600);
  } catch (const std::exception& e) {
    state.SkipWithError(e.what());
    return;
  }
  render::Renderer renderer(context->gl());
  renderer.initContext(context->colorBits());
  renderer.drawFrame(saver.scene(), 800, 600, 96);
  context->gl().glFinish();
  for (auto _ : state) {
    renderer.drawFrame(saver.scene(), 800, 600, 96);
    context->gl().glFinish();  // the picture is done, as before a swap
  }
  renderer.release();
}
BENCHMARK(BM_FrameLlvmpipe)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();

namespace {
// The ordering alone, for comparison with the whole CPU frame.
void BM_DrawOrderOnly(benchmark::State& state) {
  StartedSaver saver(int(state.range(0)));
  scene::DrawOrder order;
  for (auto _ : state) benchmark::DoNotOptimize(order.compute(saver.scene().root(), scene::point(0, 0, -4)).size());
}
BENCHMARK(BM_DrawOrderOnly)->Arg(0)->Arg(100000)->Unit(benchmark::kMillisecond);
}  // namespace
