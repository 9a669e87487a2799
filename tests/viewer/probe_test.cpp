// SPDX-License-Identifier: GPL-3.0-or-later
// The data-file probe of the drive list: at start-up and on every pick, what
// counts as the data file, what it enables and redraws, and what stays when a
// redraw fails after the file was found.
#include "tests/viewer/viewertest.h"

#include <QMenu>

#include <fcntl.h>
#include <unistd.h>

using namespace quillamet;
using namespace quillamet::test;

namespace {

// Whether the data file can be opened now without waiting.
bool canOpen(const std::string &path)
{
    // O_NONBLOCK makes an open that would have to wait return -1 at once instead of hanging the
    // test. The tests below rely on that to prove, before they pick or show a volume, that a
    // HeldFile really keeps its file from being opened.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0)
        ::close(fd);
    return fd >= 0;
}

class ProbeTest : public ViewerTest {
protected:
    // Builds the whole report text, the volume's data path in place of %s and a full stop at the
    // end, because the tests compare it for equality and not for a part.
    QString openErrorText(int volume) const
    {
        return QStringLiteral("ﾌｧｲﾙ %s は開けません")
                   .replace(QStringLiteral("%s"), QString::fromStdString(dataPathOf(volume)))
               + QLatin1Char('.');
    }
};

TEST_F(ProbeTest, StartedOnTheDiscTheWindowOpensOnTheFirstBromide)
{
    const int disc = addVolume(Root::Disc);
    start(disc);
    EXPECT_EQ(DataPath, dataPathOf(disc));
    EXPECT_EQ(counter(), QStringLiteral("1/15"));
    EXPECT_EQ(dataAvailable(form()), DataAvailable::Yes);
    EXPECT_EQ(panelMode(form()), PanelMode::Picture);
    EXPECT_EQ(pixelsOf(form().Image1->Bitmap()), expectedPixels(gnBromide, 1));
    EXPECT_TRUE(reports.empty());
}

// What the start-up probe meets: a volume whose root has no file "2" (nothing,
// a folder, a FIFO), or a current directory on no listed volume (-1).
class StartWithoutDataTest : public ViewerTest, public ::testing::WithParamInterface<int> {};

// The parameter is an index into roots, not a Root. The three volumes are added in every case, so
// the cases differ only in the one the window starts on; index 3 yields -1.
TEST_P(StartWithoutDataTest, WindowOpensOnTheSplashWithNothingEnabled)
{
    const int roots[] = {addVolume(Root::Empty), addVolume(Root::Folder), addVolume(Root::Fifo), -1};
    start(roots[GetParam()]);
    EXPECT_EQ(panelMode(form()), PanelMode::Splash);
    EXPECT_EQ(dataAvailable(form()), DataAvailable::No);
    EXPECT_EQ(counter(), QString());
    EXPECT_EQ(DataPath, std::string());
    EXPECT_TRUE(form().Image1->Bitmap().Empty());
    EXPECT_TRUE(reports.empty());
}

// Names the cases by the same index, so the order here must match roots in the test above. A
// further case needs an entry in both arrays and a higher end of the Range, which is exclusive: 0
// to 4 gives 0, 1, 2 and 3.
std::string rootName(const ::testing::TestParamInfo<int> &info)
{
    const char *names[] = {"Nothing", "FolderNamed2", "FifoNamed2", "NoVolume"};
    return names[info.param];
}

INSTANTIATE_TEST_SUITE_P(Roots, StartWithoutDataTest, ::testing::Range(0, 4), rootName);

class LostDataTest : public ViewerTest, public ::testing::WithParamInterface<Root> {};

// The genre and position are moved off their starting values first, to 2/85, so a pick that reset
// them to 1/15 would show. Only the availability drops to No; DataPath still names the first disc.
TEST_P(LostDataTest, PickingAVolumeWithoutTheFileKeepsPictureCounterAndPath)
{
    const int disc = addVolume(Root::Disc);
    const int other = addVolume(GetParam());
    start(disc);
    chooseBattleScenes();
    next();
    pick(other);
    EXPECT_EQ(dataAvailable(form()), DataAvailable::No);
    EXPECT_EQ(counter(), QStringLiteral("2/85"));
    EXPECT_EQ(pixelsOf(form().Image1->Bitmap()), expectedPixels(gnBattleScene, 2));
    EXPECT_EQ(panelMode(form()), PanelMode::Picture);
    EXPECT_EQ(DataPath, dataPathOf(disc));
    EXPECT_TRUE(reports.empty());
}

INSTANTIATE_TEST_SUITE_P(Roots, LostDataTest, ::testing::Values(Root::Empty, Root::Folder, Root::Fifo));

TEST_F(ProbeTest, AnotherVolumeWithTheFileRedrawsTheSameGenreAndPosition)
{
    const int first = addVolume(Root::Disc);
    const int second = addVolume(Root::Disc);
    start(first);
    chooseBattleScenes();
    for (int i = 0; i < 6; ++i)
        next();
    // Both volumes give the same pixels for picture 7, so the old bitmap would pass the last check
    // even if nothing were redrawn. Emptying it leaves the pick as the source of those pixels.
    form().Image1->Bitmap() = TBitmap();
    pick(second);
    EXPECT_EQ(DataPath, dataPathOf(second));
    EXPECT_EQ(counter(), QStringLiteral("7/85"));
    EXPECT_TRUE(form().C1->isChecked());
    EXPECT_EQ(pixelsOf(form().Image1->Bitmap()), expectedPixels(gnBattleScene, 7));
}

TEST_F(ProbeTest, PickingTheSelectedVolumeAgainFindsAFileThatAppeared)
{
    const int volume = addVolume(Root::Empty);
    start(volume);
    ASSERT_EQ(dataAvailable(form()), DataAvailable::No);
    // The file is put there after the start-up probe has found none. The pick then repeats the
    // index already selected, so the test fails if a pick is acted on only when the selection
    // changes.
    putDisc(volume);
    pick(volume);
    EXPECT_EQ(dataAvailable(form()), DataAvailable::Yes);
    EXPECT_EQ(panelMode(form()), PanelMode::Picture);
    EXPECT_EQ(counter(), QStringLiteral("1/15"));
    EXPECT_EQ(DataPath, dataPathOf(volume));
}

TEST_F(ProbeTest, RootEndingInASlashGetsNoSecondSlash)
{
    const int volume = addVolume(Root::Disc, QStringLiteral("/"));
    // Starting on another volume leaves the path to be built by the pick. It is compared as a
    // string, since a doubled slash would still open the same file and go unnoticed.
    start(addVolume(Root::Empty));
    pick(volume);
    EXPECT_EQ(DataPath, dataPathOf(volume));
    EXPECT_EQ(dataAvailable(form()), DataAvailable::Yes);
}

TEST_F(ProbeTest, ProbeWhileTheAboutPanelIsOpenLeavesTheCreditLineAndOK)
{
    const int disc = addVolume(Root::Disc);
    start(addVolume(Root::Empty));
    openAbout();
    pick(disc);
    // The disc is found while the panel is open, yet the picture stays hidden; pressing OK then
    // leads to the picture and not back to the splash.
    EXPECT_EQ(panelMode(form()), PanelMode::CreditOnly);
    EXPECT_TRUE(form().Image1->isHidden());
    pressOK();
    EXPECT_EQ(panelMode(form()), PanelMode::Picture);
    EXPECT_EQ(pixelsOf(form().Image1->Bitmap()), expectedPixels(gnBromide, 1));
}

TEST_F(ProbeTest, RedrawFailingAfterAPickLeavesSplashAndGenreMenuAsTheyWere)
{
    const int disc = addVolume(Root::Disc);
    start(addVolume(Root::Empty));
    {
        // The hold lasts to the end of this block, so the pick's redraw fails while the later step
        // can read the file.
        const HeldFile held(dataPathOf(disc));
        ASSERT_TRUE(held.held());
        ASSERT_FALSE(canOpen(dataPathOf(disc)));
        pick(disc);
    }
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].text, openErrorText(disc));
    // The path, both step buttons and the counter already reflect the found file although its
    // picture could not be drawn; the panel and the genre menu do not.
    EXPECT_EQ(DataPath, dataPathOf(disc));
    EXPECT_TRUE(form().Button2->isEnabled());
    EXPECT_TRUE(form().Button3->isEnabled());
    EXPECT_FALSE(form().G1->menuAction()->isEnabled());
    EXPECT_EQ(panelMode(form()), PanelMode::Splash);
    EXPECT_EQ(counter(), QStringLiteral("1/15"));

    // The program goes on: the next step draws from the file found.
    next();
    EXPECT_EQ(reports.size(), 1u);
    EXPECT_EQ(counter(), QStringLiteral("2/15"));
    EXPECT_EQ(pixelsOf(form().Image1->Bitmap()), expectedPixels(gnBromide, 2));
}

TEST_F(ProbeTest, RedrawFailingAtStartUpIsReportedAndTheWindowOpensAsTheProbeLeftIt)
{
    const int disc = addVolume(Root::Disc);
    // Creating, showing and activating are separate calls here so that the hold covers just the
    // showing, where the start-up probe draws. Activation follows the release, and the single
    // report and the splash show that it does not try the drawing again.
    create();
    {
        const HeldFile held(dataPathOf(disc));
        ASSERT_TRUE(held.held());
        ASSERT_FALSE(canOpen(dataPathOf(disc)));
        show(disc);
    }
    activate();
    EXPECT_TRUE(form().isVisible());
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].text, openErrorText(disc));
    EXPECT_EQ(DataPath, dataPathOf(disc));
    EXPECT_TRUE(form().Button2->isEnabled());
    EXPECT_FALSE(form().G1->menuAction()->isEnabled());
    EXPECT_EQ(panelMode(form()), PanelMode::Splash);
    EXPECT_EQ(counter(), QStringLiteral("1/15"));
}

}  // namespace
