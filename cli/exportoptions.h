// The command line of quillamet-export: which pictures to write, and how.
#pragma once

#include "picture/datafile.h"

#include <stdexcept>
#include <string>
#include <vector>

namespace quillamet::cli {

// A command line that cannot be followed; the text says why, in Japanese.
class UsageError : public std::runtime_error {
    using std::runtime_error::runtime_error;
};

// One picture to write: its genre and its number, 1-based as the viewer counts.
struct PictureJob {
    TGenre genre;
    int number;
};

struct Options {
    bool help = false;
    bool png = false;
    std::string dataFile;
    std::string outDir;
    std::vector<PictureJob> jobs;  // in catalogue order, genre by genre
};

// Reads the arguments after the program name. Throws UsageError.
Options parseOptions(const std::vector<std::string> &args);

// The file a picture is written to: bromide-NN, battle-NN or character-NN,
// NN its number in two digits, with ".bmp" or ".png".
std::string outputFileName(const PictureJob &job, bool png);

// The help text, with the program's name as invoked.
std::string helpText(const std::string &program);

}  // namespace quillamet::cli
