// SPDX-License-Identifier: GPL-3.0-or-later
// Saving the picture on show by a double-click on it, with the save dialog
// answered by the test (viewertest.h): the bytes of the file, the name,
// Cancel, and the failures, which show their message and lose nothing; in
// the second file type, the PNG that the exporter writes.
#include "picture/layout.h"
#include "tests/support/dialogs.h"
#include "tests/support/png.h"
#include "tests/support/programs.h"
#include "tests/viewer/viewertest.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QScreen>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>

namespace quillamet::test {
namespace {

// Reads the whole file as raw bytes, binary so that nothing is converted. A file that cannot be
// opened gives an empty string, so a missing picture shows up as a failed comparison and not as an
// exception.
std::string readFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Appends v lowest byte first, as BMP headers store it, whatever the byte order of the machine: 54
// becomes the bytes 54, 0, 0, 0.
void put32(std::string &out, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out += char((v >> (8 * i)) & 0xFF);
}
// The 16-bit counterpart of put32, for two header fields and for each pixel: 0x7C00 becomes the
// bytes 0x00, 0x7C.
void put16(std::string &out, std::uint16_t v)
{
    out += char(v & 0xFF);
    out += char(v >> 8);
}

// The BMP of a picture (its pixels top row first) of a width that needs no
// row padding, as Windows lays it out: 16 bits, bottom row first.
std::string bmpOf(int width, int height, const std::vector<std::uint16_t> &pixels)
{
    std::string out = "BM";
    // Two bytes a pixel with no padding counted, so 2 * width has to be a multiple of 4, the row
    // alignment of BMP. A 48 x 48 face gives 4608.
    const std::uint32_t image = std::uint32_t(2 * width * height);
    // Size of the whole file: the headers' 54 bytes and the pixels, 4662 for a face.
    put32(out, 54 + image);
    put32(out, 0);
    // Offset of the pixels: 14 bytes of file header and 40 of BITMAPINFOHEADER, with no palette or
    // colour masks between.
    put32(out, 54);
    put32(out, 40);
    put32(out, std::uint32_t(width));
    // A positive height declares the rows bottom first, which the loop over y below has to match.
    put32(out, std::uint32_t(height));
    put16(out, 1);
    put16(out, 16);
    // No compression. For 16 bits without masks this means 5 bits each of red, green and blue,
    // with the top bit unused.
    put32(out, 0);
    put32(out, image);
    // Both resolutions and both colour counts are left at 0, which completes the 40-byte header.
    for (int i = 0; i < 4; ++i)
        put32(out, 0);
    for (int y = height - 1; y >= 0; --y)
        for (int x = 0; x < width; ++x)
            put16(out, pixels[std::size_t(y * width + x)]);
    return out;
}

// Each test saves into a temporary folder of its own. A test sets the answer first and then
// double-clicks, since the dialog is answered during the double-click; the results can be checked
// as soon as that returns.
class SaveTest : public ViewerTest {
protected:
    // The next dialog gives this answer (nothing: Cancel).
    void answer(std::optional<QString> name) { saveAnswer = std::move(name); }
    // A point that lies on the picture and, in splash mode, beside the splash items, so that it
    // saves in both modes.
    void doubleClickPicture() { doubleClickFrame(form(), {60, 400}); }
    std::string target(const std::string &name) const
    {
        // Builds the path without touching the disk, so it also serves for names that must not
        // exist and for folders that are missing.
        return (std::filesystem::path(out.path().toStdString()) / name).string();
    }
    QString targetQ(const std::string &name) const { return QString::fromStdString(target(name)); }
    bool outputFolderEmpty() const { return std::filesystem::is_empty(out.path().toStdString()); }

