// SPDX-License-Identifier: GPL-3.0-or-later
// The program's pictures as the program and the desktop find them: MAINICON a
// 32 x 32 4-bit icon with a transparency mask, the five glyphs 16-colour
// pictures, and the hicolor icon the same picture as MAINICON.
#include "resources/resources.h"

#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QSet>
#include <QtEndian>

#include <gtest/gtest.h>

namespace quillamet {
namespace {

class Pictures : public ::testing::Test {
protected:
    static void SetUpTestSuite() { initResources(); }
};

// The distinct opaque colours, and whether some pixel is clear.
struct Colours {
    QSet<QRgb> opaque;
    bool clear = false;
};

Colours coloursOf(const QImage &image)
{
    Colours c;
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < argb.height(); ++y) {
        for (int x = 0; x < argb.width(); ++x) {
            const QRgb p = argb.pixel(x, y);
            if (qAlpha(p) == 0)
                c.clear = true;
            else
                c.opaque.insert(p);
            EXPECT_TRUE(qAlpha(p) == 0 || qAlpha(p) == 255) << x << "," << y;
        }
    }
    return c;
}

TEST_F(Pictures, MainIconIsA4BitIconWithAMask)
{
    QFile file(":/resources/MAINICON.ico");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray ico = file.readAll();
    ASSERT_GE(ico.size(), 22 + 40);
    const auto u16 = [&](int at) { return qFromLittleEndian<quint16>(ico.constData() + at); };
    const auto u32 = [&](int at) { return qFromLittleEndian<quint32>(ico.constData() + at); };
    EXPECT_EQ(u16(2), 1);  // an icon
    EXPECT_EQ(u16(4), 1);  // one image
    EXPECT_EQ(quint8(ico[6]), 32);
    EXPECT_EQ(quint8(ico[7]), 32);
    EXPECT_EQ(quint8(ico[8]), 16);  // colours
    const int image = int(u32(18));
    EXPECT_EQ(u32(14), quint32(ico.size() - image));
    EXPECT_EQ(u32(image), 40u);      // BITMAPINFOHEADER
    EXPECT_EQ(u32(image + 8), 64u);  // colour rows and mask rows
    EXPECT_EQ(u16(image + 14), 4);   // bits per pixel
    // Header, 16 palette entries, 32 rows of 16 bytes, 32 mask rows of 4 bytes.
    EXPECT_EQ(ico.size() - image, 40 + 16 * 4 + 32 * 16 + 32 * 4);

    const QImage icon = QImage::fromData(ico, "ICO");
    ASSERT_FALSE(icon.isNull());
    EXPECT_EQ(icon.size(), QSize(32, 32));
    const Colours colours = coloursOf(icon);
    EXPECT_TRUE(colours.clear);
    EXPECT_LE(colours.opaque.size(), 16);
    EXPECT_GE(colours.opaque.size(), 4);
}

TEST_F(Pictures, GlyphsAreSmall16ColourPictures)
{
    QSet<QByteArray> seen;
    for (const char *name : {"removable", "fixed", "network", "cdrom", "ramdisk"}) {
        const QImage glyph(QString(":/resources/glyphs/%1.png").arg(name));
        ASSERT_FALSE(glyph.isNull()) << name;
        EXPECT_EQ(glyph.size(), QSize(16, 16)) << name;
        const Colours colours = coloursOf(glyph);
        EXPECT_TRUE(colours.clear) << name;
        EXPECT_LE(colours.opaque.size(), 16) << name;
        const QImage argb = glyph.convertToFormat(QImage::Format_ARGB32);
        seen.insert(QByteArray(reinterpret_cast<const char *>(argb.constBits()), argb.sizeInBytes()));
    }
    EXPECT_EQ(seen.size(), 5);
}

TEST_F(Pictures, DesktopIconIsTheProgramIcon)
{
    const QImage icon(":/resources/MAINICON.ico");
    const QImage desktop(QUILLAMET_RESOURCES_DIR "/hicolor/32x32/apps/io.github.quillamet.Quillamet.png");
    ASSERT_FALSE(desktop.isNull());
    EXPECT_EQ(icon.convertToFormat(QImage::Format_ARGB32), desktop.convertToFormat(QImage::Format_ARGB32));
    const QImage large(QUILLAMET_RESOURCES_DIR "/hicolor/48x48/apps/io.github.quillamet.Quillamet.png");
    EXPECT_EQ(large.size(), QSize(48, 48));
}

}  // namespace
}  // namespace quillamet
