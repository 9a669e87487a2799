// SPDX-License-Identifier: GPL-3.0-or-later
// PNG output: a 15-bit surface as an 8-bit RGB PNG, each 5-bit value v
// widened to (v << 3) | (v >> 2), so that 0 stays 0, 31 becomes 255 and v
// comes back as the top 5 bits. Written with libspng, no Qt.
#pragma once

#include "export/safesave.h"
#include "picture/surface.h"

#include <cstdint>
#include <string>
#include <vector>

namespace quillamet {

constexpr std::uint8_t expand5to8(unsigned v)
{
    return std::uint8_t((v << 3) | (v >> 2));
}

// How each row is filtered before compression: the best of the five filters
// for that row, or Paeth for all. Choosing costs more than deflating the
// rows; Paeth alone suits a picture that is mostly flat ground, such as a
// contact sheet, whose file it leaves within about 1% of the chosen filters'.
enum class PngFilter { Chosen, Paeth };

// The surface as a PNG file's bytes. EOutOfResources when it cannot be made.
std::vector<std::uint8_t> encodePng(const TBitmap &bitmap, PngFilter filter = PngFilter::Chosen);
// 8-bit red, green and blue, width x height pixels, top row first, as a PNG
// file's bytes; for pictures that are no 15-bit surface, such as a scaled
// one. EOutOfResources when it cannot be made.
std::vector<std::uint8_t> encodeRgbPng(const std::uint8_t *rgb, int width, int height,
                                       PngFilter filter = PngFilter::Chosen);

// Saves the surface to path as PNG and returns true, with the failures and the
// promise that nothing is lost of saveFileSafely. An empty surface writes
// nothing and returns false.
bool savePng(const TBitmap &bitmap, const std::string &path, const SaveOptions &options = {});

}  // namespace quillamet
