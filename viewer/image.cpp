// Painting a picture on the window.
#include "viewer/image.h"

#include <QImage>
#include <QMouseEvent>
#include <QPainter>

namespace quillamet {

TImage::TImage(QWidget *parent) : QWidget(parent) {}

TImage::~TImage() = default;

TBitmap &TImage::Bitmap()
{
    if (!bitmap_) {
        icon_ = QPixmap();
        bitmap_ = std::make_unique<TBitmap>();
    }
    return *bitmap_;
}

void TImage::setIcon(const QPixmap &icon)
{
    bitmap_.reset();
    icon_ = icon;
    update();
}

QPoint TImage::pictureOrigin(int width, int height) const
{
    if (!center_)
        return {0, 0};
    return {(this->width() - width) / 2, (this->height() - height) / 2};
}

void TImage::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (!icon_.isNull()) {
        painter.drawPixmap(pictureOrigin(icon_.width(), icon_.height()), icon_);
        return;
    }
    if (!bitmap_ || bitmap_->Empty())
        return;
    const TBitmap &bitmap = *bitmap_;
    // The surface's own bytes, not a copy. They are stored bottom row first,
    // so the image is upside down and is painted through a vertical flip.
    const QImage pixels(bitmap.bits(), bitmap.Width(), bitmap.Height(), bitmap.bytesPerLine(),
                        QImage::Format_RGB555);
    const QPoint origin = pictureOrigin(bitmap.Width(), bitmap.Height());
    painter.translate(origin.x(), origin.y() + bitmap.Height());
    painter.scale(1, -1);
    painter.drawImage(0, 0, pixels);
}

void TImage::mouseDoubleClickEvent(QMouseEvent *event)
{
    // A double-click is the left button's, as on the rest of the desktop.
    event->accept();
    if (event->button() == Qt::LeftButton)
        emit OnDblClick();
}

}  // namespace quillamet
