// SPDX-License-Identifier: GPL-3.0-or-later
// TSaveDialog: the dialog that asks where to save the picture on show. It
// offers the file types "ビットマップ(*.bmp)", chosen at first, and
// "PNG (*.png)", adds the chosen type's extension to a name typed without one
// and replaces an existing file without a question. It opens in a folder
// where the picture can be saved.
#pragma once

#include <QString>
#include <QStringList>

#include <optional>

class QWidget;

namespace quillamet {

class TSaveDialog {
public:
    explicit TSaveDialog(QWidget *owner) : owner_(owner) {}
    virtual ~TSaveDialog() = default;
    TSaveDialog(const TSaveDialog &) = delete;
    TSaveDialog &operator=(const TSaveDialog &) = delete;

    // Shows the dialog modally, on the file type FilterIndex; true when the
    // user confirmed a name, which FileName then holds as a full path with the
    // extension added, and FilterIndex the file type chosen.
    bool Execute();

    QString FileName;
    const QString DefaultExt = QStringLiteral("bmp");
    // Description and pattern of each file type, "|" between them all.
    const QString Filter = QStringLiteral("ビットマップ(*.bmp)|*.bmp|PNG (*.png)|*.png");
    // The file type, 1 for the first of Filter.
    int FilterIndex = 1;
    static constexpr int BitmapFilter = 1, PngFilter = 2;

    // The extension of file type FilterIndex: DefaultExt for the first.
    QString filterExt() const;
    // "name" with "." and filterExt() added when its last part has no extension.
    QString withDefaultExt(const QString &name) const;

    // The folder the dialog opens in: the current directory when new files
    // can be made in it, else the user's Pictures folder when they can be
    // made there, else the home folder. A program started on a disc has its
    // current directory on a medium that cannot be written.
    QString InitialDir() const;

protected:
    // Whether a new file can be made in the folder. Tests replace it, since
    // for root only a read-only medium says no.
    virtual bool canCreateFilesIn(const QString &folder) const;

    // Asks the user for a name, starting on the file type FilterIndex and
    // setting it to the one chosen; nothing on Cancel or when the dialog is
    // closed. Tests replace it.
    virtual std::optional<QString> askForName();

private:
    QWidget *owner_;
};

// The file types of a filter "description|pattern|description|pattern..." as
// Qt's dialogs name them, "description (pattern)", a ";" in a pattern becoming
// a space; a description that ends in its pattern's parentheses is kept as it is.
QStringList qtNameFilters(const QString &filter);

}  // namespace quillamet
