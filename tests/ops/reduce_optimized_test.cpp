// Reduce colors with the diffusion "optimized": the search from
// the fine diffusion's result, as the reduction runs it.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <random>
#include <vector>

#include "ops/perceived_error.h"
#include "ops/reduce.h"
#include "palette_of.h"
#include "touched_up.h"

namespace {

// Checks the optimized diffusion on one small random picture, for both colour matchings. Each pass
// reduces the picture with Floyd-Steinberg as the yardstick, then compares the optimized result
// with it by perceived error against the original. Further reductions of the same picture cover
// repeatability, kept colours and amount 0, and a last one runs with its stop flag already set.
struct Rgb
{
    int r, g, b;
};

ReduceSettings Settings(int matching, int dither)
{
    return ReduceSettings{static_cast<ColorMatching>(matching), static_cast<DitherMethod>(dither)};
}

wxImage Reduce(const wxImage& picture, const GamePalette& palette, const ReduceSettings& settings)
{
    return ReduceColors(picture, palette, settings, 0, 0);
}

bool SamePixels(const wxImage& a, const wxImage& b)
{
    // The validity and size checks come first, so a failed reduction counts as a difference and
    // the byte comparison stays within both buffers.
    return a.IsOk() && b.IsOk() && a.GetSize() == b.GetSize() &&
           std::equal(a.GetData(), a.GetData() + a.GetWidth() * a.GetHeight() * 3, b.GetData());
}

// The diffusion "optimized": Floyd-Steinberg's result searched for a lower
// perceived error, with the palette's colours only, the exact colours kept,
// the same each time; no diffusion at amount 0; nothing when stopped.
TEST(ReduceColors, OptimizedLowersThePerceivedErrorOfItsStart)
{
    std::mt19937 random(53);
    std::uniform_int_distribution<int> byte(0, 255);
    std::vector<Rgb> colors(24);
    for (Rgb& c : colors)
        c = {byte(random), byte(random), byte(random)};
    const GamePalette p = PaletteOf(colors);
    // Draws from the same generator as the colours, so changing the order or number of draws above
    // gives a different picture.
    const wxImage picture = TouchedUp(48, 30, colors, random);
    auto perceived = [&](const wxImage& reduced) {
        return PerceivedError(picture.GetData(), 48 * 3, reduced.GetData(), 48 * 3, 48, 30, 1);
    };
    for (int matching : {kMatchRgb, kMatchLuv})
    {
        const wxImage start = Reduce(picture, p, Settings(matching, kDitherFloydSteinberg));
        const wxImage optimized = Reduce(picture, p, Settings(matching, kDitherOptimized));
        ASSERT_TRUE(optimized.IsOk());
        // A tie or a slight gain is not enough: a start error of 2.0 needs a result below 1.8.
        EXPECT_LT(perceived(optimized), 0.9 * perceived(start)) << matching;
        EXPECT_TRUE(SamePixels(optimized, Reduce(picture, p, Settings(matching, kDitherOptimized))));
        for (int k = 0; k < 48 * 30; ++k)
        {
            const unsigned char* c = optimized.GetData() + k * 3;
            ASSERT_GE(p.ExactIndex(c[0], c[1], c[2]), 0) << k;
        }
        ReduceSettings s = Settings(matching, kDitherOptimized);
        s.keepExact = true;
        const wxImage kept = Reduce(picture, p, s);
        for (int k = 0; k < 48 * 30; ++k)
        {
            const unsigned char* o = picture.GetData() + k * 3;
            // Pixels of other colours are skipped, since the reduction may change them.
            if (p.ExactIndex(o[0], o[1], o[2]) >= 0)
            {
                ASSERT_TRUE(std::equal(o, o + 3, kept.GetData() + k * 3)) << k;
            }
        }
        // Must be cleared again, so that only the method and the amount differ from the plain
        // reduction compared below.
        s.keepExact = false;
        s.ditherAmount = 0;
        EXPECT_TRUE(SamePixels(Reduce(picture, p, s), Reduce(picture, p, Settings(matching, kDitherNone))));
    }
    // Set before the call, and declared outside the control, which holds only a pointer to it.
    const std::atomic<bool> stop{true};
    ReduceControl control;
    control.stop = &stop;
    EXPECT_FALSE(ReduceColors(picture, p, Settings(kMatchLuv, kDitherOptimized), 0, 0, control).IsOk());
}

} // namespace
