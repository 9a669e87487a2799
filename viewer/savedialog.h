// TSaveDialog: the dialog that asks where to save the picture on show. It
// offers the one file type "ビットマップ(*.bmp)", adds ".bmp" to a name typed
// without an extension and replaces an existing file without a question.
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

protected:
    // Asks the user for a name; nothing on Cancel or when the dialog is closed.
    // Tests replace it.
    virtual std::optional<QString> askForName();

private:
    QWidget *owner_;
};

}  // namespace quillamet
