// PNG output of quillamet-export: a 15-bit surface as an 8-bit RGB PNG that
// keeps every 5-bit value recoverable.
#pragma once

#include "picture/surface.h"

#include <cstdint>
#include <string>

namespace quillamet::cli {

// 5 bits to 8 by repeating the top bits, so that 0 stays 0, 31 becomes 255
// and v comes back as e >> 3.
constexpr std::uint8_t expand5to8(unsigned v)
{
    return std::uint8_t((v << 3) | (v >> 2));
}

// The surface as a PNG file's bytes. EOutOfResources when the image cannot
// be made.
std::string encodePng(const TBitmap &bitmap);

// Saves the surface to path as PNG, through the same safe save as the BMP
// writer, with its errors. An empty surface writes nothing and returns false.
bool savePng(const TBitmap &bitmap, const std::string &path);

}  // namespace quillamet::cli
