// The CIE L*a*b* matching and the linear-light reductions ("fine" error
// diffusion and "ordered" dithering) against plain passes written here, pixel
// by pixel, with no shortcut.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "game/palette_file.h"
#include "ops/color_space.h"
#include "ops/game_palette.h"
#include "ops/linear_dither.h"
#include "ops/nearest_color.h"
#include "ops/reduce.h"
#include "palette_of.h"

namespace {

struct Rgb
{
    int r, g, b;
};

// The free entries of a palette, as the plain passes choose among them.
struct FreeEntries
{
    explicit FreeEntries(const GamePalette& palette)
    {
        for (int i = 0; i < palette.Count(); ++i)
            if (!palette.IsReserved(i))
            {
                const unsigned char c[3] = {palette.colors.red[i], palette.colors.green[i], palette.colors.blue[i]};
                rgb.insert(rgb.end(), c, c + 3);
                lab.emplace_back();
                RgbToLab(c[0], c[1], c[2], lab.back());
                luv.push_back(palette.luv[i]);
            }
    }
    int Count() const { return static_cast<int>(lab.size()); }
    const unsigned char* Colour(int i) const { return rgb.data() + 3 * i; }
    int Nearest(ColorMatching matching, unsigned char r, unsigned char g, unsigned char b) const
    {
        if (matching == kMatchRgb)
            return PaletteGrid::ScanRgb(rgb.data(), Count(), r, g, b);
        if (matching == kMatchLuv)
            return FindNearestLuv(r, g, b, luv.data(), Count());
        LabColor c;
        RgbToLab(r, g, b, c);
        return NearestLab(c);
    }
    int NearestLab(const LabColor& c) const
    {
        double best = 1e300;
        int index = -1;
        for (int i = 0; i < Count(); ++i)
        {
            const LabColor& p = lab[static_cast<size_t>(i)];
            // Lightness weighs sqrt(2) times as much as a* and b*.
            const double d = 2 * ((p.L - c.L) * (p.L - c.L)) + (p.a - c.a) * (p.a - c.a) + (p.b - c.b) * (p.b - c.b);
            if (d < best)
            {
                best = d;
                index = i;
            }
        }
        return index;
    }
    bool IsExact(const unsigned char* c) const
    {
        for (int i = 0; i < Count(); ++i)
            if (std::equal(c, c + 3, Colour(i)))
                return true;
        return false;
    }
    std::vector<unsigned char> rgb;
    std::vector<LabColor> lab;
    std::vector<LuvColor> luv;
};

// In linear light: the 256 components, and the midpoints between
// neighbours (midpoint j between j - 1 and j).
struct Light
{
    Light()
    {
        for (int c = 0; c < 256; ++c)
        {
            linear[c] = static_cast<float>(SrgbToLinear(c / 255.0));
            midpoint[c] = static_cast<float>(SrgbToLinear((c - 0.5) / 255.0));
        }
    }
    float linear[256], midpoint[256];
};
const Light& TheLight()
{
    static const Light light;
    return light;
}

float Linear(int c)
{
    return TheLight().linear[c];
}

// The component whose sRGB value is nearest: how many midpoints are at most v.
unsigned char Encode(float v)
{
    int k = 0;
    for (int j = 1; j < 256; ++j)
        if (v >= TheLight().midpoint[j])
            k = j;
    return static_cast<unsigned char>(k);
}

float Clamp(float v)
{
    return std::min(1.0f, std::max(0.0f, v));
}

// A w x h picture of three bytes a pixel, and its result.
struct Pixels
{
    int w, h;
    std::vector<unsigned char> data;
    unsigned char* At(int x, int y) { return data.data() + (static_cast<size_t>(y) * w + x) * 3; }
};

Pixels Inner(const wxImage& picture, int mx, int my)
{
    Pixels p{picture.GetWidth() - 2 * mx, picture.GetHeight() - 2 * my, {}};
    for (int y = 0; y < p.h; ++y)
        for (int x = 0; x < p.w; ++x)
        {
            const unsigned char* c =
                picture.GetData() + ((static_cast<size_t>(y) + my) * picture.GetWidth() + x + mx) * 3;
            p.data.insert(p.data.end(), c, c + 3);
        }
    return p;
}

// Floyd-Steinberg and Stucki as integers, each share truncated toward zero
// and each addition clamped to a byte.
void IntegerPass(Pixels& work, Pixels& out, const Pixels& original, const FreeEntries& e, const ReduceSettings& s)
{
    struct Share
    {
        int dx, dy, weight;
    };
    const std::vector<Share> fs = {{1, 0, 7}, {-1, 1, 3}, {0, 1, 5}, {1, 1, 1}};
    const std::vector<Share> stucki = {{1, 0, 8}, {2, 0, 4},  {-2, 1, 2}, {-1, 1, 4}, {0, 1, 8}, {1, 1, 4},
                                       {2, 1, 2}, {-2, 2, 1}, {-1, 2, 2}, {0, 2, 4},  {1, 2, 2}, {2, 2, 1}};
    const std::vector<Share>& kernel = s.dither == kDitherStucki ? stucki : fs;
    const int divisor = s.dither == kDitherStucki ? 42 : 16;
    for (int y = 0; y < work.h; ++y)
        for (int x = 0; x < work.w; ++x)
        {
            Pixels& o = const_cast<Pixels&>(original);
            if (s.keepExact && e.IsExact(o.At(x, y)))
            {
                std::copy_n(o.At(x, y), 3, out.At(x, y));
                continue;
            }
            unsigned char* c = work.At(x, y);
            const unsigned char* p = e.Colour(e.Nearest(s.matching, c[0], c[1], c[2]));
            std::copy_n(p, 3, out.At(x, y));
            if (s.dither == kDitherNone)
                continue;
            for (int k = 0; k < 3; ++k)
            {
                const int error = (c[k] - p[k]) * s.ditherAmount / 100;
                for (const Share& share : kernel)
                {
                    const int nx = x + share.dx, ny = y + share.dy;
                    if (nx >= 0 && nx < work.w && ny < work.h)
                    {
                        unsigned char& v = work.At(nx, ny)[k];
                        v = static_cast<unsigned char>(std::min(255, std::max(0, v + error * share.weight / divisor)));
                    }
                }
            }
        }
}

// Matched in L*a*b*, the colour a fine diffusion's pixel aims at may lie
// past 0 or 1 by up to 0.03 in linear light. Then each component is put in
// a step (8 past each side, and 32 of the square root within) and the
// nearest entry found for the step's middle c: the L*a*b* of c clamped to
// 0-1, carried on past it by the L*a*b* function's derivative there.
int NearestPast(const FreeEntries& e, const float* v)
{
    const float margin = 0.03f, perStep = 8 / margin;
    double middle[3];
    for (int k = 0; k < 3; ++k)
    {
        if (v[k] < 0)
            middle[k] = -(std::min(7, static_cast<int>(-v[k] * perStep)) + 0.5) * (0.03f / 8.0);
        else if (v[k] > 1)
            middle[k] = 1 + (std::min(7, static_cast<int>((v[k] - 1) * perStep)) + 0.5) * (0.03f / 8.0);
        else
        {
            const double root = (std::min(31, static_cast<int>(std::sqrt(v[k]) * 32)) + 0.5) / 32;
            middle[k] = root * root;
        }
    }
    const double m[3][3] = {
        {0.4124564, 0.3575761, 0.1804375}, {0.2126729, 0.7151522, 0.072175}, {0.0193339, 0.119192, 0.9503041}};
    double c[3], xyz[3], slope[3];
    for (int k = 0; k < 3; ++k)
        c[k] = std::min(1.0, std::max(0.0, middle[k]));
    for (int j = 0; j < 3; ++j)
    {
        xyz[j] = m[j][0] * c[0] + m[j][1] * c[1] + m[j][2] * c[2];
        const double white = m[j][0] + m[j][1] + m[j][2], t = xyz[j] / white;
        // d/dt of t^(1/3), or of the straight part below (6/29)^3.
        slope[j] = (t > 216.0 / 24389 ? 1 / (3 * std::cbrt(t) * std::cbrt(t)) : 841.0 / 108) / white;
    }
    LabColor target;
    XyzToLab(XyzColor{xyz[0], xyz[1], xyz[2]}, target);
    for (int k = 0; k < 3; ++k)
    {
        const double dx = slope[0] * m[0][k], dy = slope[1] * m[1][k], dz = slope[2] * m[2][k];
        target.L += 116 * dy * (middle[k] - c[k]);
        target.a += 500 * (dx - dy) * (middle[k] - c[k]);
        target.b += 200 * (dy - dz) * (middle[k] - c[k]);
    }
    return e.NearestLab(target);
}

// Fine diffusion: serpentine rows, float errors in linear light, shares of
// 8, 3 and 5 sixteenths. A picture of 65536 pixels or more is cut into
// bands of 128 rows that no error crosses.
void FinePass(const Pixels& original, Pixels& out, const FreeEntries& e, const ReduceSettings& s)
{
    const float margin = s.matching == kMatchLab ? 0.03f : 0.0f;
    const int bandRows = original.w * original.h >= 65536 ? 128 : original.h;
    std::vector<float> error(original.data.size(), 0.0f);
    const float scale = s.ditherAmount / 100.0f;
    Pixels& o = const_cast<Pixels&>(original);
    for (int y = 0; y < o.h; ++y)
    {
        const int dir = y % 2 == 0 ? 1 : -1;
        for (int n = 0; n < o.w; ++n)
        {
            const int x = dir > 0 ? n : o.w - 1 - n;
            if (s.keepExact && e.IsExact(o.At(x, y)))
            {
                std::copy_n(o.At(x, y), 3, out.At(x, y));
                continue;
            }
            const size_t at = (static_cast<size_t>(y) * o.w + x) * 3;
            float v[3];
            unsigned char q[3];
            bool past = false;
            for (int k = 0; k < 3; ++k)
            {
                v[k] = std::min(1 + margin, std::max(-margin, Linear(o.At(x, y)[k]) + error[at + k]));
                past = past || v[k] != Clamp(v[k]);
                q[k] = Encode(Clamp(v[k]));
            }
            const unsigned char* p = e.Colour(past ? NearestPast(e, v) : e.Nearest(s.matching, q[0], q[1], q[2]));
            std::copy_n(p, 3, out.At(x, y));
            const struct
            {
                int dx, dy;
                float weight;
            } shares[] = {{dir, 0, 8.0f / 16}, {-dir, 1, 3.0f / 16}, {0, 1, 5.0f / 16}};
            for (int k = 0; k < 3; ++k)
            {
                const float err = (v[k] - Linear(p[k])) * scale;
                for (const auto& share : shares)
                {
                    const int nx = x + share.dx, ny = y + share.dy;
                    if (nx >= 0 && nx < o.w && ny < o.h && ny / bandRows == y / bandRows)
                        error[(static_cast<size_t>(ny) * o.w + nx) * 3 + k] += err * share.weight;
                }
            }
        }
    }
}

int BayerRank(int x, int y)
{
    // The matrix of size 2n from that of size n: 4 B, 4 B + 2 / 4 B + 3, 4 B + 1.
    int rank = 0;
    for (int bit = 0; bit < 3; ++bit)
    {
        const int bx = x >> bit & 1, by = y >> bit & 1;
        const int quadrant = by == 0 ? (bx == 0 ? 0 : 2) : (bx == 0 ? 3 : 1);
        rank += quadrant << (2 * (2 - bit));
    }
    return rank;
}

// Ordered dithering: a plan of 64 entries that mix to the colour, sorted by
// luminance, the Bayer rank choosing one.
void OrderedPass(const Pixels& original, Pixels& out, const FreeEntries& e, const ReduceSettings& s)
{
    const float scale = s.ditherAmount / 100.0f;
    Pixels& o = const_cast<Pixels&>(original);
    auto luminance = [&](int i) {
        const unsigned char* c = e.Colour(i);
        return 0.2126729f * Linear(c[0]) + 0.7151522f * Linear(c[1]) + 0.072175f * Linear(c[2]);
    };
    for (int y = 0; y < o.h; ++y)
        for (int x = 0; x < o.w; ++x)
        {
            if (s.keepExact && e.IsExact(o.At(x, y)))
            {
                std::copy_n(o.At(x, y), 3, out.At(x, y));
                continue;
            }
            float target[3], error[3] = {0, 0, 0};
            for (int k = 0; k < 3; ++k)
                target[k] = Linear(o.At(x, y)[k]);
            std::vector<int> plan;
            for (int n = 0; n < 64; ++n)
            {
                unsigned char q[3];
                for (int k = 0; k < 3; ++k)
                    q[k] = Encode(Clamp(target[k] + error[k] * scale));
                const int i = e.Nearest(s.matching, q[0], q[1], q[2]);
                plan.push_back(i);
                for (int k = 0; k < 3; ++k)
                    error[k] += target[k] - Linear(e.Colour(i)[k]);
            }
            std::sort(plan.begin(), plan.end(), [&](int a, int b) {
                return luminance(a) < luminance(b) || (luminance(a) == luminance(b) && a < b);
            });
            std::copy_n(e.Colour(plan[static_cast<size_t>(BayerRank(x & 7, y & 7))]), 3, out.At(x, y));
        }
}

// The whole reduction, plainly: the inner rectangle, the pass, the border
// of a standard-size picture.
wxImage Reference(const wxImage& picture, const GamePalette& palette, const ReduceSettings& s, int mx = 0, int my = 0)
{
    const FreeEntries e(palette);
    const Pixels original = Inner(picture, mx, my);
    Pixels work = original, out = original;
    ReduceSettings t = s;
    if (t.ditherAmount == 0)
        t.dither = kDitherNone;
    if (t.dither == kDitherFine)
        FinePass(original, out, e, t);
    else if (t.dither == kDitherOrdered)
        OrderedPass(original, out, e, t);
    else
        IntegerPass(work, out, original, e, t);
    wxImage result(out.w, out.h, false);
    std::copy(out.data.begin(), out.data.end(), result.GetData());
    if (picture.GetWidth() == 160 && picture.GetHeight() == 80)
    {
        bool white = true;
        for (wxPoint c : {wxPoint(0, 0), wxPoint(out.w - 1, 0), wxPoint(0, out.h - 1), wxPoint(out.w - 1, out.h - 1)})
            white = white && result.GetRed(c.x, c.y) == 255 && result.GetGreen(c.x, c.y) == 255 &&
                    result.GetBlue(c.x, c.y) == 255;
        const int v = white ? 255 : 0;
        result.Resize(wxSize(160, 80), wxPoint(mx, my), v, v, v);
    }
    return result;
}

bool SamePixels(const wxImage& a, const wxImage& b)
{
    return a.IsOk() && b.IsOk() && a.GetWidth() == b.GetWidth() && a.GetHeight() == b.GetHeight() &&
           std::equal(a.GetData(), a.GetData() + a.GetWidth() * a.GetHeight() * 3, b.GetData());
}

// A random palette with ties: a colour at two indices (one of them reserved
// in some), neighbours one step apart, and some entries reserved.
GamePalette RandomPalette(std::mt19937& random, int count, bool reserve)
{
    std::uniform_int_distribution<int> byte(0, 255);
    std::vector<Rgb> colors;
    for (int i = 0; i < count; ++i)
        colors.push_back({byte(random), byte(random), byte(random)});
    colors[1] = colors[0];
    colors[3] = {std::min(255, colors[2].r + 1), colors[2].g, colors[2].b};
    colors.push_back({0, 0, 0});
    colors.push_back({255, 255, 255});
    GamePalette palette = PaletteOf(colors);
    if (reserve)
        for (int i = 0; i < count; i += 3)
            palette.reserved.set(static_cast<size_t>(i));
    return palette;
}

// A noisy gradient with patches of palette colours, as a picture touched up
// by hand has.
wxImage RandomPicture(std::mt19937& random, int w, int h, const GamePalette& palette)
{
    std::uniform_int_distribution<int> byte(0, 255);
    const int noise = 1 + byte(random) % 90;
    wxImage picture(w, h, false);
    unsigned char* d = picture.GetData();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x, d += 3)
        {
            if (byte(random) < 40)
            {
                const int i = byte(random) % palette.Count();
                d[0] = palette.colors.red[i];
                d[1] = palette.colors.green[i];
                d[2] = palette.colors.blue[i];
                continue;
            }
            d[0] = ClampToByte(x * 255 / w + byte(random) % noise - noise / 2);
            d[1] = ClampToByte(y * 255 / h + byte(random) % noise - noise / 2);
            d[2] = ClampToByte((x + y) * 128 / (w + h) + 60 + byte(random) % noise - noise / 2);
        }
    return picture;
}

