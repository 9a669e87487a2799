// SPDX-License-Identifier: GPL-3.0-or-later
// TButton: a push button that shows its press and release with the window's
// next paint, never with a paint of its own at once. A push button repaints
// itself at once when pressed, dragged over and released by the mouse or the
// space bar; such a repaint paints everything else waiting in the window with
// it (a picture and counter that a key has just changed), and a click's new
// picture and counter then take a second paint after the button's. And the
// button is repainted only when its look differs from the one last painted:
// a press and release handled before the window paints again (a quick click)
// leave it as it was, and cost it no paint.
#pragma once

#include <QPushButton>
#include <QStyle>

#include <optional>

namespace quillamet {

class TButton : public QPushButton {
    Q_OBJECT
public:
    TButton(const QString &caption, QWidget *parent);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    // What the button's paint depends on that its press, release and drag change.
    struct Look {
        QStyle::State state;
        int features;
        bool operator==(const Look &other) const { return state == other.state && features == other.features; }
    };
    Look look() const;

    // Between the two the button's repaints do nothing; resuming asks the
    // event loop to bring the button's look up to date once the events
    // already waiting have been handled.
    void deferRepaints();
    void resumeRepaints();
    // One paint with the window's next, where the look has changed.
    void settle();

    bool deferred_ = false;
    bool settling_ = false;
    std::optional<Look> painted_;
};

}  // namespace quillamet
