// SPDX-License-Identifier: GPL-3.0-or-later
// quillamet-thumbnail run as the desktop's thumbnail service runs it: the
// Exec line of its .thumbnailer file with %s, %i, %o and %u filled in, on
// generated disc images; the PNG's size and every pixel against an area
// average written here; its refusals, which write nothing.
#include "tests/support/files.h"
#include "tests/support/isorecord.h"
#include "tests/support/pictures.h"
#include "tests/support/png.h"
#include "tests/support/programs.h"
#include "tests/support/tempdir.h"

#include "picture/catalogue.h"
#include "thumbnailer/thumbnail.h"
#include "tools/discgen/discgen.h"
#include "tools/discgen/images.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace quillamet;
using namespace quillamet::test;
namespace fs = std::filesystem;

// The value of key in a desktop-entry style file.
std::string entryValue(const std::string &file, const std::string &key)
{
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);)
        if (line.compare(0, key.size() + 1, key + "=") == 0)
            return line.substr(key.size() + 1);
    return {};
}

// The Exec line split into words, each code filled in as the thumbnail
// service fills it; the program is the one built here, named by TryExec.
std::vector<std::string> serviceCommand(int size, const std::string &input, const std::string &output)
{
    const std::string exec = entryValue(QUILLAMET_THUMBNAILER_FILE, "Exec");
    const std::string tryExec = entryValue(QUILLAMET_THUMBNAILER_FILE, "TryExec");
    std::istringstream words(exec);
    std::vector<std::string> argv;
    for (std::string word; words >> word;) {
        std::string filled;
        for (std::size_t i = 0; i < word.size(); ++i) {
            if (word[i] != '%' || i + 1 == word.size()) {
                filled += word[i];
                continue;
            }
            switch (word[++i]) {
            case 's': filled += std::to_string(size); break;
            case 'i': filled += input; break;
            case 'o': filled += output; break;
            case 'u': filled += "file://" + input; break;
            case '%': filled += '%'; break;
            default: ADD_FAILURE() << "unknown code %" << word[i] << " in " << exec;
            }
        }
        argv.push_back(argv.empty() && filled == tryExec ? QUILLAMET_THUMBNAIL_PROGRAM : filled);
    }
    return argv;
}

Outcome runAsService(const std::vector<std::string> &command, const TempDir &dir)
{
    return runProgram(command.front(), std::vector<std::string>(command.begin() + 1, command.end()), dir);
}

// Bromide 1 fitted into w x h, each output pixel the mean over its box of
// the source: pixel (sx, sy) covers [sx * w, (sx + 1) * w) across in units
// where the output pixel covers [x * W, (x + 1) * W).
std::vector<std::uint8_t> referenceThumbnail(int w, int h)
{
    const discgen::Picture p = discgen::makePicture(gnBromide, 1);
    const long W = p.width, H = p.height;
    const auto overlap = [](long out, long outUnit, long in, long inUnit) {
        return std::max(0L, std::min((out + 1) * outUnit, (in + 1) * inUnit) - std::max(out * outUnit, in * inUnit));
    };
    std::vector<std::uint8_t> rgb;
    for (long y = 0; y < h; ++y)
        for (long x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c) {
                long sum = 0;
                for (long sy = y * H / h; sy < H && sy * h < (y + 1) * H; ++sy)
                    for (long sx = x * W / w; sx < W && sx * w < (x + 1) * W; ++sx) {
                        const unsigned v = (expectedPixel(p.words[std::size_t(sy * W + sx)]) >> (10 - 5 * c)) & 31;
                        sum += overlap(x, W, sx, w) * overlap(y, H, sy, h) * long((v << 3) | (v >> 2));
                    }
                rgb.push_back(std::uint8_t((sum + W * H / 2) / (W * H)));
            }
    return rgb;
}

class Thumbnailer : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        images_ = std::make_unique<TempDir>();
        fs::create_directory(*images_ / "disc");
        discgen::writeDisc(*images_ / "disc/2");
        discgen::writeIso(*images_ / "disc", *images_ / "game.iso", "THUMB");
        discgen::writeBinCue(*images_ / "game.iso", *images_ / "game disc.cue", discgen::RawMode::Mode2Form1);
        fs::create_directory(*images_ / "nothing");
        discgen::writeIso(*images_ / "nothing", *images_ / "empty.iso", "EMPTY");
    }
    static void TearDownTestSuite() { images_.reset(); }
    static std::string image(const std::string &name) { return *images_ / name; }

    static std::unique_ptr<TempDir> images_;
    TempDir work_;
};
std::unique_ptr<TempDir> Thumbnailer::images_;

