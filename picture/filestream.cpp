// SPDX-License-Identifier: GPL-3.0-or-later
// The read-only file stream on POSIX file descriptors.
#include "picture/filestream.h"

#include "picture/discimage.h"
#include "picture/errors.h"
#include "picture/messages.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quillamet {

TFileStream::TFileStream(const std::string &path)
{
    // O_NONBLOCK keeps the open of a FIFO or a device from waiting; such an
    // entry is refused below anyway.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    struct stat st {};
    if (fd >= 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        fd_ = fd;
        return;
    }
    // Why the path is no plain file, for a caller that names the reason.
    const int error = fd < 0 ? errno : S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    if (fd >= 0)
        ::close(fd);
    if (const auto image = imageOfDataPath(path))
        image_ = DiscImageFile::open(*image);
    if (!image_)
        throw EFOpenError(formatMessage(msg::FOpenError, path), error);
}

TFileStream::~TFileStream()
{
    if (fd_ >= 0)
        ::close(fd_);
}

ssize_t TFileStream::readAt(void *buffer, std::size_t count, std::int64_t offset) noexcept
{
    // A disc image delivers what it could; it reports no failure of its own.
    if (image_)
        return image_->read(offset, buffer, static_cast<std::int32_t>(count));
    return ::pread(fd_, buffer, count, offset);
}

std::int32_t TFileStream::Read(void *buffer, std::int32_t count) noexcept
{
    if (count <= 0 || position_ < 0)
        return 0;
    auto *out = static_cast<char *>(buffer);
    std::int32_t done = 0;
    while (done < count) {
        const ssize_t got = readAt(out + done, static_cast<size_t>(count - done), position_ + done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0 && readError_ == 0)
            readError_ = errno;
        if (got <= 0)
            break;
        done += static_cast<std::int32_t>(got);
    }
    position_ += done;
    return done;
}

}  // namespace quillamet
