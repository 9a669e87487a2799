// SPDX-License-Identifier: GPL-3.0-or-later
// The close of the standard streams, as coreutils' close_stdout does it.
#include "cli/stdstreams.h"

#include "picture/errors.h"

#include <cerrno>
#include <cstdio>

#include <stdio_ext.h>
#include <unistd.h>

namespace quillamet::cli {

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

void closeStandardStreams()
{
    if (const int error = closeStream(stdout)) {
        const std::string text = "quillamet-export: 標準出力に書き込めません: " + systemReason(error) + ".\n";
        if (::write(STDERR_FILENO, text.data(), text.size()) < 0) {
            // Nothing is left to tell it to.
        }
        ::_exit(1);
    }
    if (closeStream(stderr) != 0)
        ::_exit(1);
}

}  // namespace quillamet::cli
