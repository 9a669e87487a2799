// SPDX-License-Identifier: GPL-3.0-or-later
// For the start-up benchmark's two child programs: once the watched widget
// is painted with what it should show, the time of that moment (on the
// system-wide monotonic clock, in nanoseconds) goes to standard output and
// the program ends at once.
#pragma once

#include <QEvent>
#include <QObject>

#include <ctime>
#include <functional>
#include <string>
#include <unistd.h>

class FirstPaint : public QObject {
public:
    FirstPaint(QObject *widget, std::function<bool()> ready) : ready_(std::move(ready))
    {
        widget->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *widget, QEvent *event) override
    {
        if (event->type() != QEvent::Paint || !ready_())
            return false;
        widget->event(event);
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        const std::string line = std::to_string(std::int64_t(now.tv_sec) * 1000000000 + now.tv_nsec) + "\n";
        const ssize_t written = ::write(STDOUT_FILENO, line.data(), line.size());
        ::_exit(written == ssize_t(line.size()) ? 0 : 1);
    }

private:
    std::function<bool()> ready_;
};
