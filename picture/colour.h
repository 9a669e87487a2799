// SPDX-License-Identifier: GPL-3.0-or-later
// Colour words of the data file and their conversion to 15-bit pixels.
// A colour word (stored high byte first) holds red in bits 0-4, green in 5-9
// and blue in 10-14; a 15-bit pixel holds blue in bits 0-4 and red in 10-14.
#pragma once

#include <cstdint>

namespace quillamet {

constexpr std::uint16_t ColorWordToPixel15(std::uint16_t w)
{
    // Red and blue change places; bit 15 of the word is dropped.
    return static_cast<std::uint16_t>(((w & 0x1F) << 10) | (w & 0x3E0) | ((w >> 10) & 0x1F));
}

// The colour word stored at p: high byte first.
constexpr std::uint16_t colorWordAt(const std::uint8_t *p)
{
    return static_cast<std::uint16_t>((p[0] << 8) | p[1]);
}

inline constexpr std::uint16_t White15 = 0x7FFF;

}  // namespace quillamet
