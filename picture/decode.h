// SPDX-License-Identifier: GPL-3.0-or-later
// The decoding core: the record of one genre, as read from the data file,
// drawn into a picture surface. It knows nothing of DataPath or of the
// catalogue lists, so anything holding the bytes can decode them.
//
// `record` holds `delivered` bytes (0 or less: none); the core reads no byte
// past them. A record cut short decodes as reading it one line at a time into
// one reused line buffer, zeroed at first, would: the line in which the data
// ends is new up to there and keeps the line before after it, and every later
// line repeats it; palette bytes not delivered count as 0. Each function sizes
// the picture to its genre and writes every pixel.
#pragma once

#include "picture/datafile.h"
#include "picture/filestream.h"
#include "picture/surface.h"

#include <cstdint>

namespace quillamet {

// 320 x 447 direct colour words, row after row.
void decodeBromide(TBitmap &picture, const std::uint8_t *record, std::int64_t delivered);
// 320 x 224 from 8 x 8 tiles of indices into the palette at the record's end.
void decodeBattleScene(TBitmap &picture, const std::uint8_t *record, std::int64_t delivered);
// 48 x 48 indices into the face palette, of which `paletteDelivered` bytes were read.
void decodeFace(TBitmap &picture, const std::uint8_t *record, std::int64_t delivered, const std::uint8_t *palette,
                std::int64_t paletteDelivered);

// Reads the record of the genre at a catalogue position from the stream (for
// a face the face palette first) and decodes it.
void decodeRecordAt(TBitmap &picture, TFileStream &stream, TGenre genre, std::int64_t position);

}  // namespace quillamet
