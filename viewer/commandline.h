// SPDX-License-Identifier: GPL-3.0-or-later
// The viewer's command line: `Quillamet [SOURCE]`, SOURCE a disc image or a
// folder that holds the disc's file 2. Without SOURCE the window starts on
// the volume of the current directory.
#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace quillamet {

struct CommandLine {
    std::optional<QString> source;  // as given
    std::optional<int> exitCode;    // set when the program stops here
    QString out;                    // for standard output (--help)
    QString err;                    // for standard error: a wrong command line, or why SOURCE cannot be read
};

// arguments as QCoreApplication::arguments() holds them, program name first.
CommandLine parseCommandLine(const QStringList &arguments);

}  // namespace quillamet
