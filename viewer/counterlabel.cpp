// SPDX-License-Identifier: GPL-3.0-or-later
// The counter's caption, painted right-aligned against the counter's box and
// wide enough for all its ink.
#include "viewer/counterlabel.h"

#include <QEvent>
#include <QPainter>

namespace quillamet {

// The caption's pixels: opaque like every label of the window, transparent to
// the mouse, so that a click beside the box reaches what lies beneath.
class CounterCaption : public QWidget {
public:
    explicit CounterCaption(QWidget *parent) : QWidget(parent)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAutoFillBackground(true);
    }

    QString text;
    int anchor = 0;  // where the text ends, in the caption's own columns

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.drawText(QRect(0, 0, anchor, height()), Qt::AlignRight | Qt::AlignTop | Qt::TextDontClip, text);
    }
};

CounterLabel::CounterLabel(QWidget *parent) : QWidget(parent), caption_(new CounterCaption(parent)) {}

CounterLabel::~CounterLabel()
{
    delete caption_;
}

QString CounterLabel::text() const
{
    return caption_ ? caption_->text : QString();
}

void CounterLabel::setText(const QString &text)
{
    if (!caption_)
        return;
    caption_->text = text;
    placeCaption();
    caption_->update();
}

void CounterLabel::placeCaption()
{
    if (!caption_)
        return;
    // The ink may reach beyond the text's advance on either side.
    const QFontMetrics metrics(font());
    const int advance = metrics.horizontalAdvance(caption_->text);
    const QRect ink = metrics.boundingRect(caption_->text);
    const int left = std::max({width(), advance, advance - ink.left()});
    const int right = std::max(0, ink.right() + 1 - advance);
    const QRect box = geometry();
    caption_->setFont(font());
    caption_->anchor = left;
    caption_->setGeometry(box.x() + box.width() - left, box.y(), left + right,
                          std::max({box.height(), metrics.height(), ink.bottom() + metrics.ascent() + 1}));
    caption_->raise();
}

void CounterLabel::moveEvent(QMoveEvent *event)
{
    placeCaption();
    QWidget::moveEvent(event);
}

void CounterLabel::resizeEvent(QResizeEvent *event)
{
    placeCaption();
    QWidget::resizeEvent(event);
}

void CounterLabel::setVisible(bool visible)
{
    QWidget::setVisible(visible);
    if (caption_)
        caption_->setVisible(visible);
}

void CounterLabel::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::FontChange)
        placeCaption();
    QWidget::changeEvent(event);
}

}  // namespace quillamet
