// SPDX-License-Identifier: GPL-3.0-or-later
// Every text that quillamet-export prints, in English and in Japanese, and the
// choice between the two by the locale. A new message is one more Text here.
#pragma once

#include <initializer_list>
#include <string>

namespace quillamet::cli {

enum class Language { English, Japanese };

// As setlocale reads the environment for LC_MESSAGES: LC_ALL, then
// LC_MESSAGES, then LANG; the first that is set and not empty decides.
// Japanese when it begins with "ja", English otherwise (C, POSIX, unset too).
Language languageOf(const char *lcAll, const char *lcMessages, const char *lang);
Language languageFromEnvironment();

// One text in both languages; %1 to %9 stand for the arguments, so that each
// language can put them in its own order.
struct Text {
    const char *english;
    const char *japanese;
};

std::string say(Language language, const Text &text, std::initializer_list<std::string> args = {});

namespace txt {

// The command line.
inline constexpr Text UnknownOption{"unrecognised option '%1'", "オプション '%1' はありません"};
inline constexpr Text MissingValue{"option '%1' requires a value", "オプション %1 には値が要ります"};
inline constexpr Text UnexpectedValue{"option '%1' takes no value", "オプション '%1' は値をとりません"};
inline constexpr Text UnknownGenre{"no genre '%1' (bromide, battle or character)",
                                   "ジャンル '%1' はありません (bromide、battle、character のどれか)"};
inline constexpr Text BadNumber{"'%1' is neither a picture number nor a range of them (such as 1-5,9)",
                                "'%1' は画像番号でもその範囲 (1-5,9 など) でもありません"};
inline constexpr Text NumberOutOfRange{"picture number '%1' is out of range: 1 to %2",
                                       "画像番号 '%1' は範囲外です (1 から %2 まで)"};
inline constexpr Text OperandCount{"give two operands, SOURCE and OUTDIR", "SOURCE と OUTDIR の二つを指定してください"};
inline constexpr Text OperandCountDataFile{"with --data-file, give one operand, OUTDIR",
                                           "--data-file のときは OUTDIR だけを指定してください"};
inline constexpr Text OperandCountSheet{
    "with --contact-sheet, give SOURCE alone (nothing with --data-file)",
    "--contact-sheet のときは SOURCE だけを指定してください (--data-file のときは何も指定しません)"};
inline constexpr Text EmptyOperand{"SOURCE and OUTDIR cannot be empty paths",
                                   "SOURCE と OUTDIR に空のパスは使えません"};
inline constexpr Text TryHelp{"Try '%1 --help' for more information.", "詳しくは %1 --help を見てください"};

// The export.
inline constexpr Text Progress{"writing %1/%2 %3", "書き出し中 %1/%2 %3"};
inline constexpr Text Written{"%1 pictures written to %2", "%1 枚の画像を %2 に書き出しました"};
inline constexpr Text NotAllWritten{"%2 of %1 pictures could not be written",
                                    "%1 枚のうち %2 枚を書き出せませんでした"};
inline constexpr Text ShortDataFile{
    "warning: the data file %1 has only %2 bytes, fewer than %3; pictures past its end are not right",
    "警告: データファイル %1 は %2 バイトしかなく %3 バイトに足りません。終わりを越える画像は正しくありません"};
inline constexpr Text SheetWritten{"contact sheet of %1 pictures written to %2",
                                   "%1 枚の画像の一覧を %2 に書き出しました"};
inline constexpr Text CannotMakeFolder{"cannot make the folder %1", "フォルダ %1 を作成できません"};
inline constexpr Text IsDataFile{"%1 is the data file: not written", "%1 はデータファイルなので書き出しません"};

// The help, with the program's name as %1; the version, with the name and
// the version number as %1 and %2.
extern const Text Help;
extern const Text Version;

}  // namespace txt

}  // namespace quillamet::cli
