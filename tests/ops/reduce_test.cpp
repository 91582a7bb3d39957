#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <random>
#include <vector>

#include "game/palette_file.h"
#include "ops/game_palette.h"
#include "ops/nearest_color.h"
#include "ops/reduce.h"
#include "palette_of.h"
#include "touched_up.h"

namespace {

struct Rgb
{
    int r, g, b;
};

// A palette of the given colours, as the reduction and the plain searches
// take it.
struct TestPalette
{
    explicit TestPalette(const std::vector<Rgb>& colors)
    {
        game = PaletteOf(colors);
        palette = game.ToPalette();
        luv.resize(colors.size());
        for (size_t i = 0; i < colors.size(); ++i)
        {
            RgbToLuv(colors[i].r, colors[i].g, colors[i].b, luv[i]);
            rgb.insert(rgb.end(), {static_cast<unsigned char>(colors[i].r), static_cast<unsigned char>(colors[i].g),
                                   static_cast<unsigned char>(colors[i].b)});
        }
    }
    // The toolkit's generic lookup, the same on every platform.
    int NearestRgb(unsigned char r, unsigned char g, unsigned char b) const
    {
        return PaletteGrid::ScanRgb(rgb.data(), static_cast<int>(luv.size()), r, g, b);
    }
    wxImage Reduce(const wxImage& picture, int matching, int dither, int mx = 0, int my = 0) const
    {
        return Reduce(picture, Settings(matching, dither), mx, my);
    }
    wxImage Reduce(const wxImage& picture, const ReduceSettings& settings, int mx = 0, int my = 0) const
    {
        return ReduceColors(picture, game, settings, mx, my);
    }
    static ReduceSettings Settings(int matching, int dither)
    {
        return ReduceSettings{static_cast<ColorMatching>(matching), static_cast<DitherMethod>(dither)};
    }
    GamePalette game;
    wxPalette palette;
    std::vector<LuvColor> luv;
    std::vector<unsigned char> rgb;
};

wxImage Filled(int w, int h, Rgb c)
{
    wxImage image(w, h, false);
    image.SetRGB(wxRect(0, 0, w, h), c.r, c.g, c.b);
    return image;
}

// The reduction as the algorithm reads, pixel by pixel through the toolkit,
// with no shortcut: what the fast version must match exactly.
// Keeping exact colours: a pixel whose own colour is a palette entry's gets
// it back and passes nothing on. The amount scales each error component,
// truncating toward zero.
wxImage ReferenceReduce(const wxImage& picture, const TestPalette& p, const ReduceSettings& s, int mx, int my)
{
    const int W = picture.GetWidth(), H = picture.GetHeight();
    const wxImage original = picture.GetSubImage(wxRect(mx, my, W - 2 * mx, H - 2 * my));
    wxImage work = original.Copy();
    const int w = work.GetWidth(), h = work.GetHeight();
    wxImage result(w, h, true);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            const unsigned char or_ = original.GetRed(x, y), og = original.GetGreen(x, y), ob = original.GetBlue(x, y);
            if (s.keepExact && p.game.ExactIndex(or_, og, ob) >= 0)
            {
                result.SetRGB(x, y, or_, og, ob);
                continue;
            }
            const unsigned char r = work.GetRed(x, y), g = work.GetGreen(x, y), b = work.GetBlue(x, y);
            const int i = s.matching == kMatchLuv
                              ? FindNearestLuv(r, g, b, p.luv.data(), static_cast<int>(p.luv.size()))
                              : p.NearestRgb(r, g, b);
            unsigned char pr, pg, pb;
            p.palette.GetRGB(i, &pr, &pg, &pb);
            result.SetRGB(x, y, pr, pg, pb);
            const int er = (r - pr) * s.ditherAmount / 100, eg = (g - pg) * s.ditherAmount / 100,
                      eb = (b - pb) * s.ditherAmount / 100;
            if (s.dither == kDitherFloydSteinberg)
                DiffuseFloydSteinberg(work, y, x, er, eg, eb);
            else if (s.dither == kDitherStucki)
                DiffuseStucki(work, y, x, er, eg, eb);
        }
    if (W == 160 && H == 80)
    {
        bool white = true;
        for (wxPoint c : {wxPoint(0, 0), wxPoint(w - 1, 0), wxPoint(0, h - 1), wxPoint(w - 1, h - 1)})
            white = white && result.GetRed(c.x, c.y) == 255 && result.GetGreen(c.x, c.y) == 255 &&
                    result.GetBlue(c.x, c.y) == 255;
        const int v = white ? 255 : 0;
        result.Resize(wxSize(160, 80), wxPoint(mx, my), v, v, v);
    }
    return result;
}