    // GoogleTest builds a new fixture object for each test, so the folder starts empty and is
    // deleted with its contents afterwards.
    QTemporaryDir out;
};

// One picture kind: the menu item that selects it, as a pointer to member applied to the current
// form, and what its saved file must look like. The PNG test leaves fileSize at 0 because it
// compares with the exporter's file instead.
struct GenreCase {
    const char *name;
    QAction *TMainForm::*item;
    TGenre genre;
    int width, height;
    std::size_t fileSize;
};

TEST_F(SaveTest, SavesThePictureOnShowOfEachGenreAsItsBmp)
{
    // The sizes are written out as a check independent of bmpOf: 54 + 2 * 48 * 48 = 4662 for the
    // face.
    const GenreCase cases[] = {
        {"bromide", &TMainForm::N1, gnBromide, BromideWidth, BromideHeight, 286134},
        {"battle scene", &TMainForm::C1, gnBattleScene, BattleWidth, BattleHeight, 143414},
        {"face", &TMainForm::C2, gnCharacter, FaceWidth, FaceHeight, 4662},
    };
    start(addVolume(Root::Disc));
    for (const auto &c : cases) {
        choose(form().*c.item);
        // Moves to picture 2, so that a save which took the first picture of the genre would be
        // noticed.
        next();
        answer(targetQ(std::string(c.name) + ".bmp"));
        doubleClickPicture();
        const std::string saved = readFile(target(std::string(c.name) + ".bmp"));
        EXPECT_EQ(saved.size(), c.fileSize) << c.name;
        // Compared inside EXPECT_TRUE so that a mismatch does not print hundreds of thousands of
        // bytes.
        EXPECT_TRUE(saved == bmpOf(c.width, c.height, expectedPixels(c.genre, 2))) << c.name;
        // From the second turn on this also shows that the name of the previous save is not
        // carried over.
        EXPECT_EQ(shownName, "") << "the name box starts empty";
    }
    EXPECT_TRUE(reports.empty());
    EXPECT_EQ(counter(), "2/11");
}

// Every dialog starts on BMP; chosen, PNG writes the exporter's very file,
// whose pixels are the picture's widened to 8 bits.
TEST_F(SaveTest, PngFileTypeWritesThePngTheExporterWrites)
{
    // The names must be the stems of the exporter's files, as "battle" in battle-02.png, because
    // they are used to find the file to compare with.
    const GenreCase cases[] = {
        {"bromide", &TMainForm::N1, gnBromide, BromideWidth, BromideHeight, 0},
        {"battle", &TMainForm::C1, gnBattleScene, BattleWidth, BattleHeight, 0},
        {"character", &TMainForm::C2, gnCharacter, FaceWidth, FaceHeight, 0},
    };
    const TempDir exported;
    // Writes the reference files from the same disc data, limited to picture 2, the one that
    // next() brings up below.
    const Outcome outcome =
        runProgram(QUILLAMET_EXPORT_PROGRAM, {"--png", "-q", "-n", "2", discFile(), exported / "out"}, exported);
    // Stops here if the exporter failed, as there would be nothing to compare with.
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    start(addVolume(Root::Disc));
    // Set once for all three turns, while the check of shownFilter in the loop shows that the
    // dialog still starts on BMP after an earlier PNG save.
    saveFilter = TSaveDialog::PngFilter;
    for (const auto &c : cases) {
        choose(form().*c.item);
        next();
        answer(targetQ(c.name));  // no extension: the file type's is added
        doubleClickPicture();
        EXPECT_EQ(shownFilter, TSaveDialog::BitmapFilter);
        const std::string saved = target(std::string(c.name) + ".png");
        EXPECT_EQ(readFile(saved), readFile(exported / ("out/" + std::string(c.name) + "-02.png"))) << c.name;
        const Png png = readPng(saved);
        // The sizes are asserted before the pixel loop, since png.at() is called for every
        // position of the expected picture.
        ASSERT_EQ(png.width(), c.width);
        ASSERT_EQ(png.height(), c.height);
        EXPECT_EQ(png.header.bit_depth, 8);
        EXPECT_EQ(png.header.color_type, SPNG_COLOR_TYPE_TRUECOLOR);
        const std::vector<std::uint16_t> pixels = expectedPixels(c.genre, 2);
        // Counts wrong channels and reports them once, in place of one failure for each pixel.
        int wrong = 0;
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x) {
                const std::uint16_t p = pixels[std::size_t(y * c.width + x)];
                const std::uint8_t *rgb = png.at(x, y);
                for (int channel = 0; channel < 3; ++channel) {
                    // Shifts by 10, 5 and 0 for red, green and blue: for p = 0x7C00 channel 0
                    // gives 31 and the other two give 0.
                    const unsigned v = (p >> (10 - 5 * channel)) & 31;
                    // Repeats the top three bits at the bottom so that the full range is reached:
                    // 31 becomes 248 | 7 = 255, 16 becomes 128 | 4 = 132, and 0 stays 0.
                    wrong += rgb[channel] != ((v << 3) | (v >> 2));
                }
            }
        EXPECT_EQ(wrong, 0) << c.name;
    }
    EXPECT_TRUE(reports.empty());
}

TEST_F(SaveTest, NameWithoutExtensionGetsBmp)
{
    start(addVolume(Root::Disc));
    answer(targetQ("picture"));
    doubleClickPicture();
    EXPECT_EQ(readFile(target("picture.bmp")), bmpOf(BromideWidth, BromideHeight, expectedPixels(gnBromide, 1)));
    // The extension is added to the name itself; no second file is left under the name as typed.
    EXPECT_FALSE(std::filesystem::exists(target("picture")));
    // An extension the user typed is kept, even one that belongs to neither file type.
    answer(targetQ("other.dat"));
    doubleClickPicture();
    EXPECT_TRUE(std::filesystem::exists(target("other.dat")));
}

TEST_F(SaveTest, ReplacesAnExistingFileWithoutAQuestion)
{
    start(addVolume(Root::Disc));
    // The temporary stream is closed at the end of this statement, so the old text is on disk
    // before the save begins.
    std::ofstream(target("old.bmp")) << "an older picture";
    answer(targetQ("old.bmp"));
    doubleClickPicture();
    // One dialog and no report: the file was replaced without asking again.
    EXPECT_EQ(saveDialogs, 1);
    EXPECT_EQ(readFile(target("old.bmp")), bmpOf(BromideWidth, BromideHeight, expectedPixels(gnBromide, 1)));
    EXPECT_TRUE(reports.empty());
}

TEST_F(SaveTest, OnlyTheLeftButtonsDoubleClickSaves)
{
    start(addVolume(Root::Disc));
    saveAnswer = targetQ("x.bmp");
    // Sent to the window at the same point of Panel1 that doubleClickPicture uses, translated to
    // the form's coordinates, so that the button is the one difference between the two clicks.
    QTest::mouseDClick(form().windowHandle(), Qt::RightButton, {}, form().Panel1->mapTo(&form(), QPoint(60, 400)));
    EXPECT_EQ(saveDialogs, 0);
    // The control: the left button at that point does open the dialog, so the 0 above is not due
    // to a missed picture.
    doubleClickPicture();
    EXPECT_EQ(saveDialogs, 1);
}

TEST_F(SaveTest, CancelWritesAndShowsNothing)
{
    start(addVolume(Root::Disc));
    answer(std::nullopt);
    doubleClickPicture();
    // Proves that the dialog was up, so the empty folder below results from Cancel and not from a
    // click that did nothing.
    EXPECT_EQ(saveDialogs, 1);
    EXPECT_TRUE(outputFolderEmpty());
    EXPECT_TRUE(reports.empty());
}

// A name that cannot be written. readOnlyFile marks the case with an existing file, whose contents
// must survive the attempt.
struct Failure {
    const char *what;
    std::string name;  // in the output folder
    bool readOnlyFile;
};

TEST_F(SaveTest, FailureShowsItsMessageAndChangesNothing)
{
    const Failure failures[] = {
        {"read-only file", "locked.bmp", true},
        {"missing folder", "no-such-folder/x.bmp", false},
        {"a folder", "folder.bmp", false},
    };
    start(addVolume(Root::Disc));
    // Leaves picture 1, so that a failure which reset the window to its starting state would show
    // in the counter.
    next();
    std::filesystem::create_directory(target("folder.bmp"));
    std::ofstream(target("locked.bmp")) << "keep me";
    // The folder itself stays writable. Writing a new file and renaming it over this one would
    // therefore succeed, so the case demands that the file's own permission is respected.
    ASSERT_EQ(::chmod(target("locked.bmp").c_str(), 0444), 0);
    const auto before = pixelsOf(form().Image1->Bitmap());
    for (const auto &f : failures) {
        // Cleared in each turn, so that the size of 1 below counts the message of this case alone.
        reports.clear();
        answer(targetQ(f.name));
        doubleClickPicture();
        ASSERT_EQ(reports.size(), 1u) << f.what;
        EXPECT_EQ(reports[0].text, QStringLiteral("ﾌｧｲﾙ %1 を作成できません.").arg(targetQ(f.name))) << f.what;
        if (f.readOnlyFile) {
            EXPECT_EQ(readFile(target(f.name)), "keep me");
        }
        EXPECT_EQ(counter(), "2/15");
        EXPECT_EQ(dataAvailable(form()), DataAvailable::Yes);
        EXPECT_EQ(panelMode(form()), PanelMode::Picture);
        EXPECT_EQ(pixelsOf(form().Image1->Bitmap()), before);
    }
    // Nothing else appeared in the folder: no partial or temporary file.
    std::vector<std::string> names;
    for (const auto &entry : std::filesystem::directory_iterator(out.path().toStdString()))
        names.push_back(entry.path().filename().string());
    // directory_iterator gives no fixed order, so the names are sorted before they are compared.
    std::sort(names.begin(), names.end());
    // The list also shows that the missing folder was not created on the way.
    EXPECT_EQ(names, (std::vector<std::string>{"folder.bmp", "locked.bmp"}));
}

// The dialog follows a link the user picked, but never into the data file.
TEST_F(SaveTest, ALinkToTheDataFileIsRefused)
{
    start(addVolume(Root::Disc));
    struct stat before {};
    // stat gives the state of the data file before the attempt; the same call afterwards shows
    // whether it was touched.
    ASSERT_EQ(::stat(DataPath.c_str(), &before), 0);
    ASSERT_EQ(::symlink(DataPath.c_str(), target("data.bmp").c_str()), 0);
    answer(targetQ("data.bmp"));
    doubleClickPicture();
    ASSERT_EQ(reports.size(), 1u);
    // The message names the link, which is what the user chose, and not the file it points to.
    EXPECT_EQ(reports[0].text, QStringLiteral("ﾌｧｲﾙ %1 を作成できません.").arg(targetQ("data.bmp")));
    struct stat after {};
    ASSERT_EQ(::stat(DataPath.c_str(), &after), 0);
    // A different inode would mean that the file was replaced by a new one; the size and time
    // below would give away a write into the same file.
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_size, before.st_size);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    EXPECT_EQ(counter(), "1/15");
}

