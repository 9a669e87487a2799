// TDriveComboBox: the drop-down list of mounted volumes at the bottom of the
// window, each entry with its type's glyph. It reports OnChange once at
// start-up and once for every pick, also a pick of the entry already chosen.
#pragma once

#include "volumes.h"

#include <QComboBox>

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

signals:
    void OnChange();
};

}  // namespace quillamet
