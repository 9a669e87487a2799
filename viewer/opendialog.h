// SPDX-License-Identifier: GPL-3.0-or-later
// TOpenDialog: the dialog of File › 開く... that asks for a disc source to
// view: a disc image of any kind the disc layer reads, a data file "2", or a
// folder that holds "2" (a copy of the disc), which "Open" takes as it is
// rather than going into it.
#pragma once

#include <QString>

#include <optional>

class QWidget;

namespace quillamet {

// The name patterns of the disc images the disc layer reads: the kinds the
// desktop entry opens, and ".bin", a bare track without its cue sheet.
extern const char *const DiscImagePatterns[];

class TOpenDialog {
public:
    explicit TOpenDialog(QWidget *owner) : owner_(owner) {}
    virtual ~TOpenDialog() = default;
    TOpenDialog(const TOpenDialog &) = delete;
    TOpenDialog &operator=(const TOpenDialog &) = delete;

    // Shows the dialog modally in InitialDir with FileName selected; true
    // when the user chose a file or folder, whose full path FileName then holds.
    bool Execute();

    QString FileName;
    QString InitialDir;
    // Disc images and the data file first, then every file.
    static QString Filter();

protected:
    // Asks the user; nothing on Cancel or when the dialog is closed. Tests
    // replace it.
    virtual std::optional<QString> askForName();

private:
    QWidget *owner_;
};

}  // namespace quillamet
