// SPDX-License-Identifier: GPL-3.0-or-later
// Disc sources: what a named or dropped path stands for in the drive list.
#include "viewer/discsource.h"

#include "viewer/volumes.h"

#include "picture/discimage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace quillamet {

DiscSource discSource(const QString &path)
{
    const QFileInfo info(path);
    DiscSource source;
    source.path = QDir::cleanPath(info.absoluteFilePath());
    if (info.isDir()) {
        source.text = source.path;
        source.readable = true;
        return source;
    }
    const std::optional<DiscImageInfo> image = probeDiscImage(QFile::encodeName(source.path).toStdString());
    source.readable = image.has_value();
    const QString id = image ? lowerAscii(QString::fromStdString(image->volumeId)) : QString();
    source.text = info.fileName() + QLatin1String(" [") + id + QLatin1Char(']');
    return source;
}

}  // namespace quillamet
