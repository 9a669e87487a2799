// quillamet-makedisc: writes the synthetic data file "2" into a folder.
#include "tools/discgen/discgen.h"

#include <cstdio>
#include <exception>
#include <string>

int main(int argc, char **argv)
{
    if (argc != 2 || std::string(argv[1]) == "--help") {
        const bool help = argc == 2;
        std::fprintf(help ? stdout : stderr,
                     "usage: %s FOLDER\nwrites FOLDER/2, a synthetic data file with a picture at every catalogue position\n",
                     argv[0]);
        return help ? 0 : 2;
    }
    std::string path = argv[1];
    if (path.empty() || path.back() != '/')
        path += '/';
    path += '2';
    try {
        quillamet::discgen::writeDisc(path);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    std::printf("%s\n", path.c_str());
    return 0;
}
