// SPDX-License-Identifier: GPL-3.0-or-later
// Where the exporter's SOURCE leads: the data file itself, "<folder>/2", or
// "<image>/2".
#include "cli/exportsource.h"

#include "picture/discimage.h"
#include "picture/errors.h"
#include "picture/filestream.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <memory>
#include <system_error>

#include <sys/stat.h>

namespace quillamet::cli {

namespace {

namespace fs = std::filesystem;

bool hasImageExtension(const std::string &path)
{
    std::string ext = fs::path(path).extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return ext == ".iso" || ext == ".cue" || ext == ".bin" || ext == ".nrg" || ext == ".toc";
}

Source imageSource(Language language, const std::string &image)
{
    const std::string dataFile = image + "/2";
    const std::unique_ptr<DiscImageFile> file = DiscImageFile::open(image);
    if (!file)
        throw Exception(say(language, txt::ImageWithout2, {image}));
    const TFileStream probe(dataFile);  // as the decoders will open it
    return {dataFile, file->size(), file->files()};
}

Source plainSource(Language language, const std::string &dataFile)
{
    if (const auto image = imageOfDataPath(dataFile))
        return imageSource(language, *image);
    const TFileStream probe(dataFile);
    struct stat st {};
    ::stat(dataFile.c_str(), &st);
    return {dataFile, st.st_size, {dataFile}};
}

}  // namespace

Source openSource(Language language, const std::string &operand)
{
    std::error_code error;
    if (fs::is_directory(operand, error))
        return plainSource(language, operand + (operand.back() == '/' ? "2" : "/2"));
    if (fs::is_regular_file(operand, error)) {
        if (probeDiscImage(operand))
            return imageSource(language, operand);
        if (hasImageExtension(operand))
            throw Exception(say(language, txt::NotAnImage, {operand}));
    }
    return plainSource(language, operand);
}

}  // namespace quillamet::cli
