// SPDX-License-Identifier: GPL-3.0-or-later
// Disc images of a folder: xorriso masters the ISO 9660 image; the raw
// framing of its sectors and the cue sheet are written here.
#include "tools/discgen/images.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace quillamet::discgen {

namespace {

constexpr int UserSize = 2048, FrameSize = 2352;
constexpr long PregapSectors = 150;  // two seconds of silence before the audio
constexpr long AudioSectors = 300;   // four seconds of a tone

[[noreturn]] void fail(const std::string &what)
{
    throw std::runtime_error(what + ": " + std::strerror(errno));
}

// Runs a program and waits for it; its stderr is returned in what it throws.
void run(const std::vector<std::string> &args)
{
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0)
        fail("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDERR_FILENO);
    std::vector<char *> argv;
    for (const auto &a : args)
        argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    std::string messages;
    char buffer[4096];
    for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR);)
        if (n > 0)
            messages.append(buffer, std::size_t(n));
    ::close(pipeFds[0]);
    if (spawned != 0)
        throw std::runtime_error(args[0] + ": " + std::strerror(spawned));
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error(args[0] + " failed:\n" + messages);
}

std::uint8_t bcd(long v)
{
    return std::uint8_t(v / 10 * 16 + v % 10);
}

// "mm:ss:ff" of a sector count, as cue sheets give positions in a file.
std::string msf(long sectors)
{
    char text[40];
    std::snprintf(text, sizeof text, "%02ld:%02ld:%02ld", sectors / 4500, sectors / 75 % 60, sectors % 75);
    return text;
}

// One raw data sector: sync, address (the sector's LBA with the two-second
// lead-in) and mode, the Mode 2 subheader (a data sector of file 0), the user
// data, and zero EDC/ECC as many rips have them.
void frameDataSector(std::uint8_t *frame, const std::uint8_t *user, long lsn, RawMode mode)
{
    std::memset(frame, 0, FrameSize);
    std::memset(frame + 1, 0xFF, 10);
    const long lba = lsn + 150;
    frame[12] = bcd(lba / 4500);
    frame[13] = bcd(lba / 75 % 60);
    frame[14] = bcd(lba % 75);
    frame[15] = std::uint8_t(mode);
    int offset = 16;
    if (mode == RawMode::Mode2Form1) {
        const std::uint8_t subheader[8] = {0, 0, 0x08, 0, 0, 0, 0x08, 0};
        std::memcpy(frame + 16, subheader, sizeof subheader);
        offset = 24;
    }
    std::memcpy(frame + offset, user, UserSize);
}

struct FileCloser {
    void operator()(std::FILE *f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

File openFile(const std::string &path, const char *mode)
{
    File f(std::fopen(path.c_str(), mode));
    if (!f)
        fail(path);
    return f;
}

void put(std::FILE *f, const void *data, std::size_t size, const std::string &path)
{
    if (std::fwrite(data, 1, size, f) != size)
        fail(path);
}

// Frames every sector of the ISO image into bin; returns the number of sectors.
long writeDataTrack(std::FILE *iso, std::FILE *bin, const std::string &isoPath, const std::string &binPath,
                    RawMode mode)
{
    std::vector<std::uint8_t> user(UserSize), frame(FrameSize);
    long lsn = 0;
    for (;; ++lsn) {
        const std::size_t got = std::fread(user.data(), 1, UserSize, iso);
        if (got == 0)
            break;
        std::fill(user.begin() + long(got), user.end(), 0);
        frameDataSector(frame.data(), user.data(), lsn, mode);
        put(bin, frame.data(), FrameSize, binPath);
    }
    if (std::ferror(iso))
        fail(isoPath);
    return lsn;
}

// The pregap's silence, then a tone whose samples are never zero, so that
// audio read as data is plain to see.
void writeAudioTrack(std::FILE *bin, const std::string &binPath)
{
    std::vector<std::uint8_t> frame(FrameSize);
    for (long s = 0; s < PregapSectors + AudioSectors; ++s) {
        for (int i = 0; i < FrameSize; ++i)
            frame[std::size_t(i)] = s < PregapSectors ? 0 : std::uint8_t(0x80 | ((i + s) * 7 & 0x7F));
        put(bin, frame.data(), FrameSize, binPath);
    }
}

std::string fileName(const std::string &path)
{
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

void writeIso(const std::string &folder, const std::string &isoPath, const std::string &volumeId, IsoNames names)
{
    std::vector<std::string> args{"xorriso", "-as", "mkisofs", "-quiet", "-V", volumeId};
    if (names != IsoNames::Standard)
        args.emplace_back("-omit-period");
    if (names == IsoNames::Bare)
        args.emplace_back("-omit-version-number");
    args.insert(args.end(), {"-o", isoPath, folder});
    run(args);
}

std::string binPathOf(const std::string &cuePath)
{
    const auto slash = cuePath.rfind('/');
    const auto dot = cuePath.rfind('.');
    const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    return (hasExtension ? cuePath.substr(0, dot) : cuePath) + ".bin";
}

void writeBinCue(const std::string &isoPath, const std::string &cuePath, RawMode mode)
{
    const std::string binPath = binPathOf(cuePath);
    long dataSectors = 0;
    {
        const File iso = openFile(isoPath, "rb");
        const File bin = openFile(binPath, "wb");
        dataSectors = writeDataTrack(iso.get(), bin.get(), isoPath, binPath, mode);
        writeAudioTrack(bin.get(), binPath);
        if (std::fflush(bin.get()) != 0)
            fail(binPath);
    }
    const std::string cue = "FILE \"" + fileName(binPath) + "\" BINARY\n" + "  TRACK 01 "
                            + (mode == RawMode::Mode1 ? "MODE1/2352" : "MODE2/2352") + "\n" + "    INDEX 01 00:00:00\n"
                            + "  TRACK 02 AUDIO\n" + "    INDEX 00 " + msf(dataSectors) + "\n" + "    INDEX 01 "
                            + msf(dataSectors + PregapSectors) + "\n";
    const File out = openFile(cuePath, "w");
    put(out.get(), cue.data(), cue.size(), cuePath);
    if (std::fflush(out.get()) != 0)
        fail(cuePath);
}

}  // namespace quillamet::discgen