TEST_F(SaveTest, NothingToSaveBeforeTheFirstPicture)
{
    start(addVolume(Root::Empty));
    // An answer is ready, so that a dialog opened by mistake would leave a file behind and be
    // caught by the checks below.
    answer(targetQ("empty.bmp"));
    doubleClickPicture();  // beside the splash items, on the empty picture
    EXPECT_EQ(saveDialogs, 0);
    EXPECT_TRUE(outputFolderEmpty());
    EXPECT_TRUE(reports.empty());
}

TEST_F(SaveTest, DoubleClickOnTheSplashTitleSavesNothing)
{
    ASSERT_TRUE(startWithSplashOverBromide2());
    // Drops whatever the preparation reported, which is not the subject here.
    reports.clear();
    ASSERT_EQ(panelMode(form()), PanelMode::Splash);
    answer(targetQ("x.bmp"));
    doubleClickFrame(form(), centreOf(form().Label2));
    EXPECT_EQ(saveDialogs, 0);
    // Still in splash mode, a double-click beside the title saves the picture underneath, bromide
    // 2.
    doubleClickPicture();
    EXPECT_EQ(saveDialogs, 1);
    EXPECT_EQ(readFile(target("x.bmp")), bmpOf(BromideWidth, BromideHeight, expectedPixels(gnBromide, 2)));
}

