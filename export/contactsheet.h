// SPDX-License-Identifier: GPL-3.0-or-later
// A contact sheet: many pictures at 1:1 on one surface, in a grid of up to 8
// columns with a 4-pixel gutter between cells and around them. Every cell has
// the size of the largest picture of the sheet and a caption strip below it;
// a smaller picture lies in the middle of its cell. Each caption ("B01",
// "S12", "C03") is drawn in the 5 x 7 glyphs, centred under its cell. The
// background is a light grey; the sheet is a 15-bit surface, so that it is
// saved as PNG by the same writer as any picture.
#pragma once

#include "picture/surface.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace quillamet {

class ContactSheet {
public:
    static constexpr int MaxColumns = 8, Gutter = 4;
    static constexpr int CaptionGap = 3;  // between a cell's picture area and its caption
    static constexpr int CaptionHeight = 7;
    static constexpr std::uint16_t Background = 24 << 10 | 24 << 5 | 24;
    static constexpr std::uint16_t Ink = 0;

    // A sheet of count cells (at least one), each for a picture of up to
    // width x height. EOutOfResources when the system has no memory for it.
    ContactSheet(std::size_t count, int width, int height);

    // Puts the picture into cell index (0-based, row by row) with its caption.
    void place(std::size_t index, const TBitmap &picture, const std::string &caption);

    const TBitmap &surface() const { return sheet_; }
    int columns() const { return columns_; }
    int rows() const { return rows_; }
    // The top-left corner of a cell, and its size, caption strip included.
    int cellLeft(std::size_t index) const;
    int cellTop(std::size_t index) const;
    int cellWidth() const { return width_; }
    int cellHeight() const { return height_ + CaptionGap + CaptionHeight; }

private:
    void drawCaption(int left, int top, const std::string &caption);

    int width_, height_;
    int columns_, rows_;
    TBitmap sheet_;
};

}  // namespace quillamet
