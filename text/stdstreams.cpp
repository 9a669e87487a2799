// SPDX-License-Identifier: GPL-3.0-or-later
// The close of the standard streams, as coreutils' close_stdout does it.
#include "text/stdstreams.h"

#include "text/translate.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include <stdio_ext.h>
#include <unistd.h>

namespace quillamet {

namespace {

// The errno of a failed close, 0 when the stream is fine. A stream that was
// closed before the program started (EBADF) with nothing written to it is fine.
int closeStream(std::FILE *stream)
{
    const bool pending = __fpending(stream) != 0, failedBefore = std::ferror(stream) != 0;
    errno = 0;
    const bool closeFailed = std::fclose(stream) != 0;
    if (failedBefore)
        return errno != 0 ? errno : EIO;
    if (closeFailed && (pending || errno != EBADF))
        return errno;
    return 0;
}

}  // namespace

int closeStandardStreams(const char *program, int status)
{
    if (const int error = closeStream(stdout)) {
        char buffer[256];
        // The GNU strerror_r gives the text in the locale's language, in buffer or a static string.
        const std::string text = std::string(program) + ": " + tr("cannot write to standard output") + ": "
                                 + ::strerror_r(error, buffer, sizeof buffer) + ".\n";
        if (::write(STDERR_FILENO, text.data(), text.size()) < 0) {
            // Nothing is left to tell it to.
        }
        return 1;
    }
    return closeStream(stderr) != 0 ? 1 : status;
}

}  // namespace quillamet
