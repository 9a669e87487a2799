// The bromide, battle-scene and face decoders.
//
// Each reads its record in one block where the design reads a row or a tile
// line at a time; reading.h makes the two agree byte for byte when the file
// ends early. The battle scene is drawn straight from its closed form, which
// gives the pixels that the tile and cell passes over work surfaces give.
#include "picture/decoders.h"

#include "picture/colour.h"
#include "picture/datafile.h"
#include "picture/reading.h"

namespace quillamet {

namespace {

// A picture is white from its preparation until the decoder has written every
// pixel, and nothing can look at it in between; so the white fill is made
// only when the decoder stops early (a failed open or lookup).
class WhiteUntilDrawn {
public:
    WhiteUntilDrawn(TBitmap &picture, int width, int height) : picture_(picture) { sizePicture(picture, width, height); }
    ~WhiteUntilDrawn()
    {
        if (!drawn_)
            picture_.Canvas().FillRect(TRect{0, 0, picture_.Width(), picture_.Height()});
    }
    WhiteUntilDrawn(const WhiteUntilDrawn &) = delete;
    WhiteUntilDrawn &operator=(const WhiteUntilDrawn &) = delete;
    void drawn() { drawn_ = true; }

private:
    TBitmap &picture_;
    bool drawn_ = false;
};

}  // namespace

void DrawBromide(TBitmap &picture, const CatalogueList &ComboBox1)
{
    // The file is opened before the picture is touched: a failed open leaves it as it was.
    DataStreamScope file;
    file.stream().setPosition(lookupBase(ComboBox1));
    // Nothing after the sizing can fail and every pixel is written below, so the
    // white of a prepared picture would never be seen.
    sizePicture(picture, BromideWidth, BromideHeight);
    const auto record = readLines(file.stream(), 2 * BromideWidth, BromideHeight);
    for (int y = 0; y < BromideHeight; ++y) {
        std::uint16_t *row = picture.ScanLine(y);
        const std::uint8_t *words = record.get() + std::size_t(y) * 2 * BromideWidth;
        for (int x = 0; x < BromideWidth; ++x)
            row[x] = ColorWordToPixel15(colorWordAt(words + 2 * x));
    }
}

void DrawBBG(TBitmap &picture, const TGenreBoxes &GenreBoxes, int G1Tag)
{
    constexpr int kTileLines = 8960, kRecordSize = BattlePaletteOffset + 512;
    WhiteUntilDrawn white(picture, BattleWidth, BattleHeight);
    std::unique_ptr<std::uint8_t[]> record(new std::uint8_t[kRecordSize]);
    Palette15 palette;
    {
        DataStreamScope file;
        file.stream().setPosition(lookupBase(*GenreBoxes.at(G1Tag)));
        // One read covers the tile lines, the 4 unread bytes and the palette.
        const std::int32_t delivered = file.stream().Read(record.get(), kRecordSize);
        repeatShortLine(record.get(), delivered, 8, kTileLines);
        palette = paletteFromWords(record.get() + BattlePaletteOffset, delivered - BattlePaletteOffset);
    }
    // Tile t (64 bytes) is quarter t mod 4 of 16 x 16 cell t div 4; cells lie 20 across.
    for (int y = 0; y < BattleHeight; ++y) {
        std::uint16_t *row = picture.ScanLine(y);
        const int firstTile = 4 * 20 * (y / 16) + 2 * ((y % 16) / 8);
        const std::uint8_t *lineInTile = record.get() + 8 * (y % 8);
        for (int x = 0; x < BattleWidth; x += 8) {
            const int tile = firstTile + 4 * (x / 16) + (x % 16) / 8;
            const std::uint8_t *line = lineInTile + 64 * tile;
            std::uint16_t *out = row + x;
            out[0] = palette[line[0]], out[1] = palette[line[1]], out[2] = palette[line[2]], out[3] = palette[line[3]];
            out[4] = palette[line[4]], out[5] = palette[line[5]], out[6] = palette[line[6]], out[7] = palette[line[7]];
        }
    }
    white.drawn();
}

void DrawBFace(TBitmap &picture, const TGenreBoxes &GenreBoxes, int G1Tag)
{
    WhiteUntilDrawn white(picture, FaceWidth, FaceHeight);
    DataStreamScope file;
    // The shared palette is read before the entry is looked up.
    file.stream().setPosition(FacePaletteOffset);
    const Palette15 palette = readPalette(file.stream());
    file.stream().setPosition(lookupBase(*GenreBoxes.at(G1Tag)));
    const auto indices = readLines(file.stream(), FaceWidth, FaceHeight);
    for (int y = 0; y < FaceHeight; ++y) {
        std::uint16_t *row = picture.ScanLine(y);
        const std::uint8_t *line = indices.get() + y * FaceWidth;
        for (int x = 0; x < FaceWidth; ++x)
            row[x] = palette[line[x]];
    }
    white.drawn();
}

void drawGenre(TBitmap &picture, const TGenreBoxes &GenreBoxes, int G1Tag)
{
    switch (G1Tag) {
    case gnBromide: DrawBromide(picture, *GenreBoxes[gnBromide]); break;
    case gnBattleScene: DrawBBG(picture, GenreBoxes, G1Tag); break;
    case gnCharacter: DrawBFace(picture, GenreBoxes, G1Tag); break;
    default: break;
    }
}

}  // namespace quillamet
