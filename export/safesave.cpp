// Safe saving through a temporary file in the target's folder.
//
// No fsync: like other desktop programs we rely on rename over the old file
// for atomicity and leave durability across a power cut to the file system.
#include "export/safesave.h"

#include "picture/errors.h"
#include "picture/messages.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quillamet {

namespace {

[[noreturn]] void cannotCreate(const std::string &path)
{
    throw EFCreateError(formatMessage(msg::FCreateError, path));
}

// The file a save replaces: the path, or the file a symbolic link there names,
// so that the link itself stays a link.
std::string resolveTarget(const std::string &path)
{
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
        return path;
    const std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.c_str(), nullptr), &std::free);
    if (!real)
        cannotCreate(path);
    return real.get();
}

// The mode of the existing file at target, which the new file keeps, or none
// for a new file. The write bits of the mode are checked ourselves because
// root may write any file, and a file the user made read-only must stay so.
std::optional<mode_t> existingFileMode(const std::string &target, const std::string &path)
{
    struct stat st;
    if (::stat(target.c_str(), &st) != 0) {
        if (errno == ENOENT)
            return std::nullopt;  // a missing folder shows when the temporary file is made
        cannotCreate(path);
    }
    if (!S_ISREG(st.st_mode) || (st.st_mode & 0222) == 0
        || ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0)
        cannotCreate(path);
    return st.st_mode & 07777;
}

std::string folderOf(const std::string &target)
{
    const auto slash = target.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : target.substr(0, slash);
}

// For the temporary file's name; the kernel's generator costs a system call
// where std::random_device costs many times that to set up.
unsigned randomNumber()
{
    unsigned value = 0;
    if (::getrandom(&value, sizeof value, GRND_NONBLOCK) != ssize_t(sizeof value))
        value ^= unsigned(::getpid()) ^ unsigned(reinterpret_cast<std::uintptr_t>(&value));
    return value;
}

// A new, hidden file beside the target; removed again unless moved into place.
class TemporaryFile {
public:
    TemporaryFile(const std::string &folder, const std::string &path)
    {
        for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
            char name[32];
            std::snprintf(name, sizeof name, "/.quillamet-%08x.tmp", randomNumber());
            path_ = folder + name;
            // Mode 0666 so that the umask decides, as for any new file.
            fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (fd_ < 0 && errno != EEXIST)
                break;
        }
        if (fd_ < 0) {
            path_.clear();
            cannotCreate(path);
        }
    }
    ~TemporaryFile()
    {
        if (fd_ >= 0)
            ::close(fd_);
        if (!path_.empty())
            ::unlink(path_.c_str());
    }
    TemporaryFile(const TemporaryFile &) = delete;
    TemporaryFile &operator=(const TemporaryFile &) = delete;

    int fd() const { return fd_; }
    // Some file systems report a failed write only when the file is closed.
    bool close()
    {
        const int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0;
    }
    bool moveTo(const std::string &target)
    {
        if (::rename(path_.c_str(), target.c_str()) != 0)
            return false;
        path_.clear();
        return true;
    }

private:
    int fd_ = -1;
    std::string path_;
};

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

void saveFileSafely(const std::string &path, const std::vector<WriteBlock> &blocks, const WriteFunction &write)
{
    if (path.empty())
        cannotCreate(path);
    const std::string target = resolveTarget(path);
    const std::optional<mode_t> mode = existingFileMode(target, path);
    TemporaryFile file(folderOf(target), path);
    if (mode && ::fchmod(file.fd(), *mode) != 0)
        cannotCreate(path);
    for (const WriteBlock &block : blocks)
        if (write(file.fd(), block.data, block.size) != block.size)
            throw EWriteError(msg::WriteError);
    if (!file.close())
        throw EWriteError(msg::WriteError);
    if (!file.moveTo(target))
        cannotCreate(path);
}

}  // namespace quillamet
