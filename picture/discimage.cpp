// SPDX-License-Identifier: GPL-3.0-or-later
// Disc images through libcdio: ISO images through libiso9660's image reader,
// CD images with a table of contents (cue sheet, cdrdao toc, Nero) through
// libcdio's image drivers. Raw 2352-byte data sectors are fetched in one read
// per run of sectors and their headers stripped here in one pass.
#include "picture/discimage.h"

#include <cdio/bytesex.h>
#include <cdio/cdio.h>
#include <cdio/ds.h>
#include <cdio/iso9660.h>
#include <cdio/logging.h>
#include <cdio/memory.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <new>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace quillamet {

namespace {

constexpr std::int64_t SectorSize = ISO_BLOCKSIZE;  // user data of a data sector
constexpr std::int64_t RawSectorSize = CDIO_CD_FRAMESIZE_RAW;
constexpr std::int64_t ReadAheadSectors = 16;  // rows read one by one share a fetch
// Sector runs beyond this many bytes are never asked of the library at once.
constexpr std::int64_t MaxFetchSectors = 1024;

// libcdio logs to stderr by default, and its default handler ends the
// program on an error-level message; an unreadable image is not an error of
// ours to print or die of.
void silenceLibcdio()
{
    static std::once_flag once;
    std::call_once(once, [] { cdio_log_set_handler([](cdio_log_level_t, const char *) {}); });
}

bool isRegularFile(const std::string &path, std::int64_t *size = nullptr)
{
    struct stat st {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    if (size)
        *size = st.st_size;
    return true;
}

std::string lowerExtension(const std::string &path)
{
    const auto slash = path.rfind('/');
    const auto dot = path.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return {};
    std::string ext = path.substr(dot + 1);
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return ext;
}

// A file of the image's sectors, read with pread: libcdio's own stream reads a
// whole 128 KiB buffer for every sector it is asked for after a seek.
class SectorFile {
public:
    explicit SectorFile(const std::string &path)
        : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK))
    {
        struct stat st {};
        if (fd_ >= 0 && (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode))) {
            ::close(fd_);
            fd_ = -1;
        }
    }
    ~SectorFile()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    SectorFile(const SectorFile &) = delete;
    SectorFile &operator=(const SectorFile &) = delete;
    bool isOpen() const { return fd_ >= 0; }

    // Exactly size bytes from offset on, or false.
    bool read(std::int64_t offset, std::int64_t size, std::uint8_t *out) const
    {
        std::int64_t done = 0;
        while (fd_ >= 0 && done < size) {
            const ssize_t got = ::pread(fd_, out + done, std::size_t(size - done), off_t(offset + done));
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                return false;
            done += got;
        }
        return done == size;
    }

private:
    int fd_;
};

struct ListFree {
    void operator()(CdioISO9660FileList_t *p) const { iso9660_filelist_free(p); }
};
using FileList = std::unique_ptr<CdioISO9660FileList_t, ListFree>;

// Where a file lies: its first sector and its length.
struct Extent {
    std::int64_t lsn = 0;
    std::int64_t size = 0;
};

}  // namespace

// The ISO 9660 file system of an image and the 2048-byte sectors it lies in.
class DiscVolume {
public:
    virtual ~DiscVolume() = default;
    // The primary volume descriptor.
    virtual const iso9660_pvd_t &pvd() const = 0;
    // The entries of the root directory.
    virtual FileList readRoot() = 0;
    // Sectors the image holds, counted from sector 0.
    virtual std::int64_t sectorCount() const = 0;
    // count sectors from first into out (count × 2048 bytes) in one fetch.
    virtual bool readSectors(std::int64_t first, std::int64_t count, std::uint8_t *out) = 0;
    // The file of the data track where it is not the image file itself.
    virtual std::string trackFile() const { return {}; }
};

namespace {

// An image of 2048-byte sectors.
class IsoVolume final : public DiscVolume {
public:
    static std::unique_ptr<DiscVolume> open(const std::string &path, std::int64_t bytes)
    {
        iso9660_t *iso = iso9660_open_ext(path.c_str(), ISO_EXTENSION_NONE);
        if (!iso)
            return nullptr;
        std::unique_ptr<IsoVolume> volume(new IsoVolume(iso, path, bytes / SectorSize));
        if (!iso9660_ifs_read_pvd(iso, &volume->pvd_) || !volume->file_.isOpen())
            return nullptr;
        return volume;
    }
    ~IsoVolume() override { iso9660_close(iso_); }

