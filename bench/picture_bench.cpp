// Each decoder on a page-cached synthetic disc, beside its floor: open the
// file, one pread of the record's bytes (and of the face palette), close, and
// one straight pass converting them into the output pixels.
#include "picture/colour.h"
#include "picture/decoders.h"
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
    std::uint16_t palette[256];
    for (int v = 0; v < 256; ++v)
        palette[v] = ColorWordToPixel15(colorWordAt(&words[2 * v]));
    for (std::size_t i = 0; i < count; ++i)
        pixels[i] = palette[indices[i]];
}

void DrawBromide_floor(benchmark::State &state)
{
    std::vector<std::uint8_t> record(286080);
    std::vector<std::uint16_t> pixels(143040);
    for (auto _ : state) {
        const int fd = ::open(discPath().c_str(), O_RDONLY);
        readAt(fd, record.data(), record.size(), cataloguePositions(gnBromide)[0]);
        ::close(fd);
        for (std::size_t i = 0; i < pixels.size(); ++i)
            pixels[i] = ColorWordToPixel15(colorWordAt(&record[2 * i]));
        benchmark::DoNotOptimize(pixels.data());
    }
}

void DrawBBG_floor(benchmark::State &state)
{
    std::vector<std::uint8_t> record(72196);
    std::vector<std::uint16_t> pixels(71680);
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
    std::uint8_t words[512], record[2304];
    std::uint16_t pixels[2304];
    for (auto _ : state) {
        const int fd = ::open(discPath().c_str(), O_RDONLY);
        readAt(fd, words, sizeof words, FacePaletteOffset);
        readAt(fd, record, sizeof record, cataloguePositions(gnCharacter)[0]);
        ::close(fd);
        convertIndexed(words, record, 2304, pixels);
        benchmark::DoNotOptimize(pixels);
    }
}

}  // namespace

BENCHMARK_CAPTURE(decode, DrawBromide, gnBromide)->Name("DrawBromide");
BENCHMARK(DrawBromide_floor);
BENCHMARK_CAPTURE(decode, DrawBBG, gnBattleScene)->Name("DrawBBG");
BENCHMARK(DrawBBG_floor);
BENCHMARK_CAPTURE(decode, DrawBFace, gnCharacter)->Name("DrawBFace");
BENCHMARK(DrawBFace_floor);

int main(int argc, char **argv)
{
    return runWithRatios(argc, argv, 1.5);
}
