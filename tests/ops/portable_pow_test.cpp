#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>

#include "ops/color_space.h"
#include "ops/portable_pow.h"

namespace {

uint64_t Bits(double v)
{
    uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return bits;
}

// Powers whose exact value lies close to a rounding boundary, where glibc's
// pow or the Windows runtime's pow goes the wrong way. The expected values
// are the exact powers rounded to the nearest double, computed with 80-digit
// decimal arithmetic.
TEST(PortablePow, RoundsHardCasesToTheNearestDouble)
{
    const struct
    {
        double x, y, expected;
    } cases[] = {
        // the cube roots of lightness (glibc rounds these the wrong way)
        {0x1.b9fda4ae50e9ep-6, 0.3333333333333333, 0x1.331cd73821786p-2},
        {0x1.02d91d636e5c3p-6, 0.3333333333333333, 0x1.00f2247a9c119p-2},
        {0x1.ad14f1c6143ap-5, 0.3333333333333333, 0x1.7f2226609ee78p-2},
        // the sRGB encoding
        {0x1.989cef04f90b8p-4, 0.4166666666666667, 0x1.87eb5be882d7dp-2},
        {0x1.17ade992d8968p-4, 0.4166666666666667, 0x1.4ea697e304aa3p-2},
        {0x1.3d1324562da5p-3, 0.4166666666666667, 0x1.d6af37e31ba62p-2},
        // far from 1, both ways
        {0x1.4e25132aea5f8p-71, 0x1.14c1bacf914c2p-3, 0x1.5f7d90dffd03cp-10},
        {0x1.6d095a44498b3p+31, 0x1.7914c1bacf915p+4, 0x1.9427894b0eeb5p+742},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Bits(PortablePow(c.x, c.y)), Bits(c.expected)) << std::hexfloat << c.x << " ^ " << c.y;
}

TEST(PortablePow, ExactPowersAndSpecialCasesAreExact)
{
    const struct
    {
        double x, y, expected;
    } cases[] = {
        {2, 10, 1024},     {10, 2, 100},         {9, 0.5, 3},  {0.25, 0.5, 0.5},
        {0x1p-900, 0.5, 0x1p-450}, {1, 123.456, 1}, {0.7, 0, 1},  {0, 2.4, 0},
        {8, -1, 0.125},    {HUGE_VAL, 0.5, HUGE_VAL},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PortablePow(c.x, c.y), c.expected) << c.x << " ^ " << c.y;
    EXPECT_TRUE(std::isnan(PortablePow(-2, 0.5)));
}

// Lightness of colours where glibc and the Windows runtime disagree (each is
// wrong on some of them); the expected values use the nearest double of the
// cube root, as above.
TEST(PortablePow, LightnessIsTheSameOnEveryMachine)
{
    const struct
    {
        int r, g, b;
        double L;
    } cases[] = {
        {0, 18, 102, 0x1.7cd7f1a1cf3cep+3},  {0, 18, 111, 0x1.a36dc43c75bfap+3},
        {0, 21, 211, 0x1.b66de58f2003ap+4},  {0, 27, 84, 0x1.83a96d879cb1ep+3},
        {0, 31, 63, 0x1.716256c88c45ap+3},   {0, 32, 83, 0x1.b2652db995ef8p+3},
        {0, 32, 157, 0x1.5d29af1c31f02p+4},  {0, 34, 211, 0x1.d04ef4c3277d8p+4},
        {0, 35, 238, 0x1.05211a3a42cf4p+5},  {0, 47, 239, 0x1.1431811f06378p+5},
        {0, 50, 237, 0x1.164fef959f258p+5},  {0, 53, 216, 0x1.07640b19913d6p+5},
    };
    for (const auto& c : cases)
    {
        LuvColor luv;
        RgbToLuv(static_cast<unsigned char>(c.r), static_cast<unsigned char>(c.g),
                 static_cast<unsigned char>(c.b), luv);
        EXPECT_EQ(Bits(luv.L), Bits(c.L)) << c.r << "," << c.g << "," << c.b;
    }
}

#ifdef __GLIBC__
// The pictures made so far used glibc's pow. Where the two differ, it is by
// one unit in the last place, never more; the colour tests check that no
// chosen palette colour changes.
TEST(PortablePow, DiffersFromGlibcByAtMostOneUnitInTheLastPlace)
{
    const double exponents[] = {2.4, 0.4166666666666667, 0.3333333333333333};
    for (double y : exponents)
    {
        int differing = 0;
        for (int i = 1; i <= 20000; ++i)
        {
            const double x = i / 20000.0;
            const double ours = PortablePow(x, y), theirs = std::pow(x, y);
            if (ours != theirs)
            {
                ++differing;
                EXPECT_TRUE(ours == std::nextafter(theirs, 0.0) || ours == std::nextafter(theirs, 2.0))
                    << std::hexfloat << x << " ^ " << y;
            }
        }
        EXPECT_LT(differing, 100) << y;
    }
}
#endif

} // namespace
