// SPDX-License-Identifier: GPL-3.0-or-later
// Records as read from the data file, and the rules that make a record read in
// one block give what reading it one line at a time into one reused line
// buffer, zeroed at first, would give when the file ends early.
#pragma once

#include "picture/filestream.h"

#include <array>
#include <cstdint>
#include <memory>

namespace quillamet {

// A record as read: its bytes, of which the first `delivered` hold what the
// read delivered; the rest are undefined.
struct RecordBytes {
    std::unique_ptr<std::uint8_t[]> bytes;
    std::int32_t delivered = 0;
};

// Reads `size` bytes at `position` in one read.
RecordBytes readRecord(TFileStream &stream, std::int64_t position, std::int32_t size);

// Fixes up lineCount lines of lineSize bytes of which only the first
// `delivered` were read. Where the data ends inside line k, that line is new up
// to there and keeps line k-1's bytes after it (zeros for the first line);
// every later line repeats line k.
void repeatShortLine(std::uint8_t *lines, std::int64_t delivered, int lineSize, int lineCount);

using Palette15 = std::array<std::uint16_t, 256>;

// 256 colour words (512 bytes, high byte first) as 15-bit pixels; bytes that
// were not delivered count as 0, and `words` is read only where delivered.
Palette15 paletteFromWords(const std::uint8_t *words, std::int64_t delivered);

}  // namespace quillamet
