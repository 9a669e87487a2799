// The export loop, its checks of the data file and the output folder.
#include "cli/exportrun.h"

#include "picture/catalogue.h"
#include "picture/decode.h"
#include "picture/layout.h"
#include "picture/errors.h"
#include "cli/exportqueue.h"
#include "picture/filestream.h"

#include <filesystem>
#include <memory>
#include <system_error>

#include <sys/stat.h>

namespace quillamet::cli {

namespace {

// Opens the data file once before anything is written: a wrong path gives the
// viewer's one error, not one for every picture. Returns its identity.
FileId checkDataFile(Language language, const std::string &dataFile, const ExportEvents &events)
{
    const TFileStream probe(dataFile);
    struct stat st {};
    ::stat(dataFile.c_str(), &st);
    if (st.st_size < DataFileMinSize)
        events.error(
            say(language, txt::ShortDataFile, {dataFile, std::to_string(st.st_size), std::to_string(DataFileMinSize)}));
    return {st.st_dev, st.st_ino};
}

void makeFolder(Language language, const std::string &folder)
{
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (!error && !std::filesystem::is_directory(folder, error) && !error)
        error = std::make_error_code(std::errc::not_a_directory);
    if (error)
        throw Exception(say(language, txt::CannotMakeFolder, {folder}), error.value());
}

// The data file itself (under its own name or a hard link) among the outputs
// must not be replaced; any other entry there, a symbolic link to it
// included, is replaced as an entry and leaves it as it is.
bool isDataFile(const std::string &path, const FileId &data)
{
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0 && FileId{st.st_dev, st.st_ino} == data;
}

std::string outputPath(const Options &options, const std::string &name)
{
    const std::string &folder = options.outDir;
    return folder + (folder.back() == '/' ? "" : "/") + name;
}

SaveOptions batchOptions(const FileId &data)
{
    SaveOptions options;
    options.keep = data;
    options.syncFolder = false;  // once, after the last picture
    return options;
}

}  // namespace

void PictureSource::decode(TBitmap &picture, const PictureJob &job) const
{
    const std::unique_ptr<TFileStream> stream = open_ ? open_(dataFile_) : std::make_unique<TFileStream>(dataFile_);
    decodeRecordAt(picture, *stream, job.genre, cataloguePositions(job.genre).at(std::size_t(job.number - 1)));
    if (const int error = stream->readError())
        throw EReadError(formatMessage("データファイル %s を読めません", dataFile_), error);
}

ExportResult exportPictures(const Options &options, const ExportEvents &events, const DataOpener &open)
{
    const ExportEvents report{events.progress ? events.progress : [](std::size_t, const std::string &) {},
                              events.error ? events.error : [](const std::string &) {}};
    ExportResult result;
    FileId data;
    std::unique_ptr<SaveFolder> folder;
    const char *failing = "";
    try {
        failing = options.dataFile.c_str();
        data = checkDataFile(options.language, options.dataFile, report);
        failing = options.outDir.c_str();
        makeFolder(options.language, options.outDir);
        folder = std::make_unique<SaveFolder>(options.outDir, options.outDir);
        folder->removeAbandonedTemporaries();
    } catch (const Exception &e) {
        report.error(failureText(failing, e));
        result.stopped = true;
        return result;
    }
    const PictureSource source(options.dataFile, open);
    SaveQueue queue(*folder, options.png, batchOptions(data));
    const auto reportSaves = [&] {
        for (const std::string &message : queue.takeErrors()) {
            report.error(message);
            ++result.failed;
        }
    };
    for (std::size_t i = 0; i < options.jobs.size(); ++i) {
        const std::string name = outputFileName(options.jobs[i], options.png);
        const std::string path = outputPath(options, name);
        TBitmap picture = queue.spare();
        try {
            if (isDataFile(path, data))
                throw Exception(say(options.language, txt::IsDataFile, {path}));
            source.decode(picture, options.jobs[i]);
        } catch (const EFOpenError &e) {
            // The data file has gone away: no later picture can be decoded either.
            queue.finish();
            reportSaves();
            report.error(failureText(options.dataFile, e));
            result.stopped = true;
            return result;
        } catch (const Exception &e) {
            reportSaves();
            report.error(failureText(path, e));
            ++result.failed;
            continue;
        }
        reportSaves();
        report.progress(i + 1, path);
        queue.push(std::move(picture), name, path);
    }
    queue.finish();
    reportSaves();
    try {
        folder->sync();
    } catch (const Exception &e) {
        report.error(failureText(options.outDir, e));
        result.stopped = true;
    }
    return result;
}

}  // namespace quillamet::cli
