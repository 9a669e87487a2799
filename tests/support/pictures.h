// SPDX-License-Identifier: GPL-3.0-or-later
// Pictures in the tests: a surface's pixels, a prepared (white) surface, the
// rectangle copy that the reference decoders build battle scenes with, and
// whether a picture holds what the disc generator drew.
#pragma once

#include "picture/surface.h"
#include "tools/discgen/discgen.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace quillamet::test {

using Pixels = std::vector<std::uint16_t>;  // top row first

// The surface's pixels, top row first.
inline Pixels pixelsOf(const TBitmap &b)
{
    Pixels out;
    for (int y = 0; y < b.Height(); ++y)
        out.insert(out.end(), b.ScanLine(y), b.ScanLine(y) + b.Width());
    return out;
}

// Sizes the surface as the decoders do and makes every pixel white.
inline void preparePicture(TBitmap &bitmap, int width, int height)
{
    sizePicture(bitmap, width, height);
    bitmap.Canvas().FillRect(TRect{0, 0, width, height});
}

// A prepared surface: every pixel white.
inline TBitmap whitePicture(int width, int height)
{
    TBitmap b;
    preparePicture(b, width, height);
    return b;
}

// An exact copy of the rectangle source of src into the rectangle dest of
// dst, clipped to both surfaces; rectangles of unequal sizes copy nothing.
inline void copyRect(TBitmap &dst, const TRect &dest, const TBitmap &src, const TRect &source)
{
    if (dest.width() != source.width() || dest.height() != source.height())
        return;
    for (int dy = 0; dy < dest.height(); ++dy) {
        const int sy = source.Top + dy, ty = dest.Top + dy;
        if (sy < 0 || sy >= src.Height() || ty < 0 || ty >= dst.Height())
            continue;
        for (int dx = 0; dx < dest.width(); ++dx) {
            const int sx = source.Left + dx, tx = dest.Left + dx;
            if (sx >= 0 && sx < src.Width() && tx >= 0 && tx < dst.Width())
                dst.ScanLine(ty)[tx] = src.ScanLine(sy)[sx];
        }
    }
}

// The pixel for a colour word of the data file: red and blue change places,
// bit 15 drops out.
constexpr std::uint16_t expectedPixel(std::uint16_t word)
{
    return std::uint16_t((word & 0x1F) << 10 | (word & 0x3E0) | (word >> 10 & 0x1F));
}

// Whether actual(x, y) gives, for every pixel of the generator's picture, the
// pixel its colour word must become; names the first that does not.
template <class Actual>
testing::AssertionResult holdsGeneratedPicture(TGenre genre, int number, int width, int height, Actual actual)
{
    const discgen::Picture p = discgen::makePicture(genre, number);
    if (width != p.width || height != p.height)
        return testing::AssertionFailure()
               << width << " x " << height << " instead of " << p.width << " x " << p.height;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            const unsigned want = expectedPixel(p.words[std::size_t(y * p.width + x)]), got = actual(x, y);
            if (got != want)
                return testing::AssertionFailure()
                       << std::hex << "pixel " << got << " instead of " << want << std::dec << " at " << x << "," << y;
        }
    return testing::AssertionSuccess();
}

}  // namespace quillamet::test
