// SPDX-License-Identifier: GPL-3.0-or-later
// TFileStream: the read-only file stream through which the decoders read the
// data file. Opening fails with EFOpenError; reading never raises: a read near
// or past the end of the file delivers fewer bytes, or none, and so does one
// that the system refuses, which the stream remembers for a caller that asks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include <sys/types.h>

namespace quillamet {

class DiscImageFile;

class TFileStream {
public:
    // Opens an existing regular file for reading only, or, for a path
    // "<image>/2" whose <image> is a disc image, the file "2" in the image's
    // root, which then reads as that file would. Anything else at the path
    // (nothing, a folder, a FIFO, a device, an image without a file "2") is an
    // EFOpenError whose message holds the path as given. Never blocks: a FIFO
    // without a writer is refused, not waited for.
    explicit TFileStream(const std::string &path);
    virtual ~TFileStream();
    TFileStream(const TFileStream &) = delete;
    TFileStream &operator=(const TFileStream &) = delete;

    // Any position is accepted, also one past the end of the file.
    void setPosition(std::int64_t position) { position_ = position; }
    std::int64_t Position() const { return position_; }

    // Reads up to count bytes at the position into buffer and advances the
    // position by what was delivered, which it returns. Bytes of the buffer
    // past what was delivered are left as they were. A failed read, and one at
    // a negative position, returns 0.
    std::int32_t Read(void *buffer, std::int32_t count) noexcept;

    // The system's error number (errno) of the first read it refused since
    // the open, 0 when none was refused. The end of the file is no error.
    int readError() const noexcept { return readError_; }

protected:
    // One read of the system at an absolute offset: the bytes delivered, 0 at
    // the end of the file, -1 with errno set when it fails. Tests replace it
    // to make reads short or fail.
    virtual ssize_t readAt(void *buffer, std::size_t count, std::int64_t offset) noexcept;

private:
    int fd_ = -1;
    std::unique_ptr<DiscImageFile> image_;  // set instead of fd_ for a disc image
    std::int64_t position_ = 0;
    int readError_ = 0;
};

}  // namespace quillamet
