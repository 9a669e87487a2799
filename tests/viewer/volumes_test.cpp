// SPDX-License-Identifier: GPL-3.0-or-later
// The volume listing: the mount table's parsing, which mounts are places,
// the type and label of each, and the entry texts. Each test brings its own
// mount table and a made-up /sys and /dev/disk/by-label in a temporary folder.
#include "viewer/volumes.h"

#include "tests/support/names.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cctype>
#include <optional>
#include <ostream>

namespace quillamet {

// Runs mount tables through parseMountInfo and listVolumes and compares the volumes, and the texts
// entryText makes of them, with fixed expectations. Rows mostly come from line(), while FakeSystem
// builds a temporary tree whose paths are handed to listVolumes next to the table. Devices and
// labels must be in that tree before the listing that should see them, and the tree lives only as
// long as its FakeSystem. The parameterised suites vary one row at a time, and the single tests
// cover what several rows do together. The last test alone reads the running system's table and
// asks systemVolumes(). The PrintTo overloads are found by googletest and make failing values
// readable.
void PrintTo(VolumeType type, std::ostream *os)
{
    // The cast value indexes this array without a check, so the strings must stand in the order of
    // VolumeType's values, and a new value needs its string here.
    static const char *const names[] = {"Removable", "Fixed", "Network", "CdRom", "RamDisk"};
    *os << names[static_cast<int>(type)];
}

namespace {

// One mountinfo line with the fields that matter; the others as the kernel writes them.
QByteArray line(const char *device, const char *mountPoint, const char *type, const char *source,
                const char *root = "/")
{
    // Shared by all calls in the process, so no two rows have the same mount id; the first row
    // gets 101. When rows are joined with +, C++ does not fix which call runs first, so a test
    // must not rely on ids rising down the table.
    static int id = 100;
    ++id;
    // The arguments go in as they are, so a space in a path must be passed as \040 or it would
    // split the field. For example, line("7:0", "/mnt/iso", "iso9660", "/dev/loop0") gives "101 1
    // 7:0 / /mnt/iso rw,relatime shared:1 - iso9660 /dev/loop0 rw" when it is the first call.
    return QByteArray::number(id) + " 1 " + device + ' ' + root + ' ' + mountPoint + " rw,relatime shared:1 - " + type
           + ' ' + source + " rw\n";
}

// Looks a volume up by its exact, already unescaped root and returns a copy, which stays usable
// after the list is gone.
std::optional<Volume> find(const QList<Volume> &volumes, const QString &root)
{
    for (const Volume &v : volumes) {
        if (v.root == root)
            return v;
    }
    return std::nullopt;
}

// A folder standing in for the system's: an empty by-label folder and /sys.
class FakeSystem {
public:
    // Makes the folders that the links go into, since QFile::link does not create missing parents.
    // With nothing added, the tree describes a system without any block device or label.
    FakeSystem()
    {
        folders.byLabel = dir.filePath("disk/by-label");
        folders.sys = dir.filePath("sys");
        QDir().mkpath(folders.byLabel);
        QDir().mkpath(folders.sys + "/dev/block");
        QDir().mkpath(folders.sys + "/class/block");
    }

    // A block device in /sys at devicePath (relative to /sys/devices), e.g.
    // "pci0/usb1/1-1/block/sdb/sdb1", with its number; a partition when
    // `disk` is the folder above it. The disk's removable flag as given.
    void addDevice(const QString &devicePath, const QString &number, bool partition, const char *removable)
    {
        // For "virtual/block/loop0" with number "7:0" this makes sys/devices/virtual/block/loop0,
        // and the links sys/dev/block/7:0 and sys/class/block/loop0 lead to it.
        const QString path = folders.sys + "/devices/" + devicePath;
        QDir().mkpath(path);
        // The removable flag belongs to the whole disk, so for ".../block/sdb/sdb1" it is written
        // in ".../block/sdb". Partitions of one disk share that file and the last call wins, so
        // they should be given the same flag.
        const QString disk = partition ? QFileInfo(path).path() : path;
        writeFile(disk + "/removable", removable);
        if (partition)
            writeFile(path + "/partition", "1\n");
        // A relative target is resolved from the link's own folder: two steps up from
        // sys/dev/block is sys, which also holds devices. This link finds a device by the number
        // in the mount table.
        QFile::link("../../devices/" + devicePath, folders.sys + "/dev/block/" + number);
        // The second way in, by kernel name. It serves a mount whose number has no link under
        // dev/block, such as the btrfs case below.
        QFile::link("../../devices/" + devicePath, folders.sys + "/class/block/" + QFileInfo(path).fileName());
    }

