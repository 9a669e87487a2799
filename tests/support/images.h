// SPDX-License-Identifier: GPL-3.0-or-later
// Test helpers: a folder holding a data file "2", written as the disc image
// kinds that Quillamet reads, once per test program.
#pragma once

#include "tests/support/tempdir.h"
#include "tools/discgen/images.h"

#include <string>

namespace quillamet::test {

// The image kinds, by the file that names each: ISO images with the three ways
// of recording the name "2", raw Mode 1 and Mode 2 Form 1 images named by their
// cue sheets, and the Mode 1 image named by its .bin.
struct ImageKind {
    const char *name;  // for test names
    const char *file;  // in the images' folder
};
inline const ImageKind ImageKinds[] = {
    {"Iso", "standard names.iso"},    {"IsoNoPeriod", "no period.iso"}, {"IsoBare", "bare names.iso"},
    {"CueMode1", "mode 1 image.cue"}, {"CueMode2", "mode 2 image.cue"}, {"BinMode1", "mode 1 image.bin"},
};

// Writes the folder's tree (made by the caller, e.g. with the data file "2")
// as every kind of ImageKinds into dir.
inline void writeImages(const std::string &folder, const TempDir &dir, const std::string &volumeId)
{
    using namespace discgen;
    writeIso(folder, dir / "standard names.iso", volumeId);
    writeIso(folder, dir / "no period.iso", volumeId, IsoNames::NoPeriod);
    writeIso(folder, dir / "bare names.iso", volumeId, IsoNames::Bare);
    writeBinCue(dir / "standard names.iso", dir / "mode 1 image.cue", RawMode::Mode1);
    writeBinCue(dir / "standard names.iso", dir / "mode 2 image.cue", RawMode::Mode2Form1);
}

}  // namespace quillamet::test
