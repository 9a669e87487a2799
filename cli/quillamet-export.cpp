// quillamet-export: writes the pictures of a data file "2" into a folder as
// BMP files (or PNG), with the decoding core and the BMP writer.
#include "cli/exportoptions.h"
#include "cli/exportrun.h"

#include <cstdio>
#include <exception>
#include <string>

#include <unistd.h>

namespace {

using namespace quillamet::cli;

constexpr char kProgram[] = "quillamet-export";

// One line on stderr that a terminal shows rewritten for every picture;
// nothing at all when stderr is not a terminal. Errors go out between.
class Progress {
public:
    explicit Progress(std::size_t total) : total_(total), shown_(::isatty(STDERR_FILENO) == 1) {}
    ~Progress() { clear(); }
    Progress(const Progress &) = delete;
    Progress &operator=(const Progress &) = delete;

    void step(std::size_t done, const std::string &path) const
    {
        if (shown_)
            std::fprintf(stderr, "\r\033[K書き出し中 %zu/%zu %s", done, total_, path.c_str());
    }
    // As the viewer's error box shows a message: with a full stop.
    void error(const std::string &message) const
    {
        clear();
        std::fprintf(stderr, "%s: %s.\n", kProgram, message.c_str());
    }

private:
    void clear() const
    {
        if (shown_)
            std::fputs("\r\033[K", stderr);
    }

    std::size_t total_;
    bool shown_;
};

int run(const Options &options)
{
    const Progress progress(options.jobs.size());
    const ExportResult result = exportPictures(
        options, {[&](std::size_t done, const std::string &path) { progress.step(done, path); },
                  [&](const std::string &message) { progress.error(message); }});
    if (result.stopped)
        return 1;
    const std::string total = std::to_string(options.jobs.size());
    if (result.failed > 0) {
        progress.error(total + " 枚のうち " + std::to_string(result.failed) + " 枚を書き出せませんでした");
        return 1;
    }
    std::printf("%s 枚の画像を %s に書き出しました\n", total.c_str(), options.outDir.c_str());
    return 0;
}

}  // namespace

int main(int argc, char **argv)
{
    Options options;
    try {
        options = parseOptions(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const UsageError &e) {
        std::fprintf(stderr, "%s: %s.\n詳しくは %s --help を見てください\n", kProgram, e.what(), kProgram);
        return 2;
    }
    if (options.help) {
        std::fputs(helpText(kProgram).c_str(), stdout);
        return 0;
    }
    try {
        return run(options);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s: %s.\n", kProgram, e.what());
        return 1;
    }
}
