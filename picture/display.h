// SPDX-License-Identifier: GPL-3.0-or-later
// The copy of a picture that a screen paints: 32-bit pixels, top row first.
#pragma once

#include "picture/surface.h"

#include <cstddef>
#include <cstdint>

namespace quillamet {

// Writes the picture's Height() rows of Width() pixels to out, row 0 (the top
// row) first, as 0xFFRRGGBB words (the layout of QImage::Format_RGB32); each
// 5-bit channel v becomes (v << 3) | (v >> 2). outStride is the distance from
// one row of out to the next in pixels, at least Width() (for a QImage,
// bytesPerLine() / 4). An empty picture writes nothing.
void toDisplay32(const TBitmap &picture, std::uint32_t *out, std::size_t outStride);

}  // namespace quillamet
