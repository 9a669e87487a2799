// Reference decoders for the tests and the fuzz target, written straight from
// the record layouts: one read per row or tile line into a reused buffer that
// starts zeroed, then pixel by pixel; for battle scenes also the tile and cell
// passes over work surfaces with rectangle copies.
#pragma once

#include "picture/colour.h"
#include "picture/decoders.h"
#include "tests/support/files.h"
#include "tests/support/pictures.h"

#include <vector>

namespace quillamet::test {

using Lines = std::vector<std::vector<std::uint8_t>>;

// What `count` reads of `size` bytes from `position` leave in one buffer that
// starts zeroed, after each read. A read stops at the end of the file, and the
// position advances by what it delivered; a negative position delivers nothing.
inline Lines lineReads(const SparseFile &f, std::int64_t position, int size, int count)
{
    Lines out;
    std::vector<std::uint8_t> buffer(std::size_t(size), 0);
    for (int line = 0; line < count; ++line) {
        for (int i = 0; i < size && f.at(position) >= 0; ++i)
            buffer[std::size_t(i)] = std::uint8_t(f.at(position++));
        out.push_back(buffer);
    }
    return out;
}

// The 256 palette entries at `position` as 15-bit pixels, after one read.
inline std::vector<std::uint16_t> paletteAt(const SparseFile &f, std::int64_t position)
{
    const auto bytes = lineReads(f, position, 512, 1)[0];
    std::vector<std::uint16_t> out;
    for (int v = 0; v < 256; ++v)
        out.push_back(ColorWordToPixel15(std::uint16_t(bytes[2 * v] * 256 + bytes[2 * v + 1])));
    return out;
}

inline Pixels referenceBromide(const SparseFile &f, std::int64_t base)
{
    const Lines rows = lineReads(f, base, 640, 447);
    Pixels out;
    for (int y = 0; y < 447; ++y)
        for (int x = 0; x < 320; ++x)
            out.push_back(ColorWordToPixel15(std::uint16_t(rows[y][2 * x] * 256 + rows[y][2 * x + 1])));
    return out;
}

inline Pixels referenceBattle(const SparseFile &f, std::int64_t base)
{
    const Lines lines = lineReads(f, base, 8, 8960);
    const auto palette = paletteAt(f, base + BattlePaletteOffset);
    Pixels out;
    for (int y = 0; y < 224; ++y)
        for (int x = 0; x < 320; ++x) {
            const int c = 20 * (y / 16) + x / 16;
            const int t = 4 * c + 2 * ((y % 16) / 8) + (x % 16) / 8;
            const int o = 64 * t + 8 * (y % 8) + x % 8;
            out.push_back(palette[lines[o / 8][o % 8]]);
        }
    return out;
}

// The battle scene as the tile strip, the cell strip and 1400 copies build it.
inline Pixels battleByStages(const SparseFile &f, std::int64_t base)
{
    TBitmap tiles, cells, picture;
    tiles.setWidth(8);
    tiles.setHeight(8960);
    cells.setWidth(16);
    cells.setHeight(4480);
    preparePicture(picture, 320, 224);
    const Lines lines = lineReads(f, base, 8, 8960);
    const auto palette = paletteAt(f, base + BattlePaletteOffset);
    for (int r = 0; r < 8960; ++r)
        for (int c = 0; c < 8; ++c)
            tiles.ScanLine(r)[c] = palette[lines[r][c]];
    for (int i = 0, e = 0; i < 560; ++i)
        for (int j = 0; j < 2; ++j, ++e)
            cells.Canvas().CopyRect(TRect{8 * j, 8 * i, 8 * j + 8, 8 * i + 8}, tiles.Canvas(), TRect{0, 8 * e, 8, 8 * e + 8});
    for (int i = 0, n = 0; i < 14; ++i)
        for (int j = 0; j < 20; ++j, ++n)
            picture.Canvas().CopyRect(TRect{16 * j, 16 * i, 16 * j + 16, 16 * i + 16}, cells.Canvas(),
                                      TRect{0, 16 * n, 16, 16 * n + 16});
    Pixels out;
    for (int y = 0; y < 224; ++y)
        out.insert(out.end(), picture.ScanLine(y), picture.ScanLine(y) + 320);
    return out;
}

inline Pixels referenceFace(const SparseFile &f, std::int64_t base)
{
    const auto palette = paletteAt(f, FacePaletteOffset);
    const Lines rows = lineReads(f, base, 48, 48);
    Pixels out;
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 48; ++x)
            out.push_back(palette[rows[y][x]]);
    return out;
}

inline Pixels reference(TGenre genre, const SparseFile &f, std::int64_t base)
{
    switch (genre) {
    case gnBattleScene: return referenceBattle(f, base);
    case gnCharacter: return referenceFace(f, base);
    default: return referenceBromide(f, base);
    }
}

// Runs the genre's decoder on the data file at `path` with one catalogue entry.
class Decoder {
public:
    explicit Decoder(std::string entry) : list_({std::move(entry)}) { list_.ItemIndex = 0; }
    void run(TGenre genre, TBitmap &picture, const std::string &path)
    {
        DataPath = path;
        drawGenre(picture, {&list_, &list_, &list_}, genre);
    }
    CatalogueList &list() { return list_; }

private:
    CatalogueList list_;
};

}  // namespace quillamet::test
