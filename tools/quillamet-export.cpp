// quillamet-export: writes the pictures of a data file "2" into a folder as
// BMP files (or PNG), with the viewer's decoders and its BMP writer.
#include "bmpwriter.h"
#include "decoders.h"
#include "errors.h"
#include "exportoptions.h"
#include "exportpng.h"
#include "filestream.h"

#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <system_error>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace quillamet;
using namespace quillamet::exporter;

constexpr char kProgram[] = "quillamet-export";

// One line on stderr that a terminal shows rewritten for every picture;
// nothing at all when stderr is not a terminal. Errors go out between.
class Progress {
public:
    explicit Progress(std::size_t total) : total_(total), shown_(::isatty(STDERR_FILENO) == 1) {}
    ~Progress() { clear(); }
    Progress(const Progress &) = delete;
    Progress &operator=(const Progress &) = delete;

    void step(std::size_t done, const std::string &name) const
    {
        if (shown_)
            std::fprintf(stderr, "\r\033[K書き出し中 %zu/%zu %s", done, total_, name.c_str());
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

// The three catalogue lists, as the viewer holds them, and its decoders.
class PictureSource {
public:
    void decode(TBitmap &picture, const PictureJob &job)
    {
        boxes_[job.genre]->ItemIndex = job.number - 1;
        switch (job.genre) {
        case gnBromide: DrawBromide(picture, *boxes_[gnBromide]); break;
        case gnBattleScene: DrawBBG(picture, boxes_, gnBattleScene); break;
        case gnCharacter: DrawBFace(picture, boxes_, gnCharacter); break;
        }
    }

private:
    CatalogueList lists_[3] = {makeCatalogueList(gnBromide), makeCatalogueList(gnBattleScene),
                               makeCatalogueList(gnCharacter)};
    TGenreBoxes boxes_{&lists_[0], &lists_[1], &lists_[2]};
};

// Opens the data file once before anything is written: a wrong path gives the
// viewer's one error, not one for every picture. Returns its identity.
struct stat checkDataFile(const Progress &progress)
{
    const TFileStream probe(DataPath);
    struct stat st {};
    ::stat(DataPath.c_str(), &st);
    if (st.st_size < DataFileMinSize)
        progress.error("警告: データファイル " + DataPath + " は " + std::to_string(st.st_size) + " バイトしかなく "
                       + std::to_string(DataFileMinSize) + " バイトに足りません。終わりを越える画像は正しくありません");
    return st;
}

void makeFolder(const std::string &folder)
{
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error || !std::filesystem::is_directory(folder, error))
        throw Exception(formatMessage("フォルダ %s を作成できません", folder));
}

// A hard or symbolic link to the data file among the outputs must not replace it.
bool isDataFile(const std::string &path, const struct stat &data)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && st.st_dev == data.st_dev && st.st_ino == data.st_ino;
}

std::string outputPath(const Options &options, const PictureJob &job)
{
    char name[32];
    std::snprintf(name, sizeof name, "%s-%02d.%s", genreFileStem(job.genre), job.number, options.png ? "png" : "bmp");
    const std::string &folder = options.outDir;
    return folder + (folder.back() == '/' ? "" : "/") + name;
}

int exportPictures(const Options &options)
{
    const Progress progress(options.jobs.size());
    DataPath = options.dataFile;
    struct stat data {};
    try {
        data = checkDataFile(progress);
        makeFolder(options.outDir);
    } catch (const Exception &e) {
        progress.error(e.Message());
        return 1;
    }
    PictureSource source;
    TBitmap picture;
    std::size_t failed = 0;
    for (std::size_t i = 0; i < options.jobs.size(); ++i) {
        const std::string path = outputPath(options, options.jobs[i]);
        progress.step(i + 1, path);
        try {
            if (isDataFile(path, data))
                throw Exception(path + " はデータファイルなので書き出しません");
            source.decode(picture, options.jobs[i]);
            options.png ? savePng(picture, path) : SaveToFile(picture, path);
        } catch (const EFOpenError &e) {
            // The data file has gone away: no later picture can be decoded either.
            progress.error(e.Message());
            return 1;
        } catch (const Exception &e) {
            progress.error(e.Message());
            ++failed;
        }
    }
    if (failed > 0) {
        progress.error(std::to_string(options.jobs.size()) + " 枚のうち " + std::to_string(failed)
                       + " 枚を書き出せませんでした");
        return 1;
    }
    std::printf("%zu 枚の画像を %s に書き出しました\n", options.jobs.size(), options.outDir.c_str());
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
        return exportPictures(options);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s: %s.\n", kProgram, e.what());
        return 1;
    }
}
