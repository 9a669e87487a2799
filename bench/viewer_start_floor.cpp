// SPDX-License-Identifier: GPL-3.0-or-later
// Child program of the start-up benchmark, the floor: the least a Qt Widgets
// program does to show a picture of a bromide's size and one line of Japanese
// text in the viewer's window font (the families its list leaves on Debian),
// until both are painted. With QUILLAMET_BENCH_FLOOR_NO_TEXT set it shows the
// picture alone, which shows what starting the font system costs.
#include "bench/viewer_firstpaint.h"
#include "picture/layout.h"

#include <QApplication>
#include <QLabel>
#include <QPixmap>
#include <QVBoxLayout>

#include <cstdlib>

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    QPixmap picture(quillamet::BromideWidth, quillamet::BromideHeight);
    picture.fill(Qt::darkGreen);
    auto *label = new QLabel(&window);
    label->setPixmap(picture);
    layout->addWidget(label);
    // The text is painted after the picture.
    QWidget *last = label;
    if (!std::getenv("QUILLAMET_BENCH_FLOOR_NO_TEXT")) {
        QFont font;
        font.setFamilies({QStringLiteral("IPAPGothic"), QStringLiteral("Noto Sans CJK JP")});
        font.setPixelSize(12);
        window.setFont(font);
        last = new QLabel(QStringLiteral("画像 1/15"), &window);
        layout->addWidget(last);
    }
    const FirstPaint watch(last, [] { return true; });
    window.show();
    return application.exec();
}