    // A link as udev makes it: named by the escaped label, pointing at the device.
    void addLabel(const QString &escapedLabel, const QString &deviceName)
    {
        // From disk/by-label the target leads to a device file in the temporary folder that is
        // never created, so the link dangles and only the name at its end can be used. A failed
        // ASSERT here leaves this helper only; the calling test is marked failed but runs on.
        ASSERT_TRUE(QFile::link("../../" + deviceName, folders.byLabel + "/" + escapedLabel));
    }

    // Deletes the whole tree when the FakeSystem is destroyed, so list the volumes while the
    // object still exists.
    QTemporaryDir dir;
    // Handed to listVolumes in place of the system's own folders.
    SystemFolders folders;

private:
    // Replaces what the file held before. It returns void because googletest's ASSERT macros need
    // that, and the text is flushed when f is destroyed on return.
    static void writeFile(const QString &path, const char *text)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
};

TEST(MountInfo, FieldsWithOptionalTagsAndEscapes)
{
    // The doubled backslashes put the four characters \040 into the table, as the kernel writes
    // them. The first row has two optional tags and the others none, so the fields after the tags
    // can only be found by the lone "-", not by counting columns.
    const QByteArray text =
        "36 35 98:0 /mnt1 /mnt/parent rw,noatime master:1 shared:7 - ext3 /dev/root rw,errors=continue\n"
        "40 28 8:17 / /media/alice/My\\040Disc\\011\\134x rw - vfat /dev/sdb1 rw\n"
        "41 28 0:45 / /mnt/line\\012break rw - nfs4 nas:/export\\040share rw\n"
        "42 28 0:46 / /mnt/none rw - tmpfs tmpfs rw\n";
    const QList<MountEntry> entries = parseMountInfo(text);
    // An ASSERT, since the indexing below would run past the end of a shorter list.
    ASSERT_EQ(entries.size(), 4);
    EXPECT_EQ(entries[0].device, "98:0");
    EXPECT_EQ(entries[0].root, "/mnt1");
    EXPECT_EQ(entries[0].mountPoint, "/mnt/parent");
    EXPECT_EQ(entries[0].fsType, "ext3");
    EXPECT_EQ(entries[0].source, "/dev/root");
    // \040 becomes a space, \011 a tab and \134 a backslash. The x after the last one is plain
    // text, so the name ends in a backslash and an x.
    EXPECT_EQ(entries[1].mountPoint, "/media/alice/My Disc\t\\x");
    EXPECT_EQ(entries[2].mountPoint, "/mnt/line\nbreak");
    // The source field is unescaped just as the mount point is.
    EXPECT_EQ(entries[2].source, "nas:/export share");
    EXPECT_EQ(entries[3].fsType, "tmpfs");
}

TEST(MountInfo, MalformedLinesAreLeftOut)
{
    const QByteArray text = "\n"
                            "garbage\n"
                            "40 28 8:17 / /media/x rw shared:1 vfat /dev/sdb1 rw\n"  // no separator
                            "41 28 8:18 / /media/y rw -\n"                           // nothing after it
                            "42 28 8:19 / /media/z rw - ext4 /dev/sdb3 rw\n";
    const QList<MountEntry> entries = parseMountInfo(text);
    ASSERT_EQ(entries.size(), 1);
    // The good row comes last, which shows that a bad row is skipped without ending the parse.
    EXPECT_EQ(entries[0].mountPoint, "/media/z");
}

TEST(MountInfo, EscapedUtf8MountPoint)
{
    // A Japanese folder name is UTF-8 in the table, like any file name.
    const QByteArray text = "40 28 8:17 / /media/\xe3\x83\x87\\040\xe3\x82\xbf rw - vfat /dev/sdb1 rw\n";
    const QList<MountEntry> entries = parseMountInfo(text);
    ASSERT_EQ(entries.size(), 1);
    // Only the \040 is an escape; the other bytes pass through unchanged and are read as UTF-8
    // together with the decoded space.
    EXPECT_EQ(entries[0].mountPoint, QString::fromUtf8("/media/\xe3\x83\x87 \xe3\x82\xbf"));
}

// One mount and whether it should be offered as a place.
struct PlaceCase {
    // Shown on failure and turned into the test's name, so it must lead to a name unique within
    // the suite; googletest refuses duplicates.
    const char *what;
    // Used both in the table row and as the root to look up, so it must hold nothing that the
    // table would escape.
    const char *mountPoint;
    const char *type;
    const char *source;
    bool listed;
};

void PrintTo(const PlaceCase &c, std::ostream *os)
{
    *os << c.what;
}

class Places : public ::testing::TestWithParam<PlaceCase> {};

TEST_P(Places, ListedAsAFileManagerWould)
{
    const PlaceCase &c = GetParam();
    FakeSystem system;
    // Every case uses the number 0:50 and adds no device to the tree, so the outcome rests on the
    // mount point, type and source alone.
    const QList<Volume> volumes = listVolumes(line("0:50", c.mountPoint, c.type, c.source), system.folders);
    EXPECT_EQ(find(volumes, c.mountPoint).has_value(), c.listed) << c.what;
}

// Several cases differ in one respect to show that no field decides alone. An overlay is listed at
// "/" but not at /srv/merged, tmpfs at /tmp but not at /run, and squashfs at /mnt/image but not
// below /snap. /run/media is let through although the rest of /run is not, and /etc/hosts is left
// out although its type and source are those of the root disk.
INSTANTIATE_TEST_SUITE_P(
    MountTable, Places,
    ::testing::Values(PlaceCase{"root disk", "/", "ext4", "/dev/vda1", true},
                      PlaceCase{"a container's root", "/", "overlay", "overlay", true},
                      PlaceCase{"proc", "/proc", "proc", "proc", false},
                      PlaceCase{"sysfs", "/sys", "sysfs", "sysfs", false},
                      PlaceCase{"cgroup2", "/sys/fs/cgroup", "cgroup2", "cgroup2", false},
                      PlaceCase{"devpts", "/dev/pts", "devpts", "devpts", false},
                      PlaceCase{"shared memory", "/dev/shm", "tmpfs", "tmpfs", false},
                      PlaceCase{"mqueue", "/dev/mqueue", "mqueue", "mqueue", false},
                      PlaceCase{"runtime folder", "/run", "tmpfs", "tmpfs", false},
                      PlaceCase{"user runtime folder", "/run/user/1000", "tmpfs", "tmpfs", false},
                      PlaceCase{"gvfs", "/run/user/1000/gvfs", "fuse.gvfsd-fuse", "gvfsd-fuse", false},
                      PlaceCase{"lock folder", "/run/lock", "tmpfs", "tmpfs", false},
                      PlaceCase{"disc mounted by udisks", "/run/media/alice/DISC", "iso9660", "/dev/sr0", true},
                      PlaceCase{"snap image", "/snap/core22/1122", "squashfs", "/dev/loop3", false},
                      PlaceCase{"container layer", "/var/lib/docker/overlay2/ab12/merged", "overlay", "overlay", false},
                      PlaceCase{"overlay elsewhere", "/srv/merged", "overlay", "overlay", false},
                      PlaceCase{"automount trigger", "/mnt/auto", "autofs", "systemd-1", false},
                      PlaceCase{"binfmt_misc", "/proc/sys/fs/binfmt_misc", "binfmt_misc", "binfmt_misc", false},
                      PlaceCase{"document portal", "/home/alice/.cache/doc", "fuse.portal", "portal", false},
                      PlaceCase{"AppImage in a hidden folder", "/tmp/.mount_Tool12", "fuse.squashfuse", "Tool.AppImage",
                                false},
                      PlaceCase{"file bound in by a container runtime", "/etc/hosts", "ext4", "/dev/vda1", false},
                      PlaceCase{"tmp in memory", "/tmp", "tmpfs", "tmpfs", true},
                      PlaceCase{"USB stick", "/media/alice/STICK", "vfat", "/dev/sdb1", true},
                      PlaceCase{"home partition", "/home", "ext4", "/dev/nvme0n1p3", true},
                      PlaceCase{"EFI partition", "/boot/efi", "vfat", "/dev/nvme0n1p1", true},
                      PlaceCase{"squashfs image the user mounted", "/mnt/image", "squashfs", "/dev/loop5", true},
                      PlaceCase{"network share", "/mnt/nas", "nfs4", "nas:/export", true}),
    [](const auto &info) { return test::testName(info.param.what); });

TEST(MountTable, BindMountsAreKeptBesideTheirFilesystem)
{
    FakeSystem system;
    // All three rows have the number 254:1. The last argument of the second and third is the
    // folder inside the filesystem that is bound, where a plain mount has "/".
    const QByteArray table = line("254:1", "/", "ext4", "/dev/vda1")
                             + line("254:1", "/tmp/demo/disc", "ext4", "/dev/vda1", "/home/alice/demo")
                             + line("254:1", "/mnt/quillamet", "ext4", "/dev/vda1", "/home/alice/demo");
    const QList<Volume> volumes = listVolumes(table, system.folders);
    // Three volumes, so rows are not merged for sharing a device, nor for showing the same folder
    // of it.
    ASSERT_EQ(volumes.size(), 3);
    EXPECT_EQ(volumes[0].root, "/");
    // The two bind mounts come out in the order of their roots, the reverse of their order in the
    // table.
    EXPECT_EQ(volumes[1].root, "/mnt/quillamet");
    EXPECT_EQ(volumes[2].root, "/tmp/demo/disc");
    // The tree holds no device 254:1, so this is also the type given when nothing is known about
    // the device.
    for (const Volume &v : volumes)
        EXPECT_EQ(v.type, VolumeType::Fixed);
}

TEST(MountTable, AMountPointMountedOverListsTheTopMount)
{
    FakeSystem system;
    // Two rows name /mnt/x. The later one lies over the earlier, and its files are what a user
    // sees there.
    const QByteArray table = line("254:1", "/", "ext4", "/dev/vda1") + line("0:60", "/mnt/x", "ext4", "/dev/vdb1")
                             + line("0:61", "/mnt/x", "tmpfs", "tmpfs");
    const QList<Volume> volumes = listVolumes(table, system.folders);
    ASSERT_EQ(volumes.size(), 2);
    EXPECT_EQ(volumes[1].root, "/mnt/x");
    // Tells which row was kept: tmpfs gives RamDisk, while the covered ext4 row would have given
    // Fixed.
    EXPECT_EQ(volumes[1].type, VolumeType::RamDisk);
}

TEST(MountTable, OrderedByRoot)
{
    FakeSystem system;
    // The rows are out of order on purpose, so a listing that kept the table's order would fail.
    const QByteArray table = line("0:60", "/tmp", "tmpfs", "tmpfs") + line("254:1", "/", "ext4", "/dev/vda1")
                             + line("0:61", "/media/b/DISC", "iso9660", "/dev/sr0")
                             + line("0:62", "/home", "ext4", "/dev/vda2");
    QStringList roots;
    for (const Volume &v : listVolumes(table, system.folders))
        roots << v.root;
    EXPECT_EQ(roots, QStringList({"/", "/home", "/media/b/DISC", "/tmp"}));
}

// Removable, fixed, CD-ROM and RAM devices as /sys shows them.
class Classification : public ::testing::Test {
protected:
    // Builds the devices that the tests below refer to by number or by name. sdc and sda both
    // carry the flag 0, so in this tree only the path, through usb1 or ata1, tells the USB disk
    // from the internal one.
    void SetUp() override
    {
        const QString usb = "pci0000:00/0000:00:14.0/usb1/1-2/1-2:1.0/host6/target6:0:0/6:0:0:0/block/";
        const QString ata = "pci0000:00/0000:00:17.0/ata1/host0/target0:0:0/0:0:0:0/block/";
        system.addDevice(usb + "sdb/sdb1", "8:17", true, "1\n");  // a stick that says so
        // The number 8:18 appears in no table; this partition is reached by its name, from the
        // source field of the btrfs case.
        system.addDevice(usb + "sdb/sdb2", "8:18", true, "1\n");
        system.addDevice(usb + "sdc/sdc1", "8:33", true, "0\n");  // a USB disk that does not
        system.addDevice(ata + "sda/sda2", "8:2", true, "0\n");
        // Not a partition, so the flag lies in sr0's own folder. It is 1, yet the expected type is
        // CdRom, so being an optical drive has to outrank the flag.
        system.addDevice("pci0000:00/0000:00:17.0/ata2/host1/target1:0:0/1:0:0:0/block/sr0", "11:0", false, "1\n");
        // A memory card whose flag is 0 and whose path has no USB part; it must still count as
        // removable when mounted below /media.
        system.addDevice("platform/mmc0/mmc0:0001/block/mmcblk0/mmcblk0p1", "179:1", true, "0\n");
        system.addDevice("virtual/block/zram1", "252:1", false, "0\n");
        system.addDevice("virtual/block/loop0", "7:0", false, "0\n");
    }