TEST(LinearLight, EncodeGivesTheNearestComponentInSrgb)
{
    const LinearLight& light = LinearLight::Get();
    for (int c = 0; c < 256; ++c)
    {
        ASSERT_EQ(light.Encode(light.Linear(static_cast<unsigned char>(c))), c);
        if (c > 0)
        {
            const float m = light.Midpoint(c);
            for (const float v : {m, std::nextafter(m, 0.0f), std::nextafter(m, 1.0f)})
                ASSERT_EQ(light.Encode(v), Encode(v)) << c;
        }
    }
    std::mt19937 random(3);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    for (int k = 0; k < 20000; ++k)
    {
        const float v = k % 2 ? unit(random) : unit(random) * 0.01f;
        ASSERT_EQ(light.Encode(v), Encode(v)) << v;
    }
    EXPECT_EQ(light.Encode(0.0f), 0);
    EXPECT_EQ(light.Encode(1.0f), 255);
}

TEST(OrderedDither, TheMatrixIsBayers)
{
    std::vector<bool> seen(64, false);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
        {
            EXPECT_EQ(kBayer8[y][x], BayerRank(x, y)) << x << ", " << y;
            seen[kBayer8[y][x]] = true;
        }
    EXPECT_EQ(std::count(seen.begin(), seen.end(), true), 64);
}

