#pragma once
// The glyph sheet of the clock font: 8 x 4 cells of 30 x 30 pixels at a
// pitch of 31, the digits and the colon in light blue on dark violet.

#include "bmp_writer.h"

namespace author {

IndexedImage makeGlyphSheet();

}  // namespace author
