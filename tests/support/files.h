// SPDX-License-Identifier: GPL-3.0-or-later
// Files for the tests: whole-file reads and writes, a snapshot of a folder to
// show that a failed save changed nothing, data files built byte by byte, and
// random bytes that repeat for a seed.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quillamet::test {

inline std::vector<std::uint8_t> readBytes(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline std::string readText(const std::string &path)
{
    const std::vector<std::uint8_t> bytes = readBytes(path);
    return {bytes.begin(), bytes.end()};
}

inline void writeBytes(const std::string &path, const std::string &bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

// Every entry below a folder: its type and mode, a regular file's bytes, a link's target.
struct Entry {
    mode_t mode = 0;
    std::vector<std::uint8_t> bytes;
    std::string link;
    bool operator==(const Entry &o) const { return mode == o.mode && bytes == o.bytes && link == o.link; }
};
using Snapshot = std::map<std::string, Entry>;

inline Snapshot snapshot(const std::string &folder)
{
    Snapshot out;
    namespace fs = std::filesystem;
    for (const auto &item : fs::recursive_directory_iterator(folder)) {
        struct stat st;
        const std::string path = item.path().string();
        ::lstat(path.c_str(), &st);
        Entry e;
        e.mode = st.st_mode;
        if (S_ISREG(st.st_mode))
            e.bytes = readBytes(path);
        if (S_ISLNK(st.st_mode))
            e.link = fs::read_symlink(path).string();
        out[item.path().lexically_relative(folder).string()] = e;
    }
    return out;
}

inline std::vector<std::string> names(const Snapshot &s)
{
    std::vector<std::string> out;
    for (const auto &[name, entry] : s)
        out.push_back(name);
    return out;
}

// A data file described by its size and the chunks written into it; every
// other byte below the size is zero. Saved sparse, so files of the real
// disc's size stay cheap.
class SparseFile {
public:
    void put(std::int64_t at, std::vector<std::uint8_t> data)
    {
        size = std::max<std::int64_t>(size, at + std::int64_t(data.size()));
        chunks_.emplace_back(at, std::move(data));
    }
    // The byte at p, or -1 at and past the end of the file.
    int at(std::int64_t p) const
    {
        if (p < 0 || p >= size)
            return -1;
        int value = 0;
        for (const auto &[start, data] : chunks_)  // later chunks win
            if (p >= start && p < start + std::int64_t(data.size()))
                value = data[std::size_t(p - start)];
        return value;
    }
    // What one read of `count` bytes at `p` delivers: it stops at the end of
    // the file, and a negative position delivers nothing.
    std::vector<std::uint8_t> read(std::int64_t p, std::int64_t count) const
    {
        std::vector<std::uint8_t> out;
        for (std::int64_t i = p; p >= 0 && i < p + count && at(i) >= 0; ++i)
            out.push_back(std::uint8_t(at(i)));
        return out;
    }
    void save(const std::string &path) const
    {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        for (const auto &[start, data] : chunks_)
            if (::pwrite(fd, data.data(), data.size(), start) != ssize_t(data.size()))
                std::abort();
        if (::ftruncate(fd, size) != 0)
            std::abort();
        ::close(fd);
    }
    std::int64_t size = 0;

private:
    std::vector<std::pair<std::int64_t, std::vector<std::uint8_t>>> chunks_;
};

inline std::vector<std::uint8_t> randomBytes(std::size_t n, std::uint32_t seed)
{
    std::vector<std::uint8_t> out(n);
    std::uint32_t x = seed * 2654435761u + 1;
    for (auto &b : out) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        b = std::uint8_t(x >> 24);
    }
    return out;
}

}  // namespace quillamet::test
