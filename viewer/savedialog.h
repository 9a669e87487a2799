// SPDX-License-Identifier: GPL-3.0-or-later
// TSaveDialog: the dialog that asks where to save the picture on show. It
// offers the one file type "ビットマップ(*.bmp)", adds ".bmp" to a name typed
// without an extension and replaces an existing file without a question. It
// opens in a folder where the picture can be saved.
#pragma once

#include <QString>

#include <optional>

class QWidget;

namespace quillamet {

class TSaveDialog {
public:
    explicit TSaveDialog(QWidget *owner) : owner_(owner) {}
    virtual ~TSaveDialog() = default;
    TSaveDialog(const TSaveDialog &) = delete;
    TSaveDialog &operator=(const TSaveDialog &) = delete;

    // Shows the dialog modally; true when the user confirmed a name, which
    // FileName then holds as a full path with the default extension added.
    bool Execute();

    QString FileName;
    const QString DefaultExt = QStringLiteral("bmp");
    const QString Filter = QStringLiteral("ビットマップ(*.bmp)|*.bmp");

    // "name" with "." and DefaultExt added when its last part has no extension.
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

    // Asks the user for a name; nothing on Cancel or when the dialog is closed.
    // Tests replace it.
    virtual std::optional<QString> askForName();

private:
    QWidget *owner_;
};

}  // namespace quillamet
