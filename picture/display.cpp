// SPDX-License-Identifier: GPL-3.0-or-later
// The display copy of a picture, row by row through the conversion kernels.
#include "picture/display.h"

#include "picture/pixelkernels.h"

namespace quillamet {

void toDisplay32(const TBitmap &picture, std::uint32_t *out, std::size_t outStride)
{
    const auto convert = pixelKernels().pixels15ToRgb32;
    const std::size_t width = std::size_t(picture.Width());
    for (int y = 0; y < picture.Height(); ++y)
        convert(picture.ScanLine(y), width, out + std::size_t(y) * outStride);
}

}  // namespace quillamet
