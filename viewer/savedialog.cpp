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

// Qt takes the patterns from a description's closing parentheses:
// "ビットマップ(*.bmp)" already says its own.
QStringList qtNameFilters(const QString &filter)
{
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList filters;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        const QString pattern =
            QLatin1Char('(') + QString(parts[i + 1]).replace(QLatin1Char(';'), QLatin1Char(' ')) + QLatin1Char(')');
        filters << (parts[i].endsWith(pattern) ? parts[i] : parts[i] + QLatin1Char(' ') + pattern);
    }
    return filters;
}

bool TSaveDialog::Execute()
{
    const std::optional<QString> name = askForName();
    if (!name || name->isEmpty())
        return false;
    FileName = QDir::cleanPath(QFileInfo(withDefaultExt(*name)).absoluteFilePath());
    return true;
}

QString TSaveDialog::filterExt() const
{
    const QStringList parts = Filter.split(QLatin1Char('|'));
    const int pattern = 2 * FilterIndex - 1;
    if (FilterIndex <= 1 || pattern >= parts.size())
        return DefaultExt;
    return parts[pattern].mid(parts[pattern].lastIndexOf(QLatin1Char('.')) + 1);
}

QString TSaveDialog::withDefaultExt(const QString &name) const
{
    return QFileInfo(name).fileName().contains(QLatin1Char('.')) ? name : name + QLatin1Char('.') + filterExt();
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
    const QStringList filters = qtNameFilters(Filter);
    dialog.setNameFilters(filters);
    dialog.selectNameFilter(filters.value(FilterIndex - 1));
    dialog.setDefaultSuffix(filterExt());
    // A name typed without an extension gets that of the type on show.
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, [this, &dialog, &filters](const QString &chosen) {
        FilterIndex = int(filters.indexOf(chosen)) + 1;
        dialog.setDefaultSuffix(filterExt());
    });
    dialog.setDirectory(InitialDir());
    dialog.selectFile(FileName);
    fitColumns(dialog);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    FilterIndex = std::max(1, int(filters.indexOf(dialog.selectedNameFilter())) + 1);
    return dialog.selectedFiles().constFirst();
}

}  // namespace quillamet
