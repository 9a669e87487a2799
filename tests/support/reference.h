// SPDX-License-Identifier: GPL-3.0-or-later
// Reference decoders for the tests and the fuzz target, written straight from
// the record layouts: one read per row or tile line into a reused buffer that
// starts zeroed, then pixel by pixel; for battle scenes also the tile and cell
// passes over work surfaces with rectangle copies. They read any file type
// that answers at(p) and read(p, count) as SparseFile does.
#pragma once

#include "picture/catalogue.h"
#include "picture/colour.h"
#include "picture/decode.h"
#include "picture/layout.h"
#include "picture/reading.h"
#include "tests/support/files.h"
#include "tests/support/pictures.h"

#include <vector>

namespace quillamet::test {

// What each of a series of reads of one size left in the buffer, line after line.
struct Lines {
    int size;
    std::vector<std::uint8_t> bytes;
    const std::uint8_t *operator[](int line) const { return bytes.data() + std::size_t(line) * std::size_t(size); }
};

// What `count` reads of `size` bytes from `position` leave in one buffer that
// starts zeroed, after each read. A read stops at the end of the file, and the
// position advances by what it delivered; a negative position delivers nothing.
template <class File>
Lines lineReads(const File &f, std::int64_t position, int size, int count)
{
    Lines out{size, {}};
    out.bytes.reserve(std::size_t(size) * std::size_t(count));
    std::vector<std::uint8_t> buffer(std::size_t(size), 0);
    for (int line = 0; line < count; ++line) {
        for (int i = 0; i < size && f.at(position) >= 0; ++i)
            buffer[std::size_t(i)] = std::uint8_t(f.at(position++));
        out.bytes.insert(out.bytes.end(), buffer.begin(), buffer.end());
    }
    return out;
}

// The 256 palette entries at `position` as 15-bit pixels, after one read.
template <class File>
std::vector<std::uint16_t> paletteAt(const File &f, std::int64_t position)
{
    const Lines read = lineReads(f, position, PaletteSize, 1);
    const std::uint8_t *bytes = read[0];
    std::vector<std::uint16_t> out;
    for (int v = 0; v < 256; ++v)
        out.push_back(ColorWordToPixel15(std::uint16_t(bytes[2 * v] * 256 + bytes[2 * v + 1])));
    return out;
}

template <class File>
Pixels referenceBromide(const File &f, std::int64_t base)
{
    const Lines rows = lineReads(f, base, BromideLineSize, BromideHeight);
    Pixels out;
    out.reserve(std::size_t(BromideWidth) * BromideHeight);
    for (int y = 0; y < BromideHeight; ++y)
        for (int x = 0; x < BromideWidth; ++x)
            out.push_back(ColorWordToPixel15(std::uint16_t(rows[y][2 * x] * 256 + rows[y][2 * x + 1])));
    return out;
}

template <class File>
Pixels referenceBattle(const File &f, std::int64_t base)
{
    const Lines lines = lineReads(f, base, TileSize, BattleTileLines);
    const auto palette = paletteAt(f, base + BattlePaletteOffset);
    Pixels out;
    out.reserve(std::size_t(BattleWidth) * BattleHeight);
    for (int y = 0; y < BattleHeight; ++y)
        for (int x = 0; x < BattleWidth; ++x) {
            const int c = 20 * (y / 16) + x / 16;
            const int t = 4 * c + 2 * ((y % 16) / 8) + (x % 16) / 8;
            const int o = 64 * t + 8 * (y % 8) + x % 8;
            out.push_back(palette[lines[o / 8][o % 8]]);
        }
    return out;
}

// The battle scene as the tile strip, the cell strip and 1400 copies build it.
template <class File>
Pixels battleByStages(const File &f, std::int64_t base)
{
    TBitmap tiles, cells, picture;
    tiles.setWidth(TileSize);
    tiles.setHeight(BattleTileLines);
    cells.setWidth(CellSize);
    cells.setHeight(BattleTileLines / 2);
    preparePicture(picture, BattleWidth, BattleHeight);
    const Lines lines = lineReads(f, base, TileSize, BattleTileLines);
    const auto palette = paletteAt(f, base + BattlePaletteOffset);
    for (int r = 0; r < BattleTileLines; ++r)
        for (int c = 0; c < TileSize; ++c)
            tiles.ScanLine(r)[c] = palette[lines[r][c]];
    for (int i = 0, e = 0; i < 560; ++i)
        for (int j = 0; j < 2; ++j, ++e)
            copyRect(cells, TRect{8 * j, 8 * i, 8 * j + 8, 8 * i + 8}, tiles, TRect{0, 8 * e, 8, 8 * e + 8});
    for (int i = 0, n = 0; i < 14; ++i)
        for (int j = 0; j < 20; ++j, ++n)
            copyRect(picture, TRect{16 * j, 16 * i, 16 * j + 16, 16 * i + 16}, cells,
                     TRect{0, 16 * n, 16, 16 * n + 16});
    Pixels out;
    for (int y = 0; y < BattleHeight; ++y)
        out.insert(out.end(), picture.ScanLine(y), picture.ScanLine(y) + BattleWidth);
    return out;
}

template <class File>
Pixels referenceFace(const File &f, std::int64_t base)
{
    const auto palette = paletteAt(f, FacePaletteOffset);
    const Lines rows = lineReads(f, base, FaceLineSize, FaceHeight);
    Pixels out;
    for (int y = 0; y < FaceHeight; ++y)
        for (int x = 0; x < FaceWidth; ++x)
            out.push_back(palette[rows[y][x]]);
    return out;
}

template <class File>
Pixels reference(TGenre genre, const File &f, std::int64_t base)
{
    switch (genre) {
    case gnBattleScene: return referenceBattle(f, base);
    case gnCharacter: return referenceFace(f, base);
    default: return referenceBromide(f, base);
    }
}

// The decoding core on the record at `base` as one read delivers it, made
// whole in a buffer of exactly the record's size (the face palette too), so
// that a read past it shows under AddressSanitizer.
inline std::vector<std::uint8_t> wholeRecord(const SparseFile &f, std::int64_t base, const RecordShape &shape)
{
    std::vector<std::uint8_t> record = f.read(base, shape.size);
    const std::int64_t delivered = std::int64_t(record.size());
    record.resize(std::size_t(shape.size));
    makeWhole(record.data(), delivered, shape);
    return record;
}

inline Pixels decodeInMemory(TGenre genre, const SparseFile &f, std::int64_t base)
{
    TBitmap picture;
    switch (genre) {
    case gnBromide: decodeBromide(picture, wholeRecord(f, base, BromideShape).data()); break;
    case gnBattleScene: decodeBattleScene(picture, wholeRecord(f, base, BattleShape).data()); break;
    case gnCharacter:
        decodeFace(picture, wholeRecord(f, base, FaceShape).data(),
                   wholeRecord(f, FacePaletteOffset, PaletteShape).data());
        break;
    }
    return pixelsOf(picture);
}

}  // namespace quillamet::test
