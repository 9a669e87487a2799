// Exporting a whole generated disc, 111 BMP files, beside the floor of
// writing the same bytes to as many files: open, one write, close. Neither
// syncs to disk; both write into the same file system. ExportDisc is
// quillamet-export's loop, which saves one picture while it decodes the next;
// ExportDiscInSeries decodes and saves one after the other, as the viewer does.
#include "bmpwriter.h"
#include "decoders.h"
#include "discgen.h"
#include "exportrun.h"
#include "ratio_reporter.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

using namespace quillamet;

namespace {

struct Job {
    TGenre genre;
    int index;
    std::string name;
};

// A folder of its own with the data file "2" in the page cache, removed at exit.
class BenchFolder {
public:
    BenchFolder()
    {
        path_ = (std::filesystem::temp_directory_path() / "quillamet-export-bench-XXXXXX").string();
        if (!::mkdtemp(path_.data()))
            std::abort();
        discgen::writeDisc(path_ + "/2");
        std::filesystem::create_directory(path_ + "/export");
        std::filesystem::create_directory(path_ + "/series");
        std::filesystem::create_directory(path_ + "/floor");
    }
    ~BenchFolder() { std::filesystem::remove_all(path_); }
    std::string operator/(const std::string &name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

const BenchFolder &folder()
{
    static const BenchFolder f;
    return f;
}

std::vector<Job> allPictures()
{
    std::vector<Job> jobs;
    const char *stems[] = {"bromide", "battle", "character"};
    for (const TGenre genre : {gnBromide, gnBattleScene, gnCharacter})
        for (int i = 0; i < makeCatalogueList(genre).Count(); ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "%s-%02d.bmp", stems[genre], i + 1);
            jobs.push_back({genre, i, name});
        }
    return jobs;
}

struct Lists {
    CatalogueList lists[3] = {makeCatalogueList(gnBromide), makeCatalogueList(gnBattleScene),
                              makeCatalogueList(gnCharacter)};
    TGenreBoxes boxes{&lists[0], &lists[1], &lists[2]};

    void decode(TBitmap &picture, const Job &job)
    {
        lists[job.genre].ItemIndex = job.index;
        if (job.genre == gnBromide)
            DrawBromide(picture, lists[0]);
        else if (job.genre == gnBattleScene)
            DrawBBG(picture, boxes, gnBattleScene);
        else
            DrawBFace(picture, boxes, gnCharacter);
    }
};

void ExportDisc(benchmark::State &state)
{
    exporter::Options options;
    options.dataFile = folder() / "2";
    options.outDir = folder() / "export";
    for (const Job &job : allPictures())
        options.jobs.push_back({job.genre, job.index + 1});
    for (auto _ : state)
        if (!exporter::exportPictures(options, {}).complete())
            std::abort();
    state.counters["files"] = double(options.jobs.size());
}

void ExportDiscInSeries(benchmark::State &state)
{
    DataPath = folder() / "2";
    const std::vector<Job> jobs = allPictures();
    Lists lists;
    TBitmap picture;
    for (auto _ : state)
        for (const Job &job : jobs) {
            lists.decode(picture, job);
            SaveToFile(picture, folder() / ("series/" + job.name));
        }
    state.counters["files"] = double(jobs.size());
}

// The same file contents, made beforehand, each written in one piece.
void ExportDisc_floor(benchmark::State &state)
{
    DataPath = folder() / "2";
    const std::vector<Job> jobs = allPictures();
    Lists lists;
    std::vector<std::vector<std::uint8_t>> contents;
    for (const Job &job : jobs) {
        TBitmap picture;
        lists.decode(picture, job);
        const auto header = bmpHeader(picture);
        contents.emplace_back(header.begin(), header.end());
        contents.back().insert(contents.back().end(), picture.bits(), picture.bits() + picture.sizeInBytes());
    }
    for (auto _ : state)
        for (std::size_t i = 0; i < jobs.size(); ++i) {
            const std::string path = folder() / ("floor/" + jobs[i].name);
            const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
            if (fd < 0 || ::write(fd, contents[i].data(), contents[i].size()) != ssize_t(contents[i].size())
                || ::close(fd) != 0)
                std::abort();
        }
    state.counters["files"] = double(jobs.size());
}

}  // namespace

BENCHMARK(ExportDisc)->Unit(benchmark::kMillisecond);
BENCHMARK(ExportDisc_floor)->Unit(benchmark::kMillisecond);
BENCHMARK(ExportDiscInSeries)->Unit(benchmark::kMillisecond);
// The same floor again under the name that pairs it with the series.
BENCHMARK(ExportDisc_floor)->Name("ExportDiscInSeries_floor")->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    return runWithRatios(argc, argv, 1.5);
}