TEST_F(SaveTest, LastPictureCanBeSavedAfterTheDataFileWasLost)
{
    const int disc = addVolume(Root::Disc), empty = addVolume(Root::Empty);
    start(disc);
    chooseCharacters();
    // Picking the empty volume makes the data unavailable but leaves the last face on show.
    pick(empty);
    ASSERT_EQ(dataAvailable(form()), DataAvailable::No);
    // With the disc gone as well, the pixels can come from nowhere but the picture the program
    // holds in memory.
    removeDisc(disc);
    answer(targetQ("face.bmp"));
    doubleClickPicture();
    EXPECT_EQ(readFile(target("face.bmp")), bmpOf(48, 48, expectedPixels(gnCharacter, 1)));
    EXPECT_TRUE(reports.empty());
}

TEST(SaveDialog, TheFileTypesExtensionOnlyForANameWithoutOne)
{
    TSaveDialog dialog(nullptr);
    // The dot in "/a.b/picture" belongs to the folder, so .bmp is still added. With filter 2 a
    // typed .bmp stays, as the file type never overrides an extension.
    const struct {
        int filter;
        const char *typed, *saved;
    } cases[] = {
        {1, "/a/picture", "/a/picture.bmp"},     {1, "/a.b/picture", "/a.b/picture.bmp"},
        {1, "/a/picture.bmp", "/a/picture.bmp"}, {1, "/a/picture.txt", "/a/picture.txt"},
        {2, "/a/picture", "/a/picture.png"},     {2, "/a/picture.bmp", "/a/picture.bmp"},
    };
    for (const auto &c : cases) {
        // Set before the call, because withDefaultExt takes the extension from the current file
        // type.
        dialog.FilterIndex = c.filter;
        EXPECT_EQ(dialog.withDefaultExt(QString::fromUtf8(c.typed)), QString::fromUtf8(c.saved));
    }
}

