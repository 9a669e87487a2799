// SPDX-License-Identifier: GPL-3.0-or-later
// The open dialog on Qt's own file dialog, as the save dialog is.
#include "viewer/opendialog.h"

#include "viewer/savedialog.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

namespace quillamet {

// Archives are offered too: an image kept inside one is read without unpacking.
const char *const DiscImagePatterns[] = {"*.iso", "*.iso9660", "*.cue", "*.toc", "*.nrg",    "*.ccd", "*.mds",
                                         "*.mdf", "*.img",     "*.bin", "*.chd", "*.zip",    "*.7z",  "*.tar",
                                         "*.tgz", "*.tar.gz",  "*.gz",  "*.txz", "*.tar.xz", "*.xz",  nullptr};

namespace {

// "Open" on a folder that holds the data file takes that folder; on any other
// folder it goes into it, as a file dialog does.
class SourceDialog : public QFileDialog {
public:
    using QFileDialog::QFileDialog;

protected:
    void accept() override
    {
        const QStringList chosen = selectedFiles();
        if (chosen.size() == 1 && QFileInfo(chosen.front()).isDir()
            && QFileInfo(QDir(chosen.front()).filePath(QStringLiteral("2"))).isFile()) {
            QDialog::accept();
            return;
        }
        QFileDialog::accept();
    }
};

}  // namespace

QString TOpenDialog::Filter()
{
    QStringList patterns;
    for (const char *const *p = DiscImagePatterns; *p; ++p)
        patterns << QString::fromLatin1(*p);
    patterns << QStringLiteral("2");
    return QStringLiteral("ディスクイメージとデータファイル 2|") + patterns.join(QLatin1Char(';'))
           + QStringLiteral("|すべてのファイル|*");
}

bool TOpenDialog::Execute()
{
    const std::optional<QString> name = askForName();
    if (!name || name->isEmpty())
        return false;
    FileName = QDir::cleanPath(QFileInfo(*name).absoluteFilePath());
    return true;
}

std::optional<QString> TOpenDialog::askForName()
{
    SourceDialog dialog(owner_);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.setNameFilters(qtNameFilters(Filter()));
    dialog.setDirectory(InitialDir);
    if (!FileName.isEmpty())
        dialog.selectFile(FileName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().constFirst();
}

}  // namespace quillamet
