// The scene description loader on any text: a description loads or fails
// with a scene error, never another way; the font of one that loads lays out
// a clock text without any arithmetic going wrong.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "fuzz_check.h"
#include "scene/font_layout.h"
#include "scene/loader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 256 * 1024) return 0;  // the real description is a few tens of KiB
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::unique_ptr<scene::Scene> s;
  try {
    s = scene::loadScene(text);
  } catch (const scene::SceneError& e) {
    FUZZ_REQUIRE(std::string_view(e.what()).rfind("Scene description: ", 0) == 0);
    return 0;
  }
  scene::missingImagesReport(*s);
  std::vector<scene::GlyphQuad> quads;
  for (auto alignment : {scene::TextAlignment::taLeftJustify, scene::TextAlignment::taCenter})
    for (auto layout : {scene::TextLayout::tlTop, scene::TextLayout::tlBottom}) {
      scene::layoutText(s->font, 248, 124, "21:07:45\r \x7f\xff", alignment, layout, quads);
      for (const auto& q : quads)
        FUZZ_REQUIRE(std::isfinite(q.tex.left) && std::isfinite(q.tex.top) && std::isfinite(q.tex.right) &&
                     std::isfinite(q.tex.bottom));
    }
  return 0;
}
