// The PNM check.
#include "format_test_support.h"

namespace {

using namespace format_test;

// Covers text and binary files with maxima below, at and above 255. Above 255 a binary sample
// takes two bytes, high byte first: 01 F4 is 500.
TEST(ToolkitFormats, PnmSamplesOfAnyMaximumAreScaledAlike)
{
    auto binary = [](const std::string& header, const Bytes& samples) {
        Bytes file = AsBytes(header);
        file.insert(file.end(), samples.begin(), samples.end());
        return file;
    };
    // Rounded to the nearest: v * 255 / maximum.
    const struct
    {
        const char* name;
        Bytes file;
        // The values tell rounding from truncation: 500 * 255 / 1000 = 127.5 gives 128, and 2 *
        // 255 / 1000 = 0.51 gives 1. A sample above the maximum, 900 of 100, is held at 255.
        std::vector<int> red;  // the red (or grey) of each pixel, left to right
    } cases[] = {
        {"P5, 16 bits", binary("P5 3 1 65535\n", {0, 0, 0xFF, 0xFF, 0x80, 0x00}), {0, 255, 128}},
        {"P2, 16 bits", AsBytes("P2 3 1 65535\n0 65535 32768\n"), {0, 255, 128}},
        {"P6, 16 bits", binary("P6 2 1 1000\n", {0x01, 0xF4, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0}), {128, 1}},
        {"P3, 16 bits", AsBytes("P3 2 1 1000\n500 0 0\n2 0 0\n"), {128, 1}},
        {"P5, 8 bits", binary("P5 3 1 255\n", {0, 200, 255}), {0, 200, 255}},
        {"P2, small maximum", AsBytes("P2 3 1 3\n1 2 3\n"), {85, 170, 255}},
        {"P5, small maximum", binary("P5 3 1 3\n", {1, 2, 3}), {85, 170, 255}},
        {"P2, comments and a sample above the maximum", AsBytes("P2 3 1 100\n# a\n50 #b\n 7 900\n"), {128, 18, 255}},
    };
    for (const auto& c : cases)
    {
        const Loaded loaded = Load(c.file);
        ASSERT_TRUE(loaded.ok) << c.name << ::testing::PrintToString(loaded.errors);
        // Even the sample above its maximum must load without a logged error.
        EXPECT_EQ(loaded.errors, std::vector<std::string>{}) << c.name;
        // Must stop the test on a mismatch, because the loop below indexes red by the loaded
        // width.
        ASSERT_EQ(loaded.width, int(c.red.size())) << c.name;
        for (int x = 0; x < loaded.width; ++x)
            EXPECT_EQ(loaded.image.GetRed(x, 0), c.red[size_t(x)]) << c.name << " pixel " << x;
    }
}

} // namespace
