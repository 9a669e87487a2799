// The viewer's speed as the user meets it, on a page-cached synthetic disc:
// for each genre the time from a click on ">" to the repainted window; and
// the time from the start of the program to its first picture on screen,
// beside the floor of a minimal Qt Widgets program that shows one label with
// a picture of the same size (both measured as child processes).
#include "bench/ratio_reporter.h"

#include "viewer/application.h"
#include "tools/discgen/discgen.h"
#include "viewer/main.h"

#include <QActionGroup>
#include <QDir>
#include <QFileInfo>
#include <QMenu>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

using namespace quillamet;

namespace {

// A folder whose file "2" is the synthetic disc, read once into the page cache.
const std::string &discFolder()
{
    static const std::string folder = [] {
        std::string dir = (std::filesystem::temp_directory_path() / "quillamet-bench-XXXXXX").string();
        if (!::mkdtemp(dir.data()))
            std::abort();
        discgen::writeDisc(dir + "/2");
        std::vector<char> sink(1 << 20);
        std::ifstream in(dir + "/2", std::ios::binary);
        while (in.read(sink.data(), std::streamsize(sink.size())))
            ;
        return QFileInfo(QString::fromStdString(dir)).canonicalFilePath().toStdString();
    }();
    return folder;
}

class DiscVolume : public VolumeSource {
public:
    QList<Volume> volumes() override { return {{QString::fromStdString(discFolder()), VolumeType::Fixed, {}, {}}}; }
};

// Counts the paints of a widget.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QObject *widget) { widget->installEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

// The window, started on the disc as the main block starts it.
struct Viewer {
    std::unique_ptr<TMainForm> form;
    std::unique_ptr<PaintCounter> image1Paints;

    Viewer()
    {
        form = std::make_unique<TMainForm>(std::make_unique<DiscVolume>());
        const QString previous = QDir::currentPath();
        QDir::setCurrent(QString::fromStdString(discFolder()));
        form->show();
        QDir::setCurrent(previous);
        form->activateWindow();
        image1Paints = std::make_unique<PaintCounter>(form->Image1);
        QCoreApplication::processEvents();
        if (!form->Button2->isEnabled())
            std::abort();
    }

    // Runs the event loop until Image1 has been painted again.
    void waitForRepaint(int paintsBefore) const
    {
        for (long spins = 0; image1Paints->paints == paintsBefore; ++spins) {
            if (spins > 100000000)
                std::abort();
            QCoreApplication::processEvents();
        }
    }
};

Viewer &viewer()
{
    static Viewer instance;
    return instance;
}

void NextClickToRepaint(benchmark::State &state)
{
    Viewer &v = viewer();
    QAction *const genres[] = {v.form->N1, v.form->C1, v.form->C2};
    genres[state.range(0)]->trigger();
    QCoreApplication::processEvents();
    for (auto _ : state) {
        const int before = v.image1Paints->paints;
        v.form->Button2->click();
        v.waitForRepaint(before);
    }
}

std::int64_t monotonicNow()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return std::int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// Starts program in the disc's folder; the seconds from just before its start
// to the first paint it reports.
double secondsToFirstPaint(const char *program)
{
    int out[2];
    if (::pipe(out) != 0)
        std::abort();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    // The platform's remarks on standard error would only clutter the table.
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    const std::string folder = discFolder();
    char *const argv[] = {const_cast<char *>(program), nullptr};
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(folder);
    pid_t child = 0;
    const std::int64_t started = monotonicNow();
    const int spawned = posix_spawn(&child, program, &actions, nullptr, argv, environ);
    std::filesystem::current_path(previous);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    if (spawned != 0)
        std::abort();
    std::string text;
    char buffer[64];
    for (ssize_t got; (got = ::read(out[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, std::size_t(got));
    ::close(out[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || text.empty())
        std::abort();
    return double(std::stoll(text) - started) / 1e9;
}

void StartToFirstPicture(benchmark::State &state)
{
    for (auto _ : state)
        state.SetIterationTime(secondsToFirstPaint(VIEWER_START));
}

void StartToFirstPicture_floor(benchmark::State &state)
{
    for (auto _ : state)
        state.SetIterationTime(secondsToFirstPaint(VIEWER_START_FLOOR));
}

// Not a floor: the floor program with one line of text, to show how much of
// the gap is the font system's start (fontconfig's configuration, the font
// files), which any window with text pays.
void StartToFirstPicture_floorWithText(benchmark::State &state)
{
    ::setenv("QUILLAMET_BENCH_FLOOR_TEXT", "1", 1);
    for (auto _ : state)
        state.SetIterationTime(secondsToFirstPaint(VIEWER_START_FLOOR));
    ::unsetenv("QUILLAMET_BENCH_FLOOR_TEXT");
}

}  // namespace

BENCHMARK(NextClickToRepaint)->ArgName("genre")->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);
BENCHMARK(StartToFirstPicture)->UseManualTime()->Iterations(30)->Repetitions(3)->Unit(benchmark::kMillisecond);
BENCHMARK(StartToFirstPicture_floor)->UseManualTime()->Iterations(30)->Repetitions(3)->Unit(benchmark::kMillisecond);
BENCHMARK(StartToFirstPicture_floorWithText)
    ->UseManualTime()
    ->Iterations(30)
    ->Repetitions(3)
    ->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    // Without a display both the benchmark and its children draw offscreen.
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
        ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    TApplication application(argc, argv);
    return runWithRatios(argc, argv, 1.25);
}
