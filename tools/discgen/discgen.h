// SPDX-License-Identifier: GPL-3.0-or-later
// The synthetic disc: a made-up data file "2" with a recognisable picture at
// every catalogue position, for the tests, the benchmarks and the demo. Each
// picture shows its genre letter (B, S, C) and its number, over colour ramps
// that make a wrong offset, a swapped channel or a misplaced tile plain.
#pragma once

#include "picture/catalogue.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace quillamet::discgen {

// A picture as the data file encodes it: palette indices (battle scenes and
// faces) or none (bromides), and the colour word of every pixel, top row
// first, row by row.
struct Picture {
    int width = 0, height = 0;
    std::vector<std::uint8_t> indices;  // empty for bromides
    std::array<std::uint16_t, 256> palette{};
    std::vector<std::uint16_t> words;  // colour words, as stored in the file
};

// Picture `number` (1-based, in catalogue order) of the genre.
Picture makePicture(TGenre genre, int number);
std::array<std::uint16_t, 256> facePalette();

// The record bytes of a picture as they lie at its base (palette included for
// battle scenes).
std::vector<std::uint8_t> encodeRecord(TGenre genre, const Picture &picture);

// Writes the whole data file: every record at its position, the face palette,
// holes elsewhere, DataFileMinSize bytes in all. Throws std::runtime_error.
void writeDisc(const std::string &path);

}  // namespace quillamet::discgen
