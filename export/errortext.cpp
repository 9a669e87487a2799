// SPDX-License-Identifier: GPL-3.0-or-later
// An error's message as the command-line programs say it.
#include "export/errortext.h"

#include "picture/messages.h"
#include "text/texts.h"

namespace quillamet {

namespace {

// The command line's words for each of the window's fixed messages.
struct Rewording {
    const char *window, *commandLine;
};
constexpr Rewording kRewordings[] = {
    {msg::FOpenError, txt::CannotOpenFile},   {msg::FCreateError, txt::CannotCreateFile},
    {msg::WriteError, txt::WriteError},       {msg::OutOfResources, txt::OutOfResources},
    {msg::InvalidInteger, txt::NotAnInteger}, {msg::ScanLineRange, txt::ScanLineRange},
};

}  // namespace

std::string exporterMessage(const Exception &error)
{
    for (const Rewording &r : kRewordings)
        if (error.FixedText() == r.window)
            return say(r.commandLine, {error.Subject()});
    return error.Message();
}

}  // namespace quillamet
