// Block reads of the data file that give exactly what reading it one line at a
// time into one reused line buffer would give, also when the file ends early.
#pragma once

#include "picture/filestream.h"

#include <array>
#include <cstdint>
#include <memory>

namespace quillamet {

// Reads lineCount lines of lineSize bytes from the stream's position in one
// read. Where the file ends inside line k, that line is new up to the end of
// the file and keeps line k-1's bytes after it (zeros for the first line);
// every later line repeats line k.
std::unique_ptr<std::uint8_t[]> readLines(TFileStream &stream, int lineSize, int lineCount);

// Fixes up a block of which only the first `delivered` bytes were read, as above.
void repeatShortLine(std::uint8_t *lines, std::int64_t delivered, int lineSize, int lineCount);

using Palette15 = std::array<std::uint16_t, 256>;

// 256 colour words (512 bytes, high byte first) as 15-bit pixels; bytes that
// were not delivered count as 0.
Palette15 paletteFromWords(const std::uint8_t *words, std::int64_t delivered);

// Reads a palette at the stream's position in one read.
Palette15 readPalette(TFileStream &stream);

}  // namespace quillamet
