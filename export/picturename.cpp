// SPDX-License-Identifier: GPL-3.0-or-later
// The names pictures are written under.
#include "export/picturename.h"

#include <array>
#include <cstdio>

namespace quillamet {

const char *genreStem(TGenre genre)
{
    static constexpr std::array<const char *, 3> stems{"bromide", "battle", "character"};
    return stems.at(std::size_t(genre));
}

std::string pictureFileName(TGenre genre, int number, bool png)
{
    char name[32];
    std::snprintf(name, sizeof name, "%s-%02d.%s", genreStem(genre), number, png ? "png" : "bmp");
    return name;
}

}  // namespace quillamet
