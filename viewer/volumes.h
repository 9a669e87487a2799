// The mounted volumes that the drive list offers, and where they come from.
// The system's list is read from the mount table and /dev/disk/by-label
// without touching the volumes themselves, so that an unresponsive network
// mount cannot hold the window.
#pragma once

#include <QList>
#include <QString>

#include <memory>

namespace quillamet {

enum class VolumeType { Removable, Fixed, Network, CdRom, RamDisk };

struct Volume {
    QString root;    // mount point, e.g. "/media/alice/DISC" or "/"
    VolumeType type = VolumeType::Fixed;
    QString label;   // volume label, empty when it has none
    QString remote;  // a network volume's source, e.g. "server:/export"
};

// "root [label]"; a network volume shows "root remote" instead.
QString entryText(const Volume &volume);

class VolumeSource {
public:
    virtual ~VolumeSource() = default;
    // The volumes to list, in the order to list them.
    virtual QList<Volume> volumes() = 0;
};

// The volumes this system has mounted, as a file manager would list them.
std::unique_ptr<VolumeSource> systemVolumes();

}  // namespace quillamet
