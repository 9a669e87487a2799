// SPDX-License-Identifier: GPL-3.0-or-later
// The data file's module-level state.
#include "picture/datafile.h"

namespace quillamet {

std::string DataPath;
std::unique_ptr<TFileStream> DataStream;

}  // namespace quillamet
