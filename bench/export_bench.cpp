// Exporting a whole generated disc, 111 BMP files, beside the floor of
// writing the same bytes to as many files: open, one write, close. Neither
// syncs to disk; both write into the same file system. ExportDisc is
// quillamet-export's loop, which saves on a thread of its own while it
// decodes; ExportDiscInSeries decodes and saves one after the other, as the
// viewer does.
#include "export/bmpwriter.h"
#include "tools/discgen/discgen.h"
#include "cli/exportrun.h"
#include "bench/ratio_reporter.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

using namespace quillamet;
using namespace quillamet::cli;

namespace {

// A folder of its own with the data file "2", removed at exit.
class BenchFolder {
public:
    BenchFolder()
    {
        path_ = (std::filesystem::temp_directory_path() / "quillamet-export-bench-XXXXXX").string();
        if (!::mkdtemp(path_.data()))
            std::abort();
        discgen::writeDisc(*this / "2");
        for (const char *name : {"export", "series", "floor"})
            std::filesystem::create_directory(*this / name);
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

// Every picture of the disc, as quillamet-export chooses them by default.
Options wholeDisc(const std::string &outDir)
{
    return parseOptions({folder() / "2", folder() / outDir});
}

void ExportDisc(benchmark::State &state)
{
    const Options options = wholeDisc("export");
    for (auto _ : state)
        if (!exportPictures(options, {}).complete())
            std::abort();
    state.counters["files"] = double(options.jobs.size());
}

void ExportDiscInSeries(benchmark::State &state)
{
    const Options options = wholeDisc("series");
    const PictureSource source(options.dataFile);
    TBitmap picture;
    for (auto _ : state)
        for (const PictureJob &job : options.jobs) {
            source.decode(picture, job);
            SaveToFile(picture, options.outDir + "/" + outputFileName(job, false));
        }
    state.counters["files"] = double(options.jobs.size());
}

// The same file contents, made beforehand, each written in one piece.
void ExportDisc_floor(benchmark::State &state)
{
    const Options options = wholeDisc("floor");
    const PictureSource source(options.dataFile);
    std::vector<std::string> paths;
    std::vector<std::vector<std::uint8_t>> contents;
    for (const PictureJob &job : options.jobs) {
        TBitmap picture;
        source.decode(picture, job);
        const auto header = bmpHeader(picture);
        contents.emplace_back(header.begin(), header.end());
        contents.back().insert(contents.back().end(), picture.bits(), picture.bits() + picture.sizeInBytes());
        paths.push_back(options.outDir + "/" + outputFileName(job, false));
    }
    for (auto _ : state)
        for (std::size_t i = 0; i < paths.size(); ++i) {
            const int fd = ::open(paths[i].c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
            if (fd < 0 || ::write(fd, contents[i].data(), contents[i].size()) != ssize_t(contents[i].size())
                || ::close(fd) != 0)
                std::abort();
        }
    state.counters["files"] = double(paths.size());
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
