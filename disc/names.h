// SPDX-License-Identifier: GPL-3.0-or-later
// File names as sheets and archives give them: compared without ASCII case,
// and told apart by their extension.
#pragma once

#include <string>

namespace quillamet::disc {

inline std::string lowerAscii(std::string text)
{
    for (char &c : text)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return text;
}

// What follows the last dot of a name (no folder in it), in lower case; empty without a dot.
inline std::string extensionOfName(const std::string &name)
{
    const auto dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : lowerAscii(name.substr(dot + 1));
}

}  // namespace quillamet::disc
