// TImage: a picture on the window, painted at its own size. Its picture is
// either a 15-bit surface (Bitmap), which Image1 centres in its box as the
// decoders leave it, or an icon (Icon), which Image2 puts at its top-left
// corner. With no picture it paints nothing, so its parent shows through.
#pragma once

#include "picture/surface.h"

#include <QPixmap>
#include <QWidget>

#include <memory>

namespace quillamet {

class TImage : public QWidget {
    Q_OBJECT
public:
    explicit TImage(QWidget *parent);
    ~TImage() override;

    // Picture.Bitmap: the surface, made empty on first use; an icon the image
    // held is released.
    TBitmap &Bitmap();
    // Picture.Icon := icon: the image keeps its own copy; a surface it held is
    // released.
    void setIcon(const QPixmap &icon);
    QPixmap Icon() const { return icon_; }

    // Center: the picture in the middle of the box rather than at its top-left.
    void setCenter(bool center)
    {
        center_ = center;
        update();
    }

signals:
    void OnDblClick();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    QPoint pictureOrigin(int width, int height) const;

    std::unique_ptr<TBitmap> bitmap_;
    QPixmap icon_;
    bool center_ = false;
};

}  // namespace quillamet
