// TDriveComboBox: the drop-down list of mounted volumes at the bottom of the
// window, each entry with its type's glyph. It reports OnChange once at
// start-up and once for every pick, also a pick of the entry already chosen.
#pragma once

#include "viewer/volumes.h"

#include <QComboBox>
#include <QIcon>

#include <array>
#include <memory>

namespace quillamet {

class TDriveComboBox : public QComboBox {
    Q_OBJECT
public:
    TDriveComboBox(std::unique_ptr<VolumeSource> source, QWidget *parent);

    // The root of the selected volume; empty when none is selected.
    QString Drive() const;

    // Lists the volumes, selects the one that holds dir (the deepest root that
    // contains it), then reports OnChange once, also when none holds it.
    void start(const QString &dir);

    // Opening the list reads the volumes again, so that a disc mounted after
    // start-up can be picked; the selected volume stays selected.
    void showPopup() override;

signals:
    void OnChange();

protected:
    void paintEvent(QPaintEvent *event) override;
    // Arrow keys and typing pick from the closed list: bring it up to date first.
    void focusInEvent(QFocusEvent *event) override;

private:
    // Rebuilds the entries from the source and selects the one whose root is
    // `selected` (none when it is gone), signalling nothing.
    void fill(const QString &selected);

    std::unique_ptr<VolumeSource> source_;
    std::array<QIcon, 5> glyphs_;  // by VolumeType
};

}  // namespace quillamet
