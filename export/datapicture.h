// SPDX-License-Identifier: GPL-3.0-or-later
// A picture of the data file decoded to be written out, by the exporter and
// the thumbnailer alike: a read that failed is an error, never a picture
// passed on as good.
#pragma once

#include "picture/filestream.h"
#include "picture/layout.h"
#include "picture/surface.h"

#include <string>

namespace quillamet {

// Decodes picture number (from 1) of genre from stream; a short file is
// drawn from what it holds, and a failed read throws EReadError naming dataFile.
void decodeForWriting(TBitmap &picture, TFileStream &stream, TGenre genre, int number, const std::string &dataFile);

}  // namespace quillamet
