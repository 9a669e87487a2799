// SPDX-License-Identifier: GPL-3.0-or-later
// The conversion kernels of every instruction set against the one-pixel
// conversions, and the display copy of a picture.
#include "picture/colour.h"
#include "picture/display.h"
#include "picture/pixelkernels.h"
#include "picture/surface.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

using namespace quillamet;

namespace {

// The display colour of a 15-bit pixel, channel by channel.
std::uint32_t displayColour(std::uint16_t pixel)
{
    auto widen = [](unsigned v) { return (v << 3) | (v >> 2); };
    const unsigned r = pixel >> 10 & 31, g = pixel >> 5 & 31, b = pixel & 31;
    return 0xFF000000u | widen(r) << 16 | widen(g) << 8 | widen(b);
}

TEST(DisplayColour, ChannelsWidenFromZeroToFull)
{
    const std::pair<std::uint16_t, std::uint32_t> cases[] = {
        {0x0000, 0xFF000000}, {0x7FFF, 0xFFFFFFFF}, {0x7C00, 0xFFFF0000}, {0x03E0, 0xFF00FF00},
        {0x001F, 0xFF0000FF}, {0x4210, 0xFF848484}, {0x8000, 0xFF000000}, {0x5224, 0xFFA58C21},
    };
    for (const auto &[pixel, colour] : cases)
        EXPECT_EQ(displayColour(pixel), colour) << std::hex << pixel;
}

class KernelTest : public testing::TestWithParam<InstructionSet> {
protected:
    void SetUp() override
    {
        kernels_ = pixelKernelsFor(GetParam());
        if (!kernels_)
            GTEST_SKIP() << "this processor cannot run these kernels";
    }
    const PixelKernels &kernels() const { return *kernels_; }

private:
    const PixelKernels *kernels_ = nullptr;
};

TEST_P(KernelTest, EveryColourWordGivesItsPixel)
{
    std::vector<std::uint8_t> words(2 * 0x10000);
    for (std::size_t w = 0; w < 0x10000; ++w)
        words[2 * w] = std::uint8_t(w >> 8), words[2 * w + 1] = std::uint8_t(w);
    std::vector<std::uint16_t> pixels(0x10000);
    kernels().colorWordsToPixels15(words.data(), 0x10000, pixels.data());
    for (std::size_t w = 0; w < 0x10000; ++w)
        ASSERT_EQ(pixels[w], ColorWordToPixel15(std::uint16_t(w))) << std::hex << w;
}

TEST_P(KernelTest, EveryPixelGivesItsDisplayColour)
{
    std::vector<std::uint16_t> pixels(0x10000);
    for (std::size_t p = 0; p < 0x10000; ++p)
        pixels[p] = std::uint16_t(p);
    std::vector<std::uint32_t> out(0x10000);
    kernels().pixels15ToRgb32(pixels.data(), 0x10000, out.data());
    for (std::size_t p = 0; p < 0x10000; ++p)
        ASSERT_EQ(out[p], displayColour(std::uint16_t(p))) << std::hex << p;
}

// Runs of every length around the vector widths, from every offset within a
// vector, between guards that must stay as they were.
TEST_P(KernelTest, RunsOfAnyLengthAndAlignmentWriteExactlyTheirPixels)
{
    constexpr std::size_t kGuard = 40;
    const std::size_t lengths[] = {0, 1, 2, 7, 8, 9, 15, 16, 17, 23, 24, 31, 32, 33, 47, 48, 49, 320};
    std::mt19937 random(9);
    for (const std::size_t count : lengths) {
        for (std::size_t offset = 0; offset < 4; ++offset) {
            SCOPED_TRACE(testing::Message() << "count " << count << " offset " << offset);
            const std::size_t size = offset + count + kGuard;
            std::vector<std::uint8_t> words(2 * size);
            std::vector<std::uint16_t> pixels(size);
            for (auto &b : words)
                b = std::uint8_t(random());
            for (auto &p : pixels)
                p = std::uint16_t(random());
            std::vector<std::uint16_t> expected15 = pixels;
            std::vector<std::uint32_t> out(size, 0xDEADBEEF), expected32 = out;
            for (std::size_t i = offset; i < offset + count; ++i) {
                expected15[i] = ColorWordToPixel15(colorWordAt(&words[2 * i]));
                expected32[i] = displayColour(pixels[i]);
            }
            kernels().pixels15ToRgb32(pixels.data() + offset, count, out.data() + offset);
            kernels().colorWordsToPixels15(words.data() + 2 * offset, count, pixels.data() + offset);
            EXPECT_EQ(out, expected32);
            EXPECT_EQ(pixels, expected15);
        }
    }
}

std::string setName(const testing::TestParamInfo<InstructionSet> &info)
{
    switch (info.param) {
    case InstructionSet::Plain: return "Plain";
    case InstructionSet::Sse2: return "Sse2";
    case InstructionSet::Avx2: return "Avx2";
    }
    return "Unknown";
}

INSTANTIATE_TEST_SUITE_P(InstructionSets, KernelTest,
                         testing::Values(InstructionSet::Plain, InstructionSet::Sse2, InstructionSet::Avx2), setName);

TEST(PixelKernels, TheChosenSetRunsHere)
{
    const PixelKernels &best = pixelKernels();
    const InstructionSet sets[] = {InstructionSet::Avx2, InstructionSet::Sse2, InstructionSet::Plain};
    const PixelKernels *expected = nullptr;
    for (const InstructionSet set : sets)
        if (!expected)
            expected = pixelKernelsFor(set);
    EXPECT_EQ(&best, expected) << best.name;
}

TEST(LookupPixels, EachIndexSelectsItsPaletteEntry)
{
    std::uint16_t palette[256];
    for (int v = 0; v < 256; ++v)
        palette[v] = std::uint16_t(0x7FFF - 97 * v);
    std::vector<std::uint8_t> indices(300);
    for (std::size_t i = 0; i < indices.size(); ++i)
        indices[i] = std::uint8_t(255 - i * 7);
    for (const std::size_t count : {std::size_t(0), std::size_t(5), std::size_t(8), std::size_t(13), indices.size()}) {
        std::vector<std::uint16_t> pixels(indices.size() + 1, 0xAAAA);
        lookupPixels(indices.data(), count, palette, pixels.data());
        for (std::size_t i = 0; i < pixels.size(); ++i)
            ASSERT_EQ(pixels[i], i < count ? palette[indices[i]] : 0xAAAA) << "count " << count << " pixel " << i;
    }
}

// Pictures of odd and even widths, so rows with and without padding; out rows
// are wider than the picture, and what lies beyond a row stays untouched.
TEST(ToDisplay32, RowsTopFirstAtTheStrideInDisplayColours)
{
    const std::pair<int, int> sizes[] = {{1, 1}, {5, 3}, {17, 2}, {48, 48}, {320, 7}};
    std::mt19937 random(32);
    for (const auto &[width, height] : sizes) {
        SCOPED_TRACE(testing::Message() << width << " x " << height);
        TBitmap picture;
        sizePicture(picture, width, height);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                picture.ScanLine(y)[x] = std::uint16_t(random() & 0x7FFF);
        const std::size_t stride = std::size_t(width) + 3;
        std::vector<std::uint32_t> out(stride * std::size_t(height) + 1, 0x12345678), expected = out;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                expected[std::size_t(y) * stride + std::size_t(x)] = displayColour(picture.ScanLine(y)[x]);
        toDisplay32(picture, out.data(), stride);
        EXPECT_EQ(out, expected);
    }
}

TEST(ToDisplay32, EmptyPictureWritesNothing)
{
    TBitmap picture;
    std::uint32_t out = 7;
    toDisplay32(picture, &out, 0);
    EXPECT_EQ(out, 7u);
}

}  // namespace