    const iso9660_pvd_t &pvd() const override { return pvd_; }
    FileList readRoot() override { return FileList(iso9660_ifs_readdir(iso_, "/")); }
    std::int64_t sectorCount() const override { return sectors_; }
    // libiso9660 found the volume descriptor at sector 16 of 2048-byte sectors
    // from the file's start: the sectors lie there.
    bool readSectors(std::int64_t first, std::int64_t count, std::uint8_t *out) override
    {
        return file_.read(first * SectorSize, count * SectorSize, out);
    }

private:
    IsoVolume(iso9660_t *iso, const std::string &path, std::int64_t sectors) : iso_(iso), file_(path), sectors_(sectors)
    {
    }
    iso9660_t *iso_;
    SectorFile file_;
    iso9660_pvd_t pvd_{};
    std::int64_t sectors_;
};

// A CD image read by one of libcdio's image drivers. Where the data track is
// stored as raw 2352-byte sectors, a run of sectors is fetched raw from the
// track file in one read and its user data taken from each at the offset that
// the track's mode gives (Mode 1: 16, Mode 2 Form 1: 24). Otherwise the
// driver's own data-sector read is used.
class CdVolume final : public DiscVolume {
public:
    static std::unique_ptr<DiscVolume> open(const std::string &path, driver_id_t driver)
    {
        CdIo_t *cd = cdio_open(path.c_str(), driver);
        if (!cd)
            return nullptr;
        std::unique_ptr<CdVolume> volume(new CdVolume(cd));
        if (!volume->readPvd())
            return nullptr;
        volume->detectRawFraming();
        return volume;
    }
    ~CdVolume() override { cdio_destroy(cd_); }

    const iso9660_pvd_t &pvd() const override { return pvd_; }
    FileList readRoot() override { return FileList(iso9660_fs_readdir(cd_, "/")); }
    std::string trackFile() const override
    {
        const char *source = cdio_get_arg(cd_, "source");
        return source ? source : "";
    }
    std::int64_t sectorCount() const override { return sectors_; }
    bool readSectors(std::int64_t first, std::int64_t count, std::uint8_t *out) override
    {
        if (dataOffset_ == 0)
            return cdio_read_data_sectors(cd_, out, lsn_t(first), ISO_BLOCKSIZE, std::uint32_t(count))
                   == DRIVER_OP_SUCCESS;
        raw_.resize(std::size_t(count * RawSectorSize));
        if (!track_->read(first * RawSectorSize, count * RawSectorSize, raw_.data()))
            return false;
        const std::uint8_t *in = raw_.data() + dataOffset_;
        for (std::int64_t i = 0; i < count; ++i, in += RawSectorSize, out += SectorSize)
            std::memcpy(out, in, SectorSize);
        return true;
    }

private:
    explicit CdVolume(CdIo_t *cd) : cd_(cd) {}

    bool readPvd()
    {
        const lsn_t end = cdio_get_disc_last_lsn(cd_);  // the lead-out: one past the last sector
        if (end == CDIO_INVALID_LSN || end <= ISO_PVD_SECTOR || !iso9660_fs_read_pvd(cd_, &pvd_))
            return false;
        sectors_ = end;
        return true;
    }

    // Raw framing is taken where the track file holds at sector 16, at the
    // mode's offset, the very volume descriptor that the driver's data read
    // gave: the track's raw sectors then lie from the file's start.
    void detectRawFraming()
    {
        const track_t track = cdio_get_track(cd_, ISO_PVD_SECTOR);
        const track_format_t format = cdio_get_track_format(cd_, track);
        const int offset = format == TRACK_FORMAT_XA ? CDIO_CD_SYNC_SIZE + CDIO_CD_HEADER_SIZE + CDIO_CD_SUBHEADER_SIZE
                           : format == TRACK_FORMAT_DATA ? CDIO_CD_SYNC_SIZE + CDIO_CD_HEADER_SIZE
                                                         : 0;
        if (offset == 0)
            return;
        track_ = std::make_unique<SectorFile>(trackFile());
        std::array<std::uint8_t, RawSectorSize> frame{};
        if (track_->read(ISO_PVD_SECTOR * RawSectorSize, RawSectorSize, frame.data())
            && std::memcmp(frame.data() + offset, &pvd_, sizeof pvd_) == 0)
            dataOffset_ = offset;
    }

