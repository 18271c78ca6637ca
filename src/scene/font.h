#pragma once
// The glyph font's settings (a bitmap font whose characters are cells of one
// picture, the glyph sheet).

#include <string>
#include <vector>

#include "scene/material.h"

namespace scene {

struct FontRange {
  int StartASCII = 32, StopASCII = 127, StartGlyphIdx = 0;
  friend bool operator==(const FontRange&, const FontRange&) = default;
};

struct BitmapFont {
  std::string Name;
  std::string Glyphs;  // image name of the glyph sheet
  int CharWidth = 16, CharHeight = 16;
  int GlyphsIntervalX = 0, GlyphsIntervalY = 0;
  int HSpace = 1, VSpace = 1;
  std::vector<FontRange> Ranges;
  MagFilter Mag = MagFilter::maLinear;
  MinFilter Min = MinFilter::miLinear;

  // Setters that keep the stored values in their allowed ranges.
  void setCharWidth(int v) { CharWidth = v < 1 ? 1 : v; }
  void setCharHeight(int v) { CharHeight = v < 1 ? 1 : v; }
  void setGlyphsIntervalX(int v) { GlyphsIntervalX = v < 0 ? 0 : v; }
  void setGlyphsIntervalY(int v) { GlyphsIntervalY = v < 0 ? 0 : v; }
  void setHSpace(int v) { HSpace = v < 0 ? 0 : v; }
  void setVSpace(int v) { VSpace = v < 0 ? 0 : v; }
  // A start above the stop raises the stop to it; a stop below the start
  // lowers the start to it; a negative glyph index is stored as 0.
  static void setStartASCII(FontRange& r, int v) {
    r.StartASCII = v;
    if (r.StopASCII < v) r.StopASCII = v;
  }
  static void setStopASCII(FontRange& r, int v) {
    r.StopASCII = v;
    if (r.StartASCII > v) r.StartASCII = v;
  }
  static void setStartGlyphIdx(FontRange& r, int v) { r.StartGlyphIdx = v < 0 ? 0 : v; }
};

}  // namespace scene
