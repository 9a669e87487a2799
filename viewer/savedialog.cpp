// SPDX-License-Identifier: GPL-3.0-or-later
// The save dialog on Qt's own file dialog, centred across the screen with its
// top at a third of the free height.
#include "viewer/savedialog.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QScreen>
#include <QStandardPaths>
#include <QTreeView>

#include <unistd.h>

namespace quillamet {

namespace {

class PlacedFileDialog : public QFileDialog {
public:
    using QFileDialog::QFileDialog;

protected:
    void showEvent(QShowEvent *event) override
    {
        QFileDialog::showEvent(event);
        if (const QScreen *s = screen()) {
            const QRect area = s->geometry();
            const QSize size = frameGeometry().size();
            move(area.x() + std::max(0, (area.width() - size.width()) / 2),
                 area.y() + std::max(0, (area.height() - size.height()) / 3));
        }
    }
};

// "Description|pattern" in Qt's form, which takes the pattern from the
// description's closing parentheses: "ビットマップ(*.bmp)" already says it.
QString qtFilter(const QString &filter)
{
    const QStringList parts = filter.split(QLatin1Char('|'));
    if (parts.size() != 2)
        return filter;
    const QString pattern = QLatin1Char('(') + parts[1] + QLatin1Char(')');
    return parts[0].endsWith(pattern) ? parts[0] : parts[0] + QLatin1Char(' ') + pattern;
}

// Qt gives the columns of its list of files fixed widths fit for short
// English texts, which cut a date in en_US ("12/20/26 10:29 AM") and a type
// in Japanese: each column but the name is as wide as its text, and the name
// takes the rest.
void fitColumns(QFileDialog &dialog)
{
    auto *view = dialog.findChild<QTreeView *>(QStringLiteral("treeView"));
    if (!view)
        return;
    QHeaderView *header = view->header();
    header->setStretchLastSection(false);
    header->setSectionResizeMode(0, QHeaderView::Stretch);
    for (int column = 1; column < header->count(); ++column)
        header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
}

}  // namespace

bool TSaveDialog::Execute()
{
    const std::optional<QString> name = askForName();
    if (!name || name->isEmpty())
        return false;
    FileName = QDir::cleanPath(QFileInfo(withDefaultExt(*name)).absoluteFilePath());
    return true;
}

QString TSaveDialog::withDefaultExt(const QString &name) const
{
    return QFileInfo(name).fileName().contains(QLatin1Char('.')) ? name : name + QLatin1Char('.') + DefaultExt;
}

QString TSaveDialog::InitialDir() const
{
    const QString current = QDir::currentPath();
    if (canCreateFilesIn(current))
        return current;
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    if (!pictures.isEmpty() && canCreateFilesIn(pictures))
        return pictures;
    return QDir::homePath();
}

bool TSaveDialog::canCreateFilesIn(const QString &folder) const
{
    return QFileInfo(folder).isDir() && ::access(QFile::encodeName(folder).constData(), W_OK | X_OK) == 0;
}

std::optional<QString> TSaveDialog::askForName()
{
    // Qt's own dialog rather than the desktop's, so that it can be placed.
    PlacedFileDialog dialog(owner_);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.setNameFilter(qtFilter(Filter));
    dialog.setDefaultSuffix(DefaultExt);
    dialog.setDirectory(InitialDir());
    dialog.selectFile(FileName);
    fitColumns(dialog);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().constFirst();
}

}  // namespace quillamet
