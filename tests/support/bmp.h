// SPDX-License-Identifier: GPL-3.0-or-later
// The tests' own reader of 16-bit BI_RGB BMP files, apart from the writer.
#pragma once

#include "tests/support/files.h"

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace quillamet::test {

inline std::uint16_t le16(const std::vector<std::uint8_t> &b, std::size_t at)
{
    return std::uint16_t(b[at] | b[at + 1] << 8);
}
inline std::uint32_t le32(const std::vector<std::uint8_t> &b, std::size_t at)
{
    return le16(b, at) | std::uint32_t(le16(b, at + 2)) << 16;
}

// A 16-bit BI_RGB BMP as read by the tests, independently of the writer.
struct Bmp {
    std::vector<std::uint8_t> bytes;
    std::uint32_t fileSize, offBits, infoSize, compression, sizeImage;
    std::int32_t width, height;
    std::uint16_t planes, bitCount;

    std::size_t stride() const { return std::size_t((width * 16 + 31) / 32 * 4); }
    // y = 0 is the top row; the file stores the bottom row first.
    std::size_t offsetOf(int x, int y) const
    {
        return offBits + std::size_t(height - 1 - y) * stride() + 2 * std::size_t(x);
    }
    std::uint16_t pixel(int x, int y) const { return le16(bytes, offsetOf(x, y)); }
};

inline Bmp readBmp(const std::string &path)
{
    Bmp b;
    b.bytes = readBytes(path);
    if (b.bytes.size() < 54 || b.bytes[0] != 'B' || b.bytes[1] != 'M')
        throw std::runtime_error("not a BMP: " + path);
    b.fileSize = le32(b.bytes, 2);
    b.offBits = le32(b.bytes, 10);
    b.infoSize = le32(b.bytes, 14);
    b.width = std::int32_t(le32(b.bytes, 18));
    b.height = std::int32_t(le32(b.bytes, 22));
    b.planes = le16(b.bytes, 26);
    b.bitCount = le16(b.bytes, 28);
    b.compression = le32(b.bytes, 30);
    b.sizeImage = le32(b.bytes, 34);
    if (b.bytes.size() < b.offBits + b.stride() * std::size_t(b.height))
        throw std::runtime_error("BMP cut short: " + path);
    return b;
}

}  // namespace quillamet::test