wxImage ReferenceReduce(const wxImage& picture, const TestPalette& p, int matching, int dither, int mx, int my)
{
    return ReferenceReduce(picture, p, TestPalette::Settings(matching, dither), mx, my);
}

bool SamePixels(const wxImage& a, const wxImage& b)
{
    return a.GetWidth() == b.GetWidth() && a.GetHeight() == b.GetHeight() &&
           std::equal(a.GetData(), a.GetData() + a.GetWidth() * a.GetHeight() * 3, b.GetData());
}

// The change each kernel makes to a flat mid-grey picture, for one error.
std::vector<int> Spread(bool stucki, int w, int h, int x, int y, int e)
{
    wxImage work = Filled(w, h, {128, 128, 128});
    if (stucki)
        DiffuseStucki(work, y, x, e, e, e);
    else
        DiffuseFloydSteinberg(work, y, x, e, e, e);
    std::vector<int> delta;
    for (int yy = 0; yy < h; ++yy)
        for (int xx = 0; xx < w; ++xx)
        {
            delta.push_back(work.GetRed(xx, yy) - 128);
            EXPECT_EQ(work.GetGreen(xx, yy), work.GetRed(xx, yy));
            EXPECT_EQ(work.GetBlue(xx, yy), work.GetRed(xx, yy));
        }
    return delta;
}

// The colours of the sample game palette; empty when it cannot be read.
std::vector<Rgb> SamplePaletteColors()
{
    GamePalette sample;
    std::vector<Rgb> colors;
    if (!LoadGamePalette(PICTORN_SOURCE_DIR "/examples/warbrace", sample))
        return colors;
    for (int i = 0; i < sample.Count(); ++i)
        colors.push_back({sample.colors.red[i], sample.colors.green[i], sample.colors.blue[i]});
    return colors;
}

TEST(Diffusion, FloydSteinbergSharesTruncateTowardZero)
{
    EXPECT_EQ(Spread(false, 3, 2, 1, 0, 15), (std::vector<int>{0, 0, 6, 2, 4, 0}));
    EXPECT_EQ(Spread(false, 3, 2, 1, 0, -15), (std::vector<int>{0, 0, -6, -2, -4, 0}));
    EXPECT_EQ(Spread(false, 3, 2, 1, 0, -7), (std::vector<int>{0, 0, -3, -1, -2, 0}));
    // At the right and bottom edges the weights that fall outside are lost.
    EXPECT_EQ(Spread(false, 3, 2, 2, 0, 16), (std::vector<int>{0, 0, 0, 0, 3, 5}));
    EXPECT_EQ(Spread(false, 3, 2, 0, 1, 16), (std::vector<int>{0, 0, 0, 0, 7, 0}));
    EXPECT_EQ(Spread(false, 1, 1, 0, 0, 255), (std::vector<int>{0}));
}

TEST(Diffusion, StuckiSharesTruncateTowardZero)
{
    // Error 20: weight 8 gives 3, weight 4 gives 1, weights 2 and 1 give 0.
    EXPECT_EQ(Spread(true, 5, 3, 2, 0, 20), (std::vector<int>{0, 0, 0, 3, 1, //
                                                              0, 1, 3, 1, 0, //
                                                              0, 0, 1, 0, 0}));
    // Error 42 shows every weight in its place.
    EXPECT_EQ(Spread(true, 5, 3, 2, 0, 42), (std::vector<int>{0, 0, 0, 8, 4, //
                                                              2, 4, 8, 4, 2, //
                                                              1, 2, 4, 2, 1}));
    EXPECT_EQ(Spread(true, 5, 3, 2, 0, -42), (std::vector<int>{0, 0, 0, -8, -4,    //
                                                               -2, -4, -8, -4, -2, //
                                                               -1, -2, -4, -2, -1}));
    // In a corner most of the kernel is lost.
    EXPECT_EQ(Spread(true, 2, 2, 1, 0, 42), (std::vector<int>{0, 0, 4, 8}));
}

