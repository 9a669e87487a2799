// SPDX-License-Identifier: GPL-3.0-or-later
// Quillamet run as a program: --help and --version with no display at all,
// in the C locale and in Japanese; text that cannot be written to standard
// output is a failure; a wrong command line, which needs the application
// object, is told in the language of the messages.
#include "tests/support/locales.h"
#include "tests/support/programs.h"
#include "tests/support/tempdir.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace {

using namespace quillamet::test;

// No display of any kind: with neither DISPLAY, WAYLAND_DISPLAY nor
// QT_QPA_PLATFORM, the application object could not be made.
constexpr char kNoDisplay[] = "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM -u LC_ALL -u LC_MESSAGES -u LANG "
                              "-u LANGUAGE ";

Outcome runViewer(const std::string &settings, const std::string &args, const std::string &stdoutTo = "")
{
    TempDir dir;
    const std::string command = std::string(kNoDisplay) + Locales::get().environment() + " " + settings + " "
                                + quoted(QUILLAMET_VIEWER_PROGRAM) + " " + args
                                + (stdoutTo.empty() ? " >" + quoted(dir / "out.txt") : " " + stdoutTo) + " 2>"
                                + quoted(dir / "err.txt");
    const int status = std::system(command.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, textOf(dir / "out.txt"), textOf(dir / "err.txt")};
}

struct InfoCase {
    const char *name;
    const char *settings;  // the locale
    bool japanese;         // the case needs ja_JP.UTF-8
    const char *args;
    const char *out;   // what standard output begins with
    const char *also;  // and holds further on
};
void PrintTo(const InfoCase &c, std::ostream *os)
{
    *os << c.name;
}

class ViewerInformation : public testing::TestWithParam<InfoCase> {};

TEST_P(ViewerInformation, IsPrintedWithNoDisplay)
{
    const InfoCase &c = GetParam();
    if (c.japanese && !Locales::get().hasJapanese())
        GTEST_SKIP() << Locales::get().whyNoJapanese();
    const Outcome r = runViewer(c.settings, c.args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out.rfind(c.out, 0), 0u) << r.out;
    EXPECT_NE(r.out.find(c.also), std::string::npos) << r.out;
}

INSTANTIATE_TEST_SUITE_P(Locales, ViewerInformation,
                         testing::Values(InfoCase{"HelpInC", "LANG=C", false, "--help", "Usage: Quillamet [SOURCE]\n",
                                                  "--version"},
                                         InfoCase{"VersionInC", "LANG=C", false, "--version",
                                                  "Quillamet " QUILLAMET_VERSION "\n", "GPL version 3 or later"},
                                         InfoCase{"HelpAmongQtOptions", "LANG=C", false, "-platform xcb -h",
                                                  "Usage: Quillamet [SOURCE]\n", "-h, --help"},
                                         InfoCase{"HelpInJapanese", "LANG=ja_JP.UTF-8", true, "--help",
                                                  "使い方: Quillamet [SOURCE]\n", "バージョンを表示"},
                                         InfoCase{"VersionInJapanese", "LC_ALL=ja_JP.UTF-8", true, "--version",
                                                  "Quillamet " QUILLAMET_VERSION "\n", "ライセンス GPLv3+"}),
                         [](const auto &info) { return std::string(info.param.name); });

// As in the exporter: what cannot be written to standard output makes the
// exit status 1, and standard error says why in the locale's language.
TEST(ViewerStreams, AFailedWriteIsStatusOne)
{
    const Outcome full = runViewer("LANG=C", "--help", ">/dev/full");
    EXPECT_EQ(full.status, 1);
    EXPECT_EQ(full.err, "Quillamet: cannot write to standard output: No space left on device.\n");
    const Outcome closed = runViewer("LANG=C", "--version", ">&-");
    EXPECT_EQ(closed.status, 1);
    EXPECT_EQ(closed.err, "Quillamet: cannot write to standard output: Bad file descriptor.\n");
    if (!Locales::get().hasJapanese())
        GTEST_SKIP() << Locales::get().whyNoJapanese();
    const Outcome japanese = runViewer("LANG=ja_JP.UTF-8", "--help", ">/dev/full");
    EXPECT_EQ(japanese.status, 1);
    EXPECT_EQ(japanese.err, "Quillamet: 標準出力に書き込めません: " + Locales::get().japaneseReason(ENOSPC) + ".\n");
}

// A wrong option is found once Qt has taken its own out: on the offscreen
// platform, status 2, and the message in the locale's language.
TEST(ViewerUsage, AWrongOptionIsStatusTwoInTheLocalesLanguage)
{
    const Outcome english = runViewer("QT_QPA_PLATFORM=offscreen LANG=C", "--verbose");
    EXPECT_EQ(english.status, 2);
    EXPECT_NE(english.err.find("Quillamet: unrecognised option '--verbose'.\n"
                               "Try 'Quillamet --help' for more information.\n"),
              std::string::npos)
        << english.err;
    if (!Locales::get().hasJapanese())
        GTEST_SKIP() << Locales::get().whyNoJapanese();
    const Outcome japanese = runViewer("QT_QPA_PLATFORM=offscreen LANG=ja_JP.UTF-8", "--verbose");
    EXPECT_EQ(japanese.status, 2);
    EXPECT_NE(japanese.err.find("Quillamet: オプション '--verbose' はありません.\n"
                                "詳しくは Quillamet --help を見てください\n"),
              std::string::npos)
        << japanese.err;
}

}  // namespace
