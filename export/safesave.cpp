// SPDX-License-Identifier: GPL-3.0-or-later
// Safe saving: the folder saved into, a single save as a batch of one, the
// removal of abandoned temporaries, the save of a path a dialog gave, and the
// write into a file its caller owns.
#include "export/safesave.h"

#include "export/newfile.h"
#include "export/savebatch.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quillamet {

namespace {

// The file that a symbolic link at path leads to, so that the link itself
// stays a link; path itself otherwise.
std::string followLink(const std::string &path)
{
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
        return path;
    const std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.c_str(), nullptr), &std::free);
    if (!real)
        cannotCreate(path, errno);
    return real.get();
}

}  // namespace

std::size_t writeToFile(int fd, const void *data, std::size_t size)
{
    const auto *bytes = static_cast<const std::uint8_t *>(data);
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, bytes + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += std::size_t(n);
    }
    return done;
}

std::optional<FileId> fileIdOf(const std::string &path)
{
    struct stat st;
    if (::stat(path.c_str(), &st) != 0)
        return std::nullopt;
    return FileId{st.st_dev, st.st_ino};
}

std::vector<FileId> fileIdsOf(const std::vector<std::string> &paths)
{
    std::vector<FileId> identities;
    for (const std::string &path : paths)
        if (const auto id = fileIdOf(path))
            identities.push_back(*id);
    return identities;
}

SaveFolder::SaveFolder(const std::string &path, const std::string &shownPath) : shownPath_(shownPath)
{
    fd_ = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // A folder the user may write but not list can still be saved into; only its sync is lost.
    if (fd_ < 0 && errno == EACCES)
        fd_ = ::open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd_ < 0)
        cannotCreate(shownPath, errno);
}

SaveFolder::~SaveFolder()
{
    ::close(fd_);
}

void SaveFolder::save(const std::string &name, const std::string &shownPath, const std::vector<WriteBlock> &blocks,
                      const SaveOptions &options) const
{
    SaveBatch batch(*this, options, {1, BatchMaxBytes});
    batch.add(name, shownPath, blocks);
    batch.flush();
    raiseFirst(batch.takeFailures());
}

void SaveFolder::removeAbandonedTemporaries() const
{
    const int listFd = ::openat(fd_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listFd < 0)
        return;
    struct CloseDir {
        void operator()(DIR *d) const { ::closedir(d); }
    };
    const std::unique_ptr<DIR, CloseDir> dir(::fdopendir(listFd));
    if (!dir) {
        ::close(listFd);
        return;
    }
    while (const dirent *entry = ::readdir(dir.get())) {
        if (!isTemporaryName(entry->d_name) && !isWorkingName(entry->d_name))
            continue;
        int fd = ::openat(fd_, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0 && errno == EACCES)  // a file kept write-only, as the file it replaces was
            fd = ::openat(fd_, entry->d_name, O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        // Locked: a save in progress. Unlocked: its process is gone.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && sameFile(fd, entryId(fd_, entry->d_name)))
            ::unlinkat(fd_, entry->d_name, 0);
        ::close(fd);
    }
}

void saveFileSafely(const std::string &path, const std::vector<WriteBlock> &blocks, const SaveOptions &options)
{
    if (path.empty())
        cannotCreate(path, ENOENT);
    const std::string target = followLink(path);
    const auto slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : target.substr(0, slash);
    const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    const SaveFolder into(folder, path);
    into.removeAbandonedTemporaries();
    into.save(name, path, blocks, options);
}

void writeFileInPlace(const std::string &path, const std::vector<WriteBlock> &blocks, const SaveOptions &options)
{
    // Without O_TRUNC, and not blocking on a FIFO, so that nothing is lost
    // before the file is known to be a regular one that may be written.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666);
    if (fd < 0)
        cannotCreate(path, errno);
    const struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st;
    if (::fstat(fd, &st) != 0)
        cannotCreate(path, errno);
    if (!S_ISREG(st.st_mode))
        cannotCreate(path, S_ISDIR(st.st_mode) ? EISDIR : EINVAL);
    if (isKept(options, FileId{st.st_dev, st.st_ino}))
        cannotCreate(path, EPERM);
    if (::ftruncate(fd, 0) != 0)
        cannotWrite(errno);
    writeBlocks(fd, blocks, options.write);
    if (::fsync(fd) != 0)
        cannotWrite(errno);
}

}  // namespace quillamet
