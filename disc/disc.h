// SPDX-License-Identifier: GPL-3.0-or-later
// Disc: a disc image opened once. Its kind is known by content (the extension
// only breaks ties): a cue sheet, a cdrdao toc, a CloneCD .ccd, an Alcohol
// .mds, a Nero .nrg, or a bare track of 2048, 2336, 2352 or 2448-byte sectors.
// Its sheet is parsed, the files it names are found in its folder and opened,
// its tracks are laid out, and the file "2" in the root of its ISO 9660 file
// system is found. One sector reader serves every kind from the track map.
#pragma once

#include "disc/bytesource.h"
#include "disc/iso9660.h"
#include "disc/trackmap.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace quillamet::disc {

class Disc : public std::enable_shared_from_this<Disc> {
public:
    // What the disc reads its track files through; tests pass one that makes
    // reads fail, as a bad disc's do.
    using TrackFileFilter = std::function<std::unique_ptr<ByteSource>(std::unique_ptr<PlainFile>)>;

    // Throws OpenError with the reason the path is no disc with a file "2".
    static std::shared_ptr<const Disc> open(const std::string &path, const TrackFileFilter &filter = {});
    ~Disc();

    const std::string &path() const { return path_; }
    const std::string &volumeId() const { return volumeId_; }
    // Every file that holds the image: the sheet, each track file, extras
    // such as a CloneCD .sub. None of them may ever be written.
    const std::vector<std::string> &files() const { return names_; }
    // The bytes of "2" that the image holds: fewer than the file system
    // records when the image is cut short.
    std::int64_t dataFileSize() const { return dataSize_; }
    // False once a file it read has been changed, replaced or removed.
    bool unchanged() const;

    // The file "2", read as a plain file would be.
    std::unique_ptr<ByteSource> openDataFile() const;

    // Up to count bytes of "2" from offset: the bytes delivered, 0 at its end,
    // -1 with errno set when a read of the image fails.
    ssize_t readData(void *buffer, std::size_t count, std::int64_t offset) const noexcept;
    // count sectors of user data from the disc address lsn on, or false.
    bool readSectors(std::int64_t lsn, std::int64_t count, std::uint8_t *out) const noexcept;

    struct Opened;  // what opening gathers, before the disc is made

private:
    explicit Disc(Opened &&opened);
    static std::shared_ptr<const Disc> openArchived(Opened &&opened, const std::string &name);
    void locate(const std::string &name);
    void place(const IsoRoot &root);
    const Track *trackOf(std::int64_t lsn) const;
    // Up to count bytes of user data of a track from sector lsn on, skip bytes into it.
    ssize_t readUser(const Track &track, std::int64_t lsn, std::int64_t skip, std::uint8_t *out,
                     std::int64_t count) const noexcept;

    std::string path_, volumeId_;
    std::vector<std::string> names_;
    std::vector<std::pair<std::string, FileIdentity>> identities_;  // of every file read
    std::vector<std::unique_ptr<ByteSource>> files_;                // indexed as the tracks' `file`
    std::vector<Track> tracks_;                                     // laid out: every start and length known
    std::int64_t dataLsn_ = 0, dataSize_ = 0;
};

}  // namespace quillamet::disc
