// SPDX-License-Identifier: GPL-3.0-or-later
// Disc images inside archives, through libarchive: the members listed and
// the sheets parsed, the one image chosen, its data track streamed forward
// to the end of "2".
#include "disc/archive.h"

#include "disc/chd.h"
#include "disc/names.h"
#include "disc/reason.h"
#include "disc/trackmap.h"
#include "text/translate.h"

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstring>
#include <locale.h>
#include <memory>
#include <optional>

namespace quillamet::disc {

namespace {

constexpr int MembersAtMost = 100000;
// Raw sectors of the data track kept while the root directory is looked up:
// a root far past the start of the track is not found in one pass.
constexpr std::int64_t MaxKeptPrefix = std::int64_t(32) << 20;
// No CD holds more: a member streamed past this before "2" ends is refused.
constexpr std::int64_t MaxStreamed = std::int64_t(2) << 30;
// Past the first 64 MiB, more than 1000 bytes out for one byte in is a bomb.
constexpr std::int64_t RatioFreeBytes = std::int64_t(64) << 20;
constexpr std::int64_t MaxRatio = 1000;
constexpr std::int64_t UnknownSize = std::int64_t(1) << 40;
// The sheets' text kept from the members' listing, all of them together.
constexpr std::int64_t MaxSheetsBytes = std::int64_t(16) << 20;

std::string lastComponent(const std::string &path)
{
    const auto cut = path.find_last_of("/\\");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

std::string folderIn(const std::string &path)
{
    const auto cut = path.rfind('/');
    return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

std::string extensionOf(const std::string &path)
{
    return extensionOfName(lastComponent(path));
}

// Member names converted to UTF-8 whatever the program's locale: libarchive
// converts names stored as UTF-16 (7-Zip) to the thread's locale, which fails
// for Japanese under LC_ALL=C. Set for this thread while a reader lives.
class Utf8Names {
public:
    Utf8Names() : utf8_(::newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr))
    {
        if (utf8_)
            previous_ = ::uselocale(utf8_);
    }
    ~Utf8Names()
    {
        if (utf8_) {
            ::uselocale(previous_);
            ::freelocale(utf8_);
        }
    }
    Utf8Names(const Utf8Names &) = delete;
    Utf8Names &operator=(const Utf8Names &) = delete;

private:
    locale_t utf8_;
    locale_t previous_ = nullptr;
};

// One pass over an archive's members.
class ArchiveReader {
public:
    // rawOnly: a compressed file that holds one file, not an archive; a
    // compressed image whose first sectors are zero reads as an empty tar.
    ArchiveReader(const std::string &path, const std::string &name, bool rawOnly)
        : name_(name), owned_(archive_read_new(), &archive_read_free), archive_(owned_.get())
    {
        if (!archive_)
            fail(tr("out of memory"));
        // Archive formats and a bare compressed file; libarchive's ISO 9660
        // reader is left out, so that an .iso.gz is a compressed image.
        archive_read_support_filter_all(archive_);
        if (rawOnly) {
            archive_read_support_format_raw(archive_);
            if (archive_read_open_filename(archive_, path.c_str(), 1 << 16) != ARCHIVE_OK)
                fail();
            return;
        }
        archive_read_support_format_zip(archive_);
        archive_read_support_format_7zip(archive_);
        archive_read_support_format_tar(archive_);
        archive_read_support_format_gnutar(archive_);
        archive_read_support_format_cpio(archive_);
        archive_read_support_format_rar(archive_);
        archive_read_support_format_rar5(archive_);
        if (archive_read_open_filename(archive_, path.c_str(), 1 << 16) != ARCHIVE_OK)
            fail();
    }
    ArchiveReader(const ArchiveReader &) = delete;
    ArchiveReader &operator=(const ArchiveReader &) = delete;

    // The next member, or false at the end.
    bool next()
    {
        const int status = archive_read_next_header(archive_, &entry_);
        if (status == ARCHIVE_EOF)
            return false;
        if (status != ARCHIVE_OK && status != ARCHIVE_WARN)
            fail();
        out_ = 0;
        return true;
    }
    archive_entry *entry() const { return entry_; }
    bool raw() const { return archive_format(archive_) == ARCHIVE_FORMAT_RAW; }
    bool compressed() const { return archive_filter_code(archive_, 0) != ARCHIVE_FILTER_NONE; }

    // Up to count bytes of the member, fewer at its end.
    std::int64_t read(std::uint8_t *out, std::int64_t count)
    {
        std::int64_t done = 0;
        while (done < count) {
            const la_ssize_t got = archive_read_data(archive_, out + done, std::size_t(count - done));
            if (got < 0)
                fail();
            if (got == 0)
                break;
            done += got;
        }
        out_ += done;
        const std::int64_t in = archive_filter_bytes(archive_, -1);
        if (out_ > RatioFreeBytes && (in <= 0 || out_ / MaxRatio > in))
            fail(tr("it decompresses to over 1000 times its size"));
        return done;
    }
    void skip(std::int64_t count)
    {
        std::vector<std::uint8_t> sink(std::size_t(std::min<std::int64_t>(count, 1 << 16)));
        while (count > 0) {
            const std::int64_t got = read(sink.data(), std::min<std::int64_t>(count, std::int64_t(sink.size())));
            if (got == 0)
                return;
            count -= got;
        }
    }

    [[noreturn]] void fail(const std::string &what = {}) const
    {
        const char *error = archive_ ? archive_error_string(archive_) : nullptr;
        throw OpenError({Reason::BadArchive, {name_, !what.empty() ? what : error ? error : tr("unknown error")}});
    }

private:
    Utf8Names names_;
    std::string name_;
    // Freed also when the constructor throws.
    std::unique_ptr<archive, int (*)(archive *)> owned_;
    archive *archive_;
    archive_entry *entry_ = nullptr;
    std::int64_t out_ = 0;
};

struct Member {
    std::string path;
    std::int64_t size = UnknownSize;
    int index = 0;
};

// What an image is made of: its sheet (or the bare track), its map, and the
// members of its files.
struct Image {
    const Member *opened = nullptr;
    TrackMap map;
    std::vector<const Member *> files;
    bool bare = false;
};

const Member *memberNamed(const std::vector<Member> &members, const std::string &sheetPath, const std::string &name)
{
    const std::string folder = folderIn(sheetPath), wanted = lowerAscii(lastComponent(name));
    const Member *found = nullptr;
    for (const Member &m : members)
        if (folderIn(m.path) == folder) {
            if (m.path == folder + name)
                return &m;
            if (!found && lowerAscii(lastComponent(m.path)) == wanted)
                found = &m;
        }
    return found;
}

TrackMap parseArchivedSheet(const std::string &ext, const std::string &text, const std::string &sheetName)
{
    if (ext == "cue")
        return parseCue(text, sheetName);
    if (ext == "toc")
        return parseToc(text, sheetName);
    if (ext == "ccd")
        return parseCcd(text, sheetName);
    return parseMds(text, sheetName);
}

// The members and the one image they hold.
Image findImage(ArchiveReader &reader, const std::string &archiveName, std::vector<Member> &members,
                const std::string &path)
{
    std::vector<std::pair<std::size_t, std::string>> sheets;  // member, text
    // One buffer for every sheet read, each kept at its own length.
    std::vector<std::uint8_t> buffer(std::size_t(MaxSheetSize) + 1);
    std::int64_t sheetsBytes = 0;
    for (int index = 0; reader.next(); ++index) {
        if (index >= MembersAtMost)
            reader.fail(tr("more than 100000 members"));
        archive_entry *entry = reader.entry();
        if (archive_entry_filetype(entry) != AE_IFREG && !reader.raw())
            continue;
        Member m;
        m.index = index;
        if (reader.raw()) {
            // A bare compressed file: named as the archive without its last extension.
            const std::string name = lastComponent(path);
            const auto dot = name.rfind('.');
            m.path = dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
        } else {
            // UTF-8 as stored; the locale's conversion fails for Japanese names under LC_ALL=C.
            const char *name = archive_entry_pathname_utf8(entry);
            if (!name)
                name = archive_entry_pathname(entry);
            m.path = name ? name : "";
        }
        if (archive_entry_size_is_set(entry))
            m.size = archive_entry_size(entry);
        members.push_back(m);
        const std::string ext = extensionOf(m.path);
        if ((ext == "cue" || ext == "toc" || ext == "ccd" || ext == "mds") && m.size <= MaxSheetSize) {
            const std::int64_t got = reader.read(buffer.data(), MaxSheetSize + 1);
            if (got <= MaxSheetSize) {
                sheetsBytes += got;
                if (sheetsBytes > MaxSheetsBytes)
                    reader.fail(tr("sheets of over 16 MiB in all"));
                sheets.emplace_back(members.size() - 1,
                                    std::string(reinterpret_cast<const char *>(buffer.data()), std::size_t(got)));
            }
        }
    }
    std::vector<Image> images;
    std::vector<bool> named(members.size(), false);
    for (const auto &[index, text] : sheets) {
        Image image;
        image.opened = &members[index];
        const std::string sheetName = lastComponent(image.opened->path);
        image.map = parseArchivedSheet(extensionOf(image.opened->path), text, sheetName);
        for (const std::string &file : image.map.files) {
            const Member *m = memberNamed(members, image.opened->path, file);
            if (!m)
                throw OpenError({Reason::TrackFileMissing, {file, archiveName + "/" + image.opened->path}});
            named[std::size_t(m - members.data())] = true;
            image.files.push_back(m);
        }
        for (const std::string &extra : image.map.extras)
            if (const Member *m = memberNamed(members, image.opened->path, extra))
                named[std::size_t(m - members.data())] = true;
        images.push_back(std::move(image));
    }
    for (std::size_t i = 0; i < members.size(); ++i) {
        const std::string ext = extensionOf(members[i].path);
        const bool bare = ext == "iso" || ext == "bin" || ext == "img" || ext == "mdf" || ext == "nrg" || ext == "chd"
                          || (reader.raw() && ext != "cue" && ext != "toc");
        if (bare && !named[i]) {
            Image image;
            image.opened = &members[i];
            image.bare = true;
            images.push_back(std::move(image));
        }
    }
    if (images.empty())
        throw OpenError({Reason::ArchiveNoImage, {archiveName}});
    if (images.size() > 1) {
        std::string list;
        for (const Image &image : images)
            list += (list.empty() ? "" : "\n") + image.opened->path;
        throw OpenError({Reason::ArchiveImages, {archiveName, list}});
    }
    return std::move(images.front());
}

// The data track of the image, streamed: raw sectors kept from the track's
// start while the root directory is looked up, through SectorReader.
class TrackStream final : public SectorReader {
public:
    TrackStream(ArchiveReader &reader, const Track &track) : reader_(reader), track_(track)
    {
        if (track_.offset + track_.sectorSize > MaxStreamed)
            reader_.fail(tr("it holds more than a CD before the end of the file 2"));
        reader_.skip(track_.offset);
        streamed_ = track_.offset;
    }

    // Keeps raw bytes of the track up to `end` (from its start), as far as
    // the member holds them.
    void keep(std::int64_t end)
    {
        end = std::min(end, MaxKeptPrefix);
        if (std::int64_t(kept_.size()) >= end || ended_)
            return;
        const std::size_t before = kept_.size();
        kept_.resize(std::size_t(end));
        const std::int64_t got = reader_.read(kept_.data() + before, end - std::int64_t(before));
        kept_.resize(before + std::size_t(got));
        streamed_ += got;
        ended_ = got < end - std::int64_t(before);
    }
    const std::vector<std::uint8_t> &kept() const { return kept_; }
    Track &track() { return track_; }

    bool readSectors(std::int64_t lsn, std::int64_t count, std::uint8_t *out) override
    {
        const std::int64_t first = lsn - track_.start;
        if (first < 0 || count < 0 || (track_.sectors >= 0 && first + count > track_.sectors))
            return false;
        keep((first + count) * track_.sectorSize);
        if (std::int64_t(kept_.size()) < (first + count) * track_.sectorSize)
            return false;
        for (std::int64_t i = 0; i < count; ++i)
            std::memcpy(out + i * UserDataSize, kept_.data() + (first + i) * track_.sectorSize + track_.dataOffset,
                        UserDataSize);
        return true;
    }

    // The user data of `count` sectors from lsn on, as far as the track holds them.
    std::vector<std::uint8_t> collect(std::int64_t lsn, std::int64_t count)
    {
        std::vector<std::uint8_t> bytes;
        std::int64_t sector = lsn - track_.start;
        if (sector < 0)
            return bytes;  // an extent that begins before the track: the image holds none of it
        if (track_.sectors >= 0)
            count = std::min(count, track_.sectors - sector);
        bytes.reserve(std::size_t(std::max<std::int64_t>(count, 0)) * UserDataSize);
        std::vector<std::uint8_t> raw(std::size_t(track_.sectorSize));
        for (std::int64_t i = 0; i < count; ++i, ++sector) {
            const std::int64_t at = sector * track_.sectorSize;
            const std::uint8_t *data = nullptr;
            if (at + track_.sectorSize <= std::int64_t(kept_.size())) {
                data = kept_.data() + at;
            } else {
                if (!kept_.empty() && at >= std::int64_t(kept_.size()))
                    std::vector<std::uint8_t>().swap(kept_);  // the prefix is no longer needed
                const std::int64_t position = track_.offset + at;
                if (position < streamed_)
                    break;  // inside a sector the prefix holds part of: not met in practice
                if (position + track_.sectorSize > MaxStreamed)
                    reader_.fail(tr("it holds more than a CD before the end of the file 2"));
                reader_.skip(position - streamed_);
                streamed_ = position;
                const std::int64_t got = reader_.read(raw.data(), track_.sectorSize);
                streamed_ += got;
                if (got < track_.sectorSize)
                    break;
                data = raw.data();
            }
            bytes.insert(bytes.end(), data + track_.dataOffset, data + track_.dataOffset + UserDataSize);
        }
        return bytes;
    }

private:
    ArchiveReader &reader_;
    Track track_;
    std::vector<std::uint8_t> kept_;
    std::int64_t streamed_ = 0;
    bool ended_ = false;
};

// A raw track whose sheet names the mode wrongly: the other mode's offset
// finds the descriptor at sector 16.
void fixDataOffset(TrackStream &stream)
{
    Track &t = stream.track();
    stream.keep((VolumeDescriptorSector + 1) * t.sectorSize);
    const auto &kept = stream.kept();
    const auto descriptorAt = [&](int size, int offset) {
        const std::int64_t at = VolumeDescriptorSector * size + offset;
        return at + 8 <= std::int64_t(kept.size()) && isVolumeDescriptor(kept.data() + at);
    };
    if (t.sectorSize == RawSectorSize || t.sectorSize == RawSubSectorSize) {
        for (const int offset : {t.dataOffset, Mode1DataOffset, Mode2DataOffset})
            if (descriptorAt(t.sectorSize, offset)) {
                t.dataOffset = offset;
                return;
            }
    }
}

// A bare track's framing, from the volume descriptor at sector 16.
bool frameBareTrack(TrackStream &stream)
{
    stream.keep(VolumeDescriptorSector * RawSubSectorSize + Mode2DataOffset + 8);
    const auto &kept = stream.kept();
    for (const auto &[size, offset] : BareFramings) {
        const std::int64_t at = VolumeDescriptorSector * size + offset;
        if (at + 8 <= std::int64_t(kept.size()) && isVolumeDescriptor(kept.data() + at)) {
            stream.track().sectorSize = size;
            stream.track().dataOffset = offset;
            return true;
        }
    }
    return false;
}

// The reader moved on to the member of that index.
void skipTo(ArchiveReader &reader, int index)
{
    bool found = false;
    for (int i = 0; !found && reader.next(); ++i)
        found = i == index;
    if (!found)
        reader.fail(tr("its members changed while it was read"));
}

// The user data of a CHD's data track by disc address.
class ChdTrackSectors final : public SectorReader {
public:
    ChdTrackSectors(ChdImage &chd, const Track &track) : chd_(chd), track_(track) {}
    bool readSectors(std::int64_t lsn, std::int64_t count, std::uint8_t *out) override
    {
        if (lsn < track_.start || count < 0 || lsn + count > track_.start + track_.sectors)
            return false;
        for (std::int64_t i = 0; i < count; ++i) {
            const std::int64_t at = track_.offset + (lsn - track_.start + i) * track_.sectorSize + track_.dataOffset;
            if (chd_.read(at, out + i * UserDataSize, UserDataSize) != UserDataSize)
                return false;
        }
        return true;
    }

private:
    ChdImage &chd_;
    const Track &track_;
};

// A CHD keeps its map past its hunks, so it cannot be read in one forward
// pass: the member is read whole into memory, at most 256 MiB of it, and
// only the bytes of "2" are kept once they are out.
ArchivedData readArchivedChd(const std::string &path, const std::string &name, bool rawOnly, int index,
                             const std::string &imageName)
{
    std::vector<std::uint8_t> bytes;
    {
        ArchiveReader reader(path, name, rawOnly);
        skipTo(reader, index);
        constexpr std::int64_t Chunk = 1 << 20;
        for (std::int64_t got = Chunk; got == Chunk;) {
            if (std::int64_t(bytes.size()) >= MaxArchivedDataFile)
                throw OpenError({Reason::Compressed, {name, tr("a CHD of over 256 MiB inside an archive")}});
            const std::size_t before = bytes.size();
            bytes.resize(before + std::size_t(Chunk));
            got = reader.read(bytes.data() + before, Chunk);
            bytes.resize(before + std::size_t(got));
        }
    }
    const auto chd = ChdImage::open(std::make_unique<MemoryFile>(std::move(bytes)), imageName);
    std::vector<Track> tracks = chd->trackMap().tracks;
    layOutTracks(tracks, {chd->size()}, imageName);
    const auto data = std::find_if(tracks.begin(), tracks.end(), [](const Track &t) { return !t.audio; });
    if (data == tracks.end())
        throw OpenError({Reason::NoDataTrack, {imageName}});
    ChdTrackSectors sectors(*chd, *data);
    ArchivedData out;
    out.root = findDataFile(sectors, imageName);
    if (out.root.size > MaxArchivedDataFile)
        throw OpenError({Reason::ArchiveTooLarge,
                         {name, std::to_string(out.root.size), std::to_string(MaxArchivedDataFile >> 20)}});
    const std::int64_t count =
        std::min((out.root.size + UserDataSize - 1) / UserDataSize, data->start + data->sectors - out.root.lsn);
    out.bytes.resize(std::size_t(std::max<std::int64_t>(count, 0)) * UserDataSize);
    if (count > 0 && !sectors.readSectors(out.root.lsn, count, out.bytes.data()))
        throw OpenError({Reason::BadArchive,
                         {name, say(N_("a hunk of the CHD in it cannot be read: %1"),
                                    {std::strerror(chd->readError() ? chd->readError() : EIO)})}});
    return out;
}

}  // namespace

bool looksLikeArchive(std::string_view head)
{
    using namespace std::string_view_literals;
    static constexpr std::string_view magic[] = {
        "PK\x03\x04"sv, "7z\xBC\xAF\x27\x1C"sv, "\x1F\x8B"sv,        "\xFD\x37zXZ\0"sv,
        "BZh"sv,        "Rar!\x1A\x07"sv,       "\x28\xB5\x2F\xFD"sv};
    for (const std::string_view bytes : magic)
        if (head.substr(0, bytes.size()) == bytes)
            return true;
    return head.size() >= 262 && head.substr(257, 5) == "ustar";
}

ArchivedData readArchivedDataFile(const std::string &path, const std::string &name)
{
    std::vector<Member> members;
    bool rawOnly = false;
    // A compressed file that no archive format reads (or that reads as an
    // empty tar) holds one file; anything else that no format reads is
    // refused with what the formats said.
    std::optional<OpenError> unread;
    try {
        ArchiveReader reader(path, name, false);
        rawOnly = !reader.next() && reader.compressed();
    } catch (const OpenError &e) {
        unread = e;
        rawOnly = true;
    }
    if (rawOnly && !ArchiveReader(path, name, true).compressed()) {
        if (unread)
            throw *unread;
        throw OpenError({Reason::ArchiveNoImage, {name}});
    }
    Image image;
    {
        ArchiveReader reader(path, name, rawOnly);
        image = findImage(reader, name, members, path);
    }
    const std::string ext = extensionOf(image.opened->path);
    const std::string imageName = name + "/" + image.opened->path;
    if (ext == "nrg")
        throw OpenError({Reason::Compressed, {name, tr("a Nero image inside an archive")}});
    if (ext == "chd")
        return readArchivedChd(path, name, rawOnly, image.opened->index, imageName);
    // The data track: the sheet's first, or the bare track itself.
    Track track;
    const Member *dataMember = image.opened;
    if (!image.bare) {
        std::vector<std::int64_t> sizes;
        for (const Member *m : image.files)
            sizes.push_back(m->size);
        layOutTracks(image.map.tracks, sizes, lastComponent(image.opened->path));
        const auto data =
            std::find_if(image.map.tracks.begin(), image.map.tracks.end(), [](const Track &t) { return !t.audio; });
        if (data == image.map.tracks.end())
            throw OpenError({Reason::NoDataTrack, {lastComponent(image.opened->path)}});
        track = *data;
        dataMember = image.files[std::size_t(track.file)];
    } else {
        track.start = 0;
        track.sectors = -1;
    }
    // The second pass: on to the data track's member.
    ArchiveReader reader(path, name, rawOnly);
    skipTo(reader, dataMember->index);
    TrackStream stream(reader, track);
    if (image.bare) {
        if (!frameBareTrack(stream))
            throw OpenError({Reason::NotADisc, {imageName}});
    } else {
        fixDataOffset(stream);
    }
    ArchivedData out;
    out.root = findDataFile(stream, imageName);
    if (out.root.size > MaxArchivedDataFile)
        throw OpenError({Reason::ArchiveTooLarge,
                         {name, std::to_string(out.root.size), std::to_string(MaxArchivedDataFile >> 20)}});
    out.bytes = stream.collect(out.root.lsn, (out.root.size + UserDataSize - 1) / UserDataSize);
    return out;
}

}  // namespace quillamet::disc
