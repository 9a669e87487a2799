// The export loop of quillamet-export: each chosen picture decoded with the
// viewer's decoders and saved with the export's writer. The saves run on a
// thread of their own beside the decoding; the decoders, with DataPath and
// DataStream, stay on the calling thread.
#pragma once

#include "picture/catalogue.h"
#include "cli/exportoptions.h"
#include "picture/surface.h"

#include <cstddef>
#include <functional>
#include <string>

namespace quillamet::cli {

// The three catalogue lists, as the viewer holds them, and its decoders.
class PictureSource {
public:
    PictureSource() = default;
    // boxes_ points into the object's own lists.
    PictureSource(const PictureSource &) = delete;
    PictureSource &operator=(const PictureSource &) = delete;

    // Decodes the job's picture into picture, reading the data file at DataPath.
    void decode(TBitmap &picture, const PictureJob &job);

private:
    CatalogueList lists_[3] = {makeCatalogueList(gnBromide), makeCatalogueList(gnBattleScene),
                               makeCatalogueList(gnCharacter)};
    TGenreBoxes boxes_{&lists_[0], &lists_[1], &lists_[2]};
};

struct ExportEvents {
    // A picture's save begins: done of all, and the file it goes to.
    std::function<void(std::size_t done, const std::string &path)> progress;
    // An error's or a warning's text, as the user reads it.
    std::function<void(const std::string &message)> error;
};

struct ExportResult {
    std::size_t failed = 0;  // pictures reported and not written
    bool stopped = false;    // the data file or the output folder could not be used
    bool complete() const { return failed == 0 && !stopped; }
};

// Sets DataPath to the options' data file, makes the output folder when
// missing and writes the chosen pictures into it. Every failure is reported
// through events.error; a picture whose file leads to the data file is refused.
ExportResult exportPictures(const Options &options, const ExportEvents &events);

}  // namespace quillamet::cli
