// SPDX-License-Identifier: GPL-3.0-or-later
// The BMP headers and SaveToFile.
#include "export/bmpwriter.h"

namespace quillamet {

namespace {

template <std::size_t N>
void put16(std::array<std::uint8_t, N> &out, std::size_t at, std::uint16_t value)
{
    out[at] = std::uint8_t(value);
    out[at + 1] = std::uint8_t(value >> 8);
}

template <std::size_t N>
void put32(std::array<std::uint8_t, N> &out, std::size_t at, std::uint32_t value)
{
    put16(out, at, std::uint16_t(value));
    put16(out, at + 2, std::uint16_t(value >> 16));
}

}  // namespace

std::array<std::uint8_t, BmpHeaderSize> bmpHeader(const TBitmap &bitmap)
{
    // The surface caps its size far below 4 GiB, so every field fits its 32 bits.
    const auto pixelBytes = std::uint32_t(bitmap.sizeInBytes());
    std::array<std::uint8_t, BmpHeaderSize> h{};  // reserved fields, resolutions and colour counts 0
    h[0] = 'B';
    h[1] = 'M';
    put32(h, 2, std::uint32_t(BmpHeaderSize) + pixelBytes);
    put32(h, 10, BmpHeaderSize);
    put32(h, 14, BmpInfoHeaderSize);
    put32(h, 18, std::uint32_t(bitmap.Width()));
    put32(h, 22, std::uint32_t(bitmap.Height()));  // positive: bottom row first
    put16(h, 26, 1);
    put16(h, 28, 16);
    put32(h, 34, pixelBytes);  // compression at 30 stays 0, BI_RGB
    return h;
}

std::vector<WriteBlock> bmpBlocks(const TBitmap &bitmap, const std::array<std::uint8_t, BmpHeaderSize> &header)
{
    return {{header.data(), BmpFileHeaderSize},
            {header.data() + BmpFileHeaderSize, BmpInfoHeaderSize},
            {bitmap.bits(), bitmap.sizeInBytes()}};
}

bool SaveToFile(const TBitmap &bitmap, const std::string &path, const SaveOptions &options)
{
    if (bitmap.Empty())
        return false;
    const auto header = bmpHeader(bitmap);
    saveFileSafely(path, bmpBlocks(bitmap, header), options);
    return true;
}

}  // namespace quillamet
