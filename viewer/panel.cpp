// SPDX-License-Identifier: GPL-3.0-or-later
// Painting the picture frame.
#include "viewer/panel.h"

#include <QPainter>

namespace quillamet {

TPanel::TPanel(QWidget *parent) : QWidget(parent) {}

void TPanel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QColor shadow = palette().color(QPalette::Dark);
    const QColor highlight = palette().color(QPalette::Light);
    const int w = width(), h = height();
    // Each ring of the bevel: the left and top edges in the shadow colour, then
    // the right and bottom edges in the highlight colour, which take the
    // top-right and bottom-left corners.
    for (int i = 0; i < BevelWidth; ++i) {
        painter.fillRect(i, i, 1, h - 2 * i, shadow);
        painter.fillRect(i, i, w - 2 * i - 1, 1, shadow);
        painter.fillRect(w - 1 - i, i, 1, h - 2 * i, highlight);
        painter.fillRect(i, h - 1 - i, w - 2 * i, 1, highlight);
    }
    painter.fillRect(BevelWidth, BevelWidth, w - 2 * BevelWidth, h - 2 * BevelWidth, palette().color(QPalette::Window));
}

}  // namespace quillamet