// The real dialog, looked at and answered while it is up.
class RealSaveDialog : public ::testing::Test {
protected:
    // Runs act on the live QFileDialog and returns whether the dialog was confirmed: false after
    // reject(), true after a name was accepted.
    bool execute(TSaveDialog &dialog, const std::function<void(QFileDialog &)> &act)
    {
        return executeAnswered(dialog, act);
    }
    QTemporaryDir dir;
};

TEST_F(RealSaveDialog, OffersBitmapsFirstThenPngAndPlacesItselfAThirdDown)
{
    QWidget owner;
    TSaveDialog dialog(&owner);
    const bool confirmed = execute(dialog, [](QFileDialog &d) {
        EXPECT_EQ(d.nameFilters(), (QStringList{QStringLiteral("ビットマップ(*.bmp)"), QStringLiteral("PNG (*.png)")}));
        EXPECT_EQ(d.selectedNameFilter(), QStringLiteral("ビットマップ(*.bmp)"));
        EXPECT_EQ(d.acceptMode(), QFileDialog::AcceptSave);
        // Without this option Qt would ask before replacing a file, which the program does not do.
        EXPECT_TRUE(d.testOption(QFileDialog::DontConfirmOverwrite));
        EXPECT_EQ(d.defaultSuffix(), "bmp");
        EXPECT_TRUE(d.isModal());
        EXPECT_EQ(d.windowModality(), Qt::ApplicationModal);
        const QRect screen = d.screen()->geometry(), frame = d.frameGeometry();
        // Centred across, with a third of the spare height above: on a 1920 x 1080 screen a 720 x
        // 480 frame goes to left 600, top 200.
        EXPECT_EQ(frame.left(), (screen.width() - frame.width()) / 2);
        EXPECT_EQ(frame.top(), (screen.height() - frame.height()) / 3);
        d.reject();
    });
    EXPECT_FALSE(confirmed);
}

