// Block reads for the decoders.
#include "picture/reading.h"

#include "picture/colour.h"

#include <algorithm>
#include <cstring>

namespace quillamet {

std::unique_ptr<std::uint8_t[]> readLines(TFileStream &stream, int lineSize, int lineCount)
{
    const std::int32_t size = lineSize * lineCount;
    // Every byte is either read or set by repeatShortLine.
    std::unique_ptr<std::uint8_t[]> lines(new std::uint8_t[static_cast<size_t>(size)]);
    repeatShortLine(lines.get(), stream.Read(lines.get(), size), lineSize, lineCount);
    return lines;
}

void repeatShortLine(std::uint8_t *lines, std::int64_t delivered, int lineSize, int lineCount)
{
    const std::int64_t full = std::max<std::int64_t>(delivered, 0) / lineSize;
    if (full >= lineCount)
        return;
    const size_t part = static_cast<size_t>(delivered - full * lineSize);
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
    std::uint8_t bytes[512] = {};
    std::memcpy(bytes, words, static_cast<size_t>(std::clamp<std::int64_t>(delivered, 0, 512)));
    Palette15 palette;
    for (int v = 0; v < 256; ++v)
        palette[v] = ColorWordToPixel15(colorWordAt(bytes + 2 * v));
    return palette;
}

Palette15 readPalette(TFileStream &stream)
{
    std::uint8_t bytes[512];
    const std::int32_t delivered = stream.Read(bytes, sizeof bytes);
    return paletteFromWords(bytes, delivered);
}

}  // namespace quillamet
