#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ios>
#include <random>
#include <vector>

#include "ops/color_space.h"

namespace {

struct Rgb
{
    int r, g, b;
};

TEST(ColorSpace, WhiteInXyzIsTheMatrixRowSums)
{
    XyzColor xyz;
    RgbToXyz(255, 255, 255, xyz);
    EXPECT_DOUBLE_EQ(xyz.X, 0.4124564 + 0.3575761 + 0.1804375);
    EXPECT_NEAR(xyz.X, 0.95047, 1e-12);
    EXPECT_NEAR(xyz.Y, 1.0000001, 1e-12);
    EXPECT_NEAR(xyz.Z, 1.08883, 1e-12);
}

TEST(ColorSpace, XyzIsTheMatrixOfTheDecodedComponents)
{
    // The conversion may look components up instead of decoding them each
    // time, but the values must be bit for bit those of the formula.
    for (int c = 0; c < 256; ++c)
    {
        const double v = SrgbToLinear(c / 255.0);
        XyzColor xyz;
        RgbToXyz(static_cast<unsigned char>(c), 0, 0, xyz);
        EXPECT_EQ(xyz.X, 0.4124564 * v + 0.3575761 * 0.0 + 0.1804375 * 0.0) << c;
        RgbToXyz(0, static_cast<unsigned char>(c), 0, xyz);
        EXPECT_EQ(xyz.Y, 0.2126729 * 0.0 + 0.7151522 * v + 0.072175 * 0.0) << c;
        RgbToXyz(0, 0, static_cast<unsigned char>(c), xyz);
        EXPECT_EQ(xyz.Z, 0.0193339 * 0.0 + 0.119192 * 0.0 + 0.9503041 * v) << c;
    }
}

// The conversion of a whole cell of colours at once, for every cell: the
// very bits of one colour at a time, since exact decisions are taken on them.
TEST(ColorSpace, CellConversionsGiveTheBitsOfSingleOnes)
{
    XyzColor cell[64];
    LuvColor quick[64];
    for (int r = 0; r < 256; r += 4)
        for (int g = 0; g < 256; g += 4)
            for (int b = 0; b < 256; b += 4)
            {
                RgbCellToXyz(static_cast<unsigned char>(r), static_cast<unsigned char>(g),
                             static_cast<unsigned char>(b), cell);
                XyzToApproximateLuv(cell, quick, 64);
                for (int k = 0; k < 64; ++k)
                {
                    XyzColor one;
                    RgbToXyz(static_cast<unsigned char>(r + (k >> 4)), static_cast<unsigned char>(g + (k >> 2 & 3)),
                             static_cast<unsigned char>(b + (k & 3)), one);
                    LuvColor quickOne;
                    XyzToApproximateLuv(one, quickOne);
                    ASSERT_TRUE(cell[k].X == one.X && cell[k].Y == one.Y && cell[k].Z == one.Z)
                        << r << "," << g << "," << b << " + " << k;
                    ASSERT_TRUE(quick[k].L == quickOne.L && quick[k].u == quickOne.u && quick[k].v == quickOne.v)
                        << r << "," << g << "," << b << " + " << k;
                }
            }
}

TEST(ColorSpace, RoundTripThroughXyzLosesAtMostOneUnit)
{
    const struct
    {
        Rgb in, out;
    } cases[] = {
        {{255, 255, 255}, {254, 255, 254}}, {{255, 0, 0}, {254, 0, 0}},         {{0, 255, 0}, {0, 255, 0}},
        {{0, 0, 255}, {0, 0, 255}},         {{128, 128, 128}, {127, 128, 127}}, {{0, 0, 0}, {0, 0, 0}},
    };
    for (const auto& c : cases)
    {
        XyzColor xyz;
        RgbToXyz(c.in.r, c.in.g, c.in.b, xyz);
        unsigned char r, g, b;
        XyzToRgb(xyz, r, g, b);
        EXPECT_EQ(r, c.out.r) << c.in.r << "," << c.in.g << "," << c.in.b;
        EXPECT_EQ(g, c.out.g) << c.in.r << "," << c.in.g << "," << c.in.b;
        EXPECT_EQ(b, c.out.b) << c.in.r << "," << c.in.g << "," << c.in.b;
    }
}

TEST(ColorSpace, XyzToRgbClipsEachComponent)
{
    const struct
    {
        double v;
        int out;
    } cases[] = {{2, 255}, {-1, 0}};
    for (const auto& c : cases)
    {
        XyzColor xyz;
        xyz.X = xyz.Y = xyz.Z = c.v;
        unsigned char r, g, b;
        XyzToRgb(xyz, r, g, b);
        EXPECT_EQ(r, c.out);
        EXPECT_EQ(g, c.out);
        EXPECT_EQ(b, c.out);
    }
}

TEST(ColorSpace, LuvOfPrimariesBlackAndWhite)
{
    const struct
    {
        Rgb in;
        double L, u, v;
    } cases[] = {
        {{0, 0, 0}, 0, 0, 0},
        {{255, 255, 255}, 100.0000039, 0.0134678, 0.0053885},
        {{255, 0, 0}, 53.24079, 175.02221, 37.75929},
        {{0, 255, 0}, 87.73472, -83.06573, 107.40326},
        {{0, 0, 255}, 32.29701, -9.40105, -130.34061},
    };
    for (const auto& c : cases)
    {
        LuvColor luv;
        RgbToLuv(c.in.r, c.in.g, c.in.b, luv);
        EXPECT_NEAR(luv.L, c.L, 5e-6) << c.in.r << "," << c.in.g << "," << c.in.b;
        EXPECT_NEAR(luv.u, c.u, 5e-6) << c.in.r << "," << c.in.g << "," << c.in.b;
        EXPECT_NEAR(luv.v, c.v, 5e-6) << c.in.r << "," << c.in.g << "," << c.in.b;
    }
    LuvColor black;
    RgbToLuv(0, 0, 0, black);
    EXPECT_EQ(black.L, 0.0); // exactly: the all-zero branch, not a division
    EXPECT_EQ(black.u, 0.0);
    EXPECT_EQ(black.v, 0.0);
}

TEST(ColorSpace, BranchesSwitchAtTheirThresholds)
{
    // sRGB decoding: components up to 10 are on the linear segment, the
    // threshold itself included.
    EXPECT_EQ(SrgbToLinear(0.04045), 0.04045 / 12.92);
    EXPECT_EQ(SrgbToLinear(10 / 255.0), (10 / 255.0) / 12.92);
    EXPECT_EQ(SrgbToLinear(11 / 255.0), 0x1.b6a31b5259c99p-9); // ((c + 0.055) / 1.055)^2.4

    EXPECT_EQ(LinearToSrgb(0.0031308), 12.92 * 0.0031308);
    EXPECT_EQ(LinearToSrgb(-0.5), 0.0);
    EXPECT_EQ(LinearToSrgb(4.0), 1.0);

    // L*: greys up to 23 take the linear branch, from 24 on the cube root.
    for (int g : {23, 24})
    {
        XyzColor xyz;
        RgbToXyz(g, g, g, xyz);
        LuvColor luv;
        XyzToLuv(xyz, luv);
        const double linear = 903.2962962962963 * xyz.Y;
        const double cube = g == 23 ? 0x1.ef25bd15ef6c0p+2 : 0x1.07f1258985ca4p+3; // 116 Y^(1/3) - 16
        EXPECT_EQ(luv.L, g == 23 ? linear : cube) << g;
        EXPECT_NE(linear, cube);
    }
}

// The powers are the exactly rounded values of the formulas' double
// exponents (2.4, 0.3333333333333333, 0.4166666666666667), the same bits on
// every system. Expected values from 300-bit arithmetic; in each L* and
// sRGB case here the C library of some systems is one unit off in the last
// place.
TEST(ColorSpace, PowersAreRoundedExactlyEverywhere)
{
    const struct
    {
        int c;
        double linear;
    } decoded[] = {
        {24, 0x1.2b4e09b3f0ae3p-7},
        {128, 0x1.ba1511e3e632dp-3},
        {200, 0x1.27b89f9ce8c4bp-1},
        {254, 0x1.fb71bbec33ab2p-1},
        {255, 1.0},
    };
    for (const auto& c : decoded)
        EXPECT_EQ(SrgbToLinear(c.c / 255.0), c.linear) << c.c;

    const struct
    {
        double Y, L;
    } lightness[] = {
        {0x1.02d91d636e5c3p-6, 0x1.a36dc43c75bfap+3},
        {0x1.ad14f1c6143a0p-5, 0x1.b66de58f2003ap+4},
        {0x1.b6a753e491a61p-7, 0x1.716256c88c45ap+3},
        {0x1.0f8703c781251p-6, 0x1.b2652db995ef8p+3},
        {1.0, 100.0},
    };
    for (const auto& c : lightness)
    {
        XyzColor xyz;
        xyz.X = xyz.Y = xyz.Z = c.Y;
        LuvColor luv;
        XyzToLuv(xyz, luv);
        EXPECT_EQ(luv.L, c.L) << std::hexfloat << c.Y;
    }

    const struct
    {
        double linear, encoded;
    } encoded[] = {
        {0x1.2a2b8fa3c5025p-3, 0x1.abb1c8b0c938fp-2},
        {0x1.f7b9012e013e1p-4, 0x1.8ad30b590eddap-2},
        {0x1.9e8a737a06a15p-1, 0x1.d281cded4fc46p-1},
    };
    for (const auto& c : encoded)
        EXPECT_EQ(LinearToSrgb(c.linear), c.encoded) << std::hexfloat << c.linear;
}

// The quick conversion the colour reduction compares with first, against
// the exact one: greys, the corners of the colour cube and a large sample of
// colours, around the branch of L* and everywhere else.
TEST(ColorSpace, ApproximateLuvStaysWithinItsBound)
{
    std::mt19937 random(13);
    std::uniform_int_distribution<int> byte(0, 255);
    std::vector<Rgb> colours;
    for (int c = 0; c < 256; ++c)
        colours.push_back({c, c, c});
    for (int k = 0; k < 8; ++k)
        colours.push_back({k & 1 ? 255 : 0, k & 2 ? 255 : 0, k & 4 ? 255 : 0});
    for (int k = 0; k < 300000; ++k)
        colours.push_back({byte(random), byte(random), byte(random)});
    double worst = 0;
    for (const Rgb& c : colours)
    {
        XyzColor xyz;
        RgbToXyz(c.r, c.g, c.b, xyz);
        LuvColor exact, quick;
        XyzToLuv(xyz, exact);
        XyzToApproximateLuv(xyz, quick);
        const double error = std::abs(quick.L - exact.L);
        worst = std::max(worst, error);
        ASSERT_LE(error, kApproximateLightnessError) << c.r << "," << c.g << "," << c.b;
        // u* and v* follow from L* (u' < 4, v' < 0.6), with a little rounding.
        ASSERT_LE(std::abs(quick.u - exact.u), 13 * 4 * error + 1e-11) << c.r << "," << c.g << "," << c.b;
        ASSERT_LE(std::abs(quick.v - exact.v), 13 * 0.6 * error + 1e-11) << c.r << "," << c.g << "," << c.b;
    }
    EXPECT_GT(worst, 0.0); // it is an approximation: the test compares two different things
}

// CIE L*a*b* for D65: the usual values of the primaries, white and black,
// and everywhere the formula with the library's cube root, nearly exactly.
TEST(ColorSpace, RgbToLab)
{
    const struct
    {
        Rgb rgb;
        double L, a, b;
    } cases[] = {{{255, 255, 255}, 100, 0, 0},
                 {{0, 0, 0}, 0, 0, 0},
                 {{255, 0, 0}, 53.2408, 80.0925, 67.2032},
                 {{0, 255, 0}, 87.7347, -86.1827, 83.1793},
                 {{0, 0, 255}, 32.2970, 79.1875, -107.8602},
                 {{128, 128, 128}, 53.5850, 0, 0}};
    for (const auto& c : cases)
    {
        LabColor lab;
        RgbToLab(c.rgb.r, c.rgb.g, c.rgb.b, lab);
        EXPECT_NEAR(lab.L, c.L, 2e-3) << c.rgb.r << "," << c.rgb.g << "," << c.rgb.b;
        EXPECT_NEAR(lab.a, c.a, 2e-3) << c.rgb.r << "," << c.rgb.g << "," << c.rgb.b;
        EXPECT_NEAR(lab.b, c.b, 2e-3) << c.rgb.r << "," << c.rgb.g << "," << c.rgb.b;
    }
    std::mt19937 random(7);
    std::uniform_int_distribution<int> byte(0, 255);
    const double white[3] = {0.4124564 + 0.3575761 + 0.1804375, 0.2126729 + 0.7151522 + 0.072175,
                             0.0193339 + 0.119192 + 0.9503041};
    auto f = [](double t) { return t > 216.0 / 24389 ? std::cbrt(t) : t * 841.0 / 108 + 4.0 / 29; };
    for (int k = 0; k < 100000; ++k)
    {
        const int r = byte(random), g = byte(random), b = k < 256 ? r : byte(random);
        XyzColor xyz;
        RgbToXyz(r, g, b, xyz);
        LabColor lab;
        XyzToLab(xyz, lab);
        const double fx = f(xyz.X / white[0]), fy = f(xyz.Y / white[1]), fz = f(xyz.Z / white[2]);
        ASSERT_NEAR(lab.L, 116 * fy - 16, 5e-8) << r << "," << g << "," << b;
        ASSERT_NEAR(lab.a, 500 * (fx - fy), 5e-8) << r << "," << g << "," << b;
        ASSERT_NEAR(lab.b, 200 * (fy - fz), 5e-8) << r << "," << g << "," << b;
    }
}

} // namespace
