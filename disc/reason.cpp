// SPDX-License-Identifier: GPL-3.0-or-later
// The words of each reason, in English and Japanese.
#include "disc/reason.h"

namespace quillamet::disc {

namespace {

struct Words {
    const char *english;
    const char *japanese;
};

// %1 to %9 stand for the reason's arguments.
const Words &wordsOf(Reason::Kind kind)
{
    static const Words table[] = {
        /* NotFound */ {"%1: no such file", "%1 はありません"},
        /* NotAFile */ {"%1 is %2, not a file", "%1 はファイルではありません (%2)"},
        /* CannotOpen */ {"cannot open %1: %2", "%1 を開けません: %2"},
        /* NotADisc */
        {"%1 is not a disc image: no ISO 9660 volume found (tried: 2048, 2336, 2352 and 2448-byte sectors)",
         "%1 はディスクイメージではありません: ISO 9660 のボリュームがありません (2048、2336、2352、2448 "
         "バイトのセクタを試しました)"},
        /* Compressed */
        {"%1 is a compressed file (%2), which is not read: unpack the disc image in it first",
         "%1 は圧縮ファイル (%2) なので読めません: 中のディスクイメージを先に展開してください"},
        /* BadSheet */ {"cannot read %1: %2", "%1 を読めません: %2"},
        /* TrackFileMissing */
        {"track file '%1' named by %2 is missing", "%2 にあるトラックファイル '%1' がありません"},
        /* NoDataTrack */ {"%1 has no data track", "%1 にデータトラックがありません"},
        /* No2InRoot */ {"no file 2 in the root of %1", "%1 のルートにファイル 2 がありません"},
        /* BadFileSystem */ {"the file system of %1 cannot be read: %2", "%1 のファイルシステムを読めません: %2"},
        /* NotASource */
        {"%1 is neither a data file 2 nor a disc image (.iso, .cue, .ccd, .mds, .nrg, .toc, or a raw .bin, .img "
         "or .mdf)",
         "%1 はデータファイル 2 でもディスクイメージ (.iso、.cue、.ccd、.mds、.nrg、.toc、生の .bin、.img、.mdf) "
         "でもありません"},
        /* ChdParent */
        {"%1 is a CHD that holds only its changes to a parent CHD, which is not read: make a whole one first "
         "(chdman copy)",
         "%1 は親 CHD との差分だけを持つ CHD なので読めません: 先に完全な CHD を作ってください (chdman copy)"},
        /* ArchiveImages */
        {"%1 holds more than one disc image; unpack the one to view:\n%2",
         "%1 には複数のディスクイメージがあります。見るものを展開してください:\n%2"},
        /* ArchiveNoImage */ {"%1 holds no disc image", "%1 にディスクイメージがありません"},
        /* ArchiveTooLarge */
        {"the file 2 in %1 holds %2 bytes, over the %3 MiB read from an archive: unpack the disc image first",
         "%1 の中のファイル 2 は %2 バイトで、アーカイブから読む %3 MiB を超えます: 先にディスクイメージを展開して"
         "ください"},
        /* BadArchive */ {"cannot read the archive %1: %2", "アーカイブ %1 を読めません: %2"},
    };
    return table[kind];
}

}  // namespace

std::string fillIn(const char *pattern, const std::vector<std::string> &args)
{
    std::string out;
    for (const char *p = pattern; *p; ++p) {
        const std::size_t index = p[0] == '%' && p[1] >= '1' && p[1] <= '9' ? std::size_t(p[1] - '1') : args.size();
        if (index < args.size()) {
            out += args[index];
            ++p;
        } else {
            out += *p;
        }
    }
    return out;
}

std::string describe(const Reason &reason, Language language)
{
    const Words &words = wordsOf(reason.kind);
    return fillIn(language == Language::Japanese ? words.japanese : words.english, reason.args);
}

std::string describeSource(const Reason &reason, Language language)
{
    if (reason.kind == Reason::NotADisc && !reason.args.empty())
        return describe({Reason::NotASource, {reason.args.front()}, reason.systemError}, language);
    return describe(reason, language);
}

void badSheet(const std::string &sheet, const std::string &what)
{
    throw OpenError({Reason::BadSheet, {sheet, what}});
}

}  // namespace quillamet::disc
