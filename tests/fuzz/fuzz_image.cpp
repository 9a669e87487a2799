// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzz target: small generated disc images with mutated cue sheets and
// mutated file-system sectors, opened as "<image>/2" and read through. A
// corrupt image must fail the open with the open error or read as a data file
// does: never a crash, a hang, or more bytes than the image holds.
//
// Input: byte 0 picks the image kind (ISO, raw Mode 1, raw Mode 2 Form 1),
// bytes 1-2 where the image is cut short (in 16-byte units; 0xFFFF: not at
// all), bytes 3-4 where in the file-system sectors (the volume descriptors,
// path tables and directories, from sector 16 on) the patch goes; then for
// raw images the cue sheet's text up to a NUL byte; the rest is the patch,
// bytes that replace the image's there. When started on an empty corpus
// folder, the target first fills it with the unmutated volume descriptor and
// root directory of each kind.
//
// libcdio is not instrumented, so its paths give libFuzzer no coverage; the
// target feeds it instead, as extra counters, each distinct message libcdio
// logs and the outcome of each input (opened or not, the size of "2").
#include "picture/discimage.h"
#include "picture/errors.h"
#include "picture/filestream.h"
#include "picture/messages.h"
#include "tests/support/files.h"
#include "tests/support/tempdir.h"
#include "tools/discgen/images.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <cdio/logging.h>
#include <fcntl.h>
#include <unistd.h>

using namespace quillamet;
namespace fs = std::filesystem;

namespace {

enum Kind : std::uint8_t { Iso, Mode1, Mode2, KindCount };
constexpr std::size_t DescriptorSector = 16;

// Coverage that libFuzzer reads beside its own: one counter per kind of event.
constexpr std::size_t CounterCount = 4096;
__attribute__((section("__libfuzzer_extra_counters"))) std::uint8_t extraCounters[CounterCount];

void count(std::size_t event)
{
    std::uint8_t &c = extraCounters[event % CounterCount];
    c = std::uint8_t(c + 1 ? c + 1 : c);
}

// A libcdio message, known by its text up to the first digit (numbers vary).
void countMessage(cdio_log_level_t level, const char *message)
{
    std::size_t hash = std::size_t(level);
    for (const char *p = message; *p && (*p < '0' || *p > '9'); ++p)
        hash = hash * 131 + std::uint8_t(*p);
    count(1024 + hash % (CounterCount - 1024));
}

// The whole of a file, read at once (the stream iterators of the test support
// are slow under coverage instrumentation).
std::vector<std::uint8_t> readFile(const std::string &path)
{
    std::vector<std::uint8_t> bytes(fs::file_size(path));
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || ::pread(fd, bytes.data(), bytes.size(), 0) != ssize_t(bytes.size()))
        std::abort();
    ::close(fd);
    return bytes;
}

// An image of each kind of one small data file, made once per process.
struct Images {
    test::TempDir dir;
    std::vector<std::uint8_t> files[KindCount];  // the .iso and the two .bin
    std::string cues[KindCount];                 // the cue sheets (none for the ISO)
    std::size_t frame[KindCount] = {2048, 2352, 2352};
    std::size_t headerBytes[KindCount] = {};  // from sector 16 to the first sector of "2"
    std::size_t rootSector = 0;               // of the root directory, as the base records it

    Images()
    {
        fs::create_directory(dir / "disc");
        test::SparseFile f;
        f.put(0, test::randomBytes(3 * 2048 + 100, 7));
        f.save(dir / "disc/2");
        discgen::writeIso(dir / "disc", dir / "base.iso");
        files[Iso] = readFile(dir / "base.iso");
        // Made under the names that the inputs are written to, for the cue sheets to name.
        for (const Kind k : {Mode1, Mode2}) {
            const std::string folder = dir / (k == Mode1 ? "mode1" : "mode2");
            fs::create_directory(folder);
            discgen::writeBinCue(dir / "base.iso", folder + "/fuzzed.cue",
                                 k == Mode1 ? discgen::RawMode::Mode1 : discgen::RawMode::Mode2Form1);
            files[k] = readFile(folder + "/fuzzed.bin");
            const auto text = readFile(folder + "/fuzzed.cue");
            cues[k].assign(text.begin(), text.end());
        }
        // "2" starts at the first sector after the descriptors that holds its bytes.
        const auto data = readFile(dir / "disc/2");
        std::size_t first = DescriptorSector;
        while ((first + 1) * 2048 <= files[Iso].size()
               && !std::equal(data.begin(), data.begin() + 2048, files[Iso].begin() + std::ptrdiff_t(first * 2048)))
            ++first;
        for (const Kind k : {Iso, Mode1, Mode2})
            headerBytes[k] = (first - DescriptorSector) * frame[k];
        // The root directory record's extent, little-endian at byte 158 of the descriptor.
        const std::uint8_t *extent = files[Iso].data() + DescriptorSector * 2048 + 158;
        rootSector = extent[0] | extent[1] << 8 | extent[2] << 16;
    }

    // The unmutated input of a kind that patches the sector given with its own bytes.
    std::vector<std::uint8_t> seed(Kind k, std::size_t sector) const
    {
        const std::size_t offset = (sector - DescriptorSector) * frame[k];
        std::vector<std::uint8_t> in{k, 0xFF, 0xFF, std::uint8_t(offset), std::uint8_t(offset >> 8)};
        if (k != Iso) {
            in.insert(in.end(), cues[k].begin(), cues[k].end());
            in.push_back(0);
        }
        const auto patch = files[k].begin() + std::ptrdiff_t(sector * frame[k]);
        in.insert(in.end(), patch, patch + std::ptrdiff_t(frame[k]));
        return in;
    }
};

