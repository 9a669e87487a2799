// SPDX-License-Identifier: GPL-3.0-or-later
// The fuzz target's data file: one flat buffer of content at an offset in a
// file of zeros, reused from case to case. It answers like SparseFile.
#pragma once

#include "picture/datafile.h"
#include "tests/support/pictures.h"

#include <cstdint>
#include <vector>

namespace quillamet::fuzz {

class FlatFile {
public:
    // The file: zeros, then content from `start` on; it ends with the content.
    void assign(std::int64_t start, const std::uint8_t *content, std::size_t size)
    {
        start_ = start;
        bytes_.assign(content, content + size);
        size_ = size == 0 ? 0 : start + std::int64_t(size);
    }
    // The byte at p, or -1 at and past the end of the file.
    int at(std::int64_t p) const
    {
        if (p < 0 || p >= size_)
            return -1;
        return p < start_ ? 0 : bytes_[std::size_t(p - start_)];
    }
    // What one read of count bytes at p delivers, into out (reused); returns how many.
    std::int64_t read(std::int64_t p, std::int64_t count, std::vector<std::uint8_t> &out) const
    {
        out.clear();
        for (std::int64_t i = p; p >= 0 && i < p + count && i < size_; ++i)
            out.push_back(std::uint8_t(at(i)));
        return std::int64_t(out.size());
    }
    std::vector<std::uint8_t> read(std::int64_t p, std::int64_t count) const
    {
        std::vector<std::uint8_t> out;
        read(p, count, out);
        return out;
    }

private:
    std::int64_t start_ = 0, size_ = 0;
    std::vector<std::uint8_t> bytes_;
};

// The reference decoders' picture of the record at base; built apart from
// the fuzz target, without its coverage instrumentation.
test::Pixels referencePicture(TGenre genre, const FlatFile &file, std::int64_t base);

}  // namespace quillamet::fuzz
