// The TIFF check.
#include "format_test_support.h"

namespace {

using namespace format_test;

TEST(ToolkitFormats, TiffDecoderSeesOneDirectoryWithinTheFile)
{
    const Bytes tiff = Saved(SmallPicture(), wxBITMAP_TYPE_TIFF);
    ASSERT_EQ(tiff[0], 'I');
    const uint32_t dir = tiff[4] | tiff[5] << 8 | tiff[6] << 16 | uint32_t(tiff[7]) << 24;
    const size_t count = tiff[dir] | tiff[dir + 1] << 8, next = dir + 2 + count * 12;
    auto entry = [&](unsigned tag) {
        for (size_t e = dir + 2; e < next; e += 12)
            if (unsigned(tiff[e] | tiff[e + 1] << 8) == tag)
                return e;
        ADD_FAILURE() << "no tag " << tag;
        return size_t(0);
    };
    auto withLong = [&](size_t at, uint32_t v) {
        Bytes file = tiff;
        for (int i = 0; i < 4; ++i)
            file[at + size_t(i)] = uint8_t(v >> (8 * i));
        return file;
    };
    // A chain of directories that loops back to the first: the decoder gets
    // the first alone.
    const Bytes loop = withLong(next, dir);
    const format_guard::Verdict verdict = format_guard::check_picture_file(format_guard::Format::Tiff, loop);
    ASSERT_TRUE(verdict.ok) << verdict.error;
    EXPECT_EQ(verdict.data, withLong(next, 0));
    EXPECT_TRUE(Load(loop).ok);

    // Strips past the end of the file, a tile of a gigapixel on a small
    // picture, values kept past the end of the file.
    // Tiles of 32768 by 32768 in place of two entries the check does not
    // need.
    Bytes tiled = tiff;
    for (auto [tag, newTag] : {std::pair{262u, 322u}, std::pair{284u, 323u}})
    {
        const size_t e = entry(tag);
        tiled[e] = uint8_t(newTag);
        tiled[e + 1] = uint8_t(newTag >> 8);
        tiled[e + 8] = 0;
        tiled[e + 9] = 0x80;
    }
    const struct
    {
        const char* name;
        Bytes file;
        const char* error;
    } refused[] = {
        {"strip past the end", withLong(entry(279) + 8, uint32_t(tiff.size())), "TIFF: file truncated"},
        {"huge tiles", tiled, "TIFF: strips or tiles too large"},
        {"values past the end", withLong(entry(258) + 8, 0x7FFFFFF0), "TIFF: damaged directory"},
    };
    for (const auto& c : refused)
    {
        const Loaded loaded = Load(c.file);
        EXPECT_FALSE(loaded.ok) << c.name;
        EXPECT_EQ(loaded.errors, std::vector<std::string>{c.error}) << c.name;
    }
}

TEST(ToolkitFormats, TiffSizesGivenTwiceAreRefused)
{
    using Entries = std::vector<std::pair<unsigned, uint32_t>>;
    const Entries plain = {{256, 2}, {257, 2}, {258, 8}, {259, 1}, {262, 1}, {273, 0}, {277, 1}, {278, 2}, {279, 4}};
    const Loaded whole = Load(Tiff(plain, 4));
    ASSERT_TRUE(whole.ok) << ::testing::PrintToString(whole.errors);
    EXPECT_EQ(whole.width, 2);
    // The decoder takes the first of two entries: a large size first and a
    // small one after it made a 12000 by 12000 picture of a small file.
    auto with = [&](const std::pair<unsigned, uint32_t>& extra) {
        Entries entries = plain;
        const auto at = std::find_if(entries.begin(), entries.end(), [&](const auto& e) { return e.first >= extra.first; });
        entries.insert(at, extra);
        return Tiff(entries, 4);
    };
    const struct
    {
        const char* name;
        Bytes file;
    } cases[] = {
        {"width", with({256, 12000})},
        {"height", with({257, 12000})},
        {"bits per sample", with({258, 16})},
        {"samples per pixel", with({277, 3})},
        {"rows per strip", with({278, 1})},
        {"strip offsets", with({273, 0})},
        {"strip and tile offsets", with({324, 8})},
        {"strip byte counts", with({279, 400})},
    };
    for (const auto& c : cases)
    {
        const Loaded loaded = Load(c.file);
        EXPECT_FALSE(loaded.ok) << c.name;
        EXPECT_EQ(loaded.errors, std::vector<std::string>{"TIFF: damaged directory (a size or place given twice)"})
            << c.name;
    }
}

} // namespace