    CdIo_t *cd_;
    iso9660_pvd_t pvd_{};
    std::int64_t sectors_ = 0;
    int dataOffset_ = 0;  // 0: no raw framing
    std::unique_ptr<SectorFile> track_;
    std::vector<std::uint8_t> raw_;
};

// The image kinds in the order to try them: the one the extension names first.
std::unique_ptr<DiscVolume> openVolume(const std::string &path)
{
    silenceLibcdio();
    std::int64_t bytes = 0;
    if (!isRegularFile(path, &bytes))
        return nullptr;
    enum Kind { Iso, BinCue, Toc, Nero };
    std::vector<Kind> order{Iso, BinCue, Toc, Nero};
    const std::string ext = lowerExtension(path);
    const Kind hinted = ext == "cue" || ext == "bin" ? BinCue : ext == "toc" ? Toc : ext == "nrg" ? Nero : Iso;
    std::stable_partition(order.begin(), order.end(), [hinted](Kind k) { return k == hinted; });
    for (const Kind kind : order) {
        std::unique_ptr<DiscVolume> volume;
        switch (kind) {
        case Iso: volume = IsoVolume::open(path, bytes); break;
        case BinCue: volume = CdVolume::open(path, DRIVER_BINCUE); break;
        case Toc: volume = CdVolume::open(path, DRIVER_CDRDAO); break;
        case Nero: volume = CdVolume::open(path, DRIVER_NRG); break;
        }
        if (volume)
            return volume;
    }
    return nullptr;
}

// The name of a root entry is "2" as ISO 9660 lookups match it: as recorded,
// or without its version and trailing period ("2.;1", "2;1").
bool namesDataFile(const char *recorded)
{
    if (std::strcmp(recorded, "2") == 0)
        return true;
    std::vector<char> translated(std::strlen(recorded) + 1);
    iso9660_name_translate_ext(recorded, translated.data(), 0);
    return std::strcmp(translated.data(), "2") == 0;
}

// libiso9660 2.1 takes a directory record wherever its length byte points,
// also past the directory it has read. Before it lists the root, each record
// of the root is checked to lie inside its sector with room for its name.
bool recordsInBounds(DiscVolume &volume, std::int64_t lsn, std::int64_t sectors)
{
    constexpr std::size_t FixedPart = 33;   // a directory record up to its name
    constexpr std::size_t NameLength = 32;  // where the name's length is
    std::vector<std::uint8_t> dir(std::size_t(sectors * SectorSize));
    if (!volume.readSectors(lsn, sectors, dir.data()))
        return false;
    for (std::size_t sector = 0; sector < dir.size(); sector += SectorSize)
        for (std::size_t at = sector; at < sector + SectorSize;) {
            const std::size_t length = dir[at];
            if (length == 0)
                break;  // the rest of the sector holds no record
            if (length < FixedPart || at + length > sector + SectorSize || FixedPart + dir[at + NameLength] > length)
                return false;
            at += length;
        }
    return true;
}

// The regular file "2" in the root directory. The root is listed only when
// its extent lies inside the image and is of a sane size: a corrupt size is
// not allocated for.
std::optional<Extent> findDataFile(DiscVolume &volume)
{
    const iso9660_dir_t &root = volume.pvd().root_directory_record;
    const std::int64_t rootLsn = from_733(root.extent), rootSize = from_733(root.size);
    const std::int64_t rootSectors = (rootSize + SectorSize - 1) / SectorSize;
    if (rootSize <= 0 || rootSectors > MaxFetchSectors || rootLsn + rootSectors > volume.sectorCount()
        || !recordsInBounds(volume, rootLsn, rootSectors))
        return std::nullopt;
    const FileList entries = volume.readRoot();
    if (!entries)
        return std::nullopt;
    CdioListNode_t *node;
    _CDIO_LIST_FOREACH(node, entries.get())
    {
        const auto *entry = static_cast<const iso9660_stat_t *>(_cdio_list_node_data(node));
        if (entry && entry->type == iso9660_stat_s::_STAT_FILE && entry->lsn >= 0 && namesDataFile(entry->filename))
            return Extent{entry->lsn, entry->size};
    }
    return std::nullopt;
}

}  // namespace

