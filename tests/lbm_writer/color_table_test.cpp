#include <gtest/gtest.h>

#include "iff/color_table.h"

using lbm_writer::build_color_table;
using lbm_writer::ColorHash;
using lbm_writer::ColorLookup;
using lbm_writer::ColorTable;
using lbm_writer::map_row_to_indices;
using lbm_writer::Messages;
using lbm_writer::nearest_color_index;
using lbm_writer::RgbColor;
using lbm_writer::RgbPicture;

namespace {

// A picture held as plain RGB bytes, filled from a list of pixels.
struct Picture
{
    std::vector<uint8_t> rgb;
    int width, height;

    Picture(int w, int h, const std::vector<RgbColor>& pixels) : width(w), height(h)
    {
        for (const RgbColor& c : pixels)
        {
            rgb.push_back(c.r);
            rgb.push_back(c.g);
            rgb.push_back(c.b);
        }
    }
    RgbPicture view() const { return RgbPicture{rgb.data(), width, height}; }
};

std::vector<uint16_t> MapAll(const Picture& picture, const ColorTable& table)
{
    Messages messages;
    ColorLookup lookup(table, messages);
    EXPECT_TRUE(messages.empty());
    std::vector<uint16_t> indices(size_t(picture.width) * size_t(picture.height));
    for (int y = 0; y < picture.height; ++y)
        map_row_to_indices(picture.view(), y, lookup, &indices[size_t(y) * size_t(picture.width)]);
    return indices;
}

const RgbColor kRed{255, 0, 0}, kGreen{0, 255, 0}, kBlue{0, 0, 255}, kWhite{255, 255, 255};

} // namespace

TEST(ColorTable, OwnColoursInOrderOfFirstAppearance)
{
    // Rows are visited top down, each left to right.
    const Picture picture(3, 2, {kGreen, kRed, kGreen, kBlue, kRed, kWhite});
    ColorTable table;
    Messages messages;
    ASSERT_TRUE(build_color_table(picture.view(), nullptr, 256, table, messages));
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(table, (ColorTable{kGreen, kRed, kBlue, kWhite}));
    EXPECT_EQ(MapAll(picture, table), (std::vector<uint16_t>{0, 1, 0, 2, 1, 3}));
}

TEST(ColorTable, OneColourGivesOneEntryAndIndexZero)
{
    const Picture picture(4, 3, std::vector<RgbColor>(12, kBlue));
    ColorTable table;
    Messages messages;
    ASSERT_TRUE(build_color_table(picture.view(), nullptr, 256, table, messages));
    EXPECT_EQ(table, ColorTable{kBlue});
    EXPECT_EQ(MapAll(picture, table), std::vector<uint16_t>(12, 0));
}

TEST(ColorTable, LimitOf256DistinctColours)
{
    std::vector<RgbColor> pixels;
    for (int i = 0; i < 256; ++i)
        pixels.push_back(RgbColor{uint8_t(i), uint8_t(255 - i), 7});
    pixels.push_back(pixels[10]); // a repeat does not count

    ColorTable table;
    Messages messages;
    EXPECT_TRUE(build_color_table(Picture(257, 1, pixels).view(), nullptr, 256, table, messages));
    EXPECT_EQ(table.size(), 256u);
    EXPECT_TRUE(messages.empty());

    pixels.push_back(RgbColor{1, 2, 3});
    EXPECT_FALSE(build_color_table(Picture(258, 1, pixels).view(), nullptr, 256, table, messages));
    EXPECT_EQ(messages, Messages{"too many colors (maximum is 256)"});
}

TEST(ColorTable, PaletteIsTheTableAsItIs)
{
    // Unused entries and duplicates stay; no limit applies to a palette.
    ColorTable palette{kWhite, kRed, kRed, kBlue};
    for (int i = 0; i < 300; ++i)
        palette.push_back(RgbColor{uint8_t(i), 1, 2});
    const Picture picture(2, 1, {kBlue, kRed});
    ColorTable table;
    Messages messages;
    ASSERT_TRUE(build_color_table(picture.view(), &palette, 256, table, messages));
    EXPECT_EQ(table, palette);
    EXPECT_TRUE(messages.empty());
}

TEST(ColorTable, PaletteMappingTakesLowestDuplicateAndNearestColour)
{
    ColorTable palette(8, RgbColor{0, 0, 0});
    palette[0] = RgbColor{100, 100, 100};
    palette[1] = RgbColor{10, 0, 0};
    palette[2] = RgbColor{30, 0, 0};
    palette[3] = RgbColor{200, 50, 50};
    palette[4] = RgbColor{0, 0, 20};
    palette[7] = RgbColor{200, 50, 50}; // duplicate of entry 3
    const std::vector<RgbColor> pixels{
        RgbColor{200, 50, 50}, // exact, listed at 3 and 7
        RgbColor{20, 0, 0},    // distance 100 to entries 1 and 2: the lower wins
        RgbColor{0, 0, 10},    // distance 100 to entries 4 and 5 (black): 4
        RgbColor{99, 101, 100},
        RgbColor{20, 0, 0}, // again, now from the cache
        RgbColor{0, 0, 0},  // black first appears at 5
    };
    const Picture picture(6, 1, pixels);
    EXPECT_EQ(MapAll(picture, palette), (std::vector<uint16_t>{3, 1, 4, 0, 1, 5}));
}

TEST(ColorTable, NearestColourIndex)
{
    const RgbColor table[] = {RgbColor{0, 0, 0}, RgbColor{255, 255, 255}, RgbColor{128, 128, 128}};
    EXPECT_EQ(nearest_color_index(table, 0, kRed), -1);
    EXPECT_EQ(nearest_color_index(table, 3, RgbColor{250, 240, 255}), 1);
    EXPECT_EQ(nearest_color_index(table, 3, RgbColor{100, 100, 100}), 2);
    // The largest possible distance still beats the starting value.
    EXPECT_EQ(nearest_color_index(table, 1, kWhite), 0);
}

TEST(ColorHash, CollidingColoursKeepTheirOwnIndices)
{
    // Find colours that share a bucket, so the chain compare is what tells
    // them apart.
    std::vector<RgbColor> sameBucket;
    const int target = ColorHash::bucket_of(RgbColor{1, 2, 3});
    for (int r = 0; r < 256 && sameBucket.size() < 4; ++r)
        for (int g = 0; g < 256 && sameBucket.size() < 4; ++g)
            for (int b = 0; b < 256 && sameBucket.size() < 4; ++b)
            {
                const RgbColor c{uint8_t(r), uint8_t(g), uint8_t(b)};
                if (ColorHash::bucket_of(c) == target)
                    sameBucket.push_back(c);
            }
    ASSERT_EQ(sameBucket.size(), 4u);

    ColorHash hash;
    for (size_t i = 0; i < 3; ++i)
        ASSERT_EQ(hash.add(sameBucket[i], int32_t(i) + 40), 0);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(hash.lookup(sameBucket[i]), int32_t(i) + 40);
    EXPECT_EQ(hash.lookup(sameBucket[3]), -1);
    // Adding does not look for an earlier entry; the newest one is found.
    ASSERT_EQ(hash.add(sameBucket[0], 7), 0);
    EXPECT_EQ(hash.lookup(sameBucket[0]), 7);
}
