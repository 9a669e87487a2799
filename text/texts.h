// SPDX-License-Identifier: GPL-3.0-or-later
// The texts that more than one program prints, in English (their
// translations are in the message catalogue, po/).
#pragma once

#include "text/translate.h"

namespace quillamet::txt {

inline constexpr const char *UnknownOption = N_("unrecognised option '%1'");
inline constexpr const char *TryHelp = N_("Try '%1 --help' for more information.");

// The exporter and the thumbnailer.
inline constexpr const char *CannotReadDataFile = N_("cannot read the data file %1");

}  // namespace quillamet::txt
