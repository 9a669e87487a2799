// SPDX-License-Identifier: GPL-3.0-or-later
// The new file of one save, shared by safe saving and save batches: the check
// of the entry it replaces, the file without a name (or the hidden
// temporary) that the bytes go to, and the steps that give it its name.
#pragma once

#include "export/safesave.h"
#include "export/savesteps.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quillamet {

class PendingName;

[[noreturn]] void cannotCreate(const std::string &shownPath, int error);
[[noreturn]] void cannotWrite(int error);

// The blocks written to the open file fd in order, one write each.
// EWriteError when one delivers fewer bytes than asked (ENOSPC where the
// system gave no reason: the medium is full).
void writeBlocks(int fd, const std::vector<WriteBlock> &blocks, const WriteFunction &write);

// A name of the hidden temporaries, ".quillamet-<16 hex digits>.tmp", and of
// the working files written where the file system makes no file without a
// name, ".quillamet-<16 hex digits>.part".
bool isTemporaryName(const char *name);
bool isWorkingName(const char *name);

// The entry at name in the open folder, not followed; none when there is none.
std::optional<FileId> entryId(int folder, const std::string &name);
// Whether the open file fd is the file id names.
bool sameFile(int fd, const std::optional<FileId> &id);
bool isKept(const SaveOptions &options, const FileId &id);

// What a save keeps of the entry it replaces.
struct Replaced {
    bool exists = false;
    bool regular = false;
    mode_t mode = 0;
    uid_t owner = 0;
    gid_t group = 0;
};

// The entry at name, checked: only a regular file someone may write, or a
// link (replaced as an entry), or nothing, may be replaced. EFCreateError
// with shownPath otherwise.
Replaced checkEntry(int folder, const std::string &name, const std::string &shownPath, const SaveOptions &options);

// The new file of one save: without a name, or under a hidden temporary name,
// locked for its whole life so that no clean-up takes it for abandoned. Its
// destruction leaves nothing of it unless it was given its name.
class NewFile {
public:
    // EFCreateError when the file cannot be made.
    NewFile(int folder, std::string name, std::string shownPath, bool namedTemporary);
    ~NewFile();
    NewFile(const NewFile &) = delete;
    NewFile &operator=(const NewFile &) = delete;

    int fd() const { return fd_; }
    const std::string &name() const { return name_; }
    const std::string &shownPath() const { return shownPath_; }

    // Takes the permission bits (without setuid, setgid and sticky) and,
    // where the process may, the owner and group of the file it replaces.
    void keepModeOf(const Replaced &old);
    // The blocks in order, one write each. EWriteError when one is cut short.
    void write(const std::vector<WriteBlock> &blocks, const WriteFunction &write);
    // Gives the file its name, replacing what is there, through steps; to be
    // taken only once its data is on the medium. EFCreateError when it cannot.
    void giveName(SaveSteps &steps);

private:
    void createNamed();
    void keepOwner(const Replaced &old) const;
    void linkTemporary(SaveSteps &steps);
    void renameToTemporary(SaveSteps &steps);
    bool linkAs(SaveSteps &steps, const std::string &name) const;
    void hold(const std::string &name);
    void release();

    int folder_;
    std::string name_, shownPath_;
    int fd_ = -1;
    std::string temporary_;  // the name the file has now, when it has one: working or temporary
    bool working_ = false;   // temporary_ is a working name
    std::unique_ptr<PendingName> pending_;
};

}  // namespace quillamet
