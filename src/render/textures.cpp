/*
 * Turns embedded pictures into OpenGL textures and hands them out by cache lookup. A bind call
 * finds or creates the entry for its image. On first use it loads the picture, settles its alpha
 * and uploads it with rows flipped; later calls only rebind it and send changed parameters. Fonts
 * take the same path with a padded sheet and their own entries. The calls work on the current
 * context, and release empties the cache so that later binds load again.
 */
#include "render/textures.h"

#include <algorithm>
#include <cstring>

#include "scene/font_layout.h"

namespace render {

Image fontTextureImage(const Image& sheet) {
  Image out;
  if (sheet.width <= 0 || sheet.height <= 0) return out;
  out.width = scene::powerOfTwoAtLeast(sheet.width);
  out.height = scene::powerOfTwoAtLeast(sheet.height);
  // Zero fill leaves the padding transparent: a 100 x 60 sheet becomes 128 x 64, with 28 clear
  // columns and 4 clear rows.
  out.rgba.assign(size_t(out.width) * out.height * 4, 0);
  const std::uint8_t* key = sheet.pixel(0, 0);
  for (int y = 0; y < sheet.height; ++y)
    for (int x = 0; x < sheet.width; ++x) {
      const std::uint8_t* p = sheet.pixel(x, y);
      std::uint8_t* o = &out.rgba[(size_t(y) * out.width + x) * 4];
      o[0] = p[0], o[1] = p[1], o[2] = p[2];
      o[3] = (p[0] == key[0] && p[1] == key[1] && p[2] == key[2]) ? 0 : 255;
    }
  return out;
}

void flipRows(Image& img) {
  const size_t row = size_t(img.width) * 4;
  std::vector<std::uint8_t> tmp(row);
  // Stopping at half the height swaps each pair once; with 5 rows, 0 and 4 then 1 and 3 change
  // places and row 2 stays.
  for (int y = 0; y < img.height / 2; ++y) {
    std::uint8_t* a = &img.rgba[size_t(y) * row];
    std::uint8_t* b = &img.rgba[size_t(img.height - 1 - y) * row];
    std::memcpy(tmp.data(), a, row);
    std::memcpy(a, b, row);
    std::memcpy(b, tmp.data(), row);
  }
}

// The font flag is part of the key because a font sheet is padded and keyed differently from the
// same image used as a picture. The returned reference holds only until the next find, whose
// push_back may move the entries.
TextureCache::Entry& TextureCache::find(const std::string& image, scene::ImageAlpha alpha, bool font) {
  for (Entry& e : entries_)
    if (e.font == font && e.alpha == alpha && e.image == image) return e;
  entries_.push_back({image, alpha, font, 0});
  return entries_.back();
}

void TextureCache::upload(Entry& e, Image img) {
  if (maxSize_ == 0) {
    GLint m = 0;
    gl_.glGetIntegerv(GL_MAX_TEXTURE_SIZE, &m);
    maxSize_ = m > 0 ? m : 256;
  }
  // OpenGL 1.1 takes power-of-two sides only.
  const int w = std::min(scene::powerOfTwoAtLeast(img.width), maxSize_);
  const int h = std::min(scene::powerOfTwoAtLeast(img.height), maxSize_);
  // With a limit of 256, a 300 x 200 image is resampled to 256 x 256.
  if (w != img.width || h != img.height) img = resampled(img, w, h);
  flipRows(img);
  GLuint id = 0;
  gl_.glGenTextures(1, &id);
  gl_.glBindTexture(GL_TEXTURE_2D, id);
  gl_.glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  gl_.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, img.rgba.data());
  e.id = id;
}

// Filters and wrapping belong to the texture object, so e's texture must be bound here. The entry
// remembers what was last sent, and unchanged values cost no GL call.
void TextureCache::setParams(Entry& e, int mag, int min, int wrapS, int wrapT) {
  if (e.mag != mag) gl_.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, e.mag = mag);
  if (e.min != min) gl_.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, e.min = min);
  if (e.wrapS != wrapS) gl_.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, e.wrapS = wrapS);
  if (e.wrapT != wrapT) gl_.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, e.wrapT = wrapT);
}

namespace {

int magFilter(scene::MagFilter f) { return f == scene::MagFilter::maLinear ? GL_LINEAR : GL_NEAREST; }

// No texture is made with mipmaps, so the mipmap modes fall back to their
// base filter (a mipmap filter without mipmaps would leave it incomplete).
int minFilter(scene::MinFilter f) {
  using scene::MinFilter;
  switch (f) {
    case MinFilter::miNearest:
    case MinFilter::miNearestMipmapNearest:
    case MinFilter::miNearestMipmapLinear: return GL_NEAREST;
    default: return GL_LINEAR;
  }
}

}  // namespace

unsigned TextureCache::bind(const scene::TextureSettings& t) {
  Entry* e = &find(t.Image, t.Alpha, false);
  // Id 0 with mag -1 marks a fresh entry. The -2 set next matches no GL filter, so the first
  // setParams still sends the filter.
  if (e->id == 0 && e->mag == -1) {
    e->mag = -2;  // tried: an image that cannot be had is not tried again
    Image img;
    if (!loadEmbeddedImage(t.Image, img)) return 0;
    // Done before upload, which may resample and flips the rows, so the alpha mode sees the
    // picture as loaded.
    applyImageAlpha(img, t.Alpha);
    upload(*e, std::move(img));
  }
  if (e->id == 0) return 0;
  gl_.glBindTexture(GL_TEXTURE_2D, e->id);
  const bool repeatS = t.Wrap == scene::TextureWrap::twBoth || t.Wrap == scene::TextureWrap::twHorizontal;
  const bool repeatT = t.Wrap == scene::TextureWrap::twBoth || t.Wrap == scene::TextureWrap::twVertical;
  setParams(*e, magFilter(t.Mag), minFilter(t.Min), repeatS ? GL_REPEAT : GL_CLAMP, repeatT ? GL_REPEAT : GL_CLAMP);
  return e->id;
}

unsigned TextureCache::bindFont(const scene::BitmapFont& font, int& sheetW, int& sheetH) {
  Entry& e = find(font.Glyphs, scene::ImageAlpha::tiaTopLeftPointColorTransparent, true);
  if (e.id == 0 && e.mag == -1) {
    e.mag = -2;
    Image sheet;
    if (!loadEmbeddedImage(font.Glyphs, sheet) || sheet.width == 0) return 0;
    // The size before padding is kept, as the texture itself may be larger. When 0 is returned,
    // the caller's sheetW and sheetH stay untouched.
    e.sheetW = sheet.width;
    e.sheetH = sheet.height;
    upload(e, fontTextureImage(sheet));
  }
  if (e.id == 0) return 0;
  sheetW = e.sheetW;
  sheetH = e.sheetH;
  gl_.glBindTexture(GL_TEXTURE_2D, e.id);
  setParams(e, magFilter(font.Mag), minFilter(font.Min), GL_REPEAT, GL_REPEAT);
  return e.id;
}

void TextureCache::release() {
  for (Entry& e : entries_)
    if (e.id) gl_.glDeleteTextures(1, &e.id);
  entries_.clear();
}

}  // namespace render