// The types of a MimeType line.
std::vector<std::string> typesOf(const std::string &file)
{
    std::vector<std::string> types;
    std::istringstream line(entryValue(file, "MimeType"));
    for (std::string type; std::getline(line, type, ';');)
        if (!type.empty())
            types.push_back(type);
    return types;
}

// Every kind the desktop entry opens, and ISO and raw disk images, which it
// leaves to their usual handlers (the MIME database's test checks the types).
TEST_F(Thumbnailer, HandlesTheMimeTypesTheDesktopEntryOpensAndDiskImages)
{
    const std::vector<std::string> drawn = typesOf(QUILLAMET_THUMBNAILER_FILE),
                                   opened = typesOf(QUILLAMET_DESKTOP_FILE);
    ASSERT_FALSE(opened.empty());
    for (const std::string &type : opened)
        EXPECT_NE(std::find(drawn.begin(), drawn.end(), type), drawn.end()) << type;
    for (const char *type : {"application/x-cd-image", "application/vnd.efi.iso", "application/x-raw-disk-image",
                             "application/vnd.efi.img"})
        EXPECT_NE(std::find(drawn.begin(), drawn.end(), type), drawn.end()) << type;
    EXPECT_EQ(entryValue(QUILLAMET_THUMBNAILER_FILE, "TryExec"), "quillamet-thumbnail");
}

struct ThumbnailCase {
    const char *input;
    int size;
    int width, height;
};

// Fitted with its aspect kept, never enlarged; from an image or a folder.
TEST_F(Thumbnailer, WritesBromideOneFittedAndAreaAveraged)
{
    const ThumbnailCase cases[] = {
        {"game.iso", 128, 92, 128}, {"game disc.cue", 256, 183, 256}, {"disc", 64, 46, 64},
        {"disc/2", 32, 23, 32},     {"game.iso", 447, 320, 447},      {"game.iso", 1024, 320, 447},
        {"game disc.cue", 1, 1, 1},
    };
    for (const ThumbnailCase &c : cases) {
        const std::string output = work_ / "thumbnail.png";
        const Outcome r = runAsService(serviceCommand(c.size, image(c.input), output), work_);
        ASSERT_EQ(r.status, 0) << c.input << " " << c.size << ": " << r.err;
        const Png png = readPng(output);
        EXPECT_EQ(png.header.bit_depth, 8);
        EXPECT_EQ(png.header.color_type, SPNG_COLOR_TYPE_TRUECOLOR);
        ASSERT_EQ(png.width(), c.width) << c.input << " " << c.size;
        ASSERT_EQ(png.height(), c.height) << c.input << " " << c.size;
        EXPECT_TRUE(png.rgb == referenceThumbnail(c.width, c.height)) << c.input << " " << c.size;
        fs::remove(output);
    }
}

// The bytes of the open file fd from its start.
std::vector<std::uint8_t> readBack(int fd)
{
    std::vector<std::uint8_t> bytes;
    std::uint8_t buffer[65536];
    for (off_t at = 0;;) {
        const ssize_t n = ::pread(fd, buffer, sizeof buffer, at);
        if (n <= 0)
            return bytes;
        bytes.insert(bytes.end(), buffer, buffer + n);
        at += n;
    }
}

