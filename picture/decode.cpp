// SPDX-License-Identifier: GPL-3.0-or-later
// The decoding core on records in memory.
//
// The battle scene is drawn straight from its closed form, which gives the
// pixels that the tile and cell passes over work surfaces give: pixel (x, y)
// is index byte 64t + 8(y mod 8) + x mod 8 of tile t = 4c + 2((y mod 16) div 8)
// + (x mod 16) div 8 of cell c = 20(y div 16) + x div 16.
#include "picture/decode.h"

#include "picture/layout.h"
#include "picture/pixelkernels.h"
#include "picture/reading.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>

namespace quillamet {

namespace {

// The record's lines with the short-line rule applied: the bytes themselves
// when every line was delivered, else a copy made whole in `storage`.
const std::uint8_t *wholeLines(const std::uint8_t *record, std::int64_t delivered, int lineSize, int lineCount,
                               std::unique_ptr<std::uint8_t[]> &storage)
{
    const std::int64_t size = std::int64_t{lineSize} * lineCount;
    if (delivered >= size)
        return record;
    const std::int64_t kept = std::max<std::int64_t>(delivered, 0);
    storage.reset(new std::uint8_t[static_cast<size_t>(size)]);
    if (kept > 0)
        std::memcpy(storage.get(), record, static_cast<size_t>(kept));
    repeatShortLine(storage.get(), kept, lineSize, lineCount);
    return storage.get();
}

// The bytes at `offset` of a record of which `delivered` were read, and how many of them.
std::pair<const std::uint8_t *, std::int64_t> tail(const std::uint8_t *record, std::int64_t delivered,
                                                   std::int64_t offset)
{
    return delivered > offset ? std::make_pair(record + offset, delivered - offset)
                              : std::make_pair(static_cast<const std::uint8_t *>(nullptr), std::int64_t{0});
}

}  // namespace

void decodeBromide(TBitmap &picture, const std::uint8_t *record, std::int64_t delivered)
{
    std::unique_ptr<std::uint8_t[]> storage;
    const std::uint8_t *lines = wholeLines(record, delivered, BromideLineSize, BromideHeight, storage);
    sizePicture(picture, BromideWidth, BromideHeight);
    const auto convert = pixelKernels().colorWordsToPixels15;
    for (int y = 0; y < BromideHeight; ++y)
        convert(lines + std::size_t(y) * BromideLineSize, BromideWidth, picture.ScanLine(y));
}

void decodeBattleScene(TBitmap &picture, const std::uint8_t *record, std::int64_t delivered)
{
    std::unique_ptr<std::uint8_t[]> storage;
    const std::uint8_t *tiles = wholeLines(record, delivered, TileSize, BattleTileLines, storage);
    const auto [words, wordsDelivered] = tail(record, delivered, BattlePaletteOffset);
    const Palette15 palette = paletteFromWords(words, wordsDelivered);
    sizePicture(picture, BattleWidth, BattleHeight);
    for (int y = 0; y < BattleHeight; ++y) {
        std::uint16_t *row = picture.ScanLine(y);
        // Row y starts in the first cell of its cell row, in the upper or lower
        // pair of tiles, at line y mod 8; each cell then gives it the lines of
        // two tiles side by side, and the next cell lies one cell further on.
        const int firstTile = TilesPerCell * CellsAcross * (y / CellSize) + 2 * ((y % CellSize) / TileSize);
        const std::uint8_t *line = tiles + TileBytes * firstTile + TileSize * (y % TileSize);
        for (int x = 0; x < BattleWidth; x += CellSize, line += TilesPerCell * TileBytes) {
            lookupPixels(line, TileSize, palette.data(), row + x);
            lookupPixels(line + TileBytes, TileSize, palette.data(), row + x + TileSize);
        }
    }
}

void decodeFace(TBitmap &picture, const std::uint8_t *record, std::int64_t delivered, const std::uint8_t *palette,
                std::int64_t paletteDelivered)
{
    const Palette15 colours = paletteFromWords(palette, paletteDelivered);
    std::unique_ptr<std::uint8_t[]> storage;
    const std::uint8_t *lines = wholeLines(record, delivered, FaceLineSize, FaceHeight, storage);
    sizePicture(picture, FaceWidth, FaceHeight);
    for (int y = 0; y < FaceHeight; ++y)
        lookupPixels(lines + y * FaceLineSize, FaceWidth, colours.data(), picture.ScanLine(y));
}

void decodeRecordAt(TBitmap &picture, TFileStream &stream, TGenre genre, std::int64_t position)
{
    switch (genre) {
    case gnBromide: {
        const RecordBytes record = readRecord(stream, position, BromideRecordSize);
        decodeBromide(picture, record.bytes.get(), record.delivered);
        break;
    }
    case gnBattleScene: {
        const RecordBytes record = readRecord(stream, position, BattleRecordSize);
        decodeBattleScene(picture, record.bytes.get(), record.delivered);
        break;
    }
    case gnCharacter: {
        const RecordBytes palette = readRecord(stream, FacePaletteOffset, PaletteSize);
        const RecordBytes record = readRecord(stream, position, FaceRecordSize);
        decodeFace(picture, record.bytes.get(), record.delivered, palette.bytes.get(), palette.delivered);
        break;
    }
    }
}

}  // namespace quillamet
