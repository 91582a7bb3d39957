// The PNG check.
#include "format_test_support.h"

namespace {

using namespace format_test;

TEST(ToolkitFormats, PngDecoderGetsOnlyWholeChunksItUses)
{
    const Bytes png = Saved(SmallPicture(), wxBITMAP_TYPE_PNG);
    // Chunks go in after the header (8 + 25 bytes) or before the end chunk.
    auto withChunk = [&](const Bytes& chunk, bool beforeEnd) {
        Bytes file = png;
        file.insert(file.begin() + long(beforeEnd ? file.size() - 12 : 33), chunk.begin(), chunk.end());
        return file;
    };
    // A text chunk whose stored length runs far past the end of the file:
    // the decoder used to read on from the empty stream for gigabytes.
    Bytes runaway = PngChunk("tEXt", Bytes(8, 'a'));
    runaway[0] = 0x6C;
    Bytes damagedPixels = PngChunk("IDAT", {1, 2, 3});
    damagedPixels.back() ^= 1;
    Bytes cut = png;
    cut.resize(cut.size() - 12);  // no end chunk

    // An icon file of one PNG picture.
    auto icon = [](const Bytes& picture) {
        Bytes file = {0, 0, 1, 0, 1, 0, 5, 3, 0, 0, 1, 0, 32, 0};
        Le32(file, uint32_t(picture.size()));
        Le32(file, 22);
        file.insert(file.end(), picture.begin(), picture.end());
        return file;
    };

    const struct
    {
        const char* name;
        Bytes file;
        const char* error;
    } refused[] = {
        {"chunk longer than the file", withChunk(runaway, true), "PNG: file truncated"},
        {"the same in an icon", icon(withChunk(runaway, true)), "ICO: file truncated"},
        {"no end chunk", cut, "PNG: file truncated"},
        {"unknown critical chunk", withChunk(PngChunk("ABCD", {1}), false), "PNG: unknown critical chunk"},
        {"checksum of a kept chunk", withChunk(damagedPixels, true), "PNG: damaged file (chunk checksum)"},
    };
    for (const auto& c : refused)
    {
        const Loaded loaded = Load(c.file);
        EXPECT_FALSE(loaded.ok) << c.name;
        EXPECT_EQ(loaded.errors, std::vector<std::string>{c.error}) << c.name;
    }

    // Chunks the toolkit does not use are left out, and the picture is the
    // same: a gamma the toolkit ignores, text, a chunk of no known kind.
    Bytes gamma;
    Be32(gamma, 100000);
    Bytes extra = withChunk(PngChunk("gAMA", gamma), false);
    const Bytes text = PngChunk("tEXt", {'a', 0, 'b'});
    extra.insert(extra.end() - 12, text.begin(), text.end());
    const Bytes other = PngChunk("xYzw", Bytes(300, 7));
    extra.insert(extra.end() - 12, other.begin(), other.end());
    const format_guard::Verdict plain = format_guard::check_picture_file(format_guard::Format::Png, png);
    const format_guard::Verdict verdict = format_guard::check_picture_file(format_guard::Format::Png, extra);
    ASSERT_TRUE(verdict.ok) << verdict.error;
    EXPECT_EQ(verdict.data, plain.data);
    for (const Bytes& file : {extra, icon(extra)})
    {
        const Loaded loaded = Load(file);
        ASSERT_TRUE(loaded.ok);
        EXPECT_TRUE(std::equal(loaded.image.GetData(), loaded.image.GetData() + 5 * 3 * 3, SmallPicture().GetData()));
    }
}

} // namespace
