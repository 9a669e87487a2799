// SPDX-License-Identifier: GPL-3.0-or-later
// Disc sources: what a named or dropped path stands for in the drive list.
#include "viewer/discsource.h"

#include "viewer/volumes.h"

#include "disc/reason.h"
#include "disc/source.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace quillamet {

DiscSource discSource(const QString &path)
{
    QFileInfo info(path);
    if (info.isFile() && info.fileName() == QLatin1String("2"))
        info = QFileInfo(info.absolutePath());
    DiscSource source;
    source.path = QDir::cleanPath(info.absoluteFilePath());
    if (info.isDir()) {
        source.text = source.path;
        source.readable = true;
        return source;
    }
    QString id;
    try {
        const auto image = disc::openDisc(QFile::encodeName(source.path).toStdString());
        id = lowerAscii(QString::fromStdString(image->volumeId()));
        source.readable = true;
    } catch (const disc::OpenError &e) {
        // A disc without the data file is still known by its volume id.
        if (e.reason().kind == disc::Reason::No2InRoot && e.reason().args.size() > 1)
            id = lowerAscii(QString::fromStdString(e.reason().args[1]));
        source.problem = QString::fromStdString(disc::describeSource(e.reason()));
    }
    source.text = info.fileName() + QLatin1String(" [") + id + QLatin1Char(']');
    return source;
}

}  // namespace quillamet
