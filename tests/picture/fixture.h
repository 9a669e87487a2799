// Test helpers: a temporary folder and data files built byte by byte.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fcntl.h>
#include <unistd.h>
#include <algorithm>
#include <utility>
#include <string>
#include <vector>

namespace quillamet::test {

class TempDir {
public:
    TempDir()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "quillamet-XXXXXX").string();
        path_ = ::mkdtemp(pattern.data());
    }
    ~TempDir() { std::filesystem::remove_all(path_); }
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;
    std::string file(const std::string &name) const { return (path_ / name).string(); }
    const std::filesystem::path &path() const { return path_; }

private:
    std::filesystem::path path_;
};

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