TEST(Diffusion, AdditionsClampToAByte)
{
    wxImage work = Filled(2, 1, {250, 3, 128});
    DiffuseFloydSteinberg(work, 0, 0, 160, -160, 0); // share 70 and -70
    EXPECT_EQ(work.GetRed(1, 0), 255);
    EXPECT_EQ(work.GetGreen(1, 0), 0);
    EXPECT_EQ(work.GetBlue(1, 0), 128);
    EXPECT_EQ(ClampToByte(-1), 0);
    EXPECT_EQ(ClampToByte(256), 255);
    EXPECT_EQ(ClampToByte(77), 77);
}

TEST(NearestLuv, TiesKeepTheLowerIndex)
{
    // Black is exactly (0, 0, 0) in L*u*v*, so these distances are exactly 1:
    // entry 1 by lightness, entries 2 and 3 by chroma (13^2 / 169).
    const LuvColor luv[] = {{5, 0, 0}, {1, 0, 0}, {0, 0, 13}, {0, -13, 0}};
    EXPECT_EQ(FindNearestLuv(0, 0, 0, luv, 4), 1);
    EXPECT_EQ(FindNearestLuv(0, 0, 0, luv + 2, 2), 0);
    EXPECT_EQ(FindNearestLuv(0, 0, 0, luv, 0), -1);

    // Two identical entries: the first one.
    const TestPalette p({{10, 10, 10}, {200, 0, 0}, {200, 0, 0}});
    const wxImage out = p.Reduce(Filled(1, 1, {190, 10, 10}), kMatchLuv, kDitherNone);
    EXPECT_EQ(FindNearestLuv(190, 10, 10, p.luv.data(), 3), 1);
    EXPECT_EQ(out.GetRed(0, 0), 200);
}

TEST(ReduceColors, MatchesTheReferenceOnRandomPictures)
{
    std::mt19937 random(11);
    std::uniform_int_distribution<int> byte(0, 255);
    int compared = 0;
    for (int round = 0; round < 24; ++round)
    {
        std::vector<Rgb> colors(static_cast<size_t>(1 + byte(random) % (round % 3 ? 256 : 6)));
        for (Rgb& c : colors)
            c = {byte(random), byte(random), byte(random)};
        if (colors.size() > 2)
            colors[2] = colors[0]; // a duplicate entry
        const TestPalette p(colors);

        // The last round is large enough for the cells' answers found ahead.
        const bool standard = round % 4 == 0;
        const bool large = round == 23;
        const int w = large ? 400 : standard ? 160 : 1 + byte(random) % 70;
        const int h = large ? 300 : standard ? 80 : 1 + byte(random) % 50;
        wxImage picture(w, h, false);
        // Smooth gradients with noise, like a photograph, plus some flat runs.
        const int noise = 1 + byte(random) % 60;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
            {
                auto part = [&](int base) { return ClampToByte(base + byte(random) % noise - noise / 2); };
                if ((x / 7 + y / 5) % 5 == 0)
                    picture.SetRGB(x, y, 255, 255, 255);
                else
                    picture.SetRGB(x, y, part(x * 255 / w), part(y * 255 / h), part((x + y) * 127 / (w + h)));
            }
        const int mx = standard ? byte(random) % 40 : 0;
        const int my = standard ? byte(random) % 20 : 0;
        for (int matching : {kMatchRgb, kMatchLuv})
            for (int dither : {kDitherNone, kDitherFloydSteinberg, kDitherStucki})
            {
                const wxImage fast = p.Reduce(picture, matching, dither, mx, my);
                const wxImage slow = ReferenceReduce(picture, p, matching, dither, mx, my);
                ASSERT_TRUE(fast.IsOk());
                ASSERT_TRUE(SamePixels(fast, slow))
                    << "round " << round << " matching " << matching << " dither " << dither;
                EXPECT_TRUE(fast.HasPalette());
                ++compared;
            }
    }
    EXPECT_EQ(compared, 24 * 6);
}

