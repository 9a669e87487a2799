// SPDX-License-Identifier: GPL-3.0-or-later
// A data file stream whose reads misbehave as a bad disc's do: each system
// read delivers at most a few bytes, or fails with an error number for the
// bytes of a range of the file.
#pragma once

#include "picture/errors.h"
#include "picture/filestream.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>

namespace quillamet::test {

// The message of the open error for path, or "opened" when it opens.
inline std::string openError(const std::string &path)
{
    try {
        TFileStream s(path);
    } catch (const EFOpenError &e) {
        return e.what();
    }
    return "opened";
}

struct ReadTrouble {
    std::size_t chunk = std::numeric_limits<std::size_t>::max();  // most bytes one system read delivers
    std::int64_t failFrom = 0, failTo = 0;                        // reads of [failFrom, failTo) fail
    int error = EIO;
};

class TroubledStream : public TFileStream {
public:
    TroubledStream(const std::string &path, const ReadTrouble &trouble) : TFileStream(path), trouble_(trouble) {}

    static std::unique_ptr<TFileStream> open(const std::string &path, const ReadTrouble &trouble)
    {
        return std::make_unique<TroubledStream>(path, trouble);
    }

protected:
    ssize_t readAt(void *buffer, std::size_t count, std::int64_t offset) noexcept override
    {
        if (offset >= trouble_.failFrom && offset < trouble_.failTo) {
            errno = trouble_.error;
            return -1;
        }
        if (offset < trouble_.failFrom && offset + std::int64_t(count) > trouble_.failFrom)
            count = std::size_t(trouble_.failFrom - offset);  // up to the bad bytes, as a disc delivers
        return TFileStream::readAt(buffer, std::min(count, trouble_.chunk), offset);
    }

private:
    ReadTrouble trouble_;
};

}  // namespace quillamet::test
