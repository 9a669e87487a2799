// Option parsing and the help text of quillamet-export.
#include "cli/exportoptions.h"

#include "picture/catalogue.h"

#include <array>
#include <cstdio>
#include <optional>

namespace quillamet::cli {

namespace {

struct GenreName {
    TGenre genre;
    const char *stem;
    const char *caption;  // as the viewer's Genre menu names it
};

constexpr std::array<GenreName, 3> kGenres{{
    {gnBromide, "bromide", "ブロマイド"},
    {gnBattleScene, "battle", "戦闘シーン"},
    {gnCharacter, "character", "キャラクタ"},
}};

TGenre parseGenre(const std::string &text)
{
    for (const GenreName &g : kGenres)
        if (text == g.stem || text == g.caption)
            return g.genre;
    throw UsageError("ジャンル '" + text + "' はありません (bromide、battle、character のどれか)");
}

int parseNumber(const std::string &text)
{
    // Plain digits only, and short enough that no overflow is possible.
    if (text.empty() || text.size() > 4 || text.find_first_not_of("0123456789") != std::string::npos
        || std::stoi(text) == 0)
        throw UsageError("画像番号 '" + text + "' は 1 以上の整数ではありません");
    return std::stoi(text);
}

// The value of the option at args[i] when it is SHORT VALUE, LONG VALUE or
// LONG=VALUE; none when args[i] is another option.
std::optional<std::string> optionValue(const std::vector<std::string> &args, std::size_t &i,
                                       const std::string &shortName, const std::string &longName)
{
    const std::string &arg = args[i];
    if (arg.compare(0, longName.size() + 1, longName + "=") == 0)
        return arg.substr(longName.size() + 1);
    if (arg != shortName && arg != longName)
        return std::nullopt;
    if (i + 1 >= args.size())
        throw UsageError("オプション " + arg + " には値が要ります");
    return args[++i];
}

std::vector<PictureJob> selectJobs(const std::optional<TGenre> &genre, const std::optional<int> &number)
{
    std::vector<PictureJob> jobs;
    for (const GenreName &g : kGenres) {
        if (genre && *genre != g.genre)
            continue;
        const int count = makeCatalogueList(g.genre).Count();
        for (int n = 1; n <= count; ++n)
            if (!number || *number == n)
                jobs.push_back({g.genre, n});
    }
    if (jobs.empty())
        throw UsageError("画像番号 " + std::to_string(*number) + " の画像はありません");
    return jobs;
}

}  // namespace

std::string outputFileName(const PictureJob &job, bool png)
{
    char name[32];
    std::snprintf(name, sizeof name, "%s-%02d.%s", kGenres.at(job.genre).stem, job.number, png ? "png" : "bmp");
    return name;
}

Options parseOptions(const std::vector<std::string> &args)
{
    Options options;
    std::optional<TGenre> genre;
    std::optional<int> number;
    std::vector<std::string> operands;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string &arg = args[i];
        if (optionsEnded || arg.size() < 2 || arg[0] != '-')
            operands.push_back(arg);
        else if (arg == "--")
            optionsEnded = true;
        else if (arg == "-h" || arg == "--help")
            options.help = true;
        else if (arg == "--png")
            options.png = true;
        else if (const auto value = optionValue(args, i, "-g", "--genre"))
            genre = parseGenre(*value);
        else if (const auto value = optionValue(args, i, "-n", "--number"))
            number = parseNumber(*value);
        else
            throw UsageError("オプション '" + arg + "' はありません");
    }
    if (options.help)
        return options;
    if (operands.size() != 2)
        throw UsageError("DATAFILE と OUTDIR の二つを指定してください");
    if (operands[0].empty() || operands[1].empty())
        throw UsageError("DATAFILE と OUTDIR に空のパスは使えません");
    options.dataFile = operands[0];
    options.outDir = operands[1];
    options.jobs = selectJobs(genre, number);
    return options;
}

std::string helpText(const std::string &program)
{
    return "使い方: " + program + " [オプション] DATAFILE OUTDIR\n"
           "\n"
           "データファイル DATAFILE (ディスクのファイル 2) から画像を取り出し、フォルダ OUTDIR に\n"
           "ファイル bromide-NN.bmp、battle-NN.bmp、character-NN.bmp として書き出します\n"
           "(NN は 01 から始まる画像番号)。ビューアが保存するのと同じ 16 ビット BMP です。\n"
           "OUTDIR がなければ作ります。同じ名前のファイルは置き換えます。\n"
           "\n"
           "オプション:\n"
           "  -g, --genre=GENRE   そのジャンルだけ: bromide (ブロマイド, 15 枚)、\n"
           "                      battle (戦闘シーン, 85 枚)、character (キャラクタ, 11 枚)。\n"
           "                      既定は全ジャンルの 111 枚\n"
           "  -n, --number=N      画像番号 N の画像だけ (ジャンルを選ばなければ各ジャンルの N 番)\n"
           "      --png           BMP の代わりに PNG (拡張子 .png, 8 ビット RGB) で書き出します。\n"
           "                      5 ビットの値 v は (v << 3) | (v >> 2) に広げるので、\n"
           "                      8 ビットの値 e から v = e >> 3 で元の値に戻ります\n"
           "  -h, --help          この説明を表示します\n"
           "\n"
           "終了コード: 0 指定した画像をすべて書き出した、1 書き出せない画像があった、\n"
           "2 コマンドラインの誤り\n";
}

}  // namespace quillamet::cli
