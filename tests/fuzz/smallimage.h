// SPDX-License-Identifier: GPL-3.0-or-later
// What the fuzz targets of compressed images share: a scratch folder that
// lives as long as the process, a small generated disc written into it as an
// ISO and a Mode 1 cue with its .bin, and the tools that pack it, run once.
#pragma once

#include "tests/support/files.h"
#include "tools/discgen/images.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace quillamet::fuzz {

using Bytes = std::vector<std::uint8_t>;

[[noreturn]] inline void fault(const std::string &what)
{
    std::fprintf(stderr, "%s\n", what.c_str());
    std::abort();
}

inline Bytes readWhole(const std::string &path)
{
    Bytes bytes(std::size_t(std::filesystem::file_size(path)));
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || ::pread(fd, bytes.data(), bytes.size(), 0) != ssize_t(bytes.size()))
        fault("cannot read " + path);
    ::close(fd);
    return bytes;
}

inline void writeWhole(const std::string &path, const std::uint8_t *bytes, std::size_t size)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0 || ::write(fd, bytes, size) != ssize_t(size))
        fault("cannot write " + path);
    ::close(fd);
}

// The disc: a data file "2" of 96 KiB of random bytes and 96 KiB of a ramp,
// in a folder removed when the process ends (a crash leaves it in TMPDIR).
class SmallImage {
public:
    SmallImage()
    {
        std::string name = (std::filesystem::temp_directory_path() / "quillamet-fuzz-XXXXXX").string();
        if (::mkdtemp(name.data()) == nullptr)
            fault(std::string("mkdtemp: ") + std::strerror(errno));
        dir_ = name;
        std::filesystem::create_directory(dir_ + "/disc");
        data_ = test::randomBytes(96 * 1024, 5);
        for (int i = 0; i < 96 * 1024; ++i)
            data_.push_back(std::uint8_t(i / 7));
        writeWhole(dir_ + "/disc/2", data_.data(), data_.size());
        discgen::writeIso(dir_ + "/disc", dir_ + "/game.iso");
        discgen::writeBinCue(dir_ + "/game.iso", dir_ + "/game.cue", discgen::RawMode::Mode1);
    }
    ~SmallImage()
    {
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }
    SmallImage(const SmallImage &) = delete;
    SmallImage &operator=(const SmallImage &) = delete;

    std::string operator/(const std::string &name) const { return dir_ + "/" + name; }
    const Bytes &data() const { return data_; }
    // Runs a shell command in the folder; aborts when it fails.
    void run(const std::string &command) const
    {
        const std::string line = "cd '" + dir_ + "' && " + command + " >/dev/null 2>&1";
        if (std::system(line.c_str()) != 0)
            fault("failed: " + command);
    }

private:
    std::string dir_;
    Bytes data_;
};

}  // namespace quillamet::fuzz
