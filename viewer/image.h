// SPDX-License-Identifier: GPL-3.0-or-later
// TImage: a picture on the window, painted at its own size. Its picture is
// either a 15-bit surface (Bitmap), which Image1 centres in its box as the
// decoders leave it, or an icon (Icon), which Image2 puts at its top-left
// corner. With no picture it paints nothing, so its parent shows through.
//
// The surface is what saving reads. The screen paints a display copy of it,
// 32-bit and top row first, made once each time the surface has been drawn,
// so that a paint is a plain blit with no conversion.
#pragma once

#include "picture/surface.h"

#include <QImage>
#include <QPixmap>
#include <QWidget>

#include <memory>
#include <optional>

namespace quillamet {

// The format of the copies that widget paints: that of its window's backing
// store when it is Format_ARGB32_Premultiplied (X11), whose opaque pixels are
// the same bytes as Format_RGB32's, else Format_RGB32; such a copy paints
// with no conversion.
QImage::Format backingStoreFormat(const QWidget *widget);

class TImage : public QWidget {
    Q_OBJECT
public:
    explicit TImage(QWidget *parent);
    ~TImage() override;

    // The picture's surface, made empty on first use; an icon the image held
    // is released.
    TBitmap &Bitmap();
    // Runs draw(Bitmap()) and then makes the display copy anew from the
    // surface and repaints, also when draw raised half-way, so that the screen
    // shows what it left.
    template <class Draw>
    void drawSurface(Draw draw)
    {
        try {
            draw(Bitmap());
        } catch (...) {
            surfaceDrawn();
            throw;
        }
        surfaceDrawn();
    }
    // What paint events blit: the surface as 0xFFRRGGBB words, top row first,
    // in the format of the window's backing store; null while the surface is
    // empty or missing.
    const QImage &displayImage() const { return display_; }

    // Shows the icon instead of a surface: the image keeps its own copy, and a
    // surface it held is released.
    void setIcon(const QPixmap &icon);
    QPixmap Icon() const { return icon_; }

    // Whether the picture lies in the middle of the box rather than at its
    // top-left.
    void setCenter(bool center)
    {
        center_ = center;
        update();
    }

signals:
    void OnDblClick();
    // One whole notch of the wheel turned over the image: forward when turned
    // down (towards the user).
    void OnWheelStep(bool forward);
    // The left button pressed on the picture and moved past the platform's
    // drag distance, with the button still down.
    void OnStartDrag();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    // The display copy made from the surface; EOutOfResources when the system
    // has no memory for it.
    void surfaceDrawn();
    // Where the display copy lies in the image; empty without one.
    QRect displayRect() const;
    QPoint pictureOrigin(int width, int height) const;

    std::unique_ptr<TBitmap> bitmap_;
    QImage display_;
    QPixmap icon_;
    bool center_ = false;
    int wheelRest_ = 0;                // eighths of a degree short of a notch
    std::optional<QPoint> dragStart_;  // where the left button went down on the picture
};

}  // namespace quillamet
