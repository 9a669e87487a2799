// SPDX-License-Identifier: GPL-3.0-or-later
// The bytes of a string as the one block a save writes.
#pragma once

#include "export/safesave.h"

#include <string>
#include <vector>

namespace quillamet::test {

inline std::vector<WriteBlock> blocksOf(const std::string &bytes)
{
    return {{bytes.data(), bytes.size()}};
}

}  // namespace quillamet::test
