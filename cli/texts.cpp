// SPDX-License-Identifier: GPL-3.0-or-later
// The choice of language, the filling in of arguments, and the long texts.
#include "cli/texts.h"

#include "disc/reason.h"

#include <cstdlib>
#include <cstring>

namespace quillamet::cli {

Language languageOf(const char *lcAll, const char *lcMessages, const char *lang)
{
    for (const char *value : {lcAll, lcMessages, lang})
        if (value && *value)
            return std::strncmp(value, "ja", 2) == 0 ? Language::Japanese : Language::English;
    return Language::English;
}

Language languageFromEnvironment()
{
    return languageOf(std::getenv("LC_ALL"), std::getenv("LC_MESSAGES"), std::getenv("LANG"));
}

std::string say(Language language, const Text &text, std::initializer_list<std::string> args)
{
    return disc::fillIn(language == Language::Japanese ? text.japanese : text.english, args);
}

namespace txt {

const Text Help{"Usage: %1 [OPTION]... SOURCE OUTDIR\n"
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
                "2 for a wrong command line.\n",

                "使い方: %1 [オプション]... SOURCE OUTDIR\n"
                "  または: %1 [オプション]... --data-file=FILE OUTDIR\n"
                "ゲームディスクのデータファイル 2 から画像を取り出し、フォルダ OUTDIR に\n"
                "ファイル bromide-NN.bmp、battle-NN.bmp、character-NN.bmp として書き出します\n"
                "(NN は 01 から始まる画像番号)。ビューアが保存するのと同じ 16 ビット BMP です。\n"
                "SOURCE はデータファイル 2、2 のあるフォルダ、またはディスクイメージで、\n"
                "イメージは中身で見分けます: .iso、.bin のトラックファイルと組の .cue\n"
                "(MODE1/2048、MODE1/2352、MODE2/2336、MODE2/2352、AUDIO)、\n"
                "データファイルと組の cdrdao の .toc、.img と組の CloneCD の .ccd、\n"
                ".mdf と組の Alcohol の .mds、Nero の .nrg (バージョン 1 と 2)、名前によらず\n"
                "2048・2336・2352・2448 バイトのセクタの生のトラック (.iso、.bin、.img、.mdf)。\n"
                "圧縮イメージ (CHD、アーカイブ) は読みません。ほかのファイルは理由を示して断ります。\n"
                "OUTDIR がなければ作ります。同じ名前のファイルは置き換えます。\n"
                "\n"
                "  -g, --genre=GENRE[,GENRE]...\n"
                "                      そのジャンルだけ: bromide (ブロマイド, 15 枚)、\n"
                "                      battle (戦闘シーン, 85 枚)、character (キャラクタ, 11 枚)。\n"
                "                      繰り返して指定できます。既定は全ジャンルの 111 枚\n"
                "  -n, --number=LIST   その画像番号の画像だけ。番号と範囲を 1-5,9 のように並べます\n"
                "                      (ジャンルを選ばなければ、その番号のある各ジャンルから)\n"
                "      --png           BMP の代わりに PNG (拡張子 .png, 8 ビット RGB) で書き出します。\n"
                "                      5 ビットの値 v は (v << 3) | (v >> 2) に広げるので、\n"
                "                      8 ビットの値 e から v = e >> 3 で元の値に戻ります\n"
                "      --data-file=FILE  名前によらず FILE をデータファイルとします (別名で保存した\n"
                "                      2 の写しなど)。このとき OUTDIR だけを指定します\n"
                "  -q, --quiet         進み具合も最後の枚数も表示しません\n"
                "  -h, --help          この説明を表示して終了します\n"
                "      --version       バージョンを表示して終了します\n"
                "\n"
                "長いオプションは省略でき、値は続けて書けます: -gbattle、-n1、--genre=battle\n"
                "\n"
                "終了コード: 0 指定した画像をすべて書き出した、1 書き出せない画像があった、\n"
                "2 コマンドラインの誤り\n"};

const Text Version{"%1 (Quillamet) %2\n"
                   "Copyright (C) 2026 Quillamet developers\n"
                   "License GPLv3+: GNU GPL version 3 or later <https://gnu.org/licenses/gpl.html>.\n"
                   "This is free software: you are free to change and redistribute it.\n"
                   "There is NO WARRANTY, to the extent permitted by law.\n",

                   "%1 (Quillamet) %2\n"
                   "Copyright (C) 2026 Quillamet developers\n"
                   "ライセンス GPLv3+: GNU GPL バージョン 3 以降 <https://gnu.org/licenses/gpl.html>\n"
                   "これはフリーソフトウェアです。自由に変更し、配布できます。\n"
                   "法律の許す限り、無保証です。\n"};

}  // namespace txt

}  // namespace quillamet::cli
