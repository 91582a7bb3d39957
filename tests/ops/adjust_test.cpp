#include <gtest/gtest.h>

#include <random>

#include <climits>

#include "ops/adjust.h"
#include "palette_of.h"

namespace {

struct Rgb
{
    int r, g, b;
    bool operator==(const Rgb& o) const { return r == o.r && g == o.g && b == o.b; }
};

Rgb At(const wxImage& image, int x, int y)
{
    return {image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y)};
}

wxImage Filled(int w, int h, Rgb c)
{
    wxImage image(w, h, false);
    image.SetRGB(wxRect(0, 0, w, h), c.r, c.g, c.b);
    return image;
}

wxImage Row(const std::vector<Rgb>& colors)
{
    wxImage image(static_cast<int>(colors.size()), 1, false);
    for (size_t x = 0; x < colors.size(); ++x)
        image.SetRGB(static_cast<int>(x), 0, colors[x].r, colors[x].g, colors[x].b);
    return image;
}

wxPalette MakePalette(const std::vector<Rgb>& colors)
{
    std::vector<unsigned char> r, g, b;
    for (const Rgb& c : colors)
    {
        r.push_back(c.r);
        g.push_back(c.g);
        b.push_back(c.b);
    }
    wxPalette palette;
    palette.Create(static_cast<int>(colors.size()), r.data(), g.data(), b.data());
    return palette;
}

GamePalette MakeGamePalette(const std::vector<Rgb>& colors)
{
    return PaletteOf(colors);
}

TEST(Resize, FitsIntoTheStandardSizeOnABorder)
{
    const struct
    {
        int width, height;
        int fittedWidth, fittedHeight;
        int marginX, marginY;
    } cases[] = {
        {100, 50, 100, 50, 30, 15}, // never enlarged
        {320, 100, 160, 50, 0, 15}, {300, 200, 120, 80, 20, 0},
        {183, 122, 119, 80, 20, 0},                           // 183 * (80 / 122) is just below 120
        {160, 79, 160, 79, 0, 0},   {3000, 5, 160, 1, 0, 39}, // would truncate to 0 rows
        {5, 3000, 1, 80, 79, 0},    {1, 1, 1, 1, 79, 39},
    };
    for (const auto& c : cases)
    {
        // A grey picture: whatever is not black afterwards is the picture.
        const ResizeResult out = ResizeToStandard(Filled(c.width, c.height, {100, 100, 100}));
        ASSERT_TRUE(out.picture.IsOk()) << c.width << "x" << c.height;
        EXPECT_EQ(out.picture.GetSize(), wxSize(160, 80)) << c.width << "x" << c.height;
        EXPECT_TRUE(out.bordered);
        EXPECT_EQ(out.marginX, c.marginX) << c.width << "x" << c.height;
        EXPECT_EQ(out.marginY, c.marginY) << c.width << "x" << c.height;
        int left = INT_MAX, top = INT_MAX, right = -1, bottom = -1;
        for (int y = 0; y < 80; ++y)
            for (int x = 0; x < 160; ++x)
                if (!(At(out.picture, x, y) == Rgb{0, 0, 0}))
                {
                    left = std::min(left, x);
                    top = std::min(top, y);
                    right = std::max(right, x);
                    bottom = std::max(bottom, y);
                }
        EXPECT_EQ(left, c.marginX) << c.width << "x" << c.height;
        EXPECT_EQ(top, c.marginY) << c.width << "x" << c.height;
        EXPECT_EQ(right - left + 1, c.fittedWidth) << c.width << "x" << c.height;
        EXPECT_EQ(bottom - top + 1, c.fittedHeight) << c.width << "x" << c.height;
    }
}

TEST(Resize, ExactFitAddsNoBorder)
{
    for (wxSize size : {wxSize(320, 160), wxSize(160, 80)})
    {
        const ResizeResult out = ResizeToStandard(Filled(size.x, size.y, {10, 20, 30}));
        EXPECT_EQ(out.picture.GetSize(), wxSize(160, 80));
        EXPECT_FALSE(out.bordered);
        EXPECT_EQ(out.marginX, 0);
        EXPECT_EQ(out.marginY, 0);
    }
}