std::optional<DiscImageInfo> probeDiscImage(const std::string &path)
{
    try {
        if (const auto volume = openVolume(path)) {
            char *id = iso9660_get_volume_id(&volume->pvd());
            DiscImageInfo info{id ? id : ""};
            cdio_free(id);
            return info;
        }
    } catch (const std::bad_alloc &) {
    }
    return std::nullopt;
}

std::optional<std::string> imageOfDataPath(const std::string &path)
{
    if (path.size() < 3 || path.compare(path.size() - 2, 2, "/2") != 0)
        return std::nullopt;
    std::string image = path.substr(0, path.size() - 2);
    if (!isRegularFile(image))
        return std::nullopt;
    return image;
}

std::vector<std::string> filesHolding(const std::string &dataPath)
{
    if (const auto image = imageOfDataPath(dataPath))
        if (const auto file = DiscImageFile::open(*image))
            return file->files();
    return {dataPath};
}

bool dataFileExists(const std::string &path)
{
    if (isRegularFile(path))
        return true;
    const auto image = imageOfDataPath(path);
    return image && DiscImageFile::open(*image) != nullptr;
}

std::unique_ptr<DiscImageFile> DiscImageFile::open(const std::string &imagePath)
{
    try {
        auto volume = openVolume(imagePath);
        if (!volume)
            return nullptr;
        const auto entry = findDataFile(*volume);
        if (!entry)
            return nullptr;
        // The image holds the extent's sectors up to its own end only.
        const std::int64_t held = std::max<std::int64_t>(0, volume->sectorCount() - entry->lsn) * SectorSize;
        const std::int64_t size = std::min<std::int64_t>(entry->size, held);
        std::vector<std::string> files{imagePath};
        if (const std::string track = volume->trackFile(); !track.empty() && track != imagePath)
            files.push_back(track);
        return std::unique_ptr<DiscImageFile>(
            new DiscImageFile(std::move(volume), std::int32_t(entry->lsn), size, std::move(files)));
    } catch (const std::bad_alloc &) {
        return nullptr;
    }
}

DiscImageFile::DiscImageFile(std::unique_ptr<DiscVolume> volume, std::int32_t firstSector, std::int64_t size,
                             std::vector<std::string> files)
    : volume_(std::move(volume)), firstSector_(firstSector), size_(size), files_(std::move(files))
{
}

DiscImageFile::~DiscImageFile() = default;

std::int32_t DiscImageFile::read(std::int64_t position, void *buffer, std::int32_t count) noexcept
{
    if (count <= 0 || position < 0 || position >= size_)
        return 0;
    const std::int64_t end = std::min<std::int64_t>(size_, position + count);
    auto *out = static_cast<std::uint8_t *>(buffer);
    std::int64_t at = position;
    while (at < end) {
        const std::int64_t sector = at / SectorSize;
        if (sector < cacheStart_ || sector >= cacheStart_ + cacheSectors_) {
            const std::int64_t needed = (end - 1) / SectorSize - sector + 1;
            if (!fetch(sector, std::max(needed, ReadAheadSectors)))
                break;
        }
        const std::int64_t cacheEnd = (cacheStart_ + cacheSectors_) * SectorSize;
        const std::int64_t n = std::min(end, cacheEnd) - at;
        std::memcpy(out, cache_.get() + (at - cacheStart_ * SectorSize), std::size_t(n));
        out += n;
        at += n;
    }
    return std::int32_t(at - position);
}

// Fills the cache with count sectors of "2" from sector on (fewer at its end,
// at most MaxFetchSectors), fetched in one read.
bool DiscImageFile::fetch(std::int64_t sector, std::int64_t count) noexcept
{
    const std::int64_t sectorsOfFile = (size_ + SectorSize - 1) / SectorSize;
    count = std::min({count, sectorsOfFile - sector, MaxFetchSectors});
    cacheSectors_ = 0;
    try {
        if (count > cacheCapacity_) {
            cache_.reset(new std::uint8_t[std::size_t(count * SectorSize)]);
            cacheCapacity_ = count;
        }
        if (count <= 0 || !volume_->readSectors(firstSector_ + sector, count, cache_.get()))
            return false;
    } catch (const std::bad_alloc &) {
        return false;
    }
    cacheStart_ = sector;
    cacheSectors_ = count;
    return true;
}

}  // namespace quillamet
