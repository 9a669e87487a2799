// SPDX-License-Identifier: GPL-3.0-or-later
// The push button's press and release, repainted with the window's next paint.
#include "viewer/button.h"

#include <QStyleOptionButton>

namespace quillamet {

TButton::TButton(const QString &caption, QWidget *parent) : QPushButton(caption, parent)
{
    // A release repaints the button and only then reports the click: the
    // click's handlers run with the button's repaints resumed.
    connect(this, &QAbstractButton::released, this, &TButton::resumeRepaints);
}

TButton::Look TButton::look() const
{
    QStyleOptionButton option;
    initStyleOption(&option);
    return {option.state, int(option.features)};
}

void TButton::deferRepaints()
{
    if (!updatesEnabled())
        return;
    deferred_ = true;
    setUpdatesEnabled(false);
}

// The attribute is cleared as it is, since setUpdatesEnabled(true) would
// repaint the button even where its look has not changed.
void TButton::resumeRepaints()
{
    if (!deferred_)
        return;
    deferred_ = false;
    setAttribute(Qt::WA_UpdatesDisabled, false);
    if (settling_)
        return;
    settling_ = true;
    QMetaObject::invokeMethod(this, &TButton::settle, Qt::QueuedConnection);
}

void TButton::settle()
{
    settling_ = false;
    if (!painted_ || !(look() == *painted_))
        update();
}

void TButton::paintEvent(QPaintEvent *event)
{
    painted_ = look();
    QPushButton::paintEvent(event);
}

void TButton::mousePressEvent(QMouseEvent *event)
{
    deferRepaints();
    QPushButton::mousePressEvent(event);
    resumeRepaints();
}

void TButton::mouseMoveEvent(QMouseEvent *event)
{
    deferRepaints();
    QPushButton::mouseMoveEvent(event);
    resumeRepaints();
}

void TButton::mouseReleaseEvent(QMouseEvent *event)
{
    deferRepaints();
    QPushButton::mouseReleaseEvent(event);
    resumeRepaints();
}

void TButton::keyPressEvent(QKeyEvent *event)
{
    deferRepaints();
    QPushButton::keyPressEvent(event);
    resumeRepaints();
}

void TButton::keyReleaseEvent(QKeyEvent *event)
{
    deferRepaints();
    QPushButton::keyReleaseEvent(event);
    resumeRepaints();
}

}  // namespace quillamet
