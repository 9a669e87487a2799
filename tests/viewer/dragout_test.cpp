// SPDX-License-Identifier: GPL-3.0-or-later
// Dragging the picture on show out of the window: a press on the picture and
// a move past the platform's drag distance starts it, a shorter one does not;
// what it offers is the picture as image/png and as a PNG file of its own.
#include "tests/support/files.h"
#include "tests/viewer/viewertest.h"

#include "export/pngwriter.h"

#include <QApplication>
#include <QFileInfo>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>

#include <spng.h>

using namespace quillamet;
using namespace quillamet::test;

namespace {

// The 8-bit pixels of a PNG held in memory, top row first.
std::vector<std::uint8_t> decodedPng(const QByteArray &bytes)
{
    const std::unique_ptr<spng_ctx, void (*)(spng_ctx *)> context(spng_ctx_new(0), spng_ctx_free);
    std::size_t size = 0;
    if (!context || spng_set_png_buffer(context.get(), bytes.constData(), std::size_t(bytes.size()))
        || spng_decoded_image_size(context.get(), SPNG_FMT_RGB8, &size))
        return {};
    std::vector<std::uint8_t> rgb(size);
    if (spng_decode_image(context.get(), rgb.data(), size, SPNG_FMT_RGB8, 0))
        return {};
    return rgb;
}

std::vector<std::uint8_t> widened(const std::vector<std::uint16_t> &pixels)
{
    std::vector<std::uint8_t> rgb;
    for (const std::uint16_t p : pixels)
        for (const int shift : {10, 5, 0})
            rgb.push_back(expand5to8((p >> shift) & 31));
    return rgb;
}

class DragOutTest : public ViewerTest {
protected:
    // The drags the picture starts, counted and not run: a drag would wait
    // for a drop.
    QSignalSpy &watchDrags()
    {
        QObject::disconnect(form().Image1, &TImage::OnStartDrag, &form(), nullptr);
        spy_ = std::make_unique<QSignalSpy>(form().Image1, &TImage::OnStartDrag);
        return *spy_;
    }
    // The left button pressed at a point of the frame, moved by offset, released.
    void drag(QPoint inPanel, QPoint offset)
    {
        QWindow *window = form().windowHandle();
        const QPoint at = form().Panel1->mapTo(&form(), inPanel);
        QTest::mousePress(window, Qt::LeftButton, {}, at);
        QWidget *under = form().Panel1->childAt(inPanel);
        const QPointF local = under->mapFrom(&form(), QPointF(at + offset));
        QMouseEvent move(QEvent::MouseMove, local, under->mapToGlobal(local), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(under, &move);
        QTest::mouseRelease(window, Qt::LeftButton, {}, at + offset);
    }

private:
    std::unique_ptr<QSignalSpy> spy_;
};

TEST_F(DragOutTest, AMovePastTheDragDistanceOnThePictureStartsADrag)
{
    start(addVolume(Root::Disc));
    chooseCharacters();
    QSignalSpy &drags = watchDrags();
    const int distance = QApplication::startDragDistance();
    const QPoint face{2 + 160, 2 + 223};  // the middle of the 48 x 48 face
    drag(face, {distance - 1, 0});
    EXPECT_EQ(drags.count(), 0) << "short of the drag distance";
    drag({60, 60}, {distance + 5, 0});
    EXPECT_EQ(drags.count(), 0) << "pressed beside the picture";
    drag(face, {0, distance + 1});
    EXPECT_EQ(drags.count(), 1);
    EXPECT_EQ(saveDialogs, 0);
}

// Offered as PNG data and as a file named as the exporter names it.
TEST_F(DragOutTest, OffersThePictureAsPngDataAndAsAPngFile)
{
    const int disc = addVolume(Root::Disc);
    start(addVolume(Root::Empty));
    EXPECT_EQ(form().pictureMimeData(), nullptr) << "nothing before the first picture";
    pick(disc);
    chooseBattleScenes();
    next();
    const std::unique_ptr<QMimeData> data = form().pictureMimeData();
    ASSERT_NE(data, nullptr);
    const QByteArray png = data->data(QStringLiteral("image/png"));
    EXPECT_EQ(decodedPng(png), widened(expectedPixels(gnBattleScene, 2)));
    ASSERT_EQ(data->urls().size(), 1);
    ASSERT_TRUE(data->urls().front().isLocalFile());
    const QString file = data->urls().front().toLocalFile();
    EXPECT_EQ(QFileInfo(file).fileName(), QStringLiteral("battle-02.png"));
    const std::vector<std::uint8_t> written = readBytes(file.toStdString());
    EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(written.data()), qsizetype(written.size())), png);
    EXPECT_TRUE(reports.empty());
}

}  // namespace
