// What the export tests share: a temporary folder, whole-file reads and
// writes, a snapshot of a folder to show that a failed save changed nothing,
// the tests' own BMP reader, and the pixels a generated picture must give.
#pragma once

#include "discgen.h"
#include "surface.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace exporttest {

namespace fs = std::filesystem;

class TempFolder {
public:
    TempFolder()
    {
        std::string name = (fs::temp_directory_path() / "quillamet-export-XXXXXX").string();
        if (::mkdtemp(name.data()) == nullptr)
            throw std::runtime_error("mkdtemp failed");
        path_ = name;
    }
    ~TempFolder()
    {
        std::error_code ignored;
        fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ignored);
        fs::remove_all(path_, ignored);
    }
    TempFolder(const TempFolder &) = delete;
    TempFolder &operator=(const TempFolder &) = delete;

    const std::string &path() const { return path_; }
    std::string operator/(const std::string &name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

inline std::vector<std::uint8_t> readBytes(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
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

inline std::uint16_t le16(const std::vector<std::uint8_t> &b, std::size_t at) { return std::uint16_t(b[at] | b[at + 1] << 8); }
inline std::uint32_t le32(const std::vector<std::uint8_t> &b, std::size_t at) { return le16(b, at) | std::uint32_t(le16(b, at + 2)) << 16; }

// A 16-bit BI_RGB BMP as read by the tests, independently of the writer.
struct Bmp {
    std::vector<std::uint8_t> bytes;
    std::uint32_t fileSize, offBits, infoSize, compression, sizeImage;
    std::int32_t width, height;
    std::uint16_t planes, bitCount;

    std::size_t stride() const { return std::size_t((width * 16 + 31) / 32 * 4); }
    // y = 0 is the top row; the file stores the bottom row first.
    std::size_t offsetOf(int x, int y) const { return offBits + std::size_t(height - 1 - y) * stride() + 2 * std::size_t(x); }
    std::uint16_t pixel(int x, int y) const { return le16(bytes, offsetOf(x, y)); }
};

inline Bmp readBmp(const std::string &path)
{
    Bmp b;
    b.bytes = readBytes(path);
    if (b.bytes.size() < 54 || b.bytes[0] != 'B' || b.bytes[1] != 'M')
        throw std::runtime_error("not a BMP: " + path);
    b.fileSize = le32(b.bytes, 2);
    b.offBits = le32(b.bytes, 10);
    b.infoSize = le32(b.bytes, 14);
    b.width = std::int32_t(le32(b.bytes, 18));
    b.height = std::int32_t(le32(b.bytes, 22));
    b.planes = le16(b.bytes, 26);
    b.bitCount = le16(b.bytes, 28);
    b.compression = le32(b.bytes, 30);
    b.sizeImage = le32(b.bytes, 34);
    if (b.bytes.size() < b.offBits + b.stride() * std::size_t(b.height))
        throw std::runtime_error("BMP cut short: " + path);
    return b;
}

// A prepared surface: every pixel white.
inline quillamet::TBitmap whitePicture(int width, int height)
{
    quillamet::TBitmap b;
    quillamet::preparePicture(b, width, height);
    return b;
}

// The pixel for a colour word of the data file: red and blue change places,
// bit 15 drops out.
constexpr std::uint16_t expectedPixel(std::uint16_t word)
{
    return std::uint16_t((word & 0x1F) << 10 | (word & 0x3E0) | (word >> 10 & 0x1F));
}

// Whether actual(x, y) gives, for every pixel of the generator's picture, the
// pixel its colour word must become; names the first that does not.
template <class Actual>
testing::AssertionResult holdsGeneratedPicture(quillamet::TGenre genre, int number, int width, int height,
                                               Actual actual)
{
    const quillamet::discgen::Picture p = quillamet::discgen::makePicture(genre, number);
    if (width != p.width || height != p.height)
        return testing::AssertionFailure() << width << " x " << height << " instead of " << p.width << " x " << p.height;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            const unsigned want = expectedPixel(p.words[std::size_t(y * p.width + x)]), got = actual(x, y);
            if (got != want)
                return testing::AssertionFailure() << std::hex << "pixel " << got << " instead of " << want
                                                   << std::dec << " at " << x << "," << y;
        }
    return testing::AssertionSuccess();
}

}  // namespace exporttest