TEST(ReduceColors, PaletteColoursComeThroughUnchangedWithThePaletteAttached)
{
    const std::vector<Rgb> colors = {{0, 0, 0}, {255, 255, 255}, {200, 30, 40}, {20, 140, 60}};
    const TestPalette p(colors);
    wxImage picture(9, 7, false);
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 9; ++x)
        {
            const Rgb& c = colors[(x * 3 + y) % 4];
            picture.SetRGB(x, y, c.r, c.g, c.b);
        }
    for (int matching : {kMatchRgb, kMatchLuv})
        for (int dither : {0, 1, 3, 2})
        {
            const wxImage out = p.Reduce(picture, matching, dither);
            EXPECT_TRUE(SamePixels(out, picture)) << matching << " " << dither;
            ASSERT_TRUE(out.HasPalette());
            EXPECT_EQ(out.GetPalette().GetColoursCount(), 4);
            EXPECT_FALSE(out.HasAlpha());
            EXPECT_FALSE(out.HasMask());
        }
}

TEST(ReduceColors, WithoutDiffusionEachPixelIsItsOwnNearestColour)
{
    const TestPalette p({{0, 0, 0}, {255, 255, 255}});
    wxImage picture = Filled(4, 1, {100, 100, 100}); // nearer black
    const wxImage out = p.Reduce(picture, kMatchRgb, kDitherNone);
    for (int x = 0; x < 4; ++x)
        EXPECT_EQ(out.GetRed(x, 0), 0);
    // With diffusion the error of the dark pixels pushes a neighbour to white.
    const wxImage dithered = p.Reduce(picture, kMatchRgb, kDitherFloydSteinberg);
    EXPECT_EQ(dithered.GetRed(1, 0), 255);
}

TEST(ReduceColors, BorderIsLeftOutAndRebuilt)
{
    const TestPalette p({{0, 0, 0}, {255, 255, 255}, {120, 60, 30}, {250, 250, 250}});
    wxImage picture = Filled(160, 80, {255, 0, 0}); // a border of a colour not in the palette
    wxImage inner = Filled(100, 50, {255, 255, 255});
    inner.SetRGB(wxRect(10, 10, 80, 30), 130, 70, 20);
    picture.Paste(inner, 30, 15);

    for (int dither : {kDitherNone, kDitherStucki})
    {
        const wxImage out = p.Reduce(picture, kMatchLuv, dither, 30, 15);
        ASSERT_EQ(out.GetSize(), wxSize(160, 80));
        // The inside is exactly the inner picture reduced on its own: no error
        // came from or went to the border.
        const wxImage alone = p.Reduce(inner, kMatchLuv, dither);
        EXPECT_TRUE(SamePixels(out.GetSubImage(wxRect(30, 15, 100, 50)), alone));
        // White corners inside: a white border all round, odd sides included.
        for (wxPoint at :
             {wxPoint(0, 0), wxPoint(29, 40), wxPoint(130, 40), wxPoint(159, 79), wxPoint(80, 14), wxPoint(80, 65)})
            EXPECT_EQ(out.GetRed(at.x, at.y) + out.GetGreen(at.x, at.y) + out.GetBlue(at.x, at.y), 3 * 255)
                << at.x << "," << at.y;
        EXPECT_TRUE(out.HasPalette());
    }

    // One corner that is not pure white makes the border black.
    picture.SetRGB(129, 64, 250, 250, 250);
    const wxImage out = p.Reduce(picture, kMatchRgb, kDitherNone, 30, 15);
    EXPECT_EQ(out.GetRed(129, 64), 250);
    for (wxPoint at : {wxPoint(0, 0), wxPoint(29, 40), wxPoint(159, 79)})
        EXPECT_EQ(out.GetRed(at.x, at.y) + out.GetGreen(at.x, at.y) + out.GetBlue(at.x, at.y), 0);
}

TEST(ReduceColors, OnlyTheStandardSizeGetsItsBorderBack)
{
    const TestPalette p({{0, 0, 0}, {255, 255, 255}});
    const wxImage out = p.Reduce(Filled(100, 60, {255, 255, 255}), kMatchRgb, kDitherNone, 30, 15);
    EXPECT_EQ(out.GetSize(), wxSize(40, 30));

    // Both margins 0 at the standard size: the whole picture, nothing added.
    wxImage whole = Filled(160, 80, {255, 255, 255});
    whole.SetRGB(0, 0, 0, 0, 0);
    const wxImage same = p.Reduce(whole, kMatchLuv, kDitherNone);
    EXPECT_TRUE(SamePixels(same, whole));
}

