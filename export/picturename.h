// SPDX-License-Identifier: GPL-3.0-or-later
// The names pictures are written under, by the exporter and by a picture
// dragged out of the window alike: bromide-01.bmp for the first bromide.
#pragma once

#include "picture/layout.h"

#include <string>

namespace quillamet {

// "bromide", "battle" or "character": a genre's word in file names and on the command line.
const char *genreStem(TGenre genre);

// The genre's word, the number in at least two digits, then .png or .bmp.
std::string pictureFileName(TGenre genre, int number, bool png);

}  // namespace quillamet
