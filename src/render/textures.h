#pragma once
// Texture objects: one per distinct image and alpha mode, made at the first
// use and kept for the life of the drawing context; and the glyph font's
// texture with its transparent colour.

#include <string>
#include <vector>

#include "render/gl_api.h"
#include "render/image.h"
#include "scene/font.h"
#include "scene/material.h"

namespace render {

// The RGBA image that the glyph font draws with: the sheet at the top-left
// of a power-of-two image, alpha 0 where a texel has exactly the colour of
// the sheet's top-left pixel, 255 elsewhere (the rest transparent black).
Image fontTextureImage(const Image& sheet);

// Rows bottom first, as glTexImage2D takes them, so that t = 1 is the
// picture's top row.
void flipRows(Image& img);

class TextureCache {
 public:
  explicit TextureCache(const GlApi& gl) : gl_(gl) {}

  // The texture of an image with the alpha mode, bound, its filters and
  // wrapping set; 0 (and nothing bound) when the image cannot be had.
  unsigned bind(const scene::TextureSettings& t);
  // The font's texture, bound; 0 when the sheet has no picture.
  unsigned bindFont(const scene::BitmapFont& font, int& sheetW, int& sheetH);
  // Deletes every texture; with the context current.
  void release();
  size_t count() const { return entries_.size(); }

 private:
  struct Entry {
    std::string image;
    scene::ImageAlpha alpha;
    bool font;
    unsigned id;  // 0: the image could not be had
    int mag = -1, min = -1, wrapS = -1, wrapT = -1;
    int sheetW = 0, sheetH = 0;
  };
  Entry& find(const std::string& image, scene::ImageAlpha alpha, bool font);
  void upload(Entry& e, Image img);
  void setParams(Entry& e, int mag, int min, int wrapS, int wrapT);

  const GlApi& gl_;
  std::vector<Entry> entries_;
  int maxSize_ = 0;
};

}  // namespace render
