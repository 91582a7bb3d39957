// The GIF check.
#include "format_test_support.h"

namespace {

using namespace format_test;

TEST(ToolkitFormats, GifCodesAreCutWhereTheDecoderStops)
{
    // 2 by 2 pixels whose codes are followed, in a further sub-block, by
    // bytes the decoder would take for another frame once it has stopped at
    // the last pixel: it used to read on past the end of the file from there.
    Bytes frame = GifFrame(2, 2, {0x04, 0x00, 0x05});
    frame.pop_back();
    frame.push_back(12);
    frame.insert(frame.end(), {0x2C, 0, 0, 0, 0, 2, 0, 2, 0, 0, 2, 0xFF});
    frame.push_back(0);
    const Bytes file = Gif(2, 2, frame);
    const format_guard::Verdict verdict = format_guard::check_picture_file(format_guard::Format::Gif, file);
    ASSERT_TRUE(verdict.ok) << verdict.error;
    // The codes up to the last pixel, the terminator, the trailer.
    EXPECT_EQ(Bytes(verdict.data.end() - 5, verdict.data.end()), (Bytes{2, 0x04, 0x00, 0, 0x3B}));
    const Loaded loaded = Load(file);
    EXPECT_TRUE(loaded.ok);
    EXPECT_EQ(loaded.width, 2);
}

TEST(ToolkitFormats, GifColourTablesGoToTheDecoderWhole)
{
    // Four pixels of colour 3 in a picture whose colour table has two: the
    // decoder took their colours from memory it never wrote (they differed
    // from run to run). The table it gets is whole, black after the file's.
    const Bytes file = Gif(2, 2, GifFrame(2, 2, {0xDC, 0x36, 0x05}));
    const format_guard::Verdict verdict = format_guard::check_picture_file(format_guard::Format::Gif, file);
    ASSERT_TRUE(verdict.ok) << verdict.error;
    ASSERT_GE(verdict.data.size(), 13u + 768u);
    EXPECT_EQ(verdict.data[10] & 0x87, 0x87);
    Bytes table(verdict.data.begin() + 13, verdict.data.begin() + 13 + 768);
    Bytes expected(768, 0);
    std::fill(expected.begin() + 3, expected.begin() + 6, 255);
    EXPECT_EQ(table, expected);
    const Loaded loaded = Load(file);
    ASSERT_TRUE(loaded.ok);
    EXPECT_EQ(Bytes(loaded.image.GetData(), loaded.image.GetData() + 12), Bytes(12, 0));

    // Without a table anywhere there are no colours to show.
    Bytes noTable = file;
    noTable[10] = 0;
    noTable.erase(noTable.begin() + 13, noTable.begin() + 19);
    EXPECT_EQ(format_guard::check_picture_file(format_guard::Format::Gif, noTable).error, "GIF: no colour table");
}

TEST(ToolkitFormats, OnlyTheShownGifFrameIsDecoded)
{
    wxImageArray frames;
    for (unsigned char shade : {10, 120, 240})
    {
        wxImage frame(4, 3);
        frame.SetRGB(wxRect(0, 0, 4, 3), shade, shade, shade);
        frames.Add(WithPalette(frame));
    }
    wxMemoryOutputStream out;
    ASSERT_TRUE(wxGIFHandler().SaveAnimation(frames, &out, false, 100));
    Bytes file(out.GetLength());
    out.CopyTo(file.data(), file.size());

    const format_guard::Verdict verdict = format_guard::check_picture_file(format_guard::Format::Gif, file);
    ASSERT_TRUE(verdict.ok) << verdict.error;
    // The decoder gets the file up to the end of the first frame and a
    // trailer: one frame of the three.
    wxMemoryInputStream checked(verdict.data.data(), verdict.data.size());
    EXPECT_EQ(wxGIFHandler().GetImageCount(checked), 1);
    EXPECT_EQ(verdict.data.back(), 0x3B);

    const Loaded loaded = Load(file);
    ASSERT_TRUE(loaded.ok);
    EXPECT_EQ(loaded.image.GetRed(0, 0), 10);
}

} // namespace
