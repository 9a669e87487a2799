// SPDX-License-Identifier: GPL-3.0-or-later
// Saving a whole file so that neither a failure nor an interruption loses
// anything: the bytes go to a file without a name (or, where the file system
// cannot make one, a hidden temporary) in the target's folder, reach the
// medium, and only then take the target's place in one step; the folder is
// synced after the name. A failed save leaves the existing file as it was and
// no partial or temporary file behind; after a power cut the target is the
// old file or the whole new one. Many files are saved at once by a save
// batch (savebatch.h); a single save here is a batch of one.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quillamet {

class SaveSteps;

// One piece of a file's content, handed to one write.
struct WriteBlock {
    const void *data;
    std::size_t size;
};

// Writes size bytes from data to the open file fd and returns how many the
// file took; fewer than size means the medium refused the rest (errno tells
// why when the system said so).
using WriteFunction = std::function<std::size_t(int fd, const void *data, std::size_t size)>;

// The program's write: the system's write, repeated until everything is
// written or the system delivers nothing more (a full medium, an I/O error).
std::size_t writeToFile(int fd, const void *data, std::size_t size);

// A file whatever its name: device and inode.
struct FileId {
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const FileId &o) const { return device == o.device && inode == o.inode; }
};

// The file that path leads to (links followed); none when there is none.
std::optional<FileId> fileIdOf(const std::string &path);
// The identities of those of paths that exist.
std::vector<FileId> fileIdsOf(const std::vector<std::string> &paths);

struct SaveOptions {
    WriteFunction write = writeToFile;
    // Files that a save never replaces, under whatever name they are found at
    // the last moment: the data file, or the files of the disc image holding it.
    std::vector<FileId> keep;
    // Seams for tests: the named temporary instead of a file without a name,
    // a step run just before each file takes its name, and the steps that
    // sync and name the files in place of the system's own (savesteps.h).
    bool namedTemporary = false;
    std::function<void()> beforeName;
    std::shared_ptr<SaveSteps> steps;

    static SaveOptions writingWith(WriteFunction write)
    {
        SaveOptions options;
        options.write = std::move(write);
        return options;
    }
};

// A folder that files are saved into, held open: every name is an entry of
// this very folder, whatever becomes of the path it was opened by.
class SaveFolder {
public:
    // EFCreateError with shownPath when path is no folder that can be opened.
    SaveFolder(const std::string &path, const std::string &shownPath);
    ~SaveFolder();
    SaveFolder(const SaveFolder &) = delete;
    SaveFolder &operator=(const SaveFolder &) = delete;

    // Replaces the entry name (a plain name, no "/") with the blocks in order,
    // one write each. What is at the name is replaced as an entry and never
    // followed: a symbolic link is itself replaced. A replaced file's
    // permission bits are kept without setuid, setgid and sticky, and its
    // owner and group where the process may set them.
    //
    // EFCreateError "ﾌｧｲﾙ %s を作成できません", %s shownPath, when the file
    // cannot be created: a folder, a device or a FIFO at the name (never
    // replaced), an existing file whose mode allows nobody to write it (also
    // for root), the kept file, a folder that cannot be written, a read-only
    // medium. EWriteError "ｽﾄﾘｰﾑへの書き込みｴﾗｰ" when a write delivers fewer
    // bytes than asked, the file's bytes cannot be brought to the medium, or
    // the folder cannot be synced after the name.
    // Both carry the system's reason where it gave one.
    void save(const std::string &name, const std::string &shownPath, const std::vector<WriteBlock> &blocks,
              const SaveOptions &options = {}) const;

    // Removes the temporaries that a process killed between its two naming
    // steps left here, and the working files of one killed while writing
    // where the file system has no O_TMPFILE: those no living save holds locked.
    void removeAbandonedTemporaries() const;

    const std::string &shownPath() const { return shownPath_; }

private:
    friend class SaveBatch;

    int fd_ = -1;
    std::string shownPath_;
};

// Saves to path as chosen in a dialog: a symbolic link at path is followed,
// as file dialogs do, and the file it leads to is replaced as SaveFolder::save
// replaces an entry; messages name path as given. Abandoned temporaries in
// the target's folder are removed first.
void saveFileSafely(const std::string &path, const std::vector<WriteBlock> &blocks, const SaveOptions &options = {});

// Writes the blocks into the file at path itself, made when missing: for a
// caller that made the file and reads it back through a descriptor of its own
// (a thumbnail service), which a save under a new name would leave looking
// at the old file. The file is emptied, written and synced; the caller, which
// owns it, has it whole when this returns. A link at path is followed.
// EFCreateError with path when it cannot be opened for writing or is no
// regular file (a folder, a FIFO, a device) or a kept file, before anything
// is written; EWriteError when a write or the sync fails, which leaves the
// file cut short.
void writeFileInPlace(const std::string &path, const std::vector<WriteBlock> &blocks, const SaveOptions &options = {});

}  // namespace quillamet
