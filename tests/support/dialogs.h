// SPDX-License-Identifier: GPL-3.0-or-later
// A window's real file dialog run in a test: looked at and answered while it
// is up, from the event loop that its Execute runs.
#pragma once

#include <QApplication>
#include <QFileDialog>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace quillamet::test {

// Runs dialog.Execute() with `act` applied to the file dialog once it is
// shown; a dialog that act leaves open is cancelled. Returns what Execute
// returned, and fails the test when no file dialog came up.
template <class Dialog>
bool executeAnswered(Dialog &dialog, const std::function<void(QFileDialog &)> &act)
{
    bool seen = false;
    QTimer::singleShot(0, [&] {
        auto *shown = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        seen = shown != nullptr;
        if (shown)
            act(*shown);
        if (shown && shown->isVisible())
            shown->reject();
    });
    const bool confirmed = dialog.Execute();
    EXPECT_TRUE(seen);
    return confirmed;
}

}  // namespace quillamet::test
