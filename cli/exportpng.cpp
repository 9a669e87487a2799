// The PNG writer of quillamet-export, on Qt's image writer.
#include "cli/exportpng.h"

#include "picture/errors.h"
#include "picture/messages.h"
#include "export/safesave.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageWriter>

namespace quillamet::cli {

std::string encodePng(const TBitmap &bitmap)
{
    QImage image(bitmap.Width(), bitmap.Height(), QImage::Format_RGB888);
    if (image.isNull())
        throw EOutOfResources(msg::OutOfResources);
    for (int y = 0; y < bitmap.Height(); ++y) {
        const std::uint16_t *row = bitmap.ScanLine(y);
        uchar *out = image.scanLine(y);
        for (int x = 0; x < bitmap.Width(); ++x) {
            out[3 * x] = expand5to8((row[x] >> 10) & 0x1F);
            out[3 * x + 1] = expand5to8((row[x] >> 5) & 0x1F);
            out[3 * x + 2] = expand5to8(row[x] & 0x1F);
        }
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // Writing into memory fails only when memory runs out.
    if (!QImageWriter(&buffer, "png").write(image))
        throw EOutOfResources(msg::OutOfResources);
    return bytes.toStdString();
}

bool savePng(const TBitmap &bitmap, const std::string &path)
{
    if (bitmap.Empty())
        return false;
    const std::string bytes = encodePng(bitmap);
    saveFileSafely(path, {{bytes.data(), bytes.size()}});
    return true;
}

}  // namespace quillamet::cli