    // googletest makes a new fixture for each test, so devices and labels added in one test are
    // not seen by another.
    FakeSystem system;
};

// One mount and the type it should get.
struct TypeCase {
    const char *what;
    // Must equal a number added in SetUp for the device to be found by it; 0:50, 0:35 and 0:36
    // match none.
    const char *device;
    const char *mountPoint;
    const char *type;
    const char *source;
    VolumeType expected;
};

void PrintTo(const TypeCase &c, std::ostream *os)
{
    *os << c.what;
}

// Takes WithParamInterface rather than TestWithParam, because Classification already derives from
// ::testing::Test and a second such base would make the fixture ambiguous.
class Types : public Classification, public ::testing::WithParamInterface<TypeCase> {};

TEST_P(Types, FromFilesystemAndDevice)
{
    const TypeCase &c = GetParam();
    const QList<Volume> volumes = listVolumes(line(c.device, c.mountPoint, c.type, c.source), system.folders);
    // Stops here when the mount was not listed, since the next line reads the first element.
    ASSERT_EQ(volumes.size(), 1) << c.what;
    EXPECT_EQ(volumes[0].type, c.expected) << c.what;
}

// The device sdc1 appears three times with only the mount point changed: Removable below /media
// and /run/media, Fixed at /srv/backup. The internal sda2 stays Fixed even below /media, so the
// place alone is not enough. An ISO image is CdRom by its filesystem although it sits on a loop
// device, and ext4 on zram is RamDisk by its device.
INSTANTIATE_TEST_SUITE_P(
    Devices, Types,
    ::testing::Values(
        TypeCase{"NFS", "0:50", "/mnt/nas", "nfs", "nas:/export", VolumeType::Network},
        TypeCase{"NFS 4", "0:50", "/mnt/nas", "nfs4", "nas:/export", VolumeType::Network},
        TypeCase{"CIFS", "0:50", "/mnt/share", "cifs", "//nas/share", VolumeType::Network},
        TypeCase{"SMB 3", "0:50", "/mnt/share", "smb3", "//nas/share", VolumeType::Network},
        TypeCase{"sshfs", "0:50", "/home/a/remote", "fuse.sshfs", "a@host:/srv", VolumeType::Network},
        TypeCase{"9p share", "0:50", "/mnt/host", "9p", "hostshare", VolumeType::Network},
        TypeCase{"tmpfs", "0:50", "/tmp", "tmpfs", "tmpfs", VolumeType::RamDisk},
        TypeCase{"ramfs", "0:50", "/mnt/ram", "ramfs", "ramfs", VolumeType::RamDisk},
        TypeCase{"ext4 on zram", "252:1", "/mnt/zram", "ext4", "/dev/zram1", VolumeType::RamDisk},
        TypeCase{"ISO image on a loop device", "7:0", "/mnt/iso", "iso9660", "/dev/loop0", VolumeType::CdRom},
        TypeCase{"UDF disc", "11:0", "/media/a/DVD", "udf", "/dev/sr0", VolumeType::CdRom},
        TypeCase{"optical drive, though it is removable", "11:0", "/media/a/MAC", "hfsplus", "/dev/sr0",
                 VolumeType::CdRom},
        TypeCase{"stick flagged removable", "8:17", "/mnt/stick", "vfat", "/dev/sdb1", VolumeType::Removable},
        TypeCase{"USB disk where the desktop mounts", "8:33", "/media/a/BACKUP", "ext4", "/dev/sdc1",
                 VolumeType::Removable},
        TypeCase{"USB disk where udisks mounts", "8:33", "/run/media/a/BACKUP", "ext4", "/dev/sdc1",
                 VolumeType::Removable},
        TypeCase{"USB disk mounted for good", "8:33", "/srv/backup", "ext4", "/dev/sdc1", VolumeType::Fixed},
        TypeCase{"memory card", "179:1", "/media/a/CARD", "exfat", "/dev/mmcblk0p1", VolumeType::Removable},
        TypeCase{"internal disk", "8:2", "/media/a/DATA", "ext4", "/dev/sda2", VolumeType::Fixed},
        TypeCase{"btrfs: found by its source", "0:35", "/mnt/stick", "btrfs", "/dev/sdb2", VolumeType::Removable},
        TypeCase{"unknown device", "0:36", "/mnt/x", "ext4", "/dev/nonesuch", VolumeType::Fixed}),
    [](const auto &info) { return test::testName(info.param.what); });

TEST_F(Classification, NetworkVolumesShowTheirRemoteSource)
{
    // Both the mount point and the source contain \040, and both must come out with a real space.
    const QList<Volume> volumes = listVolumes(line("0:50", "/mnt/nas\\040box", "nfs4", "nas:/export\\040a")
                                                  + line("0:51", "/mnt/share", "cifs", "//nas/share"),
                                              system.folders);
    ASSERT_EQ(volumes.size(), 2);
    // "/mnt/nas box" sorts before "/mnt/share", so the indexes follow the order of the roots.
    EXPECT_EQ(volumes[0].remote, "nas:/export a");
    EXPECT_EQ(volumes[1].remote, "//nas/share");
    EXPECT_TRUE(volumes[0].label.isEmpty());
}

TEST_F(Classification, LabelsFromTheByLabelLinks)
{
    // Two more devices on top of those from SetUp: a device-mapper volume and a third partition on
    // sda.
    system.addDevice("virtual/block/dm-0", "253:0", false, "0\n");
    system.addDevice("pci0000:00/0000:00:17.0/ata1/host0/target0:0:0/0:0:0:0/block/sda/sda3", "8:3", true, "0\n");
    system.addLabel("DISC", "sr0");
    // udev escapes in hexadecimal, \x20 for a space, where the mount table uses octal, \040. The
    // two need separate decoding.
    system.addLabel("My\\x20Files", "sdc1");
    // Each byte is escaped on its own, so the bytes must be put together before they are read as
    // UTF-8.
    system.addLabel("\\xe3\\x83\\x87\\xe3\\x83\\xbc\\xe3\\x82\\xbf", "sda2");  // the label in katakana
    // A slash cannot stand in a file name, so a label containing one exists only in escaped form.
    system.addLabel("A\\x2fB", "mmcblk0p1");
    // The table gives this volume's source as /dev/mapper/luks-1234, which does not contain the
    // name dm-0. The number 253:0 leads to it through sys/dev/block.
    system.addLabel("CRYPT", "dm-0");
    // The reverse case: btrfs reports the number 0:35, which has no link in the tree, so the
    // device has to come from the source /dev/sda3.
    system.addLabel("BTR", "sda3");
    system.addLabel("STICK", "sdb1");
    // Points at a device that is neither mounted nor in the tree; it must not disturb the other
    // labels.
    system.addLabel("ELSEWHERE", "sdz9");
    const QByteArray table =
        line("11:0", "/media/a/DISC", "iso9660", "/dev/sr0") + line("8:33", "/srv/My\\040Files", "ext4", "/dev/sdc1")
        + line("8:2", "/data", "ext4", "/dev/sda2") + line("179:1", "/srv/card", "vfat", "/dev/mmcblk0p1")
        + line("253:0", "/home", "ext4", "/dev/mapper/luks-1234") + line("0:35", "/mnt/btr", "btrfs", "/dev/sda3")
        + line("8:17", "/media/a/STICK", "vfat", "/dev/sdb1") + line("7:0", "/mnt/nolabel", "ext4", "/dev/loop0")
        + line("0:60", "/tmp", "tmpfs", "tmpfs");
    const QList<Volume> volumes = listVolumes(table, system.folders);
    // A root that is not in the list gives the empty label of a default Volume.
    const auto labelOf = [&](const char *root) { return find(volumes, root).value_or(Volume{}).label; };
    EXPECT_EQ(labelOf("/media/a/DISC"), "DISC");
    EXPECT_EQ(labelOf("/srv/My Files"), "My Files");
    EXPECT_EQ(labelOf("/data"), QString::fromUtf8("\xe3\x83\x87\xe3\x83\xbc\xe3\x82\xbf"));
    EXPECT_EQ(labelOf("/srv/card"), "A/B");
    EXPECT_EQ(labelOf("/home"), "CRYPT");
    EXPECT_EQ(labelOf("/mnt/btr"), "BTR");
    EXPECT_EQ(labelOf("/media/a/STICK"), "");  // removable: its label is not read
    // loop0 is a known device, but no link points at it.
    EXPECT_EQ(labelOf("/mnt/nolabel"), "");
    EXPECT_EQ(labelOf("/tmp"), "");
}

TEST(MountTable, NoByLabelFolderMeansNoLabels)
{
    SystemFolders folders;
    // Neither folder exists, so the label and the device lookup both come back with nothing. The
    // mount must still be listed, with an empty label and as Fixed.
    folders.byLabel = "/nonexistent/by-label";
    folders.sys = "/nonexistent/sys";
    const QList<Volume> volumes = listVolumes(line("8:1", "/", "ext4", "/dev/sda1"), folders);
    ASSERT_EQ(volumes.size(), 1);
    EXPECT_EQ(volumes[0].label, "");
    EXPECT_EQ(volumes[0].type, VolumeType::Fixed);
}

// A volume and the line it should be shown as.
struct TextCase {
    // Filled in the order root, type, label, remote.
    Volume volume;
    const char *text;
};

void PrintTo(const TextCase &c, std::ostream *os)
{
    *os << '"' << c.text << '"';
}

class EntryTexts : public ::testing::TestWithParam<TextCase> {};

TEST_P(EntryTexts, RootThenLabelOrRemote)
{
    EXPECT_EQ(entryText(GetParam().volume), QString::fromUtf8(GetParam().text));
}

// A label is shown in brackets and in lower case, "R&D Files" as [r&d files], but not for a
// removable volume. A network volume shows its remote source without brackets, and that wins over
// a label; the label is used only when there is no remote. The full-width case rules out
// QString::toLower, which would change that letter too. No name generator is given, so the tests
// are numbered by position.
INSTANTIATE_TEST_SUITE_P(
    Volumes, EntryTexts,
    ::testing::Values(
        TextCase{{"/", VolumeType::Fixed, "", ""}, "/"},
        TextCase{{"/media/alice/DVD", VolumeType::CdRom, "", ""}, "/media/alice/DVD"},
        TextCase{{"/media/alice/Disc", VolumeType::CdRom, "QUILLAMET", ""}, "/media/alice/Disc [quillamet]"},
        TextCase{{"/media/a/STICK", VolumeType::Removable, "Stick", ""}, "/media/a/STICK"},
        TextCase{{"/tmp", VolumeType::RamDisk, "", ""}, "/tmp"},
        TextCase{{"/data", VolumeType::Fixed, "R&D Files", ""}, "/data [r&d files]"},
        TextCase{{"/data", VolumeType::Fixed, "\xef\xbc\xa4\xe3\x83\x87\xe3\x83\xbc\xe3\x82\xbf", ""},
                 "/data [\xef\xbc\xa4\xe3\x83\x87\xe3\x83\xbc\xe3\x82\xbf]"},  // full-width letters keep their case
        TextCase{{"/mnt/nas", VolumeType::Network, "", "NAS:/Export"}, "/mnt/nas nas:/export"},
        TextCase{{"/mnt/share", VolumeType::Network, "LABEL", "//Server/Share"}, "/mnt/share //server/share"},
        TextCase{{"/mnt/host", VolumeType::Network, "Host", ""}, "/mnt/host [host]"},
        TextCase{{"/mnt/bare", VolumeType::Network, "", ""}, "/mnt/bare"}));

// The mount point of the mount that holds a path in a table: the longest
// one above it; empty when none is.
QString mountPointHolding(const QList<MountEntry> &table, const QString &path)
{
    QString holding;
    for (const MountEntry &mount : table) {
        const QString &point = mount.mountPoint;
        // The slash is added so that /mnt does not count as holding /mnt2/x. "/" needs its own
        // test, since adding a slash to it gives "//", which no normal path starts with.
        const bool above = point == "/" || path == point || path.startsWith(point + '/');
        // For /home/a in a table with "/" and "/home", "/" is taken first at length 1 and then
        // replaced by "/home" at length 5; the order of the rows does not matter.
        if (above && point.size() > holding.size())
            holding = point;
    }
    return holding;
}

// The system's own table. Its root need not be a mount at all (a chroot), so
// the volume looked for is the one that holds the test's temporary folder or,
// failing that, the current directory.
TEST(SystemVolumes, ListsTheVolumeThatHoldsTheTemporaryFolder)
{
    QFile file(QStringLiteral("/proc/self/mountinfo"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QList<MountEntry> table = parseMountInfo(file.readAll());
    const QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    // The table holds paths with symbolic links resolved, so a temporary folder reached through a
    // link must be resolved before it is compared.
    const QString tempPath = QFileInfo(temp.path()).canonicalFilePath();
    QString expected = mountPointHolding(table, tempPath);
    if (expected.isEmpty())
        expected = mountPointHolding(table, QDir::current().canonicalPath());
    // Skipped rather than failed, because such a table offers no mount point to expect.
    if (expected.isEmpty())
        GTEST_SKIP() << "no mount in /proc/self/mountinfo holds " << tempPath.toStdString()
                     << " or the current directory";
    QStringList roots;
    // Unlike the tests above, this goes through the object that the program itself uses, with the
    // system's own table and folders.
    for (const Volume &volume : systemVolumes()->volumes())
        roots << volume.root;
    EXPECT_TRUE(roots.contains(expected))
        << expected.toStdString() << " is not among " << roots.join(' ').toStdString();
}

}  // namespace
}  // namespace quillamet
