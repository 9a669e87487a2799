// SPDX-License-Identifier: GPL-3.0-or-later
// A soak run of the window, offscreen: thousands of steps through all three
// genres with "<" and ">", picks in the drive list between a volume with the
// data file and one without, and saves by double-click, as a user would make
// them. It prints the open file descriptors and the resident memory every
// thousand steps, and fails when either has grown after the warm-up: a leak
// of files or memory shows here long before a user would meet it.
//
//   viewer_soak [STEPS]   (10000 by default; run by hand, not in CI)
#include "tools/discgen/discgen.h"
#include "viewer/application.h"
#include "viewer/main.h"
#include "viewer/savedialog.h"
#include "viewer/volumes.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include <unistd.h>

using namespace quillamet;

namespace {

// Two volumes: the synthetic disc, and a folder without the data file.
class SoakVolumes : public VolumeSource {
public:
    SoakVolumes(QString disc, QString empty) : disc_(std::move(disc)), empty_(std::move(empty)) {}
    QList<Volume> volumes() override
    {
        return {{disc_, VolumeType::Fixed, {}, {}}, {empty_, VolumeType::Fixed, {}, {}}};
    }

private:
    QString disc_, empty_;
};

// Answers every save dialog with the next of three names in the output folder.
class NamingDialog : public TSaveDialog {
public:
    NamingDialog(QWidget *owner, QString folder) : TSaveDialog(owner), folder_(std::move(folder)) {}

protected:
    std::optional<QString> askForName() override { return folder_ + QStringLiteral("/saved-%1.bmp").arg(saves_++ % 3); }

private:
    QString folder_;
    int saves_ = 0;
};

long openDescriptors()
{
    long count = 0;
    for ([[maybe_unused]] const auto &entry : std::filesystem::directory_iterator("/proc/self/fd"))
        ++count;
    return count - 1;  // the listing's own
}

// The open descriptors and what they lead to, to name a leak.
void listDescriptors()
{
    for (const auto &entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code ignored;
        std::fprintf(stderr, "  fd %s -> %s\n", entry.path().filename().c_str(),
                     std::filesystem::read_symlink(entry.path(), ignored).c_str());
    }
}

long residentKiB()
{
    long pages = 0, resident = 0;
    if (std::FILE *statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(statm);
    }
    return resident * (::sysconf(_SC_PAGESIZE) / 1024);
}

void pickEntry(TMainForm &form, int entry)
{
    form.DriveComboBox1->showPopup();
    form.DriveComboBox1->view()->setCurrentIndex(form.DriveComboBox1->model()->index(entry, 0));
    QTest::keyClick(form.DriveComboBox1->view(), Qt::Key_Return);
}

// Step i of the run: mostly ">" and "<", now and then a genre, a pick, a save.
void step(TMainForm &form, long i)
{
    QAction *const genres[] = {form.N1, form.C1, form.C2};
    if (i % 97 == 0)
        pickEntry(form, int(i / 97 % 2));  // to the empty volume and back
    else if (i % 13 == 0 && form.G1->isEnabled())
        genres[i / 13 % 3]->trigger();
    else if (i % 29 == 0 && form.Image1->isVisible())
        QTest::mouseDClick(form.windowHandle(), Qt::LeftButton, {}, form.Image1->mapTo(&form, QPoint(20, 20)));
    else
        (i % 3 == 0 ? form.Button3 : form.Button2)->click();
    QCoreApplication::processEvents();
}

}  // namespace

int main(int argc, char **argv)
{
    const long steps = argc > 1 ? std::atol(argv[1]) : 10000;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir disc, empty, saved;
    discgen::writeDisc((disc.path() + "/2").toStdString());

    int errors = 0;
    TMainForm form(std::make_unique<SoakVolumes>(disc.path(), empty.path()));
    form.setErrorReport([&](const ErrorMessage &message) {
        ++errors;
        std::fprintf(stderr, "error box: %s\n", message.text.toStdString().c_str());
    });
    form.setSaveDialog(std::make_unique<NamingDialog>(&form, saved.path()));
    QDir::setCurrent(disc.path());
    form.show();
    form.activateWindow();
    QCoreApplication::processEvents();

    // Measured after a warm-up and again from the middle of the run on: what
    // the window opens once, late (a helper thread's pipe, a cache), shows in
    // the first figure; only a leak keeps growing through the second half.
    const long warmUp = std::min(steps, 1000L), half = steps / 2;
    long fdsAfterWarmUp = 0, rssAfterWarmUp = 0, fdsAtHalf = 0, rssAtHalf = 0, rssHighest = 0;
    std::printf("%8s %6s %10s\n", "step", "fds", "RSS KiB");
    for (long i = 1; i <= steps; ++i) {
        step(form, i);
        if (i % 1000 == 0 || i == steps) {
            std::printf("%8ld %6ld %10ld\n", i, openDescriptors(), residentKiB());
            std::fflush(stdout);
        }
        if (i == warmUp)
            fdsAfterWarmUp = openDescriptors(), rssAfterWarmUp = residentKiB();
        if (i == half)
            fdsAtHalf = openDescriptors(), rssAtHalf = residentKiB();
        if (i > half)
            rssHighest = std::max(rssHighest, residentKiB());
    }
    const long fds = openDescriptors(), fdsGrowth = fds - fdsAtHalf, rssGrowth = rssHighest - rssAtHalf;
    std::printf("from step %ld: fds %+ld, RSS %+ld KiB; from step %ld: fds %+ld, highest RSS %+ld KiB; "
                "%d error boxes\n",
                warmUp, fds - fdsAfterWarmUp, residentKiB() - rssAfterWarmUp, half, fdsGrowth, rssGrowth, errors);
    if (fds > fdsAfterWarmUp)
        listDescriptors();
    // A leak of one picture per step would be hundreds of MiB; allocator and
    // font caches settle within a few.
    return fdsGrowth > 0 || rssGrowth > 4096 || errors > 0 ? 1 : 0;
}
