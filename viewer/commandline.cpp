// SPDX-License-Identifier: GPL-3.0-or-later
// The viewer's command line. Its texts are Japanese, as the window's and the
// exporter's are.
#include "viewer/commandline.h"

#include "viewer/discsource.h"

#include <QFileInfo>

namespace quillamet {

namespace {

const QString Program = QStringLiteral("Quillamet");

QString helpText()
{
    return QStringLiteral("使い方: Quillamet [SOURCE]\n"
                          "\n"
                          "ゲームディスクの画像を見ます。SOURCE にはディスクイメージか、ディスクのファイル 2 を持つ\n"
                          "フォルダか、ファイル 2 そのものを指定します。ドライブの一覧にその項目ができて選ばれます。\n"
                          "読むイメージ: .iso、トラックファイルと組の .cue、cdrdao の .toc、CloneCD の .ccd、\n"
                          "Alcohol の .mds、Nero の .nrg、生のトラック (.bin、.img、.mdf)、CHD (.chd)、\n"
                          "それらを一つ収めたアーカイブ (.zip、.7z、.tar.*、.gz、.xz)。\n"
                          "SOURCE がなければ、カレントディレクトリのあるボリュームを選んで始めます。\n"
                          "\n"
                          "オプション:\n"
                          "  -h, --help          この説明を表示します\n");
}

CommandLine usageError(const QString &why)
{
    CommandLine command;
    command.err = Program + QStringLiteral(": ") + why + QStringLiteral(".\n詳しくは ") + Program
                  + QStringLiteral(" --help を見てください\n");
    command.exitCode = 2;
    return command;
}

// Why path cannot stand for the disc, or nothing when it can.
QString sourceProblem(const QString &path)
{
    if (!QFileInfo::exists(path))
        return path + QStringLiteral(" はありません");
    return discSource(path).problem;
}

}  // namespace

CommandLine parseCommandLine(const QStringList &arguments)
{
    QStringList operands;
    bool optionsEnded = false;
    bool help = false;
    for (const QString &arg : arguments.mid(1)) {
        if (optionsEnded || arg == QLatin1String("-") || !arg.startsWith(QLatin1Char('-')))
            operands.append(arg);
        else if (arg == QLatin1String("--"))
            optionsEnded = true;
        else if (arg == QLatin1String("-h") || arg == QLatin1String("--help"))
            help = true;
        else
            return usageError(QStringLiteral("オプション '") + arg + QStringLiteral("' はありません"));
    }
    CommandLine command;
    if (help) {
        command.out = helpText();
        command.exitCode = 0;
        return command;
    }
    if (operands.size() > 1)
        return usageError(QStringLiteral("SOURCE は一つだけ指定してください"));
    if (operands.isEmpty())
        return command;
    if (operands.front().isEmpty())
        return usageError(QStringLiteral("SOURCE に空のパスは使えません"));

    // A SOURCE that cannot be read is still listed and chosen, and its probe
    // finds nothing, as on a drive without a disc; stderr says why.
    command.source = operands.front();
    const QString problem = sourceProblem(operands.front());
    if (!problem.isEmpty())
        command.err = Program + QStringLiteral(": ") + problem + QStringLiteral(".\n");
    return command;
}

}  // namespace quillamet
