// SPDX-License-Identifier: GPL-3.0-or-later
// Paths as the system gives them, bytes, held in the viewer's QStrings
// without loss. A path that the local 8-bit codec reads and writes back
// unchanged is what QFile::decodeName makes of it; in one that holds bytes
// the codec cannot read (no UTF-8 in a UTF-8 locale, where it would make
// them U+FFFD), each such byte b is held as the lone surrogate U+DC00 + b,
// which no decoded text holds, and written back as b. Every path that goes
// to the system from the viewer goes through pathBytes.
#pragma once

#include <QByteArray>
#include <QString>

#include <string>

namespace quillamet {

QString pathFromBytes(const QByteArray &bytes);
QByteArray pathBytes(const QString &path);
inline std::string pathString(const QString &path)
{
    return pathBytes(path).toStdString();
}

// The current directory and a path's canonical form (links resolved, or the
// path made absolute and clean where it does not exist), as bytes allow.
QString currentPath();
QString absolutePath(const QString &path);
QString canonicalPath(const QString &path);

}  // namespace quillamet