// A picture of exactly twice its height fills the unit, although for some
// heights the scaled width comes out a hair below 160 in double precision
// (1276 x 638: 159.99999999999997); other shapes are truncated as ever.
TEST(Resize, ExactlyTwoToOneFillsTheUnit)
{
    const ResizeResult out = ResizeToStandard(Filled(1276, 638, {100, 100, 100}));
    EXPECT_EQ(out.picture.GetSize(), wxSize(160, 80));
    EXPECT_FALSE(out.bordered);
    EXPECT_EQ(At(out.picture, 159, 40), (Rgb{100, 100, 100}));
    for (int height = 81; height < 2000; ++height)
        ASSERT_EQ(FittedSize(2 * height, height), wxSize(160, 80)) << 2 * height << "x" << height;
    const struct
    {
        int width, height;
        wxSize fitted;
    } others[] = {
        {183, 122, {119, 80}},     // just below 120: not near a whole side
        {3999, 2000, {159, 80}},   // a hair narrower than 2:1
        {1999, 1000, {159, 80}},   {4001, 2000, {160, 79}}, // a hair wider
        {100, 50, {100, 50}},      // never enlarged
    };
    for (const auto& c : others)
        EXPECT_EQ(FittedSize(c.width, c.height), c.fitted) << c.width << "x" << c.height;
}

TEST(Resize, BorderIsWhiteOnlyWhenAllFourCornersAre)
{
    wxImage picture = Filled(100, 50, {255, 255, 255});
    picture.SetRGB(50, 25, 1, 2, 3);
    EXPECT_EQ(At(ResizeToStandard(picture).picture, 0, 0), (Rgb{255, 255, 255}));
    for (wxPoint corner : {wxPoint(0, 0), wxPoint(99, 0), wxPoint(0, 49), wxPoint(99, 49)})
    {
        wxImage oneOff = picture.Copy();
        oneOff.SetRGB(corner.x, corner.y, 255, 255, 254);
        const ResizeResult out = ResizeToStandard(oneOff);
        EXPECT_EQ(At(out.picture, 0, 0), (Rgb{0, 0, 0})) << corner.x << "," << corner.y;
        EXPECT_EQ(At(out.picture, 159, 79), (Rgb{0, 0, 0}));
        EXPECT_EQ(At(out.picture, 30 + corner.x, 15 + corner.y), (Rgb{255, 255, 254}));
    }
}

TEST(IncreaseContrast, StretchesLuminanceToTheFullRange)
{
    const struct
    {
        std::vector<Rgb> in, out;
    } cases[] = {
        {{{20, 20, 20}, {60, 60, 60}, {100, 100, 100}}, {{0, 0, 0}, {152, 152, 152}, {254, 255, 254}}},
        {{{0, 0, 0}, {255, 255, 255}}, {{0, 0, 0}, {254, 255, 254}}},
        {{{90, 140, 30}, {90, 140, 30}}, {{0, 0, 0}, {0, 0, 0}}}, // one luminance: all black
        {{{0, 0, 0}}, {{0, 0, 0}}},
    };
    for (const auto& c : cases)
    {
        wxImage picture = Row(c.in);
        ASSERT_TRUE(IncreaseContrast(picture));
        for (size_t x = 0; x < c.out.size(); ++x)
            EXPECT_EQ(At(picture, static_cast<int>(x), 0), c.out[x]) << "pixel " << x;
    }
}

TEST(IncreaseContrast, ChangesInPlaceKeepingThePaletteAndSparingCopies)
{
    wxImage picture = Row({{20, 20, 20}, {100, 100, 100}});
    picture.SetPalette(MakePalette({{1, 2, 3}}));
    const wxImage undo = picture; // shares the pixels until one is written
    ASSERT_TRUE(IncreaseContrast(picture));
    EXPECT_TRUE(picture.HasPalette());
    EXPECT_EQ(At(picture, 0, 0), (Rgb{0, 0, 0}));
    EXPECT_EQ(At(undo, 0, 0), (Rgb{20, 20, 20}));
}

TEST(FlipAndGrayscale, Properties)
{
    wxImage picture(5, 3, false);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            picture.SetRGB(x, y, x * 50, y * 100, 7);
    picture.SetPalette(MakePalette({{0, 0, 0}}));

    const wxImage h = FlipPicture(picture, true);
    const wxImage v = FlipPicture(picture, false);
    EXPECT_EQ(At(h, 0, 1), At(picture, 4, 1));
    EXPECT_EQ(At(v, 1, 0), At(picture, 1, 2));
    // Flips change no colour: the attached palette stays.
    ASSERT_TRUE(h.HasPalette());
    ASSERT_TRUE(v.HasPalette());
    EXPECT_EQ(h.GetPalette().GetColoursCount(), 1);
    for (bool horizontally : {true, false})
    {
        const wxImage twice = FlipPicture(FlipPicture(picture, horizontally), horizontally);
        EXPECT_TRUE(std::equal(twice.GetData(), twice.GetData() + 5 * 3 * 3, picture.GetData()));
    }

    const wxImage gray = GrayscalePicture(picture);
    EXPECT_FALSE(gray.HasPalette());
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
        {
            const Rgb c = At(gray, x, y);
            EXPECT_EQ(c.r, c.g);
            EXPECT_EQ(c.g, c.b);
            const double luma = 0.299 * x * 50 + 0.587 * y * 100 + 0.114 * 7;
            EXPECT_NEAR(c.r, luma, 1.0);
        }
}