// The columns of the list of files show their texts whole: each but the
// name as wide as its widest text, the name taking what is left.
TEST_F(RealSaveDialog, ColumnsAreAsWideAsTheirTexts)
{
    // The trailing slash marks a folder to be made; the other two become empty files. The long
    // name competes for width with the other columns.
    for (const char *name : {"saved pictures/", "bromide-01.bmp", "a picture with a long name.bmp"}) {
        const QString path = dir.filePath(QString::fromUtf8(name));
        if (path.endsWith(QLatin1Char('/')))
            QDir().mkpath(path);
        else
            QFile(path).open(QIODevice::WriteOnly);
    }
    // Qt's dialog restores the widths its last use saved in the user's
    // settings: none here, as on a first use.
    QTemporaryDir settings;
    // Must come before the dialog is made, since it affects settings objects created afterwards.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.path());
    // Puts the settings path back even when an ASSERT leaves the test early. Its place matters:
    // destroyed after the dialog, so that nothing the dialog stores then reaches the user's
    // settings, and before the temporary folder is removed.
    const struct Restore {
        ~Restore()
        {
            QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                               QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
        }
    } restore;
    QWidget owner;
    TSaveDialog dialog(&owner);
    execute(dialog, [&](QFileDialog &d) {
        // The object name of the detailed list inside Qt's own dialog; a native dialog of the
        // desktop would have no such child.
        auto *view = d.findChild<QTreeView *>(QStringLiteral("treeView"));
        ASSERT_NE(view, nullptr);
        d.setDirectory(dir.path());
        // Qt reads folders in the background, so the test waits up to 10 seconds for the three
        // entries before measuring anything.
        ASSERT_TRUE(QTest::qWaitFor([&] { return view->model()->rowCount(view->rootIndex()) == 3; }, 10000));
        // Lets pending layout and resize events take effect, as the widths may still change after
        // the rows have arrived.
        QCoreApplication::processEvents();
        const QHeaderView *header = view->header();
        ASSERT_GE(header->count(), 4);
        const QAbstractItemModel &model = *view->model();
        // Starts at 1 because column 0, the name, takes the remaining width and may be narrower
        // than its longest text.
        for (int column = 1; column < header->count(); ++column) {
            EXPECT_GE(header->sectionSize(column), header->sectionSizeHint(column)) << "column " << column;
            for (int row = 0; row < model.rowCount(view->rootIndex()); ++row) {
                const QString text = model.index(row, column, view->rootIndex()).data().toString();
                // Strictly greater, as a cell needs some margin around its text; equal widths
                // would already cut it short.
                EXPECT_GT(header->sectionSize(column), view->fontMetrics().horizontalAdvance(text))
                    << text.toStdString();
            }
        }
        int total = 0;
        for (int column = 0; column < header->count(); ++column)
            total += header->sectionSize(column);
        // The columns fill the view exactly, with neither a gap nor a need to scroll: in a view
        // 600 wide, others of 80, 100 and 140 leave 280 for the name.
        EXPECT_EQ(total, header->viewport()->width()) << "the name takes the rest";
        d.reject();
    });
}

// A dialog for which only the listed folders take new files, as a
// read-only disc would not.
class FolderDialog : public TSaveDialog {
public:
    FolderDialog(QWidget *owner, QStringList writable) : TSaveDialog(owner), writable_(std::move(writable)) {}

protected:
    // Compares plain strings, so the listed folders must be spelled as the dialog spells them.
    bool canCreateFilesIn(const QString &folder) const override { return writable_.contains(folder); }

private:
    QStringList writable_;
};