TEST(ReduceColors, NothingToReduce)
{
    const TestPalette p({{0, 0, 0}});
    const wxImage picture = Filled(60, 30, {1, 2, 3});
    EXPECT_FALSE(p.Reduce(picture, kMatchLuv, kDitherStucki, 30, 0).IsOk()); // no width left
    EXPECT_FALSE(p.Reduce(picture, kMatchLuv, kDitherStucki, 0, 15).IsOk()); // no height left
    EXPECT_FALSE(p.Reduce(picture, kMatchLuv, kDitherStucki, -1, 0).IsOk());
    EXPECT_FALSE(p.Reduce(wxImage(), kMatchLuv, kDitherStucki).IsOk());
    EXPECT_FALSE(ReduceColors(picture, GamePalette(), ReduceSettings(), 0, 0).IsOk());

    const wxImage one = p.Reduce(Filled(1, 1, {90, 200, 7}), kMatchLuv, kDitherStucki);
    ASSERT_TRUE(one.IsOk());
    EXPECT_EQ(one.GetRed(0, 0) + one.GetGreen(0, 0) + one.GetBlue(0, 0), 0);
}

TEST(ReduceColors, InputPictureIsNotChanged)
{
    const TestPalette p({{0, 0, 0}, {255, 255, 255}});
    const wxImage picture = Filled(20, 10, {128, 128, 128});
    const wxImage before = picture.Copy();
    p.Reduce(picture, kMatchLuv, kDitherStucki);
    EXPECT_TRUE(SamePixels(picture, before));
}

// The grid's answer against the plain scans it replaces, for every kind of
// palette: random, few distinct values (many equal distances), duplicate
// entries, a single entry, and the sample game palette; for random colours
// and for the colours at cell corners and the cube's faces.
TEST(PaletteGrid, AgreesWithThePlainScansEverywhere)
{
    std::mt19937 random(3);
    std::uniform_int_distribution<int> byte(0, 255);
    std::vector<std::vector<Rgb>> palettes;
    for (int levels : {256, 4, 3})
        for (int round = 0; round < 3; ++round)
        {
            std::vector<Rgb> colors(static_cast<size_t>(1 + byte(random)));
            for (Rgb& c : colors)
                c = {byte(random) % levels * (255 / (levels - 1)), byte(random) % levels * (255 / (levels - 1)),
                     byte(random) % levels * (255 / (levels - 1))};
            palettes.push_back(colors);
        }
    palettes.push_back({{40, 50, 60}});
    palettes.push_back({{0, 0, 0}, {255, 255, 255}, {0, 0, 0}, {128, 128, 128}, {255, 255, 255}});
    palettes.push_back(SamplePaletteColors());
    ASSERT_FALSE(palettes.back().empty());
    std::vector<Rgb> colours;
    for (int k = 0; k < 20000; ++k)
        colours.push_back({byte(random), byte(random), byte(random)});
    for (int r = 0; r < 256; r += 17)
        for (int g = 0; g < 256; g += 17)
            for (int b : {0, 3, 4, 7, 8, 128, 251, 252, 255})
                colours.push_back({r, g, b});
    for (const std::vector<Rgb>& colors : palettes)
    {
        const TestPalette p(colors);
        const int n = static_cast<int>(colors.size());
        // Cells compared colour by colour, answered as they are met, and
        // answered beforehand a block at a time (as for a large picture).
        for (int way : {0, 1, 2})
        {
            PaletteGrid luvGrid(p.rgb.data(), p.luv.data(), n, way > 0);
            PaletteGrid rgbGrid(p.rgb.data(), nullptr, n, way > 0);
            if (way == 2)
            {
                std::map<uint32_t, uint64_t> needed;
                for (const Rgb& c : colours)
                {
                    const uint32_t cell =
                        PaletteGrid::Cell(static_cast<unsigned char>(c.r), static_cast<unsigned char>(c.g),
                                          static_cast<unsigned char>(c.b));
                    needed[cell >> 6] |= uint64_t{1} << (cell & 63);
                }
                for (const auto& [block, cells] : needed)
                {
                    luvGrid.BuildBlock(block, cells);
                    rgbGrid.BuildBlock(block, cells);
                }
            }
            for (const Rgb& c : colours)
            {
                ASSERT_EQ(luvGrid.Find(c.r, c.g, c.b), FindNearestLuv(c.r, c.g, c.b, p.luv.data(), n))
                    << c.r << "," << c.g << "," << c.b << " with " << n << " entries";
                ASSERT_EQ(rgbGrid.Find(c.r, c.g, c.b), p.NearestRgb(c.r, c.g, c.b))
                    << c.r << "," << c.g << "," << c.b << " with " << n << " entries";
#if !defined(__WXMSW__)
                // The scan is the toolkit's generic lookup, which Windows does not use.
                ASSERT_EQ(p.NearestRgb(c.r, c.g, c.b), p.palette.GetPixel(c.r, c.g, c.b))
                    << c.r << "," << c.g << "," << c.b << " with " << n << " entries";
#endif
            }
        }
    }
}

