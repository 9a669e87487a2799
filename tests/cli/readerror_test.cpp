// SPDX-License-Identifier: GPL-3.0-or-later
// The export loop on a data file whose reads misbehave: pieces delivered a
// few bytes at a time give the same pictures; a read the system refuses is
// that picture's failure, named with the data file and the reason, and the
// others are still written; a contact sheet with such a picture is not
// written at all.
#include "tests/support/bmp.h"
#include "tests/support/files.h"
#include "tests/support/pictures.h"
#include "tests/support/streams.h"
#include "tests/support/tempdir.h"

#include "cli/exportrun.h"
#include "disc/disc.h"
#include "picture/catalogue.h"
#include "picture/datafile.h"
#include "tools/discgen/discgen.h"
#include "tools/discgen/images.h"

#include <gtest/gtest.h>

namespace {

using namespace quillamet;
using namespace quillamet::cli;
using namespace quillamet::test;

class ExportReads : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        disc_ = std::make_unique<TempDir>();
        discgen::writeDisc(*disc_ / "2");
    }
    static void TearDownTestSuite() { disc_.reset(); }

    ExportResult exportWith(const ReadTrouble &trouble, std::vector<PictureJob> jobs)
    {
        Options options;
        options.dataFile = *disc_ / "2";
        options.outDir = out.path();
        options.jobs = std::move(jobs);
        return exportPictures(options, {{}, [&](const std::string &m) { errors.push_back(m); }},
                              [&](const std::string &path) { return test::troubledStream(path, trouble); });
    }
    void expectPicture(const std::string &name, TGenre genre, int number) const
    {
        const Bmp bmp = readBmp(out / name);
        EXPECT_TRUE(holdsGeneratedPicture(genre, number, bmp.width, bmp.height, [&](int x, int y) {
            return bmp.pixel(x, y);
        })) << name;
    }

    static std::unique_ptr<TempDir> disc_;
    TempDir out;
    std::vector<std::string> errors;
};
std::unique_ptr<TempDir> ExportReads::disc_;

TEST_F(ExportReads, PiecemealReadsGiveTheSamePictures)
{
    const ExportResult r = exportWith({509, 0, 0, EIO}, {{gnBromide, 1}, {gnBattleScene, 85}, {gnCharacter, 11}});
    EXPECT_TRUE(r.complete());
    EXPECT_TRUE(errors.empty()) << errors.front();
    expectPicture("bromide-01.bmp", gnBromide, 1);
    expectPicture("battle-85.bmp", gnBattleScene, 85);
    expectPicture("character-11.bmp", gnCharacter, 11);
}

// An I/O error 100000 bytes into bromide 1: that picture is not written, the
// message names the output, the data file and the reason; bromide 2 is written.
TEST_F(ExportReads, ARefusedReadFailsThatPictureOnly)
{
    CatalogueList bromides = makeCatalogueList(gnBromide);
    bromides.ItemIndex = 0;
    const std::int64_t bad = lookupBase(bromides) + 100000;
    const ExportResult r = exportWith({std::size_t(-1), bad, bad + 512, EIO}, {{gnBromide, 1}, {gnBromide, 2}});
    EXPECT_EQ(r.failed, 1u);
    EXPECT_FALSE(r.complete());
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0],
              out / "bromide-01.bmp" + ": cannot read the data file " + *disc_ / "2" + ": Input/output error");
    EXPECT_EQ(names(snapshot(out.path())), std::vector<std::string>{"bromide-02.bmp"});
    expectPicture("bromide-02.bmp", gnBromide, 2);
    EXPECT_EQ(DataStream, nullptr);
}

TEST_F(ExportReads, ARefusedReadWritesNoContactSheet)
{
    CatalogueList faces = makeCatalogueList(gnCharacter);
    faces.ItemIndex = 1;
    const std::int64_t bad = lookupBase(faces) + 100;
    Options options;
    options.dataFile = *disc_ / "2";
    options.contactSheet = out / "sheet.png";
    options.jobs = {{gnCharacter, 1}, {gnCharacter, 2}, {gnCharacter, 3}};
    const ReadTrouble trouble{std::size_t(-1), bad, bad + 512, EIO};
    const ExportResult r =
        exportContactSheet(options, {{}, [&](const std::string &m) { errors.push_back(m); }},
                           [&](const std::string &path) { return test::troubledStream(path, trouble); });
    EXPECT_TRUE(r.stopped);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "cannot read the data file " + *disc_ / "2" + ": Input/output error");
    EXPECT_TRUE(names(snapshot(out.path())).empty());
}

// A track file whose reads the system refuses once the disc is open, as a
// scratched disc's: each picture fails with the reason, none is written black.
class FailingTrack final : public disc::ByteSource {
public:
    FailingTrack(std::unique_ptr<disc::PlainFile> file, const bool &failing) : file_(std::move(file)), failing_(failing)
    {
    }
    std::int64_t size() const noexcept override { return file_->size(); }
    ssize_t readSome(void *buffer, std::size_t count, std::int64_t offset) noexcept override
    {
        if (failing_) {
            errno = EIO;
            return -1;
        }
        return file_->readSome(buffer, count, offset);
    }

private:
    std::unique_ptr<disc::PlainFile> file_;
    const bool &failing_;
};

TEST_F(ExportReads, AReadRefusedInsideADiscImageFailsThePicture)
{
    TempDir images;
    discgen::writeIso(disc_->path(), images / "game.iso");
    discgen::writeBinCue(images / "game.iso", images / "game.cue", discgen::RawMode::Mode2Form1);
    bool failing = false;
    const auto image = disc::Disc::open(images / "game.cue", [&](std::unique_ptr<disc::PlainFile> file) {
        return std::make_unique<FailingTrack>(std::move(file), failing);
    });
    failing = true;
    Options options;
    options.dataFile = images / "game.cue/2";
    options.outDir = out.path();
    options.jobs = {{gnBromide, 1}, {gnCharacter, 11}};
    const ExportResult r =
        exportPictures(options, {{}, [&](const std::string &m) { errors.push_back(m); }},
                       [&](const std::string &) { return std::make_unique<TFileStream>(image->openDataFile()); });
    EXPECT_EQ(r.failed, 2u);
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[1], out / "character-11.bmp" + ": cannot read the data file " + images / "game.cue/2"
                             + ": Input/output error");
    EXPECT_TRUE(names(snapshot(out.path())).empty());
}

}  // namespace
