// SPDX-License-Identifier: GPL-3.0-or-later
// Test names from readable descriptions: every character that GoogleTest does
// not accept in a name becomes '_'.
#pragma once

#include <cctype>
#include <string>

namespace quillamet::test {

inline std::string testName(std::string text)
{
    for (char &c : text)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return text;
}

}  // namespace quillamet::test
