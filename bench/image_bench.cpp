// SPDX-License-Identifier: GPL-3.0-or-later
// Each decoder reading the synthetic disc out of a disc image (an ISO image,
// and raw Mode 1 and Mode 2 Form 1 images named by their cue sheets), beside
// its floor: the same decoder reading the plain data file. All files are in
// the page cache, so what is measured is the image's cost over the file's.
#include "bench/ratio_reporter.h"
#include "picture/decoders.h"
#include "tools/discgen/discgen.h"
#include "tools/discgen/images.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace quillamet;

namespace {

// The disc's folder and its images, made once and read into the page cache.
struct Images {
    std::string dir, plain, iso, cue1, cue2;
    Images()
    {
        dir = (std::filesystem::temp_directory_path() / "quillamet-bench-XXXXXX").string();
        if (!::mkdtemp(dir.data()))
            std::abort();
        std::filesystem::create_directory(dir + "/disc");
        plain = dir + "/disc/2";
        iso = dir + "/disc.iso";
        cue1 = dir + "/mode 1.cue";
        cue2 = dir + "/mode 2.cue";
        discgen::writeDisc(plain);
        discgen::writeIso(dir + "/disc", iso);
        discgen::writeBinCue(iso, cue1, discgen::RawMode::Mode1);
        discgen::writeBinCue(iso, cue2, discgen::RawMode::Mode2Form1);
        for (const std::string &file : {plain, iso, discgen::binPathOf(cue1), discgen::binPathOf(cue2)})
            warm(file);
    }
    ~Images() { std::filesystem::remove_all(dir); }

    static void warm(const std::string &file)
    {
        std::vector<char> sink(1 << 20);
        std::ifstream in(file, std::ios::binary);
        while (in.read(sink.data(), std::streamsize(sink.size())))
            ;
    }
};

const Images &images()
{
    static const Images made;
    return made;
}

// One decoder of the viewer's on the first picture of its genre, reading the
// data file out of the source given.
void decode(benchmark::State &state, TGenre genre, std::string Images::*source)
{
    const std::string &file = images().*source;
    DataPath = source == &Images::plain ? file : file + "/2";
    CatalogueList bromides = makeCatalogueList(gnBromide), battles = makeCatalogueList(gnBattleScene),
                  faces = makeCatalogueList(gnCharacter);
    bromides.ItemIndex = battles.ItemIndex = faces.ItemIndex = 0;
    const TGenreBoxes boxes{&bromides, &battles, &faces};
    TBitmap picture;
    for (auto _ : state) {
        drawGenre(picture, boxes, genre);
        benchmark::DoNotOptimize(picture.bits());
    }
}

// The decoder on each image kind as "<decoder>_<kind>", and on the plain data
// file as "<decoder>_<kind>_floor", for the ratio of each pair.
void registerAll()
{
    const struct {
        const char *name;
        TGenre genre;
    } decoders[] = {{"DrawBromide", gnBromide}, {"DrawBBG", gnBattleScene}, {"DrawBFace", gnCharacter}};
    const struct {
        const char *name;
        std::string Images::*source;
    } kinds[] = {{"iso", &Images::iso}, {"cue_mode1", &Images::cue1}, {"cue_mode2", &Images::cue2}};
    for (const auto &d : decoders)
        for (const auto &k : kinds) {
            const std::string name = std::string(d.name) + "_" + k.name;
            benchmark::RegisterBenchmark(name.c_str(), decode, d.genre, k.source);
            benchmark::RegisterBenchmark((name + "_floor").c_str(), decode, d.genre, &Images::plain);
        }
}

}  // namespace

int main(int argc, char **argv)
{
    registerAll();
    return runWithRatios(argc, argv, 1.5);
}
