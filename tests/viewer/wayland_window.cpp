// SPDX-License-Identifier: GPL-3.0-or-later
// The window of the Wayland test, run on a compositor of its own by
// wayland_test.cpp: the program's window, started on the folder named as the
// main block starts it, is asked to be maximised and made full-screen in each
// way a title bar or a program can ask. After each request it steps to the
// next picture and back, which makes the window present a new frame, and
// prints one line on what it shows. Then it prints "ready" and ends with
// status 0 at the first line on stdin, while the test photographs the screen.
// Status 3: the compositor never answered; 4: the event loop ended early.
#include "viewer/application.h"
#include "viewer/main.h"
#include "viewer/volumes.h"

#include <QDeadlineTimer>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <unistd.h>

#include <cstdio>
#include <functional>
#include <utility>

namespace {

using quillamet::MainForm;

// Runs the event loop until ready() holds; false when it still does not
// after a minute, which no working compositor takes.
bool waitFor(const std::function<bool()> &ready)
{
    const QDeadlineTimer limit(60 * 1000);
    while (!ready()) {
        if (limit.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    }
    return true;
}

bool exposed(const QWidget &widget)
{
    return widget.windowHandle() && widget.windowHandle()->isExposed();
}

// Brings the compositor and this client level: a new window is exposed only
// once the compositor has handled every request sent before it, so after two
// of them whatever it made of an earlier request (a configure, or a protocol
// error that ends the connection) has come and been handled.
bool settle()
{
    for (int round = 0; round < 2; ++round) {
        QWidget probe;
        probe.setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
        probe.resize(8, 8);
        probe.show();
        if (!waitFor([&] { return exposed(probe); }))
            return false;
    }
    return true;
}

// What was asked, then the window's states and size and whether its picture
// frame holds a picture.
void report(const char *after)
{
    const QSize size = MainForm->size();
    std::printf("%s states=%d size=%dx%d picture=%s\n", after, int(MainForm->windowHandle()->windowStates()),
                size.width(), size.height(), MainForm->Image1->displayImage().isNull() ? "no" : "yes");
    std::fflush(stdout);
}

bool askEach()
{
    if (!waitFor([] { return exposed(*MainForm); }) || !settle())
        return false;
    report("shown");
    // The title bar that Qt draws on Wayland sets the state of the window
    // itself; the program's own calls go through the widget.
    const std::pair<const char *, std::function<void()>> requests[] = {
        {"window-maximized", [] { MainForm->windowHandle()->setWindowStates(Qt::WindowMaximized); }},
        {"window-fullscreen", [] { MainForm->windowHandle()->setWindowStates(Qt::WindowFullScreen); }},
        {"widget-maximized", [] { MainForm->showMaximized(); }},
        {"widget-fullscreen", [] { MainForm->showFullScreen(); }},
    };
    for (const auto &[name, ask] : requests) {
        ask();
        if (!settle())
            return false;
        MainForm->Button2->click();
        MainForm->Button3->click();
        if (!waitFor([] { return exposed(*MainForm); }) || !settle())
            return false;
        report(name);
    }
    return true;
}

}  // namespace

int main(int argc, char *argv[])
{
    if (argc != 2) {
        std::fputs("usage: wayland_window FOLDER\n", stderr);
        return 2;
    }
    quillamet::TApplication Application(argc, argv);
    Application.CreateForm(MainForm, quillamet::systemVolumes());
    MainForm->setStartSource(QString::fromLocal8Bit(argv[1]));

    bool answered = false;
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    input.setEnabled(false);
    QObject::connect(&input, &QSocketNotifier::activated, &Application, [&] {
        answered = true;
        QCoreApplication::quit();
    });
    // Inside the event loop that Run starts, as the program's requests come.
    QTimer::singleShot(0, &Application, [&] {
        if (!askEach()) {
            QCoreApplication::exit(3);
            return;
        }
        std::puts("ready");
        std::fflush(stdout);
        input.setEnabled(true);
    });
    const int status = Application.Run();
    return answered || status ? status : 4;
}
