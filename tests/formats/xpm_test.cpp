// The XPM check.
#include "format_test_support.h"

namespace {

using namespace format_test;

// The toolkit's own reader supplies the expected picture for the large colour table, so no pixel
// or mask colour is worked out by hand. The later cases state their expected values themselves.
TEST(ToolkitFormats, XpmPicturesDecodeAsTheToolkitsReaderDoes)
{
    // 300 colours of two characters, more than one group of the colour
    // table; a transparent one, a named one. Each row shows every colour in
    // turn.
    std::vector<std::string> strings = {"300 3 300 2"};
    std::vector<std::string> keys;
    for (int i = 0; i < 300; ++i)
    {
        // The two characters count in base 26, so no key repeats: colour 0 is "Aa", 27 is "Bb" and
        // 299 is "Ln".
        const std::string key = {char('A' + i / 26), char('a' + i % 26)};
        keys.push_back(key);
        char colour[40];
        if (i == 7)
            std::snprintf(colour, sizeof colour, "None");
        else if (i == 290)
            std::snprintf(colour, sizeof colour, "#FF00FF");
        else if (i == 3)
            std::snprintf(colour, sizeof colour, "red");
        else
            std::snprintf(colour, sizeof colour, "#%02X%02X%02X", i % 256, (i * 7) % 256, (i * 13) % 256);
        // Colour 100, for example, gives the line "Dw c #64BC14": 700 and 1300 wrap at 256 to 188
        // and 20.
        strings.push_back(key + " c " + colour);
    }
    for (int y = 0; y < 3; ++y)
    {
        std::string row;
        // Row 1 starts at colour 11 and wraps to colour 0 at x = 289. As each row starts
        // elsewhere, swapped or shifted rows would not compare equal.
        for (int x = 0; x < 300; ++x)
            row += keys[size_t((x + y * 11) % 300)];
        strings.push_back(row);
    }
    // These pointers borrow from strings, which must not change until ReadData has run.
    std::vector<const char*> lines;
    for (const std::string& s : strings)
        lines.push_back(s.c_str());
    lines.push_back(nullptr);
    const wxImage expected = wxXPMDecoder().ReadData(lines.data());
    ASSERT_TRUE(expected.IsOk());

    const Loaded loaded = Load(AsBytes(XpmFile(strings)));
    ASSERT_TRUE(loaded.ok) << ::testing::PrintToString(loaded.errors);
    ASSERT_EQ(loaded.image.GetSize(), expected.GetSize());
    // The size check before this keeps both reads inside their buffers: 300 by 3 pixels of three
    // bytes, 2700 in all.
    EXPECT_TRUE(std::equal(expected.GetData(), expected.GetData() + 300 * 3 * 3, loaded.image.GetData()));
    ASSERT_TRUE(loaded.image.HasMask());
    EXPECT_EQ(wxColour(loaded.image.GetMaskRed(), loaded.image.GetMaskGreen(), loaded.image.GetMaskBlue()),
              wxColour(expected.GetMaskRed(), expected.GetMaskGreen(), expected.GetMaskBlue()));

    // One row of a million pixels, which the toolkit's reader took many
    // seconds over: the pixels come out in order.
    std::string row;
    for (int x = 0; x < 1 << 20; ++x)
        row += x % 3 == 0 ? 'a' : 'b';
    const Loaded wide = Load(AsBytes(XpmFile({"1048576 1 2 1", "a c #102030", "b c #FFFFFF", row})));
    ASSERT_TRUE(wide.ok) << ::testing::PrintToString(wide.errors);
    EXPECT_EQ(wide.width, 1 << 20);
    // 999999 divides by 3, so that pixel is 'a' with red 0x10; the one after it is 'b', white.
    EXPECT_EQ(wide.image.GetRed(999999, 0), 0x10);
    EXPECT_EQ(wide.image.GetRed(1000000, 0), 0xFF);

    // A pixel of no listed colour; a colour listed twice, which failed the
    // toolkit reader's internal check.
    const Loaded unknown = Load(AsBytes(XpmFile({"2 1 1 1", "a c #000000", "ax"})));
    EXPECT_FALSE(unknown.ok);
    EXPECT_EQ(unknown.errors, std::vector<std::string>{"XPM: damaged file (a pixel of a colour not in the table)"});
    // The third entry repeats the key of the first with another colour, so "a" would have two
    // meanings.
    const Loaded twice = Load(AsBytes(XpmFile({"2 1 3 1", "a c None", "b c #FF00FF", "a c #000000", "ab"})));
    EXPECT_FALSE(twice.ok);
    EXPECT_EQ(twice.errors, std::vector<std::string>{"XPM: damaged file (a colour listed twice)"});
}

// One key is both the only table entry and the only pixel, so the length alone decides: 63 is the
// last accepted and 64 the first refused.
TEST(ToolkitFormats, XpmCharactersPerPixelUpToWhatTheReaderHolds)
{
    for (size_t perPixel : {63u, 64u, 65u})
    {
        const std::string key(perPixel, 'k');
        const Loaded loaded =
            Load(AsBytes(XpmFile({"1 1 1 " + std::to_string(perPixel), key + " c #336699", key})));
        if (perPixel <= 63)
        {
            ASSERT_TRUE(loaded.ok) << perPixel << ::testing::PrintToString(loaded.errors);
            EXPECT_EQ(loaded.image.GetGreen(0, 0), 0x66);
        }
        else
        {
            EXPECT_FALSE(loaded.ok) << perPixel;
            EXPECT_EQ(loaded.errors, std::vector<std::string>{"XPM: more than 63 characters per pixel"}) << perPixel;
        }
    }
}

} // namespace