// While it lives, the process runs with a home of its own, without user
// folder settings, so that Pictures is $HOME/Pictures (made), and in a
// current directory of its own.
class OwnHomeAndCurrentDirectory {
public:
    // The old values are saved by the initialisers, before the body changes anything.
    OwnHomeAndCurrentDirectory()
        : home_(qgetenv("HOME")), configHome_(qgetenv("XDG_CONFIG_HOME")), current_(QDir::currentPath())
    {
        qputenv("HOME", QFile::encodeName(homeDir.path()));
        // Without it Qt looks for the user's folder settings in $HOME/.config, which does not
        // exist in the new home, and so falls back to $HOME/Pictures.
        qunsetenv("XDG_CONFIG_HOME");
        QDir(homeDir.path()).mkdir(QStringLiteral("Pictures"));
        QDir::setCurrent(currentDir.path());
    }
    ~OwnHomeAndCurrentDirectory()
    {
        // Leaves the temporary directory before it is deleted, as the members are destroyed after
        // this body.
        QDir::setCurrent(current_);
        qputenv("HOME", home_);
        // qgetenv gives an empty value for a variable that was not set, and such a variable is
        // left unset.
        if (!configHome_.isEmpty())
            qputenv("XDG_CONFIG_HOME", configHome_);
    }
    // A copy would restore the environment a second time, possibly while the other object still
    // relies on it.
    OwnHomeAndCurrentDirectory(const OwnHomeAndCurrentDirectory &) = delete;
    OwnHomeAndCurrentDirectory &operator=(const OwnHomeAndCurrentDirectory &) = delete;

    QTemporaryDir homeDir, currentDir;
    // Canonical, because the system reports the current directory with symbolic links resolved,
    // and the temporary folder may lie behind one.
    QString current() const { return QDir(currentDir.path()).canonicalPath(); }
    QString home() const { return QDir(homeDir.path()).canonicalPath(); }
    QString pictures() const { return home() + QStringLiteral("/Pictures"); }

private:
    QByteArray home_, configHome_;
    QString current_;
};

enum class Opens { Current, Pictures, Home };

// Which folders take new files, and where the dialog must then open. Home has no flag of its own
// because it is the last resort.
struct FolderCase {
    const char *name;
    bool currentWritable, picturesWritable;
    Opens opens;
};

// Found by GoogleTest through the argument's namespace; without it a failing case would be printed
// as raw bytes.
void PrintTo(const FolderCase &c, std::ostream *os)
{
    *os << c.name;
}

class SaveFolderTest : public RealSaveDialog, public ::testing::WithParamInterface<FolderCase> {};

TEST_P(SaveFolderTest, OpensInTheCurrentDirectoryElsePicturesElseHome)
{
    const FolderCase &c = GetParam();
    const OwnHomeAndCurrentDirectory folders;
    // Makes sure the changed environment has taken effect, or the test would be looking at the
    // real user's Pictures.
    ASSERT_EQ(QStandardPaths::writableLocation(QStandardPaths::PicturesLocation), folders.pictures());
    // Home is left out in every case, so NeitherSoHome shows that it is taken even though the
    // check would refuse it.
    QStringList writable;
    if (c.currentWritable)
        writable << folders.current();
    if (c.picturesWritable)
        writable << folders.pictures();
    QWidget owner;
    FolderDialog dialog(&owner, writable);
    const QString expected = c.opens == Opens::Current    ? folders.current()
                             : c.opens == Opens::Pictures ? folders.pictures()
                                                          : folders.home();
    // Checked on the object first and then in the open dialog, which shows that the folder is
    // really passed on.
    EXPECT_EQ(dialog.InitialDir(), expected);
    execute(dialog, [&](QFileDialog &d) {
        EXPECT_EQ(d.directory().absolutePath(), expected);
        d.reject();
    });
}

INSTANTIATE_TEST_SUITE_P(Folders, SaveFolderTest,
                         ::testing::Values(FolderCase{"CurrentWritable", true, true, Opens::Current},
                                           FolderCase{"OnlyCurrentWritable", true, false, Opens::Current},
                                           FolderCase{"PicturesInstead", false, true, Opens::Pictures},
                                           FolderCase{"NeitherSoHome", false, false, Opens::Home}),
                         [](const auto &info) { return std::string(info.param.name); });