// As tumbler runs it: the service makes the output file, keeps it open, runs
// the command and reads the PNG back through its own descriptor, so the
// thumbnail must go into that very file (an older, longer content cut off).
TEST_F(Thumbnailer, WritesIntoTheOutputFileTheServiceMadeAndHoldsOpen)
{
    for (const std::string &before : {std::string(), std::string(200000, 'x')}) {
        const std::string output = work_ / "held.png";
        writeBytes(output, before);
        const int fd = ::open(output.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        const Outcome r = runAsService(serviceCommand(128, image("game disc.cue"), output), work_);
        const std::vector<std::uint8_t> bytes = readBack(fd);
        ::close(fd);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(bytes, readBytes(output)) << before.size();
        const Png png = decodePng(bytes, "the held file");
        ASSERT_EQ(png.width(), 92);
        ASSERT_EQ(png.height(), 128);
        EXPECT_TRUE(png.rgb == referenceThumbnail(92, 128));
        fs::remove(output);
    }
}

// Nothing is written: no file made, and a file the service made keeps its bytes.
TEST_F(Thumbnailer, InputWithoutADataFileFailsAndWritesNothing)
{
    std::ofstream(work_ / "notes.txt") << "not a disc image";
    const std::string cases[] = {image("nothing"), image("empty.iso"), work_ / "notes.txt", work_ / "missing.iso"};
    for (const std::string &input : cases) {
        const Outcome r = runAsService(serviceCommand(128, input, work_ / "thumbnail.png"), work_);
        EXPECT_EQ(r.status, 1) << input;
        EXPECT_NE(r.err, "") << input;
        EXPECT_FALSE(fs::exists(work_ / "thumbnail.png")) << input;
        writeBytes(work_ / "made.png", "made by the service");
        EXPECT_EQ(runAsService(serviceCommand(128, input, work_ / "made.png"), work_).status, 1) << input;
        EXPECT_EQ(readText(work_ / "made.png"), "made by the service") << input;
    }
}

// A damaged image gives no thumbnail rather than a wrong one: a zip whose
// member fails its CRC-32, and a raw image whose sector of bromide 1 is not
// where its sheet puts it (its header's address changed).
TEST_F(Thumbnailer, ADamagedImageFailsAndWritesNothing)
{
    const std::string iso = readText(image("game.iso"));
    // Stored in the zip as it is: its middle byte changed, the CRC-32 no longer holds.
    const bool zipped = runProgram("zip", {"-q", "-0", "-j", work_ / "game.zip", image("game.iso")}, work_).status == 0;
    if (zipped) {
        std::string zip = readText(work_ / "game.zip");
        const auto at = zip.find(iso.substr(iso.size() / 2 - 64, 64));
        ASSERT_NE(at, std::string::npos);
        zip[at + 64] = char(zip[at + 64] ^ 0x01);
        writeBytes(work_ / "game.zip", zip);
    }
    // The header of the sector that holds bromide 1's first bytes.
    std::string bin = readText(fs::path(image("game disc.cue")).replace_extension(".bin"));
    const std::size_t record = dataFileRecord(iso);
    ASSERT_NE(record, std::string::npos);
    const std::size_t sector = bromideOneSector(iso, record);
    bin[sector * 2352 + 14] = char(bin[sector * 2352 + 14] ^ 0x01);
    writeBytes(work_ / "game disc.bin", bin);
    fs::copy_file(image("game disc.cue"), work_ / "game disc.cue");
    std::vector<std::string> inputs = {work_ / "game disc.cue"};
    if (zipped)
        inputs.push_back(work_ / "game.zip");
    for (const std::string &input : inputs) {
        const Outcome r = runAsService(serviceCommand(128, input, work_ / "thumbnail.png"), work_);
        EXPECT_EQ(r.status, 1) << input << r.err;
        EXPECT_FALSE(fs::exists(work_ / "thumbnail.png")) << input;
    }
}

// What is at the output name and is no file is refused, never waited on.
TEST_F(Thumbnailer, AnOutputThatIsNoRegularFileIsRefused)
{
    fs::create_directory(work_ / "folder");
    ASSERT_EQ(::mkfifo((work_ / "fifo").c_str(), 0600), 0);
    for (const char *name : {"folder", "fifo"}) {
        const Outcome r = runAsService(serviceCommand(128, image("game.iso"), work_ / name), work_);
        EXPECT_EQ(r.status, 1) << name;
        EXPECT_NE(r.err.find(std::string(work_ / name)), std::string::npos) << name << ": " << r.err;
    }
}

TEST_F(Thumbnailer, ACommandLineItCannotFollowIsAUsageError)
{
    const std::vector<std::string> cases[] = {
        {"-s", "0", image("game.iso"), work_ / "t.png"},
        {"-s", "12x", image("game.iso"), work_ / "t.png"},
        {"-s", "128", image("game.iso")},
        {"--size"},
    };
    for (const auto &args : cases) {
        const Outcome r = runProgram(QUILLAMET_THUMBNAIL_PROGRAM, args, work_);
        EXPECT_EQ(r.status, 2) << args.front();
        EXPECT_FALSE(fs::exists(work_ / "t.png"));
    }
}

TEST(FittedSize, KeepsTheAspectAndNeverEnlarges)
{
    const struct {
        int width, height, size, fittedWidth, fittedHeight;
    } cases[] = {
        {320, 447, 128, 92, 128}, {320, 224, 128, 128, 90}, {48, 48, 128, 48, 48},
        {48, 48, 16, 16, 16},     {320, 224, 1, 1, 1},      {1000, 1, 10, 10, 1},
    };
    for (const auto &c : cases) {
        int w = 0, h = 0;
        thumbnail::fittedSize(c.width, c.height, c.size, w, h);
        EXPECT_EQ(w, c.fittedWidth) << c.width << "x" << c.height << " in " << c.size;
        EXPECT_EQ(h, c.fittedHeight) << c.width << "x" << c.height << " in " << c.size;
    }
}

}  // namespace
