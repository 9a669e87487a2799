// SPDX-License-Identifier: GPL-3.0-or-later
// Drops on the window: one disc image, data file or folder, from this
// machine, is taken as a pick of its entry in the drive list, which runs the
// probe; one that cannot be read shows the reason in the error box. Several
// files, or remote ones, are refused while dragged, so the pointer says so.
#include "viewer/main.h"
#include "viewer/pathbytes.h"

#include "picture/errors.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

#include <optional>

namespace quillamet {

namespace {

// One local file or folder; whether it can be read is told on the drop.
std::optional<QString> droppedPath(const QMimeData *data)
{
    if (!data || !data->hasUrls() || data->urls().size() != 1 || !data->urls().front().isLocalFile())
        return std::nullopt;
    // The URL's path as bytes: toLocalFile() would make those that are no
    // UTF-8 into U+FFFD.
    return pathFromBytes(QByteArray::fromPercentEncoding(data->urls().front().path(QUrl::FullyEncoded).toLatin1()));
}

// Taking the source must not take it away: a drop is a copy, or a link,
// never a move, which would let the file manager delete it.
bool acceptAsCopy(QDropEvent *event)
{
    for (const Qt::DropAction action : {Qt::CopyAction, Qt::LinkAction}) {
        if (event->possibleActions() & action) {
            event->setDropAction(action);
            event->accept();
            return true;
        }
    }
    return false;
}

}  // namespace

void TMainForm::dragEnterEvent(QDragEnterEvent *event)
{
    if (droppedPath(event->mimeData()))
        acceptAsCopy(event);
}

// A source that cannot be read is not listed; the error box says why.
void TMainForm::dropEvent(QDropEvent *event)
{
    const std::optional<QString> path = droppedPath(event->mimeData());
    if (!path || !acceptAsCopy(event))
        return;
    runGuarded(report_, [this, &path] {
        const DiscSource source = discSource(*path);
        if (!source.readable)
            throw Exception(source.problem.toStdString());
        DriveComboBox1->pickSource(source);
    });
}

}  // namespace quillamet
