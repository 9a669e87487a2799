// SPDX-License-Identifier: GPL-3.0-or-later
// Standard output and standard error checked at the end of a program: text
// that could not be written (a full disk, a closed pipe) is a failure.
#pragma once

namespace quillamet {

// Flushes and closes stdout and stderr, last thing before main returns. When
// either fails, says so on stderr (when it still can), after "program: ", and
// gives 1; else gives status.
int closeStandardStreams(const char *program, int status);

}  // namespace quillamet
