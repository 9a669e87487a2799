// SPDX-License-Identifier: GPL-3.0-or-later
// TBitmap: a 15-bit picture surface that owns its pixels. The rows lie in
// memory bottom-up with 4-byte alignment, as a 16-bit device-independent
// bitmap, so they can be displayed and written to a BMP file as they are;
// ScanLine(0) is nonetheless the top row.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace quillamet {

// Left, Top, Right, Bottom; the right and bottom edges are not included.
struct TRect {
    int Left, Top, Right, Bottom;
    int width() const { return Right - Left; }
    int height() const { return Bottom - Top; }
};

class TBitmap;

// Drawing on a surface with a white solid brush.
class TCanvas {
public:
    explicit TCanvas(TBitmap &bitmap) : bitmap_(bitmap) {}
    void FillRect(const TRect &rect);

private:
    TBitmap &bitmap_;
};

class TBitmap {
public:
    int Width() const { return width_; }
    int Height() const { return height_; }
    // Sizing keeps the pixels that the old and the new size share; new ones are 0.
    // A size the system cannot provide raises EOutOfResources.
    void setWidth(int width) { resize(width, height_); }
    void setHeight(int height) { resize(width_, height); }
    bool Empty() const { return width_ == 0 || height_ == 0; }

    // Row 0 is the top row. A row outside 0..Height-1 raises EInvalidGraphicOperation.
    // Inline, as the decoders take one row at a time.
    std::uint16_t *ScanLine(int row)
    {
        if (row < 0 || row >= height_)
            throwRowOutOfRange();
        return rowAt(row);
    }
    const std::uint16_t *ScanLine(int row) const { return const_cast<TBitmap *>(this)->ScanLine(row); }

    TCanvas Canvas() { return TCanvas(*this); }

    // The rows as stored, bottom row first.
    int bytesPerLine() const { return bytesPerLine(width_); }
    static int bytesPerLine(int width) { return (width * 16 + 31) / 32 * 4; }
    const std::uint8_t *bits() const { return reinterpret_cast<const std::uint8_t *>(pixels_.data()); }
    std::size_t sizeInBytes() const { return pixels_.size() * 2; }

private:
    void resize(int width, int height);
    [[noreturn]] static void throwRowOutOfRange();
    static std::size_t wordsPerLine(int width) { return std::size_t(bytesPerLine(width)) / 2; }
    std::uint16_t *rowAt(int row) { return pixels_.data() + std::size_t(height_ - 1 - row) * wordsPerLine(width_); }

    int width_ = 0;
    int height_ = 0;
    std::vector<std::uint16_t> pixels_;

    friend class TCanvas;
};

// Width, then Height; a surface is always 15-bit.
void sizePicture(TBitmap &bitmap, int width, int height);

}  // namespace quillamet
