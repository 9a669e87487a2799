// SPDX-License-Identifier: GPL-3.0-or-later
// The export: a 15-bit picture surface saved as a Windows BMP file of 16 bits
// per pixel, uncompressed, rows bottom-up, without colour masks or colour
// table, each pixel's 5-bit channels as the surface holds them. The file is
// the 14-byte file header, the 40-byte information header and the surface's
// rows as stored, in three writes and without a copy of the picture.
#pragma once

#include "export/safesave.h"
#include "picture/surface.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace quillamet {

inline constexpr std::size_t BmpFileHeaderSize = 14;
inline constexpr std::size_t BmpInfoHeaderSize = 40;
inline constexpr std::size_t BmpHeaderSize = BmpFileHeaderSize + BmpInfoHeaderSize;

// The file header and the information header for the surface's size.
std::array<std::uint8_t, BmpHeaderSize> bmpHeader(const TBitmap &bitmap);

// The BMP file's three writes: the file header, the information header, and
// the surface's rows as stored. header is bmpHeader(bitmap).
std::vector<WriteBlock> bmpBlocks(const TBitmap &bitmap, const std::array<std::uint8_t, BmpHeaderSize> &header);

// Saves the surface to path as a BMP file and returns true. An empty surface
// (nothing decoded yet) writes nothing, raises nothing and returns false.
// Failures and the promise that nothing is lost are those of saveFileSafely.
bool SaveToFile(const TBitmap &bitmap, const std::string &path, const SaveOptions &options = {});

}  // namespace quillamet
