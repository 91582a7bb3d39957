// The icon and cursor checks.
#include "format_test_support.h"

namespace {

using namespace format_test;

TEST(ToolkitFormats, AnimatedCursorsAreNotOffered)
{
    // A 68-byte RIFF "ACON" file, which crashes the toolkit's decoder.
    Bytes ani;
    Text(ani, "RIFF");
    Le32(ani, 60);
    Text(ani, "ACONanih");
    Le32(ani, 36);
    for (uint32_t v : {36u, 1u, 1u, 0u, 0u, 0u, 0u, 1u, 1u})
        Le32(ani, v);
    Text(ani, "LIST");
    Le32(ani, 4);
    Text(ani, "fram");
    ASSERT_EQ(ani.size(), 68u);
    EXPECT_EQ(wxImage::FindHandler(wxBITMAP_TYPE_ANI), nullptr);
    wxMemoryInputStream in(ani.data(), ani.size());
    EXPECT_FALSE(wxImage::CanRead(in));
    EXPECT_FALSE(Load(ani).ok);
}

TEST(ToolkitFormats, IconDirectoriesCostWhatTheFileHolds)
{
    const Bytes png = Saved(SmallPicture(), wxBITMAP_TYPE_PNG);
    // The largest directory, every entry the same picture: each picture is
    // checked once, and the file loads.
    const Loaded many = Load(Icon(65535, {0}, png));
    ASSERT_TRUE(many.ok) << ::testing::PrintToString(many.errors);
    EXPECT_TRUE(std::equal(many.image.GetData(), many.image.GetData() + 5 * 3 * 3, SmallPicture().GetData()));

    // Two pictures side by side load; a picture inside another (here in an
    // unused chunk of it) is refused, as are entries pointing into a
    // picture's middle.
    Bytes two = png;
    two.insert(two.end(), png.begin(), png.end());
    EXPECT_TRUE(Load(Icon(2, {0, png.size()}, two)).ok);

    Bytes outer = png;
    const Bytes inner = PngChunk("prVw", png);
    outer.insert(outer.end() - 12, inner.begin(), inner.end());
    const size_t innerAt = png.size() - 12 + 8;  // after the chunk's length and type
    const struct
    {
        const char* name;
        Bytes file;
    } overlapping[] = {
        {"a picture inside another", Icon(2, {0, innerAt}, outer)},
        {"the same, listed the other way", Icon(2, {innerAt, 0}, outer)},
    };
    for (const auto& c : overlapping)
    {
        const Loaded loaded = Load(c.file);
        EXPECT_FALSE(loaded.ok) << c.name;
        EXPECT_EQ(loaded.errors, std::vector<std::string>{"ICO: damaged directory (pictures overlap)"}) << c.name;
    }
}

} // namespace