// Every new mode, and the L*a*b* matching with the older diffusions, on
// small pictures (one thread) and large ones (shared out, the grid
// answering cells), with reserved entries, keep-exact and amounts.
TEST(ReduceModes, MatchThePlainPasses)
{
    std::mt19937 random(2024);
    struct Mode
    {
        ColorMatching matching;
        DitherMethod dither;
    };
    const Mode modes[] = {{kMatchLab, kDitherNone},    {kMatchLab, kDitherFloydSteinberg}, {kMatchLab, kDitherStucki},
                          {kMatchLab, kDitherFine},    {kMatchRgb, kDitherFine},           {kMatchLuv, kDitherFine},
                          {kMatchLab, kDitherOrdered}, {kMatchLuv, kDitherOrdered},        {kMatchRgb, kDitherOrdered}};
    for (const Mode mode : modes)
        for (int round = 0; round < 4; ++round)
        {
            const bool ordered = mode.dither == kDitherOrdered;
            const bool large = round >= 2;
            // The plain ordered pass asks for 64 colours a pixel: a small palette for the large picture.
            const GamePalette palette = RandomPalette(random, large && ordered ? 10 : 60, round % 2 == 1);
            const wxSize size = large ? wxSize(ordered ? 257 : 300, ordered ? 256 : 230) : wxSize(37, 23);
            const wxImage picture = RandomPicture(random, size.x, size.y, palette);
            ReduceSettings s{mode.matching, mode.dither};
            s.keepExact = round == 1 || round == 2;
            s.ditherAmount = round == 1 ? 60 : 100;
            const wxImage plain = Reference(picture, palette, s);
            for (const unsigned threads : {1u, 3u})
            {
                SetReductionThreads(threads);
                ASSERT_TRUE(SamePixels(ReduceColors(picture, palette, s, 0, 0), plain))
                    << SettingName(mode.matching) << ":" << SettingName(mode.dither) << " round " << round
                    << " threads " << threads;
            }
        }
    SetReductionThreads(0);
}