Images &images()
{
    static Images made;
    return made;
}

[[noreturn]] void fault(const char *what)
{
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

// The image file of an input, written straight from the base image and the
// input's bytes, without copying either.
class ImageFile {
public:
    ImageFile(const std::string &path, const std::vector<std::uint8_t> &base) : path_(path), base_(base) {}

    // The base image up to length, with bytes from at on replaced by the patch.
    void write(std::size_t at, const std::uint8_t *patch, std::size_t size, std::size_t length)
    {
        const int fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        if (fd < 0 || ::ftruncate(fd, 0) != 0)
            fault("cannot write the image");
        const std::size_t patched = std::min(size, length > at ? length - at : 0);
        put(fd, base_.data(), std::min(at, length), 0);
        put(fd, patch, patched, at);
        if (at + patched < length)
            put(fd, base_.data() + at + patched, length - at - patched, at + patched);
        ::close(fd);
    }

private:
    static void put(int fd, const std::uint8_t *data, std::size_t size, std::size_t at)
    {
        if (size > 0 && ::pwrite(fd, data, size, off_t(at)) != ssize_t(size))
            fault("cannot write the image");
    }
    std::string path_;
    const std::vector<std::uint8_t> &base_;
};

void writeFile(const std::string &path, const std::uint8_t *data, std::size_t size)
{
    test::writeBytes(path, std::string(reinterpret_cast<const char *>(data), size));
}

// Reads "2" through to its end in reads of changing sizes; returns the bytes
// delivered. Never more bytes than the image file's length can come out of it.
std::int64_t readThrough(TFileStream &s, std::int64_t imageLength)
{
    std::vector<std::uint8_t> buffer(65536);
    std::int64_t total = 0;
    for (int i = 0;; ++i) {
        const std::int32_t count = i % 2 ? 700 : 65536;
        const std::int32_t n = s.Read(buffer.data(), count);
        if (n < 0 || n > count || s.Position() != total + n)
            fault("a read delivered what it was not asked for");
        if (n == 0)
            break;
        total += n;
        if (total > imageLength)
            fault("more bytes delivered than the image holds");
    }
    s.setPosition(total);
    if (s.Read(buffer.data(), 1) != 0)
        fault("a read at the end delivered something");
    return total;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    // Once the program has silenced libcdio (at its first image), its messages
    // are counted instead; they stay unprinted.
    probeDiscImage("");
    cdio_log_set_handler(countMessage);
    // Every run rewrites an image: in memory where the system has a place for it.
    if (!std::getenv("TMPDIR") && fs::is_directory("/dev/shm"))
        ::setenv("TMPDIR", "/dev/shm", 0);
    // Seeds for an empty corpus folder: the first operand that is a folder.
    for (int i = 1; i < *argc; ++i) {
        const std::string arg = (*argv)[i];
        if (arg.empty() || arg[0] == '-' || !fs::is_directory(arg))
            continue;
        if (fs::is_empty(arg))
            for (const Kind k : {Iso, Mode1, Mode2})
                for (const std::size_t sector : {DescriptorSector, images().rootSector}) {
                    const auto seed = images().seed(k, sector);
                    writeFile(arg + "/seed-" + std::to_string(int(k)) + "-" + std::to_string(sector), seed.data(),
                              seed.size());
                }
        break;
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const Images &base = images();
    if (size < 5)
        return 0;
    const Kind kind = Kind(data[0] % KindCount);
    const unsigned cut = data[1] | data[2] << 8;
    const std::size_t patchAt = DescriptorSector * base.frame[kind] + (data[3] | data[4] << 8) % base.headerBytes[kind];
    const std::uint8_t *at = data + 5, *end = data + size;
    const std::string image = base.dir / (kind == Iso ? "fuzzed.iso" : "fuzzed.cue");
    if (kind != Iso) {
        const std::uint8_t *nul = std::find(at, end, 0);
        writeFile(image, at, std::size_t(nul - at));
        at = nul == end ? end : nul + 1;
    }
    // The image with the patch in its file-system sectors, perhaps cut short.
    static ImageFile files[KindCount] = {{base.dir / "fuzzed.iso", base.files[Iso]},
                                         {base.dir / "fuzzed.bin", base.files[Mode1]},
                                         {base.dir / "fuzzed.bin", base.files[Mode2]}};
    const std::size_t length =
        cut == 0xFFFF ? base.files[kind].size() : std::min<std::size_t>(base.files[kind].size(), cut * 16u);
    files[kind].write(patchAt, at, std::size_t(end - at), length);

    const std::string path = image + "/2";
    const bool exists = dataFileExists(path);
    probeDiscImage(image);
    try {
        TFileStream s(path);
        if (!exists)
            fault("the stream opened what dataFileExists denies");
        const std::int64_t delivered = readThrough(s, std::int64_t(length));
        count(kind * 64 + 32 + std::size_t(std::log2(1.0 + double(delivered))));
    } catch (const EFOpenError &e) {
        count(kind * 64 + std::size_t(exists));
        if (exists)
            fault("dataFileExists found what the stream cannot open");
        if (e.Message() != formatMessage(msg::FOpenError, path))
            fault("the open error does not name the path");
    }
    return 0;
}
