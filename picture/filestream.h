// TFileStream: the read-only file stream through which the decoders read the
// data file. Opening fails with EFOpenError; reading never fails: a read near
// or past the end of the file delivers fewer bytes, or none.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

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
    ~TFileStream();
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

private:
    int fd_ = -1;
    std::unique_ptr<DiscImageFile> image_;  // set instead of fd_ for a disc image
    std::int64_t position_ = 0;
};

}  // namespace quillamet
