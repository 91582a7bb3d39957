// The status bar's texts, without a window.
#include <gtest/gtest.h>

#include "app/status_texts.h"

namespace {

// Entries 0 (black), 1 (white) and 2 (red); entry 2 reserved.
GamePalette ThreeColours()
{
    // Only the channels at 255 are set. Black, and the green and blue of the red entry, rely on
    // the entries starting at zero.
    GamePaletteEntries entries;
    entries.count = 3;
    entries.red[1] = entries.green[1] = entries.blue[1] = 255;
    entries.red[2] = 255;
    GamePalette palette(entries);
    // The reserved mark belongs to the palette and not to its entries, so it is set once the
    // palette has been built.
    palette.reserved.set(2);
    return palette;
}

TEST(StatusTexts, ThePointerNamesThePixelsEntryWhenThereIsAPalette)
{
    // White finds entry 1, pure red finds the reserved entry 2, and 1, 2, 3 finds none. Each
    // result carries a short text and a whole sentence, and both are checked because they are
    // worded separately.
    const GamePalette palette = ThreeColours();
    const wxPoint at(3, 4);
    EXPECT_EQ(status::Pointer(at, 255, 255, 255, palette).text, "3,4: 255 255 255 #1");
    EXPECT_EQ(status::Pointer(at, 255, 255, 255, palette).whole,
              "Pixel 3, 4: red 255, green 255, blue 255, entry 1 of the game palette");
    EXPECT_EQ(status::Pointer(at, 255, 0, 0, palette).text, "3,4: 255 0 0 #2 res.");
    EXPECT_EQ(status::Pointer(at, 255, 0, 0, palette).whole,
              "Pixel 3, 4: red 255, green 0, blue 0, entry 2 of the game palette, reserved");
    EXPECT_EQ(status::Pointer(at, 1, 2, 3, palette).text, "3,4: 1 2 3 none");
    EXPECT_EQ(status::Pointer(at, 1, 2, 3, palette).whole,
              "Pixel 3, 4: red 1, green 2, blue 3, not in the game palette");
    // Without a palette, only the colour.
    EXPECT_EQ(status::Pointer(at, 255, 255, 255, GamePalette()).text, "3,4: 255 255 255");
}

TEST(StatusTexts, CountsAreWordedForOneAndForMany)
{
    // For one step the number is left out altogether, for three it is named.
    EXPECT_EQ(status::HistoryFull(1).whole, "History full: the oldest step was dropped");
    EXPECT_EQ(status::HistoryFull(3).whole, "History full: the 3 oldest steps were dropped");
    // The first number counts pixels outside the palette, the second those on reserved entries.
    // With both at zero a sentence of its own takes the place of the counts.
    EXPECT_EQ(status::Invalid({0, 0}).text, "All pixels are in the game palette");
    EXPECT_EQ(status::Invalid({1, 0}).whole, "1 pixel is not in the game palette");
    EXPECT_EQ(status::Invalid({5, 0}).whole, "5 pixels are not in the game palette");
    EXPECT_EQ(status::Invalid({5, 2}).text, "Not in palette: 5, reserved: 2");
}

} // namespace