TEST(Crop, TakesExactlyTheRectangleAndKeepsThePalette)
{
    wxImage picture(6, 4, false);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x)
            picture.SetRGB(x, y, x * 40, y * 60, 9);
    picture.SetPalette(MakePalette({{1, 2, 3}, {4, 5, 6}}));

    const wxImage part = CropPicture(picture, wxRect(2, 1, 3, 2));
    ASSERT_TRUE(part.IsOk());
    EXPECT_EQ(part.GetSize(), wxSize(3, 2));
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(At(part, x, y), At(picture, x + 2, y + 1)) << x << "," << y;
    ASSERT_TRUE(part.HasPalette());
    EXPECT_EQ(part.GetPalette().GetColoursCount(), 2);
    // The crop is a copy: changing it leaves the source alone.
    wxImage copy = part;
    copy.SetRGB(0, 0, 255, 255, 255);
    EXPECT_EQ(At(picture, 2, 1), (Rgb{80, 60, 9}));

    EXPECT_EQ(CropPicture(picture, wxRect(0, 0, 6, 4)).GetSize(), wxSize(6, 4));
    // Outside, partly outside, empty or negative: no picture.
    for (const wxRect& bad : {wxRect(5, 0, 2, 1), wxRect(-1, 0, 2, 2), wxRect(0, 3, 1, 2), wxRect(0, 0, 0, 2),
                              wxRect(1, 1, 2, -1), wxRect(6, 4, 1, 1)})
        EXPECT_FALSE(CropPicture(picture, bad).IsOk())
            << bad.x << "," << bad.y << " " << bad.width << "x" << bad.height;
    EXPECT_FALSE(CropPicture(wxImage(), wxRect(0, 0, 1, 1)).IsOk());
}

TEST(HighlightInvalid, MarksExactlyThePixelsNotInThePalette)
{
    const GamePalette palette = MakeGamePalette({{0, 0, 0}, {255, 255, 255}, {12, 200, 99}});
    wxImage picture = Row({{0, 0, 0}, {12, 200, 99}, {255, 255, 255}, {12, 200, 98}, {0, 0, 0}});

    EXPECT_EQ(CountInvalid(picture, palette).Total(), 1);
    const wxImage before = picture; // shares the pixels
    EXPECT_EQ(HighlightInvalid(picture, palette).notInPalette, 1);
    const std::vector<Rgb> expected = {{0, 0, 0}, {12, 200, 99}, {255, 255, 255}, {255, 63, 255}, {0, 0, 0}};
    for (int x = 0; x < 5; ++x)
        EXPECT_EQ(At(picture, x, 0), expected[static_cast<size_t>(x)]) << x;
    EXPECT_EQ(At(before, 3, 0), (Rgb{12, 200, 98}));

    wxImage allValid = Row({{255, 255, 255}, {0, 0, 0}});
    EXPECT_EQ(HighlightInvalid(allValid, palette).Total(), 0);
    EXPECT_EQ(At(allValid, 0, 0), (Rgb{255, 255, 255}));

    // The mark itself is not a palette colour, so it stays marked.
    EXPECT_EQ(CountInvalid(picture, palette).Total(), 1);
    EXPECT_EQ(HighlightInvalid(picture, GamePalette()).Total(), 0);
}

// A colour that stands only at reserved entries is invalid, counted apart; one
// that a free entry also has is not.
TEST(HighlightInvalid, ColoursOnlyAtReservedEntriesAreMarkedAndCountedApart)
{
    GamePalette palette = MakeGamePalette({{0, 0, 0}, {255, 0, 255}, {12, 200, 99}, {0, 0, 0}});
    palette.reserved.set(1);
    palette.reserved.set(3);
    wxImage picture = Row({{0, 0, 0}, {255, 0, 255}, {12, 200, 99}, {1, 2, 3}, {255, 0, 255}});
    const InvalidPixels counted = CountInvalid(picture, palette);
    EXPECT_EQ(counted.notInPalette, 1);
    EXPECT_EQ(counted.onReserved, 2);
    const InvalidPixels marked = HighlightInvalid(picture, palette);
    EXPECT_EQ(marked.notInPalette, 1);
    EXPECT_EQ(marked.onReserved, 2);
    const std::vector<Rgb> expected = {{0, 0, 0}, {255, 63, 255}, {12, 200, 99}, {255, 63, 255}, {255, 63, 255}};
    for (int x = 0; x < 5; ++x)
        EXPECT_EQ(At(picture, x, 0), expected[static_cast<size_t>(x)]) << x;
}

