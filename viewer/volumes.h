// SPDX-License-Identifier: GPL-3.0-or-later
// The mounted volumes that the drive list offers, and where they come from.
// The system's list is read from the mount table and /dev/disk/by-label
// without touching the volumes themselves, so that an unresponsive network
// mount cannot hold the window.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>

namespace quillamet {

enum class VolumeType { Removable, Fixed, Network, CdRom, RamDisk };

struct Volume {
    QString root;  // mount point, e.g. "/media/alice/DISC" or "/"
    VolumeType type = VolumeType::Fixed;
    QString label;   // volume label, empty when it has none or is removable
    QString remote;  // a network volume's source, e.g. "server:/export"
};

// "root [label]", or the root alone for a volume without a label; a network
// volume shows "root remote" instead, a removable one its root alone.
QString entryText(const Volume &volume);

// Labels and volume ids as listed: only A to Z lower-cased, since they may
// hold Japanese text, which has no case to change.
QString lowerAscii(QString text);

class VolumeSource {
public:
    virtual ~VolumeSource() = default;
    // The volumes to list, in the order to list them.
    virtual QList<Volume> volumes() = 0;
};

// The volumes this system has mounted, as a file manager would list them.
std::unique_ptr<VolumeSource> systemVolumes();

// The pieces of systemVolumes(), open to tests that bring their own mount
// table and system folders.

// One line of the mount table (/proc/self/mountinfo), its escapes decoded.
struct MountEntry {
    QString device;  // "major:minor"
    QString root;    // the folder of the filesystem seen here: "/" unless a bind mount of a part
    QString mountPoint;
    QString fsType;  // "ext4", "fuse.sshfs", ...
    QString source;  // "/dev/sdb1", "server:/export", "tmpfs", ...
};

// The lines of a mount table in its own order; malformed lines are left out.
QList<MountEntry> parseMountInfo(const QByteArray &text);

// Where the listing looks beside the mount table. Nothing in them lies on a
// mounted volume, so reading them cannot hang.
struct SystemFolders {
    QString byLabel = QStringLiteral("/dev/disk/by-label");  // links named by label
    QString sys = QStringLiteral("/sys");                    // devices: removable, bus
};

// The volumes of a mount table that a user would pick from, classified and
// labelled, ordered by root. A mount point mounted over lists the top mount.
QList<Volume> listVolumes(const QByteArray &mountInfo, const SystemFolders &folders);

}  // namespace quillamet
