// SPDX-License-Identifier: GPL-3.0-or-later
// Laying out and drawing a contact sheet.
#include "export/contactsheet.h"

#include "picture/glyphs.h"

#include <algorithm>
#include <cstring>

namespace quillamet {

ContactSheet::ContactSheet(std::size_t count, int width, int height)
    : width_(width), height_(height), columns_(int(std::clamp<std::size_t>(count, 1, MaxColumns))),
      rows_(int((std::max<std::size_t>(count, 1) + std::size_t(columns_) - 1) / std::size_t(columns_)))
{
    sheet_.setWidth(Gutter + columns_ * (cellWidth() + Gutter));
    sheet_.setHeight(Gutter + rows_ * (cellHeight() + Gutter));
    for (int y = 0; y < sheet_.Height(); ++y)
        std::fill_n(sheet_.ScanLine(y), sheet_.Width(), Background);
}

int ContactSheet::cellLeft(std::size_t index) const
{
    return Gutter + int(index % std::size_t(columns_)) * (cellWidth() + Gutter);
}

int ContactSheet::cellTop(std::size_t index) const
{
    return Gutter + int(index / std::size_t(columns_)) * (cellHeight() + Gutter);
}

void ContactSheet::place(std::size_t index, const TBitmap &picture, const std::string &caption)
{
    const int left = cellLeft(index), top = cellTop(index);
    // A picture larger than a cell would be a caller's mistake: cut to the cell.
    const int w = std::min(picture.Width(), width_), h = std::min(picture.Height(), height_);
    const int x = left + (width_ - w) / 2, y = top + (height_ - h) / 2;
    for (int row = 0; row < h; ++row)
        std::memcpy(sheet_.ScanLine(y + row) + x, picture.ScanLine(row), std::size_t(w) * 2);
    const int captionWidth = int(caption.size()) * (GlyphWidth + 1) - 1;
    drawCaption(left + std::max(0, (width_ - captionWidth) / 2), top + height_ + CaptionGap, caption);
}

// One pixel between glyphs, cut at the cell's right edge.
void ContactSheet::drawCaption(int left, int top, const std::string &caption)
{
    const int right = left + width_;
    for (int gy = 0; gy < GlyphHeight; ++gy) {
        std::uint16_t *row = sheet_.ScanLine(top + gy);
        for (std::size_t i = 0; i < caption.size(); ++i) {
            const char *shape = glyph5x7(caption[i]);
            for (int gx = 0; gx < GlyphWidth; ++gx) {
                const int x = left + int(i) * (GlyphWidth + 1) + gx;
                if (x < right && shape[gy * GlyphWidth + gx] == '1')
                    row[x] = Ink;
            }
        }
    }
}

}  // namespace quillamet
