// SPDX-License-Identifier: GPL-3.0-or-later
// The standard error box: its text, its caption and the box itself.
#include "viewer/errorbox.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMessageBox>

namespace quillamet {

namespace {

// The first byte of the last UTF-8 character of text, which orders that
// character against "." as a whole: a lead byte of a longer character is
// above every ASCII byte.
unsigned char lastCharacterLead(const std::string &text)
{
    std::size_t i = text.size() - 1;
    while (i > 0 && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80)
        --i;
    return static_cast<unsigned char>(text[i]);
}

}  // namespace

QString errorText(const std::string &message)
{
    std::string text = message;
    if (!text.empty() && lastCharacterLead(text) > '.')
        text += '.';
    return QString::fromStdString(text);
}

QString applicationTitle(const QString &programFile)
{
    QString title = QFileInfo(programFile).fileName();
    const qsizetype dot = title.indexOf(QLatin1Char('.'));
    if (dot >= 0)
        title.truncate(dot);
    const qsizetype first = !title.isEmpty() && title.front().isHighSurrogate() ? 2 : 1;
    return title.left(first) + title.mid(first).toLower();
}

ErrorMessage standardErrorMessage(const std::string &message)
{
    return {applicationTitle(QCoreApplication::applicationFilePath()), errorText(message)};
}

void showStandardErrorBox(QWidget *owner, const ErrorMessage &message)
{
    QMessageBox box(QMessageBox::Critical, message.caption, message.text, QMessageBox::Ok, owner);
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}

void reportError(const ErrorReport &report, const std::exception &error) noexcept
{
    report(standardErrorMessage(error.what()));
}

}  // namespace quillamet
