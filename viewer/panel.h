// SPDX-License-Identifier: GPL-3.0-or-later
// TPanel: the picture frame, a lowered bevel around a button-face inside.
#pragma once

#include <QWidget>

namespace quillamet {

class TPanel : public QWidget {
    Q_OBJECT
public:
    explicit TPanel(QWidget *parent);

    static constexpr int BevelWidth = 2;

protected:
    void paintEvent(QPaintEvent *event) override;
};

}  // namespace quillamet
