// SPDX-License-Identifier: GPL-3.0-or-later
// Records as read, the short-line rule and palettes.
#include "picture/reading.h"

#include "picture/layout.h"
#include "picture/pixelkernels.h"

#include <algorithm>
#include <cstring>

namespace quillamet {

RecordBytes readRecord(TFileStream &stream, std::int64_t position, std::int32_t size)
{
    RecordBytes record;
    // Left uninitialised: only the delivered bytes are ever looked at.
    record.bytes.reset(new std::uint8_t[static_cast<size_t>(size)]);
    stream.setPosition(position);
    record.delivered = stream.Read(record.bytes.get(), size);
    return record;
}

void repeatShortLine(std::uint8_t *lines, std::int64_t delivered, int lineSize, int lineCount)
{
    const std::int64_t full = std::max<std::int64_t>(delivered, 0) / lineSize;
    if (full >= lineCount)
        return;
    const size_t part = static_cast<size_t>(std::max<std::int64_t>(delivered, 0) - full * lineSize);
    std::uint8_t *cut = lines + full * lineSize;
    if (full > 0)
        std::memcpy(cut + part, cut - lineSize + part, lineSize - part);
    else
        std::memset(cut + part, 0, lineSize - part);
    for (std::uint8_t *line = cut + lineSize; line < lines + std::int64_t{lineSize} * lineCount; line += lineSize)
        std::memcpy(line, cut, lineSize);
}

Palette15 paletteFromWords(const std::uint8_t *words, std::int64_t delivered)
{
    std::uint8_t bytes[PaletteSize] = {};
    if (delivered > 0)
        std::memcpy(bytes, words, static_cast<size_t>(std::min<std::int64_t>(delivered, PaletteSize)));
    Palette15 palette;
    pixelKernels().colorWordsToPixels15(bytes, palette.size(), palette.data());
    return palette;
}

}  // namespace quillamet