// Entries at nearly the same distance from a colour, one a hair nearer than
// the other either way, or exactly as near: the quick comparison cannot tell
// them apart, and the exact distances must decide, ties to the lower index.
TEST(PaletteGrid, CloseCallsAreDecidedByTheExactDistances)
{
    std::mt19937 random(5);
    std::uniform_int_distribution<int> byte(0, 255);
    std::uniform_real_distribution<double> offset(-3, 3);
    const unsigned char rgb[3 * 4] = {}; // not read when matching in L*u*v*
    int decided[3] = {};
    for (int k = 0; k < 3000; ++k)
    {
        const unsigned char r = byte(random), g = byte(random), b = byte(random);
        LuvColor c;
        RgbToLuv(r, g, b, c);
        // Mirror images through the colour, the second scaled by 1 + s.
        const double s = (k % 3 - 1) * 1e-12;
        const LuvColor d{offset(random), 13 * offset(random), 13 * offset(random)};
        LuvColor luv[4] = {{c.L + 40, c.u, c.v},
                           {c.L + d.L, c.u + d.u, c.v + d.v},
                           {c.L - d.L * (1 + s), c.u - d.u * (1 + s), c.v - d.v * (1 + s)},
                           {c.L, c.u + 60, c.v}};
        if (k % 2)
            std::swap(luv[1], luv[2]);
        const int expected = FindNearestLuv(r, g, b, luv, 4);
        PaletteGrid grid(rgb, luv, 4, false);
        ASSERT_EQ(grid.Find(r, g, b), expected) << k;
        PaletteGrid answered(rgb, luv, 4, true);
        ASSERT_EQ(answered.Find(r, g, b), expected) << k;
        ++decided[expected - 1];
    }
    // Both mirror entries won, so the fixture does make close calls.
    EXPECT_GT(decided[0], 500);
    EXPECT_GT(decided[1], 500);
}

// The sample game palette on noisy pictures, bordered and not, in all six
// modes, against the plain reduction.
TEST(ReduceColors, MatchesTheReferenceWithTheGamePalette)
{
    const std::vector<Rgb> colors = SamplePaletteColors();
    ASSERT_FALSE(colors.empty());
    const TestPalette p(colors);
    std::mt19937 random(21);
    std::normal_distribution<double> noise(0, 30);
    for (const wxSize size : {wxSize(160, 80), wxSize(333, 251)})
    {
        wxImage picture(size.x, size.y, false);
        for (int y = 0; y < size.y; ++y)
            for (int x = 0; x < size.x; ++x)
                picture.SetRGB(x, y, ClampToByte(static_cast<int>(x * 255 / size.x + noise(random))),
                               ClampToByte(static_cast<int>(y * 255 / size.y + noise(random))),
                               ClampToByte(static_cast<int>(128 + noise(random))));
        const int mx = size.x == 160 ? 12 : 0, my = size.x == 160 ? 9 : 0;
        for (int matching : {kMatchRgb, kMatchLuv})
            for (int dither : {kDitherNone, kDitherFloydSteinberg, kDitherStucki})
                EXPECT_TRUE(SamePixels(p.Reduce(picture, matching, dither, mx, my),
                                       ReferenceReduce(picture, p, matching, dither, mx, my)))
                    << size.x << " matching " << matching << " dither " << dither;
    }
}

