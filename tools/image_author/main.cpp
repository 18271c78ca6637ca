// image_author [OUT_DIR]: writes T1.bmp ... T12.bmp and glyphs.bmp into
// OUT_DIR (default: the scene's data folder of this source tree).  The output
// depends on nothing but this program, so running it again changes nothing.
#include <cstdio>
#include <exception>
#include <string>

#include "glyph_sheet.h"
#include "pictures.h"

using namespace author;

int main(int argc, char** argv) {
  const std::string dir = argc > 1 ? argv[1] : SAVER_SCENE_DATA_DIR;
  try {
    auto put = [&](const char* name, const std::vector<std::uint8_t>& bytes) {
      writeFile(dir + "/" + name, bytes);
      std::printf("%s/%s: %zu bytes\n", dir.c_str(), name, bytes.size());
    };
    put("T1.bmp", encodeBmp(makeT1()));
    put("T2.bmp", encodeBmp(makeT2()));
    put("T3.bmp", encodeBmp(makeT3()));
    put("T4.bmp", encodeBmp(makeT4()));
    put("T5.bmp", encodeBmp(makeT5()));
    put("T6.bmp", encodeBmp(makeT6()));
    put("T7.bmp", encodeBmp(makeT7()));
    put("T8.bmp", encodeBmp(makeT8()));
    put("T9.bmp", encodeBmp(makeT9()));
    put("T10.bmp", encodeBmp(makeT10()));
    put("T11.bmp", encodeBmp(makeT11()));
    put("T12.bmp", encodeBmp(makeT12()));
    put("glyphs.bmp", encodeBmp(makeGlyphSheet()));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "image_author: %s\n", e.what());
    return 1;
  }
  return 0;
}
