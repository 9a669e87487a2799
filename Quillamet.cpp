// SPDX-License-Identifier: GPL-3.0-or-later
// Quillamet's main block: the application object, its one window on the
// system's volumes, and the event loop. The one argument, SOURCE, names a
// disc image or a folder for the window to start on.
#include "viewer/application.h"
#include "viewer/commandline.h"
#include "viewer/main.h"
#include "viewer/pathbytes.h"
#include "viewer/volumes.h"

#include <cstdio>

int main(int argc, char *argv[])
{
    quillamet::TApplication Application(argc, argv);
    // From argv, which the application has taken its own options out of:
    // arguments() would lose the bytes of a path that are no UTF-8.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(quillamet::pathFromBytes(QByteArray(argv[i])));
    const quillamet::CommandLine command = quillamet::parseCommandLine(arguments);
    std::fputs(command.out.toLocal8Bit().constData(), stdout);
    std::fputs(command.err.toLocal8Bit().constData(), stderr);
    if (command.exitCode)
        return *command.exitCode;
    Application.CreateForm(quillamet::MainForm, quillamet::systemVolumes());
    if (command.source)
        quillamet::MainForm->setStartSource(*command.source);
    return Application.Run();
}