TEST(ReduceModes, BorderAndAmountZero)
{
    std::mt19937 random(5);
    const GamePalette palette = RandomPalette(random, 30, true);
    const wxImage picture = RandomPicture(random, 160, 80, palette);
    for (const DitherMethod dither : {kDitherFine, kDitherOrdered})
    {
        const ReduceSettings s{kMatchLab, dither};
        ASSERT_TRUE(SamePixels(ReduceColors(picture, palette, s, 30, 15), Reference(picture, palette, s, 30, 15)));
        ReduceSettings none = s;
        none.ditherAmount = 0;
        EXPECT_TRUE(SamePixels(ReduceColors(picture, palette, none, 0, 0),
                               ReduceColors(picture, palette, ReduceSettings{kMatchLab, kDitherNone}, 0, 0)));
    }
}

// The mean linear light of one component of a picture, or of all three.
double MeanLinear(const wxImage& image, int component)
{
    double sum = 0;
    const size_t n = static_cast<size_t>(image.GetWidth()) * image.GetHeight();
    for (size_t k = 0; k < n; ++k)
        sum += SrgbToLinear(image.GetData()[k * 3 + component] / 255.0);
    return sum / n;
}
double MeanLinear(const wxImage& image)
{
    return (MeanLinear(image, 0) + MeanLinear(image, 1) + MeanLinear(image, 2)) / 3;
}

