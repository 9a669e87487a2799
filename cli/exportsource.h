// SPDX-License-Identifier: GPL-3.0-or-later
// SOURCE, the first operand of quillamet-export: a data file, a folder that
// holds the data file "2" in its root, or a disc image holding it (known by
// its content; its extension only tells that an unreadable file was meant as
// an image).
#pragma once

#include "cli/texts.h"

#include <cstdint>
#include <string>
#include <vector>

namespace quillamet::cli {

struct Source {
    std::string dataFile;              // the path the decoders open, as DataPath would hold it
    std::int64_t size = 0;             // bytes of the data file
    std::vector<std::string> storage;  // the files whose bytes hold it, never to be written
};

// Opens the data file that the operand names once, to know it can be read.
// Throws EFOpenError with the viewer's message when it cannot, and Exception
// for a disc image without a file "2" or a file named as an image that is none.
Source openSource(Language language, const std::string &operand);

}  // namespace quillamet::cli