// Large pictures are shared out between threads: rows without diffusion, a
// wavefront of bands of rows with it (from 256 pixels wide; narrower ones on
// one thread). Widths from one pixel up, tall enough to be large, odd heights
// and single rows, a palette with a duplicate entry and entries tied around
// grey, each with one thread and with more than there are cores (whose
// waits make bands of every height), against the plain pass.
TEST(ReduceColors, ThreadsGiveThePlainPassResult)
{
    std::mt19937 random(17);
    std::uniform_int_distribution<int> byte(0, 255);
    std::vector<Rgb> colors = {{0, 0, 0},       {255, 255, 255}, {0, 0, 0},       {120, 128, 128}, {136, 128, 128},
                               {128, 120, 128}, {128, 136, 128}, {128, 128, 128}, {128, 128, 128}};
    for (int k = 0; k < 23; ++k)
        colors.push_back({byte(random), byte(random), byte(random)});
    const TestPalette p(colors);
    const std::vector<wxSize> sizes = {{1, 65536}, {2, 32768}, {5, 13108}, {64, 1024}, {255, 258},
                                       {256, 257}, {300, 219}, {333, 201}, {65536, 1}, {21846, 3}};
    for (const wxSize size : sizes)
    {
        wxImage picture(size.x, size.y, false);
        const int noise = 1 + byte(random) % 120;
        unsigned char* d = picture.GetData();
        for (int y = 0; y < size.y; ++y)
            for (int x = 0; x < size.x; ++x, d += 3)
            {
                d[0] = ClampToByte(x * 255 / size.x + byte(random) % noise - noise / 2);
                d[1] = ClampToByte(y * 255 / size.y + byte(random) % noise - noise / 2);
                d[2] = ClampToByte(128 + byte(random) % noise - noise / 2);
            }
        for (int matching : {kMatchRgb, kMatchLuv})
            for (int dither : {kDitherNone, kDitherFloydSteinberg, kDitherStucki})
            {
                const wxImage plain = ReferenceReduce(picture, p, matching, dither, 0, 0);
                for (unsigned threads : {1u, 2u, 3u})
                {
                    SetReductionThreads(threads);
                    ASSERT_TRUE(SamePixels(p.Reduce(picture, matching, dither), plain))
                        << size.x << " x " << size.y << " matching " << matching << " dither " << dither << " threads "
                        << threads;
                }
            }
    }
    SetReductionThreads(0);
    EXPECT_GE(ReductionThreads(), 1u);
}

// A reduction whose cancel flag is set gives up and gives no picture; one
// whose flag stays clear is the plain reduction.
TEST(ReduceColors, ACancelledReductionGivesNoPicture)
{
    const TestPalette p({{0, 0, 0}, {255, 255, 255}, {200, 40, 40}, {40, 160, 60}});
    std::mt19937 random(5);
    std::uniform_int_distribution<int> byte(0, 255);
    for (const wxSize size : {wxSize(40, 30), wxSize(400, 300)}) // small, and large enough for threads
    {
        wxImage picture(size.x, size.y, false);
        for (int i = 0; i < size.x * size.y * 3; ++i)
            picture.GetData()[i] = static_cast<unsigned char>(byte(random));
        for (int dither : {kDitherNone, kDitherFloydSteinberg, kDitherStucki})
            for (unsigned threads : {1u, 2u})
            {
                SetReductionThreads(threads);
                const wxImage plain = p.Reduce(picture, kMatchLuv, dither);
                std::atomic<bool> cancel{false};
                SetReductionCancelHere(&cancel);
                EXPECT_TRUE(SamePixels(p.Reduce(picture, kMatchLuv, dither), plain)) << size.x << " " << dither;
                cancel = true;
                EXPECT_FALSE(p.Reduce(picture, kMatchLuv, dither).IsOk()) << size.x << " " << dither;
                SetReductionCancelHere(nullptr);
                EXPECT_TRUE(p.Reduce(picture, kMatchLuv, dither).IsOk());
            }
    }
    SetReductionThreads(0);
}

