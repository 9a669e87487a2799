// The export loop, its checks of the data file and the output folder.
#include "cli/exportrun.h"

#include "picture/catalogue.h"
#include "picture/decode.h"
#include "picture/layout.h"
#include "picture/errors.h"
#include "cli/exportqueue.h"
#include "picture/filestream.h"

#include <filesystem>
#include <system_error>

#include <sys/stat.h>

namespace quillamet::cli {

namespace {

// Opens the data file once before anything is written: a wrong path gives the
// viewer's one error, not one for every picture. Returns its identity.
struct stat checkDataFile(Language language, const std::string &dataFile, const ExportEvents &events)
{
    const TFileStream probe(dataFile);
    struct stat st {};
    ::stat(dataFile.c_str(), &st);
    if (st.st_size < DataFileMinSize)
        events.error(
            say(language, txt::ShortDataFile, {dataFile, std::to_string(st.st_size), std::to_string(DataFileMinSize)}));
    return st;
}

void makeFolder(Language language, const std::string &folder)
{
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error || !std::filesystem::is_directory(folder, error))
        throw Exception(say(language, txt::CannotMakeFolder, {folder}));
}

// A hard or symbolic link to the data file among the outputs must not replace it.
bool isDataFile(const std::string &path, const struct stat &data)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && st.st_dev == data.st_dev && st.st_ino == data.st_ino;
}

std::string outputPath(const Options &options, const PictureJob &job)
{
    const std::string &folder = options.outDir;
    return folder + (folder.back() == '/' ? "" : "/") + outputFileName(job, options.png);
}

}  // namespace

void PictureSource::decode(TBitmap &picture, const PictureJob &job) const
{
    TFileStream stream(dataFile_);
    decodeRecordAt(picture, stream, job.genre, cataloguePositions(job.genre).at(std::size_t(job.number - 1)));
}

ExportResult exportPictures(const Options &options, const ExportEvents &events)
{
    const ExportEvents report{events.progress ? events.progress : [](std::size_t, const std::string &) {},
                              events.error ? events.error : [](const std::string &) {}};
    ExportResult result;
    struct stat data {};
    try {
        data = checkDataFile(options.language, options.dataFile, report);
        makeFolder(options.language, options.outDir);
    } catch (const Exception &e) {
        report.error(e.Message());
        result.stopped = true;
        return result;
    }
    const PictureSource source(options.dataFile);
    SaveQueue queue(options.png);
    const auto reportSaves = [&] {
        for (const std::string &message : queue.takeErrors()) {
            report.error(message);
            ++result.failed;
        }
    };
    for (std::size_t i = 0; i < options.jobs.size(); ++i) {
        const std::string path = outputPath(options, options.jobs[i]);
        TBitmap picture = queue.spare();
        try {
            if (isDataFile(path, data))
                throw Exception(say(options.language, txt::IsDataFile, {path}));
            source.decode(picture, options.jobs[i]);
        } catch (const EFOpenError &e) {
            // The data file has gone away: no later picture can be decoded either.
            queue.finish();
            reportSaves();
            report.error(e.Message());
            result.stopped = true;
            return result;
        } catch (const Exception &e) {
            reportSaves();
            report.error(e.Message());
            ++result.failed;
            continue;
        }
        reportSaves();
        report.progress(i + 1, path);
        queue.push(std::move(picture), path);
    }
    queue.finish();
    reportSaves();
    return result;
}

}  // namespace quillamet::cli
