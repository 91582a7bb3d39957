// The perceived error held to figures of an independent implementation of
// the same eye model (the S-CIELAB measure of the quality measurements,
// quality_table.py's metrics(), in numpy), on small fixed pictures.
#include <gtest/gtest.h>

#include <vector>

#include "ops/perceived_error.h"

namespace {

// The pictures the reference figures were computed for: a pattern and the
// same pattern with each component rounded to a multiple of 51.
std::vector<unsigned char> Pattern(int w, int h, int seed)
{
    std::vector<unsigned char> rgb;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            rgb.push_back(static_cast<unsigned char>((x * 37 + y * 11 + seed * 5) % 256));
            rgb.push_back(static_cast<unsigned char>((x * x * 3 + y * 7 * seed) % 256));
            rgb.push_back(static_cast<unsigned char>(((x ^ y) * 29 + seed * 40) % 256));
        }
    return rgb;
}

std::vector<unsigned char> Rounded(std::vector<unsigned char> rgb)
{
    for (unsigned char& c : rgb)
        c = static_cast<unsigned char>((c + 25) / 51 * 51);
    return rgb;
}

TEST(PerceivedError, MatchesTheReferenceImplementation)
{
    // w, h, seed, at 19 and at 38 pixels a degree. 5 x 3 is reflected more
    // than once at its edges; 37 x 40 and 160 x 80 span several strips.
    const struct
    {
        int w, h, seed;
        double at19, at38;
    } cases[] = {
        {5, 3, 1, 1.7266903331, 1.1912259845},
        {24, 13, 2, 1.6131391388, 1.0184322659},
        {37, 40, 3, 1.7241249952, 1.0049354199},
        {160, 80, 4, 1.8692438061, 1.2301027782},
    };
    for (const auto& c : cases)
    {
        const std::vector<unsigned char> a = Pattern(c.w, c.h, c.seed), b = Rounded(a);
        const size_t stride = static_cast<size_t>(c.w) * 3;
        for (unsigned threads : {1u, 3u})
        {
            EXPECT_NEAR(PerceivedError(a.data(), stride, b.data(), stride, c.w, c.h, threads), c.at19, 1e-7)
                << c.w << "x" << c.h << " on " << threads;
            EXPECT_NEAR(PerceivedError(a.data(), stride, b.data(), stride, c.w, c.h, threads, 38.0), c.at38, 1e-7)
                << c.w << "x" << c.h << " on " << threads;
        }
        EXPECT_EQ(PerceivedError(a.data(), stride, a.data(), stride, c.w, c.h, 1), 0);
    }
}

TEST(PerceivedError, Ciede2000OfPublishedPairs)
{
    // Pairs of the CIEDE2000 test data of Sharma, Wu and Dalal.
    const struct
    {
        double lab1[3], lab2[3], difference;
    } pairs[] = {
        {{50, 2.6772, -79.7751}, {50, 0, -82.7485}, 2.0425},
        {{50, 0, 0}, {50, -1, 2}, 2.3669},
        {{50, 2.49, -0.001}, {50, -2.49, 0.0009}, 7.1792},
        {{50, 2.5, 0}, {73, 25, -18}, 27.1492},
        {{60.2574, -34.0099, 36.2677}, {60.4626, -34.1751, 39.4387}, 1.2644},
    };
    for (const auto& p : pairs)
    {
        EXPECT_NEAR(Ciede2000(p.lab1, p.lab2), p.difference, 5e-5);
        EXPECT_NEAR(Ciede2000(p.lab2, p.lab1), p.difference, 5e-5);
    }
}

TEST(PerceivedError, EyeModelTapsAndReflection)
{
    const EyeModel eye;
    EXPECT_EQ(eye.radius, 9); // 19 taps at 19 pixels a degree
    ASSERT_EQ(eye.gaussians.size(), 7u);
    for (const EyeGaussian& g : eye.gaussians)
    {
        double sum = 0;
        for (double t : g.taps)
            sum += t;
        EXPECT_NEAR(sum, 1, 1e-12);
        EXPECT_DOUBLE_EQ(g.taps.front(), g.taps.back());
    }
    EXPECT_EQ(EyeModel(38).radius, 18);
    const int reflected[][3] = {{-1, 5, 0}, {-3, 5, 2}, {5, 5, 4}, {7, 5, 2}, {-4, 2, 0}, {-3, 2, 1}, {4, 2, 0}};
    for (const auto& r : reflected)
        EXPECT_EQ(ReflectIndex(r[0], r[1]), r[2]) << r[0] << " of " << r[1];
}

} // namespace
