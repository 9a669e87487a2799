// SPDX-License-Identifier: GPL-3.0-or-later
// What a click on "<" or ">" paints, and when: pressing and releasing a
// button by the mouse or the space bar paints nothing at once, not even the
// picture and counter that a step has left waiting; the event loop then
// paints the picture and the counter once each, and the button in its new
// state. A press and release both handled before the loop paints leave the
// button as it was painted, and it is not painted again.
#include "tests/viewer/viewertest.h"

#include <QTest>

using namespace quillamet;
using namespace quillamet::test;

namespace {

// Counts the paints of a widget, and whether its button was down at the last.
class Paints : public QObject {
public:
    explicit Paints(QWidget *widget) : widget_(widget) { widget->installEventFilter(this); }
    ~Paints() override { widget_->removeEventFilter(this); }
    Paints(const Paints &) = delete;
    Paints &operator=(const Paints &) = delete;

    int count = 0;
    bool lastDown = false;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            ++count;
            if (const auto *button = qobject_cast<const QAbstractButton *>(widget_))
                lastDown = button->isDown();
        }
        return false;
    }

private:
    QWidget *widget_;
};

enum class Way { Mouse, SpaceBar };

struct Press {
    const char *name;
    TButton *TMainForm::*button;
    Way way;
    const char *counterAfter;  // from 1/15, two steps and the click
};

void PrintTo(const Press &p, std::ostream *os)
{
    *os << p.name;
}

class PressPaintTest : public ViewerTest, public ::testing::WithParamInterface<Press> {
protected:
    QAbstractButton *button() { return form().*GetParam().button; }
    // The button's centre in the window.
    QPoint at() { return button()->mapTo(&form(), button()->rect().center()); }

    // A step to the next picture as a key makes it, leaving the button as it is.
    void step() { form().Button2Click(); }
    void press()
    {
        if (GetParam().way == Way::Mouse)
            QTest::mousePress(form().windowHandle(), Qt::LeftButton, {}, at());
        else
            QTest::keyPress(button(), Qt::Key_Space);
    }
    void release()
    {
        if (GetParam().way == Way::Mouse)
            QTest::mouseRelease(form().windowHandle(), Qt::LeftButton, {}, at());
        else
            QTest::keyRelease(button(), Qt::Key_Space);
    }
};

// A step by a key leaves the picture and the counter waiting for the event
// loop; the press and the release that follow each paint them no sooner.
TEST_P(PressPaintTest, PressAndReleasePaintNothingAtOnceAndTheLoopPaintsEachOnce)
{
    start(addVolume(Root::Disc));
    button()->setFocus();
    QCoreApplication::processEvents();
    Paints picture(form().Image1), caption(form().Label4->caption()), look(button());
    // The counts while the press or the release is handled, before the loop runs.
    std::optional<int> pictureInPress, captionInPress, pictureInRelease, captionInRelease;
    QObject::connect(button(), &QAbstractButton::pressed, &picture, [&] {
        pictureInPress = picture.count;
        captionInPress = caption.count;
    });
    QObject::connect(button(), &QAbstractButton::released, &picture, [&] {
        pictureInRelease = picture.count;
        captionInRelease = caption.count;
    });

    step();
    press();
    ASSERT_TRUE(pictureInPress && captionInPress) << "no press";
    EXPECT_EQ(*pictureInPress, 0);
    EXPECT_EQ(*captionInPress, 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(picture.count, 1);
    EXPECT_EQ(caption.count, 1);
    EXPECT_GE(look.count, 1);
    EXPECT_TRUE(look.lastDown) << "the press is not shown";

    step();
    const int looks = look.count;
    release();
    ASSERT_TRUE(pictureInRelease && captionInRelease) << "no release";
    EXPECT_EQ(*pictureInRelease, 1);
    EXPECT_EQ(*captionInRelease, 1);
    QCoreApplication::processEvents();
    EXPECT_EQ(counter(), QString::fromLatin1(GetParam().counterAfter));
    EXPECT_EQ(picture.count, 2);
    EXPECT_EQ(caption.count, 2);
    EXPECT_GT(look.count, looks);
    EXPECT_FALSE(look.lastDown) << "the release is not shown";
}

// A quick click, its press and release handled in one go, paints the new
// picture and counter once each and the button not at all, for it looks as
// it did; the first click may give it the focus, shown by one paint.
TEST_P(PressPaintTest, AQuickClickPaintsTheButtonOnlyWhereItsLookChanged)
{
    start(addVolume(Root::Disc));
    QCoreApplication::processEvents();
    Paints picture(form().Image1), caption(form().Label4->caption()), look(button());
    const auto click = [&] {
        if (GetParam().way == Way::Mouse)
            QTest::mouseClick(form().windowHandle(), Qt::LeftButton, {}, at());
        else
            QTest::keyClick(button(), Qt::Key_Space);
        QCoreApplication::processEvents();
    };

    click();
    const int looksAfterFirst = look.count;
    EXPECT_EQ(picture.count, 1);
    EXPECT_EQ(caption.count, 1);
    EXPECT_LE(looksAfterFirst, 1);
    EXPECT_FALSE(look.lastDown);

    click();
    click();
    const bool next = GetParam().button == &TMainForm::Button2;
    EXPECT_EQ(counter(), QString::fromLatin1(next ? "4/15" : "13/15"));
    EXPECT_EQ(picture.count, 3);
    EXPECT_EQ(caption.count, 3);
    EXPECT_EQ(look.count, looksAfterFirst) << "a button that looks as it did is painted again";
}

INSTANTIATE_TEST_SUITE_P(Buttons, PressPaintTest,
                         ::testing::Values(Press{"NextByMouse", &TMainForm::Button2, Way::Mouse, "4/15"},
                                           Press{"PreviousByMouse", &TMainForm::Button3, Way::Mouse, "2/15"},
                                           Press{"NextBySpaceBar", &TMainForm::Button2, Way::SpaceBar, "4/15"},
                                           Press{"PreviousBySpaceBar", &TMainForm::Button3, Way::SpaceBar, "2/15"}),
                         [](const auto &info) { return std::string(info.param.name); });

}  // namespace
