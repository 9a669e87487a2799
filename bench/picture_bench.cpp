// Each decoder on a page-cached synthetic disc, beside its floor: open the
// file, one pread of the record's bytes (and of the face palette), close, and
// one straight pass converting them into the output pixels. And the decoding
// core on records in memory, beside the floor of that straight pass alone.
#include "picture/colour.h"
#include "picture/decode.h"
#include "picture/decoders.h"
#include "picture/layout.h"
#include "tools/discgen/discgen.h"
#include "bench/ratio_reporter.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <unistd.h>
#include <vector>

using namespace quillamet;

namespace {

std::string discPath()
{
    static const std::string path = [] {
        std::string dir = (std::filesystem::temp_directory_path() / "quillamet-bench-XXXXXX").string();
        if (!::mkdtemp(dir.data()))
            std::abort();
        const std::string file = dir + "/2";
        discgen::writeDisc(file);
        std::vector<char> sink(1 << 20);
        std::ifstream in(file, std::ios::binary);  // into the page cache
        while (in.read(sink.data(), std::streamsize(sink.size())))
            ;
        return file;
    }();
    return path;
}

struct Lists {
    CatalogueList bromides = makeCatalogueList(gnBromide), battles = makeCatalogueList(gnBattleScene),
                  faces = makeCatalogueList(gnCharacter);
    TGenreBoxes boxes{&bromides, &battles, &faces};
    Lists() { bromides.ItemIndex = battles.ItemIndex = faces.ItemIndex = 0; }
};

void readAt(int fd, std::uint8_t *buffer, std::size_t size, std::int64_t position)
{
    if (::pread(fd, buffer, size, position) != ssize_t(size))
        std::abort();
}

// One decoder of the viewer's on the first picture of its genre.
void decode(benchmark::State &state, TGenre genre)
{
    DataPath = discPath();
    Lists lists;
    TBitmap picture;
    for (auto _ : state) {
        drawGenre(picture, lists.boxes, genre);
        benchmark::DoNotOptimize(picture.bits());
    }
}

// The floor's conversion of palette indices through 256 colour words.
void convertIndexed(const std::uint8_t *words, const std::uint8_t *indices, std::size_t count, std::uint16_t *pixels)
{
    std::uint16_t palette[PaletteColours];
    for (int v = 0; v < PaletteColours; ++v)
        palette[v] = ColorWordToPixel15(colorWordAt(&words[ColorWordSize * v]));
    for (std::size_t i = 0; i < count; ++i)
        pixels[i] = palette[indices[i]];
}

// The floor's conversion of direct colour words.
void convertDirect(const std::uint8_t *words, std::size_t count, std::uint16_t *pixels)
{
    for (std::size_t i = 0; i < count; ++i)
        pixels[i] = ColorWordToPixel15(colorWordAt(&words[ColorWordSize * i]));
}

// The record of the first picture of a genre (and the face palette), read once.
struct FirstRecord {
    std::vector<std::uint8_t> record, palette = std::vector<std::uint8_t>(PaletteSize);
    explicit FirstRecord(TGenre genre) : record(std::size_t(recordSize(genre)))
    {
        const int fd = ::open(discPath().c_str(), O_RDONLY);
        readAt(fd, record.data(), record.size(), cataloguePositions(genre)[0]);
        readAt(fd, palette.data(), palette.size(), FacePaletteOffset);
        ::close(fd);
    }
};

void DrawBromide_floor(benchmark::State &state)
{
    std::vector<std::uint8_t> record(BromideRecordSize);
    std::vector<std::uint16_t> pixels(BromideWidth * BromideHeight);
    for (auto _ : state) {
        const int fd = ::open(discPath().c_str(), O_RDONLY);
        readAt(fd, record.data(), record.size(), cataloguePositions(gnBromide)[0]);
        ::close(fd);
        convertDirect(record.data(), pixels.size(), pixels.data());
        benchmark::DoNotOptimize(pixels.data());
    }
}

void DrawBBG_floor(benchmark::State &state)
{
    std::vector<std::uint8_t> record(BattleRecordSize);
    std::vector<std::uint16_t> pixels(BattleWidth * BattleHeight);
    for (auto _ : state) {
        const int fd = ::open(discPath().c_str(), O_RDONLY);
        readAt(fd, record.data(), record.size(), cataloguePositions(gnBattleScene)[0]);
        ::close(fd);
        convertIndexed(&record[BattlePaletteOffset], record.data(), pixels.size(), pixels.data());
        benchmark::DoNotOptimize(pixels.data());
    }
}

void DrawBFace_floor(benchmark::State &state)
{
    std::uint8_t words[PaletteSize], record[FaceRecordSize];
    std::uint16_t pixels[FaceWidth * FaceHeight];
    for (auto _ : state) {
        const int fd = ::open(discPath().c_str(), O_RDONLY);
        readAt(fd, words, sizeof words, FacePaletteOffset);
        readAt(fd, record, sizeof record, cataloguePositions(gnCharacter)[0]);
        ::close(fd);
        convertIndexed(words, record, FaceRecordSize, pixels);
        benchmark::DoNotOptimize(pixels);
    }
}

// The core on a complete record in memory.
void decodeCore(benchmark::State &state, TGenre genre)
{
    const FirstRecord in(genre);
    TBitmap picture;
    for (auto _ : state) {
        switch (genre) {
        case gnBromide: decodeBromide(picture, in.record.data(), BromideRecordSize); break;
        case gnBattleScene: decodeBattleScene(picture, in.record.data(), BattleRecordSize); break;
        case gnCharacter:
            decodeFace(picture, in.record.data(), FaceRecordSize, in.palette.data(), PaletteSize);
            break;
        }
        benchmark::DoNotOptimize(picture.bits());
    }
}

// The floors of the core: the straight conversion of the same bytes, without
// the tile order of a battle scene.
void decodeBromide_floor(benchmark::State &state)
{
    const FirstRecord in(gnBromide);
    std::vector<std::uint16_t> pixels(BromideWidth * BromideHeight);
    for (auto _ : state) {
        convertDirect(in.record.data(), pixels.size(), pixels.data());
        benchmark::DoNotOptimize(pixels.data());
    }
}

void decodeIndexed_floor(benchmark::State &state, TGenre genre)
{
    const FirstRecord in(genre);
    const bool face = genre == gnCharacter;
    const std::uint8_t *words = face ? in.palette.data() : &in.record[BattlePaletteOffset];
    std::vector<std::uint16_t> pixels(face ? FaceRecordSize : BattleTilesSize);
    for (auto _ : state) {
        convertIndexed(words, in.record.data(), pixels.size(), pixels.data());
        benchmark::DoNotOptimize(pixels.data());
    }
}

}  // namespace

BENCHMARK_CAPTURE(decode, DrawBromide, gnBromide)->Name("DrawBromide");
BENCHMARK(DrawBromide_floor);
BENCHMARK_CAPTURE(decode, DrawBBG, gnBattleScene)->Name("DrawBBG");
BENCHMARK(DrawBBG_floor);
BENCHMARK_CAPTURE(decode, DrawBFace, gnCharacter)->Name("DrawBFace");
BENCHMARK(DrawBFace_floor);
BENCHMARK_CAPTURE(decodeCore, decodeBromide, gnBromide)->Name("decodeBromide");
BENCHMARK(decodeBromide_floor);
BENCHMARK_CAPTURE(decodeCore, decodeBattleScene, gnBattleScene)->Name("decodeBattleScene");
BENCHMARK_CAPTURE(decodeIndexed_floor, decodeBattleScene, gnBattleScene)->Name("decodeBattleScene_floor");
BENCHMARK_CAPTURE(decodeCore, decodeFace, gnCharacter)->Name("decodeFace");
BENCHMARK_CAPTURE(decodeIndexed_floor, decodeFace, gnCharacter)->Name("decodeFace_floor");

int main(int argc, char **argv)
{
    return runWithRatios(argc, argv, 1.5);
}
