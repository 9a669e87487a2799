// Disc sources: what a named or dropped path stands for in the drive list.
#include "viewer/discsource.h"

#include "viewer/volumes.h"

#include <QDir>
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
    source.text = info.fileName() + QLatin1String(" []");
    return source;
}

}  // namespace quillamet
