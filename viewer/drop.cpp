// SPDX-License-Identifier: GPL-3.0-or-later
// Drops on the window: one disc image or one folder, from this machine, is
// taken as a pick of its entry in the drive list, which runs the probe.
// Anything else is refused while it is dragged, so the pointer shows that it
// cannot be dropped.
#include "viewer/main.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

#include <optional>

namespace quillamet {

namespace {

std::optional<DiscSource> droppedSource(const QMimeData *data)
{
    if (!data || !data->hasUrls() || data->urls().size() != 1 || !data->urls().front().isLocalFile())
        return std::nullopt;
    DiscSource source = discSource(data->urls().front().toLocalFile());
    if (!source.readable)
        return std::nullopt;
    return source;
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
    if (droppedSource(event->mimeData()))
        acceptAsCopy(event);
}

void TMainForm::dropEvent(QDropEvent *event)
{
    const std::optional<DiscSource> source = droppedSource(event->mimeData());
    if (source && acceptAsCopy(event))
        DriveComboBox1->pickSource(*source);
}

}  // namespace quillamet