// Reserved entries: the reduction is the one to the palette without them,
// for random palettes whose reserved entries have colours that free ones
// share, and for the sample palette with its first and last sixteen
// reserved.
TEST(ReduceColors, ReservedEntriesAreNeverPicked)
{
    std::mt19937 random(31);
    std::uniform_int_distribution<int> byte(0, 255);
    for (int round = 0; round < 6; ++round)
    {
        std::vector<Rgb> colors = round == 5 ? SamplePaletteColors() : std::vector<Rgb>(8 + byte(random) % 40);
        ASSERT_FALSE(colors.empty());
        if (round < 5)
            for (Rgb& c : colors)
                c = {byte(random), byte(random), byte(random)};
        TestPalette full(colors);
        std::vector<Rgb> free;
        for (size_t i = 0; i < colors.size(); ++i)
        {
            const bool reserve = round == 5 ? i < 16 || i >= colors.size() - 16 : byte(random) % 3 == 0;
            if (reserve)
                full.game.reserved.set(i);
            else
                free.push_back(colors[i]);
        }
        if (round < 5)
            colors[1] = colors[0]; // one colour at a free and at a reserved index, in some rounds
        const TestPalette without(free);
        const wxImage picture = TouchedUp(round == 4 ? 300 : 60, round == 4 ? 240 : 40, colors, random);
        for (int matching : {kMatchRgb, kMatchLuv})
            for (int dither : {kDitherNone, kDitherFloydSteinberg, kDitherStucki})
                ASSERT_TRUE(
                    SamePixels(full.Reduce(picture, matching, dither), without.Reduce(picture, matching, dither)))
                    << "round " << round << " matching " << matching << " dither " << dither;
        if (round != 4)
        {
            ASSERT_TRUE(SamePixels(full.Reduce(picture, kMatchLuv, kDitherOptimized),
                                   without.Reduce(picture, kMatchLuv, kDitherOptimized)))
                << "round " << round << " optimized";
        }
    }
}

TEST(ReduceColors, WithEveryEntryReservedThereIsNothingToReduce)
{
    TestPalette p({{0, 0, 0}, {255, 255, 255}});
    p.game.reserved.set();
    EXPECT_EQ(p.game.FreeCount(), 0);
    EXPECT_FALSE(p.Reduce(Filled(4, 4, {9, 9, 9}), kMatchLuv, kDitherStucki).IsOk());
}

// Keep-exact and the diffusion amount against the reference in all six
// modes, on a picture small enough for one thread and on one large enough
// to be shared out; amount 100 with keep-exact off is today's reduction, and
// amount 0 is no diffusion.
TEST(ReduceColors, KeepExactAndAmountMatchTheReference)
{
    std::mt19937 random(41);
    std::uniform_int_distribution<int> byte(0, 255);
    std::vector<Rgb> colors(40);
    for (Rgb& c : colors)
        c = {byte(random), byte(random), byte(random)};
    const TestPalette p(colors);
    for (const wxSize size : {wxSize(70, 30), wxSize(320, 240)})
    {
        const wxImage picture = TouchedUp(size.x, size.y, colors, random);
        for (int matching : {kMatchRgb, kMatchLuv})
            for (int dither : {kDitherNone, kDitherFloydSteinberg, kDitherStucki})
            {
                const ReduceSettings plain = TestPalette::Settings(matching, dither);
                for (const bool keep : {false, true})
                    for (const int amount : {0, 37, 75, 100})
                    {
                        ReduceSettings s = plain;
                        s.keepExact = keep;
                        s.ditherAmount = amount;
                        const wxImage fast = p.Reduce(picture, s);
                        ASSERT_TRUE(SamePixels(fast, ReferenceReduce(picture, p, s, 0, 0)))
                            << size.x << " matching " << matching << " dither " << dither << " keep " << keep
                            << " amount " << amount;
                        if (!keep && amount == 100)
                        {
                            EXPECT_TRUE(SamePixels(fast, p.Reduce(picture, matching, dither)));
                        }
                        if (!keep && amount == 0)
                        {
                            EXPECT_TRUE(SamePixels(fast, p.Reduce(picture, matching, kDitherNone)));
                        }
                        if (!keep)
                            continue;
                        // Every palette-coloured pixel is untouched.
                        for (int k = 0; k < size.x * size.y; ++k)
                        {
                            const unsigned char* o = picture.GetData() + k * 3;
                            if (p.game.ExactIndex(o[0], o[1], o[2]) >= 0)
                            {
                                ASSERT_TRUE(std::equal(o, o + 3, fast.GetData() + k * 3)) << k;
                            }
                        }
                    }
            }
    }
}

} // namespace