TEST(GamePalette, ExactIndexFindsOnlyAnEntryOfExactlyThatColour)
{
    const GamePalette palette = MakeGamePalette({{0, 0, 0}, {255, 255, 255}, {12, 200, 99}, {12, 200, 99}, {7, 7, 7}});
    struct Case
    {
        Rgb colour;
        int index;
    };
    const Case cases[] = {
        {{0, 0, 0}, 0},  {{255, 255, 255}, 1}, {{12, 200, 99}, 2}, // two entries share it: the first
        {{7, 7, 7}, 4},  {{12, 200, 98}, -1},                      // nearest is entry 2, but not exactly
        {{1, 0, 0}, -1}, {{255, 63, 255}, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(palette.ExactIndex(c.colour.r, c.colour.g, c.colour.b), c.index)
            << c.colour.r << "," << c.colour.g << "," << c.colour.b;
    EXPECT_EQ(GamePalette().ExactIndex(0, 0, 0), -1);

    // A reserved entry only when no free one has the colour.
    GamePalette reserved = palette;
    reserved.reserved.set(2);
    reserved.reserved.set(4);
    EXPECT_EQ(reserved.ExactIndex(12, 200, 99), 3);
    EXPECT_EQ(reserved.ExactIndex(7, 7, 7), 4);
    EXPECT_EQ(reserved.FreeCount(), 3);
}

// The conversion is done here on checked memory; it must give the toolkit's
// own greys, mask and alpha included.
TEST(FlipAndGrayscale, GrayscaleIsTheToolkitsConversion)
{
    std::mt19937 random(5);
    std::uniform_int_distribution<int> byte(0, 255);
    for (const bool masked : {false, true})
        for (const bool alpha : {false, true})
        {
            wxImage picture(37, 11, false);
            for (int y = 0; y < 11; ++y)
                for (int x = 0; x < 37; ++x)
                    picture.SetRGB(x, y, byte(random), byte(random), byte(random));
            picture.SetRGB(3, 4, 10, 20, 30);
            if (masked)
                picture.SetMaskColour(10, 20, 30);
            if (alpha)
            {
                picture.SetAlpha();
                for (int y = 0; y < 11; ++y)
                    for (int x = 0; x < 37; ++x)
                        picture.SetAlpha(x, y, byte(random));
            }
            const wxImage ours = GrayscalePicture(picture);
            const wxImage toolkit = picture.ConvertToGreyscale(0.299, 0.587, 0.114);
            ASSERT_TRUE(ours.IsOk());
            EXPECT_TRUE(std::equal(ours.GetData(), ours.GetData() + 37 * 11 * 3, toolkit.GetData()));
            EXPECT_EQ(ours.HasMask(), masked);
            // The mask colour itself stays as it is.
            EXPECT_EQ(At(ours, 3, 4) == (Rgb{10, 20, 30}), masked);
            ASSERT_EQ(ours.HasAlpha(), alpha);
            if (alpha)
            {
                EXPECT_TRUE(std::equal(ours.GetAlpha(), ours.GetAlpha() + 37 * 11, picture.GetAlpha()));
            }
        }
}

// The count against the palette's own nearest-colour lookup, on pictures
// and palettes of random colours with some palette colours among them.
TEST(HighlightInvalid, CountAgreesWithThePalettesOwnLookup)
{
    std::mt19937 random(9);
    std::uniform_int_distribution<int> byte(0, 255);
    for (int round = 0; round < 6; ++round)
    {
        std::vector<Rgb> colors(static_cast<size_t>(1 + byte(random)));
        for (Rgb& c : colors)
            c = {byte(random) & 0xF0, byte(random) & 0xF0, byte(random) & 0xF0};
        const wxPalette palette = MakePalette(colors);
        const GamePalette game = MakeGamePalette(colors);
        wxImage picture(50, 40, false);
        int expected = 0;
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 50; ++x)
            {
                const Rgb c = byte(random) % 2 ? colors[static_cast<size_t>(byte(random)) % colors.size()]
                                               : Rgb{byte(random) & 0xF0, byte(random) & 0xF0, byte(random) & 0xF0};
                picture.SetRGB(x, y, c.r, c.g, c.b);
                unsigned char r, g, b;
                palette.GetRGB(palette.GetPixel(c.r, c.g, c.b), &r, &g, &b);
                expected += r != c.r || g != c.g || b != c.b;
            }
        EXPECT_EQ(CountInvalid(picture, game).Total(), expected) << round;
    }
}

} // namespace
