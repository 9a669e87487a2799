// SPDX-License-Identifier: GPL-3.0-or-later
// Standard output and standard error checked at the end of the program: text
// that could not be written (a full disk, a closed pipe) is a failure.
#pragma once

namespace quillamet::cli {

// For std::atexit: flushes and closes stdout and stderr; when either fails,
// says so on stderr (when it still can) and ends the program with status 1.
void closeStandardStreams();

}  // namespace quillamet::cli
