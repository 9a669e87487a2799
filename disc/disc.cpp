// SPDX-License-Identifier: GPL-3.0-or-later
// Opening a disc: the kind by content, the sheet parsed, its files found and
// opened, the tracks laid out, the file "2" located; then reading its bytes.
#include "disc/disc.h"

#include "disc/archive.h"
#include "disc/chd.h"
#include "disc/iso9660.h"
#include "disc/names.h"
#include "disc/reason.h"
#include "text/translate.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <optional>
#include <string_view>

namespace quillamet::disc {

struct Disc::Opened {
    std::string path;
    std::vector<std::string> names;
    std::vector<std::pair<std::string, FileIdentity>> identities;
    std::vector<std::unique_ptr<ByteSource>> files;
    std::vector<Track> tracks;
};

namespace {

// Raw sectors read at once, three pieces each (header, user data, the rest):
// a whole bromide (140 sectors) in one read.
constexpr int PiecesAtMost = 1023;
constexpr std::int64_t SectorsAtOnce = PiecesAtMost / 3;
constexpr int FolderEntriesAtMost = 100000;  // looked through for a name in another case

std::string folderOf(const std::string &path)
{
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

std::string nameOf(const std::string &path)
{
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string extensionOf(const std::string &path)
{
    return extensionOfName(nameOf(path));
}

// Exactly count bytes at offset, or fewer at the file's end or where a read
// fails after some were delivered (the next read then fails there); -1 with
// errno when the first read fails.
ssize_t readFully(ByteSource &file, std::uint8_t *out, std::int64_t count, std::int64_t offset)
{
    std::int64_t done = 0;
    while (done < count) {
        const ssize_t got = file.readSome(out + done, std::size_t(count - done), offset + done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return done > 0 ? ssize_t(done) : -1;
        if (got == 0)
            break;
        done += got;
    }
    return ssize_t(done);
}

std::string readHead(PlainFile &file, std::int64_t count)
{
    std::string head(std::size_t(std::min(count, file.size())), '\0');
    const ssize_t got = readFully(file, reinterpret_cast<std::uint8_t *>(head.data()), std::int64_t(head.size()), 0);
    if (got < 0)
        throw OpenError({Reason::CannotOpen, {file.path(), std::strerror(errno)}, errno});
    head.resize(std::size_t(got));
    return head;
}

// A bare track: a volume descriptor at sector 16 for one of the sector sizes.
std::optional<Track> bareTrack(PlainFile &file)
{
    std::array<std::uint8_t, 8> probe{};
    for (const auto &[size, offset] : BareFramings) {
        const std::int64_t at = VolumeDescriptorSector * size + offset;
        if (readFully(file, probe.data(), std::int64_t(probe.size()), at) == ssize_t(probe.size())
            && isVolumeDescriptor(probe.data())) {
            Track track;
            track.number = 1;
            track.sectorSize = size;
            track.dataOffset = offset;
            track.start = 0;
            return track;
        }
    }
    return std::nullopt;
}

TrackMap parseSheet(PlainFile &sheet, const std::string &name)
{
    const std::string ext = extensionOf(name);
    if (looksLikeNrg(sheet))
        return parseNrg(sheet, name);
    const std::string head = readHead(sheet, std::min<std::int64_t>(sheet.size(), MaxSheetSize));
    if (looksLikeMds(head))
        return parseMds(head, name);
    if (sheet.size() <= MaxSheetSize) {
        if (looksLikeCcd(head))
            return parseCcd(head, name);
        if (ext != "toc" && looksLikeCue(head))
            return parseCue(head, name);
        if (looksLikeToc(head))
            return parseToc(head, name);
        if (looksLikeCue(head))
            return parseCue(head, name);
    }
    if (const auto track = bareTrack(sheet))
        return {{""}, {}, {*track}};
    if (sheet.size() > MaxSheetSize && (ext == "cue" || ext == "toc" || ext == "ccd" || ext == "mds"))
        badSheet(name, tr("a sheet of over 1 MiB"));
    throw OpenError({Reason::NotADisc, {sheet.path()}});
}

// A name the sheet writes, found in the sheet's folder: as written, by its
// last component (sheets made on Windows hold "C:\rips\Game.bin"), or by that
// component in another case.
std::optional<std::string> findFile(const std::string &folder, const std::string &name)
{
    struct stat st {};
    const std::string asWritten = !name.empty() && name[0] == '/' ? name : folder + "/" + name;
    if (::lstat(asWritten.c_str(), &st) == 0)
        return asWritten;
    const auto cut = name.find_last_of("/\\");
    const std::string last = cut == std::string::npos ? name : name.substr(cut + 1);
    if (last.empty())
        return std::nullopt;
    if (::lstat((folder + "/" + last).c_str(), &st) == 0)
        return folder + "/" + last;
    DIR *dir = ::opendir(folder.c_str());
    if (!dir)
        return std::nullopt;
    const std::string wanted = lowerAscii(last);
    std::optional<std::string> found;
    int seen = 0;
    for (const dirent *entry; !found && seen < FolderEntriesAtMost && (entry = ::readdir(dir)); ++seen)
        if (lowerAscii(entry->d_name) == wanted)
            found = folder + "/" + entry->d_name;
    ::closedir(dir);
    return found;
}

// The user data of sector 16 at an offset of a raw sector: where a sheet
// names the mode wrongly, the other mode's offset finds the descriptor.
void fixDataOffset(Track &track, ByteSource &file)
{
    if (track.sectorSize != RawSectorSize && track.sectorSize != RawSubSectorSize)
        return;
    std::array<std::uint8_t, 8> probe{};
    const std::int64_t sector = track.offset + VolumeDescriptorSector * track.sectorSize;
    for (const int offset : {track.dataOffset, Mode1DataOffset, Mode2DataOffset})
        if (readFully(file, probe.data(), std::int64_t(probe.size()), sector + offset) == ssize_t(probe.size())
            && isVolumeDescriptor(probe.data())) {
            track.dataOffset = offset;
            return;
        }
}

}  // namespace

std::shared_ptr<const Disc> Disc::open(const std::string &path, const TrackFileFilter &filter)
{
    PlainFile sheet(path);
    const std::string name = nameOf(path), folder = folderOf(path);
    Opened o;
    o.path = path;
    o.names.push_back(path);
    o.identities.emplace_back(path, sheet.identity());
    // A CHD is its own track file, read through its hunks; an archive's
    // image is read out of it at once, down to the bytes of "2".
    std::unique_ptr<ChdImage> chd;
    TrackMap map;
    const std::string head = readHead(sheet, 512);
    if (looksLikeArchive(head))
        return openArchived(std::move(o), name);
    if (looksLikeChd(head)) {
        auto file = std::make_unique<PlainFile>(path);
        std::unique_ptr<ByteSource> source = filter ? filter(std::move(file)) : std::move(file);
        chd = ChdImage::open(std::move(source), name);
        map = chd->trackMap();
    } else {
        map = parseSheet(sheet, name);
    }
    if (map.files.size() > std::size_t(MaxFiles) || map.tracks.size() > std::size_t(MaxTracks))
        badSheet(name, tr("more files or tracks than a disc holds"));
    for (const std::string &named : map.files) {
        if (chd) {
            o.files.push_back(std::move(chd));
            continue;
        }
        const auto found = named.empty() ? std::optional<std::string>(path) : findFile(folder, named);
        if (!found)
            throw OpenError({Reason::TrackFileMissing, {named, name}});
        auto file = std::make_unique<PlainFile>(*found);
        if (std::find(o.names.begin(), o.names.end(), *found) == o.names.end()) {
            o.names.push_back(*found);
            o.identities.emplace_back(*found, file->identity());
        }
        if (filter)
            o.files.push_back(filter(std::move(file)));
        else
            o.files.push_back(std::move(file));
    }
    for (const std::string &extra : map.extras)
        if (const auto found = findFile(folder, extra))
            if (std::find(o.names.begin(), o.names.end(), *found) == o.names.end())
                o.names.push_back(*found);
    std::vector<std::int64_t> sizes;
    for (const auto &file : o.files)
        sizes.push_back(file->size());
    layOutTracks(map.tracks, sizes, name);
    o.tracks = std::move(map.tracks);
    const auto data = std::find_if(o.tracks.begin(), o.tracks.end(), [](const Track &t) { return !t.audio; });
    if (data == o.tracks.end())
        throw OpenError({Reason::NoDataTrack, {name}});
    fixDataOffset(*data, *o.files[std::size_t(data->file)]);
    std::shared_ptr<Disc> disc(new Disc(std::move(o)));
    disc->locate(name);
    return disc;
}

std::shared_ptr<const Disc> Disc::openArchived(Opened &&o, const std::string &name)
{
    ArchivedData data = readArchivedDataFile(o.path, name);
    Track track;
    track.sectorSize = UserDataSize;
    track.start = data.root.lsn;
    track.sectors = std::int64_t(data.bytes.size()) / UserDataSize;
    o.tracks = {track};
    o.files.push_back(std::make_unique<MemoryFile>(std::move(data.bytes)));
    std::shared_ptr<Disc> disc(new Disc(std::move(o)));
    disc->place(data.root);
    return disc;
}

Disc::Disc(Opened &&o)
    : path_(std::move(o.path)), names_(std::move(o.names)), identities_(std::move(o.identities)),
      files_(std::move(o.files)), tracks_(std::move(o.tracks))
{
}

Disc::~Disc() = default;

namespace {

class DiscSectors final : public SectorReader {
public:
    explicit DiscSectors(const Disc &disc) : disc_(disc) {}
    bool readSectors(std::int64_t lsn, std::int64_t count, std::uint8_t *out) override
    {
        return disc_.readSectors(lsn, count, out);
    }

private:
    const Disc &disc_;
};

}  // namespace

void Disc::locate(const std::string &name)
{
    DiscSectors sectors(*this);
    place(findDataFile(sectors, name));
}

void Disc::place(const IsoRoot &root)
{
    volumeId_ = root.volumeId;
    dataLsn_ = root.lsn;
    // The image holds the extent's sectors up to the end of its track only.
    const Track *track = trackOf(root.lsn);
    const std::int64_t held = track ? (track->start + track->sectors - root.lsn) * UserDataSize : 0;
    dataSize_ = std::min(root.size, held);
}

bool Disc::unchanged() const
{
    for (const auto &[path, identity] : identities_) {
        struct stat st {};
        if (::stat(path.c_str(), &st) != 0 || identityOf(st) != identity)
            return false;
    }
    return true;
}

const Track *Disc::trackOf(std::int64_t lsn) const
{
    for (const Track &t : tracks_)
        if (!t.audio && lsn >= t.start && lsn < t.start + t.sectors)
            return &t;
    return nullptr;
}

namespace {

// Raw sectors read in one scattered read: each one's user data straight into
// out, its header and the rest into a buffer that no one reads.
ssize_t readRaw(ByteSource &file, const Track &track, std::int64_t at, std::int64_t skip, std::uint8_t *out,
                std::int64_t count) noexcept
{
    static thread_local std::uint8_t unread[RawSubSectorSize];
    std::array<iovec, PiecesAtMost> pieces;
    int n = 0;
    std::int64_t placed = 0;
    for (std::int64_t sector = 0; sector < SectorsAtOnce && placed < count; ++sector, skip = 0) {
        const std::int64_t data = std::min(UserDataSize - skip, count - placed);
        pieces[std::size_t(n++)] = {unread, std::size_t(track.dataOffset + skip)};
        pieces[std::size_t(n++)] = {out + placed, std::size_t(data)};
        pieces[std::size_t(n++)] = {unread, std::size_t(track.sectorSize - track.dataOffset - skip - data)};
        placed += data;
    }
    // Read until every piece is filled, the file ends or a read fails; the
    // user data delivered is what reached the pieces for it (every third).
    std::int64_t delivered = 0, offset = at;
    for (int first = 0; first < n;) {
        const ssize_t got = file.readSomeInto(pieces.data() + first, n - first, offset);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0 && delivered == 0)
            return -1;
        if (got <= 0)
            break;
        offset += got;
        for (std::size_t left = std::size_t(got); left > 0 && first < n;) {
            iovec &piece = pieces[std::size_t(first)];
            const std::size_t taken = std::min(left, piece.iov_len);
            if (first % 3 == 1)
                delivered += std::int64_t(taken);
            piece.iov_base = static_cast<std::uint8_t *>(piece.iov_base) + taken;
            piece.iov_len -= taken;
            left -= taken;
            if (piece.iov_len == 0)
                ++first;
        }
        while (first < n && pieces[std::size_t(first)].iov_len == 0)
            ++first;
    }
    return ssize_t(delivered);
}

}  // namespace

ssize_t Disc::readUser(const Track &track, std::int64_t lsn, std::int64_t skip, std::uint8_t *out,
                       std::int64_t count) const noexcept
{
    ByteSource &file = *files_[std::size_t(track.file)];
    const std::int64_t at = track.offset + (lsn - track.start) * track.sectorSize;
    count = std::min(count, (track.start + track.sectors - lsn) * UserDataSize - skip);
    if (track.sectorSize == UserDataSize)
        return readFully(file, out, count, at + skip);
    return readRaw(file, track, at, skip, out, count);
}

bool Disc::readSectors(std::int64_t lsn, std::int64_t count, std::uint8_t *out) const noexcept
{
    while (count > 0) {
        const Track *track = trackOf(lsn);
        if (!track)
            return false;
        const ssize_t got = readUser(*track, lsn, 0, out, count * UserDataSize);
        if (got <= 0 || got % UserDataSize != 0)
            return false;
        lsn += got / UserDataSize;
        count -= got / UserDataSize;
        out += got;
    }
    return true;
}

ssize_t Disc::readData(void *buffer, std::size_t count, std::int64_t offset) const noexcept
{
    if (offset < 0 || offset >= dataSize_)
        return 0;
    const std::int64_t n = std::min<std::int64_t>(std::int64_t(count), dataSize_ - offset);
    const std::int64_t user = dataLsn_ * UserDataSize + offset;
    const Track *track = trackOf(user / UserDataSize);
    if (!track)
        return 0;
    return readUser(*track, user / UserDataSize, user % UserDataSize, static_cast<std::uint8_t *>(buffer), n);
}

namespace {

// The file "2": its bytes through the disc, which it keeps alive.
class DiscDataFile final : public ByteSource {
public:
    explicit DiscDataFile(std::shared_ptr<const Disc> disc) : disc_(std::move(disc)) {}
    std::int64_t size() const noexcept override { return disc_->dataFileSize(); }

protected:
    ssize_t readSome(void *buffer, std::size_t count, std::int64_t offset) noexcept override
    {
        return disc_->readData(buffer, count, offset);
    }

private:
    std::shared_ptr<const Disc> disc_;
};

}  // namespace

std::unique_ptr<ByteSource> Disc::openDataFile() const
{
    return std::make_unique<DiscDataFile>(shared_from_this());
}

}  // namespace quillamet::disc
