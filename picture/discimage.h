// SPDX-License-Identifier: GPL-3.0-or-later
// Disc images as sources of the data file: an image file (.iso, .bin with its
// .cue, .nrg, cdrdao .toc) whose ISO 9660 file system holds the file "2" in its
// root. The data file of an image is named "<image>/2". Reading goes through
// libcdio and libiso9660; nothing here raises.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quillamet {

struct DiscImageInfo {
    std::string volumeId;  // the ISO 9660 volume id as stored, trailing spaces dropped
};

// The file at path read as a disc image (content first, the extension only as
// a hint for the order in which the image kinds are tried) holding an ISO 9660
// file system; nullopt when it is not one. Never throws, never blocks on a
// FIFO or a device, writes nothing to stdout or stderr.
std::optional<DiscImageInfo> probeDiscImage(const std::string &path);

// The data file exists: path is a regular file, or path is "<image>/2" where
// <image> is a disc image whose root holds a regular file "2" (found as ISO
// 9660 lookups find it: "2", "2.;1" or "2;1").
bool dataFileExists(const std::string &path);

// "<image>" for a path "<image>/2" whose "<image>" is a regular file; nullopt
// for any other path.
std::optional<std::string> imageOfDataPath(const std::string &path);

// The files whose bytes hold the data file at path: the files of the disc
// image for "<image>/2", else path itself.
std::vector<std::string> filesHolding(const std::string &dataPath);

class DiscVolume;

// The file "2" in the root of a disc image, open for reading. Its bytes are
// read as the image stores them (sector check fields are not looked at); an
// image cut short holds fewer of them, and the file then ends there.
class DiscImageFile {
public:
    // Nothing when the image cannot be read or its root holds no regular file "2".
    static std::unique_ptr<DiscImageFile> open(const std::string &imagePath);
    ~DiscImageFile();
    DiscImageFile(const DiscImageFile &) = delete;
    DiscImageFile &operator=(const DiscImageFile &) = delete;

    // The bytes of "2" that the image holds.
    std::int64_t size() const { return size_; }
    // The files whose bytes make the image: the image file, and for a cue
    // sheet or a cdrdao toc the file of its data track as well.
    const std::vector<std::string> &files() const { return files_; }

    // Up to count bytes from position into buffer, as a file's pread does:
    // fewer only at the end of "2", none at or past it or at a negative
    // position. Returns what was delivered; a sector read that fails delivers
    // nothing. Bytes of buffer past what was delivered are left as they were.
    std::int32_t read(std::int64_t position, void *buffer, std::int32_t count) noexcept;

private:
    DiscImageFile(std::unique_ptr<DiscVolume> volume, std::int32_t firstSector, std::int64_t size,
                  std::vector<std::string> files);
    bool fetch(std::int64_t sector, std::int64_t count) noexcept;

    std::unique_ptr<DiscVolume> volume_;
    std::int32_t firstSector_;  // of the extent of "2"
    std::int64_t size_;
    std::vector<std::string> files_;
    // The sectors of "2" fetched last, as user data: from cacheStart_ on.
    std::int64_t cacheStart_ = 0;
    std::int64_t cacheSectors_ = 0;
    std::unique_ptr<std::uint8_t[]> cache_;
    std::int64_t cacheCapacity_ = 0;
};

}  // namespace quillamet
