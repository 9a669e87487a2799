// SPDX-License-Identifier: GPL-3.0-or-later
// The help of quillamet-export, the longest of its texts.
#include "cli/texts.h"

namespace quillamet::cli::txt {

const char *const Help = N_("Usage: %1 [OPTION]... SOURCE OUTDIR\n"
                            "  or:  %1 [OPTION]... --data-file=FILE OUTDIR\n"
                            "Write the pictures of a game disc's data file 2 into the folder OUTDIR as\n"
                            "bromide-NN.bmp, battle-NN.bmp and character-NN.bmp (NN: the picture's number,\n"
                            "from 01), the same 16-bit BMP files that the viewer saves. SOURCE is the data\n"
                            "file 2, a folder that holds it, or a disc image, known by its content: .iso;\n"
                            ".cue with its .bin track files (MODE1/2048, MODE1/2352, MODE2/2336,\n"
                            "MODE2/2352, AUDIO); cdrdao .toc with its data files; CloneCD .ccd with its\n"
                            ".img; Alcohol .mds with its .mdf; Nero .nrg (versions 1 and 2); or a bare\n"
                            "track of 2048, 2336, 2352 or 2448-byte sectors, whatever its name (.iso, .bin,\n"
                            ".img, .mdf). Compressed images (CHD, archives) are not read. Any other file is\n"
                            "refused with the reason.\n"
                            "OUTDIR is made when missing; files of the same names are replaced.\n"
                            "\n"
                            "  -g, --genre=GENRE[,GENRE]...\n"
                            "                      only these genres: bromide (15 pictures), battle (85)\n"
                            "                      or character (11), or the names in the viewer's menu\n"
                            "                      (ブロマイド, 戦闘シーン, キャラクタ); may be repeated.\n"
                            "                      Without it, all three: 111 pictures\n"
                            "  -n, --number=LIST   only the pictures with these numbers: numbers and\n"
                            "                      ranges such as 1-5,9; without -g, from every genre\n"
                            "                      that has them\n"
                            "      --png           write PNG (.png, 8-bit RGB) instead of BMP. Each 5-bit\n"
                            "                      value v becomes (v << 3) | (v >> 2), so that v = e >> 3\n"
                            "                      gives it back from the 8-bit value e\n"
                            "      --data-file=FILE  FILE is the data file, whatever its name (a copy\n"
                            "                      of 2 saved under another name); then OUTDIR alone\n"
                            "  -q, --quiet         show neither the progress nor the closing count\n"
                            "  -h, --help          display this help and exit\n"
                            "      --version       output version information and exit\n"
                            "\n"
                            "Long options may be abbreviated, and values attached: -gbattle, -n1,\n"
                            "--genre=battle.\n"
                            "\n"
                            "Exit status: 0 if every chosen picture was written, 1 if one could not be,\n"
                            "2 for a wrong command line.\n");

}  // namespace quillamet::cli::txt
