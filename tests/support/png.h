// SPDX-License-Identifier: GPL-3.0-or-later
// The tests' reader of PNG files, on libspng's decoder: the header as stored
// and the pixels as 8-bit red, green and blue, top row first.
#pragma once

#include "tests/support/files.h"

#include <spng.h>

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace quillamet::test {

struct Png {
    spng_ihdr header{};
    std::vector<std::uint8_t> rgb;
    int width() const { return int(header.width); }
    int height() const { return int(header.height); }
    const std::uint8_t *at(int x, int y) const { return &rgb[(std::size_t(y) * header.width + std::size_t(x)) * 3]; }
};

// The PNG file held in bytes; what names it in the exception it throws.
inline Png decodePng(const std::vector<std::uint8_t> &bytes, const std::string &what)
{
    const std::unique_ptr<spng_ctx, void (*)(spng_ctx *)> context(spng_ctx_new(0), spng_ctx_free);
    Png png;
    std::size_t size = 0;
    if (!context || spng_set_png_buffer(context.get(), bytes.data(), bytes.size())
        || spng_get_ihdr(context.get(), &png.header) || spng_decoded_image_size(context.get(), SPNG_FMT_RGB8, &size))
        throw std::runtime_error("not a PNG: " + what);
    png.rgb.resize(size);
    if (spng_decode_image(context.get(), png.rgb.data(), size, SPNG_FMT_RGB8, 0))
        throw std::runtime_error("PNG does not decode: " + what);
    return png;
}

inline Png readPng(const std::string &path)
{
    return decodePng(readBytes(path), path);
}

}  // namespace quillamet::test
