// SPDX-License-Identifier: GPL-3.0-or-later
// quillamet-export run as a program, as a user runs it, beside the floor of
// copying the files it writes: `cp -r` of a folder holding the same files
// into a fresh folder, followed by `sync -f` on it, so that the copy is on
// the medium as a durable save is. Both on ext4 (the temporary folder) and
// on tmpfs (/dev/shm); the data file lies page-cached on the former.
//   ExportDisc: the whole disc, 111 BMP files.
//   ExportFace: one character face.
// Each iteration writes into a folder that does not exist yet; removing it
// afterwards is not timed.
//
// ExportLoop and ExportLoopInSeries, for information: the export loop in
// this process, without the program's start, saving on a thread of its own
// while it decodes or one picture after the other, as the viewer does.
#include "bench/ratio_reporter.h"
#include "cli/exportrun.h"
#include "export/bmpwriter.h"
#include "tools/discgen/discgen.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <linux/magic.h>
#include <map>
#include <memory>
#include <spawn.h>
#include <string>
#include <sys/statfs.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

using namespace quillamet;
using namespace quillamet::cli;

namespace {

// A folder of its own below parent, removed with the object.
class BenchFolder {
public:
    explicit BenchFolder(const std::filesystem::path &parent)
    {
        path_ = (parent / "quillamet-export-bench-XXXXXX").string();
        if (!::mkdtemp(path_.data()))
            std::abort();
    }
    ~BenchFolder() { std::filesystem::remove_all(path_); }
    BenchFolder(const BenchFolder &) = delete;
    BenchFolder &operator=(const BenchFolder &) = delete;
    std::string operator/(const std::string &name) const { return path_ + "/" + name; }
    const std::string &path() const { return path_; }

private:
    std::string path_;
};

bool onFileSystem(const std::string &path, long type)
{
    struct statfs info {};
    return ::statfs(path.c_str(), &info) == 0 && long(info.f_type) == type;
}

double secondsNow()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// Runs the program with its output discarded; the seconds it took. Aborts
// unless it succeeds.
double run(std::vector<std::string> args)
{
    std::vector<char *> argv;
    for (std::string &arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    const double started = secondsNow();
    const int spawned = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    if (spawned != 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        std::abort();
    return secondsNow() - started;
}

// The data file, on ext4, and the file systems that the exports go to.
class Setup {
public:
    Setup() : data_(std::filesystem::temp_directory_path())
    {
        discgen::writeDisc(data_ / "2");
        // Read once, so that every export finds it in the page cache.
        run({"cat", data_ / "2"});
    }
    std::string dataFile() const { return data_ / "2"; }
    const std::string &tempFolder() const { return data_.path(); }

private:
    BenchFolder data_;
};

const char *const Shm = "/dev/shm";

// On one file system: a folder with the files that quillamet-export writes
// for the options, the floor's source, and fresh output folders beside it.
class Target {
public:
    Target(const Setup &setup, const std::string &parent, std::vector<std::string> options)
        : setup_(setup), folder_(parent), options_(std::move(options))
    {
        run(command(folder_ / "source"));
    }

    std::vector<std::string> command(const std::string &outDir) const
    {
        std::vector<std::string> args{QUILLAMET_EXPORT_PROGRAM};
        args.insert(args.end(), options_.begin(), options_.end());
        args.push_back(setup_.dataFile());
        args.push_back(outDir);
        return args;
    }
    std::string source() const { return folder_ / "source"; }
    std::string fresh() { return folder_ / ("out-" + std::to_string(next_++)); }

private:
    const Setup &setup_;
    BenchFolder folder_;
    std::vector<std::string> options_;
    int next_ = 0;
};

void exportProgram(benchmark::State &state, Target &target)
{
    for (auto _ : state) {
        const std::string out = target.fresh();
        state.SetIterationTime(run(target.command(out)));
        std::filesystem::remove_all(out);
    }
}

void copyAndSync(benchmark::State &state, Target &target)
{
    for (auto _ : state) {
        const std::string out = target.fresh();
        state.SetIterationTime(run({"cp", "-r", target.source(), out}) + run({"sync", "-f", out}));
        std::filesystem::remove_all(out);
    }
}

void ExportLoop(benchmark::State &state, const Setup &setup)
{
    const BenchFolder out(setup.tempFolder());
    const Options options = parseOptions({setup.dataFile(), out.path()});
    for (auto _ : state)
        if (!exportPictures(options, {}).complete())
            std::abort();
}

void ExportLoopInSeries(benchmark::State &state, const Setup &setup)
{
    const BenchFolder out(setup.tempFolder());
    const Options options = parseOptions({setup.dataFile(), out.path()});
    const PictureSource source(options.dataFile);
    TBitmap picture;
    for (auto _ : state)
        for (const PictureJob &job : options.jobs) {
            source.decode(picture, job);
            SaveToFile(picture, options.outDir + "/" + outputFileName(job, false));
        }
}

void registerPair(const std::string &name, Target &target)
{
    benchmark::RegisterBenchmark(name.c_str(), [&target](benchmark::State &s) { exportProgram(s, target); })
        ->UseManualTime()
        ->Iterations(20)
        ->Repetitions(3)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((name + "_floor").c_str(), [&target](benchmark::State &s) { copyAndSync(s, target); })
        ->UseManualTime()
        ->Iterations(20)
        ->Repetitions(3)
        ->Unit(benchmark::kMillisecond);
}

}  // namespace

int main(int argc, char **argv)
{
    const Setup setup;
    const std::vector<std::string> wholeDisc, oneFace{"-g", "character", "-n", "1"};
    // Each file system only where it is what its name says; without a tmpfs
    // at /dev/shm its pairs are left out.
    std::vector<std::unique_ptr<Target>> targets;
    std::map<std::string, double> ratioTargets;
    const auto pairsOn = [&](const char *fileSystem, const std::string &parent) {
        targets.push_back(std::make_unique<Target>(setup, parent, wholeDisc));
        registerPair(std::string("ExportDiscOn") + fileSystem, *targets.back());
        ratioTargets[std::string("ExportDiscOn") + fileSystem] = 1.3;
        targets.push_back(std::make_unique<Target>(setup, parent, oneFace));
        registerPair(std::string("ExportFaceOn") + fileSystem, *targets.back());
        ratioTargets[std::string("ExportFaceOn") + fileSystem] = 1.5;
    };
    if (onFileSystem(setup.tempFolder(), EXT4_SUPER_MAGIC))
        pairsOn("Ext4", setup.tempFolder());
    else
        std::fprintf(stderr, "%s is not on ext4: no ext4 pairs\n", setup.tempFolder().c_str());
    if (onFileSystem(Shm, TMPFS_MAGIC))
        pairsOn("Tmpfs", Shm);
    else
        std::fprintf(stderr, "%s is not a tmpfs: no tmpfs pairs\n", Shm);
    benchmark::RegisterBenchmark("ExportLoop", [&setup](benchmark::State &s) {
        ExportLoop(s, setup);
    })->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("ExportLoopInSeries", [&setup](benchmark::State &s) {
        ExportLoopInSeries(s, setup);
    })->Unit(benchmark::kMillisecond);
    return runWithRatios(argc, argv, ratioTargets);
}