// What the program itself asks of a folder: that it exists and may be written.
TEST_F(RealSaveDialog, FolderTakesNewFilesOnlyWhenItIsOneThatMayBeWritten)
{
    // Makes the protected check public, to call the program's own version and not the override in
    // FolderDialog.
    struct Probe : TSaveDialog {
        using TSaveDialog::canCreateFilesIn;
        using TSaveDialog::TSaveDialog;
    };
    const Probe probe(nullptr);
    const QString file = dir.filePath(QStringLiteral("file"));
    QFile(file).open(QIODevice::WriteOnly);
    EXPECT_TRUE(probe.canCreateFilesIn(dir.path()));
    EXPECT_FALSE(probe.canCreateFilesIn(dir.filePath(QStringLiteral("missing"))));
    // A plain file that may be written is still refused: the path has to be a folder.
    EXPECT_FALSE(probe.canCreateFilesIn(file));
    // Root may write whatever the permission bits say, so the check would not hold for it.
    if (::geteuid() != 0) {
        const QString locked = dir.filePath(QStringLiteral("locked"));
        ASSERT_TRUE(QDir().mkdir(locked));
        // Read and search but no write permission, the state in which a folder can be opened but
        // takes no new file.
        ASSERT_EQ(::chmod(QFile::encodeName(locked).constData(), 0555), 0);
        EXPECT_FALSE(probe.canCreateFilesIn(locked));
    }
}

TEST_F(RealSaveDialog, TypedNameComesBackAsAFullPathWithBmp)
{
    QWidget owner;
    TSaveDialog dialog(&owner);
    const QString typed = dir.filePath(QStringLiteral("typed"));
    const bool confirmed = execute(dialog, [&](QFileDialog &d) {
        auto *name = d.findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(name, nullptr);
        EXPECT_EQ(name->text(), "");
        d.setDirectory(dir.path());
        QTest::keyClicks(name, QStringLiteral("typed"));
        QTest::keyClick(name, Qt::Key_Return);
        // If Enter was not accepted the dialog is still up; it is closed here so that the test
        // ends with a failure and does not hang in it.
        if (d.isVisible()) {
            ADD_FAILURE() << "Enter did not confirm " << name->text().toStdString();
            d.reject();
        }
    });
    EXPECT_TRUE(confirmed);
    // "typed" was entered without folder or extension: the folder comes from setDirectory and .bmp
    // from the file type.
    EXPECT_EQ(dialog.FileName, typed + QStringLiteral(".bmp"));
    EXPECT_EQ(dialog.FilterIndex, TSaveDialog::BitmapFilter);
}

// The file type chosen in the dialog comes back, and gives its extension.
TEST_F(RealSaveDialog, PngChosenInTheDialogComesBackWithPng)
{
    QWidget owner;
    TSaveDialog dialog(&owner);
    const QString typed = dir.filePath(QStringLiteral("typed"));
    const bool confirmed = execute(dialog, [&](QFileDialog &d) {
        auto *types = d.findChild<QComboBox *>(QStringLiteral("fileTypeCombo"));
        ASSERT_NE(types, nullptr);
        ASSERT_EQ(types->count(), 2);
        // As a user's choice: the current entry, then its activation by index and by text.
        types->setCurrentIndex(1);
        // setCurrentIndex does not emit these signals, which Qt keeps for choices made by the
        // user, so the test emits both itself.
        emit types->activated(1);
        emit types->textActivated(types->currentText());
        // The suffix follows the file type while the dialog is open, before a name has been typed.
        EXPECT_EQ(d.defaultSuffix(), "png");
        auto *name = d.findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(name, nullptr);
        d.setDirectory(dir.path());
        QTest::keyClicks(name, QStringLiteral("typed"));
        QTest::keyClick(name, Qt::Key_Return);
        if (d.isVisible())
            d.reject();
    });
    EXPECT_TRUE(confirmed);
    EXPECT_EQ(dialog.FileName, typed + QStringLiteral(".png"));
    // The choice is handed back together with the name, so the caller can tell PNG from BMP
    // without looking at the extension.
    EXPECT_EQ(dialog.FilterIndex, TSaveDialog::PngFilter);
}

}  // namespace
}  // namespace quillamet::test
