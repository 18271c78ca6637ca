#pragma once
// The twelve texture images of the scene, composed from simple shapes so
// that the same program always writes the same bytes.

#include "bmp_writer.h"

namespace author {

IndexedImage makeT1();  // grey glossy ball before light streaks, 205 x 129
RgbImage makeT2();      // darker ball with a near-black border, 226 x 142
IndexedImage makeT3();  // star burst on dark grey, 500 x 500
IndexedImage makeT4();  // two-armed spiral on dark grey, 500 x 500
RgbImage makeT5();      // bright grey-blue ball in a grey frame, 226 x 142
RgbImage makeT6();      // darker T5 with a near-black border, 226 x 142
IndexedImage makeT7();  // yellow glow, 55 x 57
RgbImage makeT8();      // white-violet glow, 49 x 49
IndexedImage makeT9();  // blue-white flare with diagonal rays, 78 x 77
IndexedImage makeT10(); // warm white dot, 20 x 20
IndexedImage makeT11(); // T10 with red and blue exchanged
RgbImage makeT12();     // tiny light-blue point, 5 x 5

}  // namespace author
