// SPDX-License-Identifier: GPL-3.0-or-later
// quillamet-makedisc: writes the synthetic data file "2" into a folder, and
// on request the folder as disc images.
#include "tools/discgen/discgen.h"
#include "tools/discgen/images.h"

#include <cstdio>
#include <cstring>
#include <exception>
#include <getopt.h>
#include <string>

namespace {

const char Usage[] = "usage: %s [--iso FILE] [--cue FILE [--mode 1|2]] FOLDER\n"
                     "writes FOLDER/2, a synthetic data file with a picture at every catalogue position\n"
                     "  --iso FILE   also writes FOLDER as an ISO 9660 image (mastered by xorriso)\n"
                     "  --cue FILE   also writes FOLDER as a raw CD image: FILE and the .bin beside it\n"
                     "               (a data track of 2352-byte sectors, then an audio track)\n"
                     "  --mode 1|2   the data track's sectors: Mode 1 (the default) or Mode 2 Form 1\n";

struct Options {
    std::string folder, iso, cue;
    quillamet::discgen::RawMode mode = quillamet::discgen::RawMode::Mode1;
};

// Returns the exit status when the program is done, -1 to go on.
int parse(int argc, char **argv, Options &o)
{
    const option longOptions[] = {{"iso", required_argument, nullptr, 'i'},
                                  {"cue", required_argument, nullptr, 'c'},
                                  {"mode", required_argument, nullptr, 'm'},
                                  {"help", no_argument, nullptr, 'h'},
                                  {nullptr, 0, nullptr, 0}};
    for (int c; (c = getopt_long(argc, argv, "", longOptions, nullptr)) != -1;) {
        switch (c) {
        case 'i': o.iso = optarg; break;
        case 'c': o.cue = optarg; break;
        case 'm':
            if (std::strcmp(optarg, "1") != 0 && std::strcmp(optarg, "2") != 0)
                return std::fprintf(stderr, "%s: --mode takes 1 or 2\n", argv[0]), 2;
            o.mode = optarg[0] == '1' ? quillamet::discgen::RawMode::Mode1 : quillamet::discgen::RawMode::Mode2Form1;
            break;
        case 'h': return std::printf(Usage, argv[0]), 0;
        default: return std::fprintf(stderr, Usage, argv[0]), 2;
        }
    }
    if (optind != argc - 1 || argv[optind][0] == '\0')
        return std::fprintf(stderr, Usage, argv[0]), 2;
    o.folder = argv[optind];
    return -1;
}

// The raw image frames an ISO image: the one asked for, or a passing one.
void writeRawImage(const Options &o)
{
    struct Passing {
        std::string path;
        ~Passing()
        {
            if (!path.empty())
                std::remove(path.c_str());
        }
    };
    const Passing passing{o.iso.empty() ? o.cue + ".iso.part" : std::string()};
    if (!passing.path.empty())
        quillamet::discgen::writeIso(o.folder, passing.path);
    quillamet::discgen::writeBinCue(o.iso.empty() ? passing.path : o.iso, o.cue, o.mode);
    std::printf("%s\n%s\n", o.cue.c_str(), quillamet::discgen::binPathOf(o.cue).c_str());
}

}  // namespace

int main(int argc, char **argv)
{
    Options o;
    if (const int status = parse(argc, argv, o); status >= 0)
        return status;
    std::string path = o.folder;
    if (path.back() != '/')
        path += '/';
    path += '2';
    try {
        quillamet::discgen::writeDisc(path);
        std::printf("%s\n", path.c_str());
        if (!o.iso.empty()) {
            quillamet::discgen::writeIso(o.folder, o.iso);
            std::printf("%s\n", o.iso.c_str());
        }
        if (!o.cue.empty())
            writeRawImage(o);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