// A flat grey between black and white comes out with the grey's light: the
// error is kept whole and spread in linear light. Spread as sRGB values, the
// share of white would be the grey's sRGB value (0.78 for 200, against
// 0.58 of light); with each share truncated, a grey near a palette colour
// would stay flat. (A darker grey would make the shares of white's error
// push its neighbours below black, and the clamp there adds light.)
TEST(ReduceModes, FineAndOrderedKeepTheLightOfAFlatGrey)
{
    const GamePalette palette = PaletteOf(std::vector<Rgb>{{0, 0, 0}, {255, 255, 255}});
    for (const int grey : {200, 230, 250})
    {
        wxImage picture(96, 64, false);
        picture.SetRGB(wxRect(0, 0, 96, 64), grey, grey, grey);
        const double light = SrgbToLinear(grey / 255.0);
        for (const DitherMethod dither : {kDitherFine, kDitherOrdered})
        {
            const wxImage out = ReduceColors(picture, palette, ReduceSettings{kMatchLab, dither}, 0, 0);
            EXPECT_NEAR(MeanLinear(out), light, dither == kDitherFine ? 0.012 : 1.0 / 64) << grey << " " << dither;
        }
        // The ordered pattern repeats every 8 pixels each way.
        const wxImage out = ReduceColors(picture, palette, ReduceSettings{kMatchLab, kDitherOrdered}, 0, 0);
        for (int y = 0; y + 8 < 64; ++y)
            for (int x = 0; x + 8 < 96; ++x)
            {
                ASSERT_EQ(out.GetRed(x, y), out.GetRed(x + 8, y));
                ASSERT_EQ(out.GetRed(x, y), out.GetRed(x, y + 8));
            }
    }
}

// Saturated oranges and reds on the sample palette, whose nearest entries
// have more green and blue than they: clamped at 0, what is owed would be
// lost pixel after pixel and the field would come out dull (the orange's
// blue 0.018 high in linear light, and so it did); matched in L*a*b*, fine
// diffusion lets it run past 0 and keeps the tone.
TEST(ReduceModes, FineKeepsASaturatedColourThatTheNearestEntriesCannotMix)
{
    GamePalette palette;
    ASSERT_TRUE(LoadGamePalette(PICTORN_SOURCE_DIR "/examples/warbrace", palette));
    for (const Rgb colour : {Rgb{230, 100, 30}, Rgb{200, 60, 40}})
    {
        wxImage picture(96, 64, false);
        picture.SetRGB(wxRect(0, 0, 96, 64), colour.r, colour.g, colour.b);
        const wxImage out = ReduceColors(picture, palette, ReduceSettings{kMatchLab, kDitherFine}, 0, 0);
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(MeanLinear(out, c), MeanLinear(picture, c), 0.004) << colour.r << " " << c;
    }
}

} // namespace
