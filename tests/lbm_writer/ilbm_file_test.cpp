// The bytes of written files, and how a save fails.
#include <gtest/gtest.h>

#include <wx/mstream.h>

#include "ilbm_test_util.h"
#include "picture_files/lbm_handler.h"
#include "test_support.h"

using namespace writer_test;

namespace {

const Rgb kRed{255, 0, 0}, kGreen{0, 255, 0}, kBlue{0, 0, 255};

Bytes Text(const char* s) { return Bytes(s, s + 4); }

Bytes Cat(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

Bytes Times(int n, const Bytes& b)
{
    Bytes all;
    for (int i = 0; i < n; ++i)
        all.insert(all.end(), b.begin(), b.end());
    return all;
}

// BMHD data for a w x h picture (both below 256 here).
Bytes Bmhd(uint8_t w, uint8_t h)
{
    return {0, w, 0, h, // w, h
            0, 0, 0, 0, // x, y
            8,          // nPlanes
            0,          // masking: none
            1,          // compression: ByteRun1
            0x80,       // flags: full 8-bit colour map
            0, 0,       // transparentColor
            1, 1,       // xAspect, yAspect
            0, w, 0, h}; // pageWidth, pageHeight
}

// An output stream that takes at most `limit` bytes per call and fails
// after `capacity` bytes in all.
class LimitedStream : public wxOutputStream
{
public:
    LimitedStream(size_t limit, size_t capacity) : limit(limit), capacity(capacity) {}
    Bytes written;

protected:
    size_t OnSysWrite(const void* buffer, size_t size) override
    {
        size = std::min({size, limit, capacity - written.size()});
        if (size == 0)
        {
            m_lasterror = wxSTREAM_WRITE_ERROR;
            return 0;
        }
        const uint8_t* p = static_cast<const uint8_t*>(buffer);
        written.insert(written.end(), p, p + size);
        return size;
    }

private:
    size_t limit, capacity;
};

} // namespace

TEST(IlbmFile, SmallFilesByteForByte)
{
    struct Case
    {
        const char* name;
        wxImage picture;
        Bytes expected;
    };
    // Red, green, red: 2 colours (even CMAP). Plane 0 is 0x40 0x00 (the
    // green pixel has index 1), a literal of 3 bytes; planes 1-7 are 0x00 0x00,
    // a run of 2 each. B = 17, so the BODY is padded.
    const wxImage oneRow = MakePicture(3, 1, [](int x, int) { return x == 1 ? kGreen : kRed; });
    const Bytes oneRowFile = Cat({
        Text("FORM"), {0, 0, 0, 72}, Text("ILBM"),
        Text("BMHD"), {0, 0, 0, 20}, Bmhd(3, 1),
        Text("CMAP"), {0, 0, 0, 6}, {255, 0, 0, 0, 255, 0},
        Text("BODY"), {0, 0, 0, 17}, {0x01, 0x40, 0x00}, Times(7, {0xFF, 0x00}), {0x00},
    });
    // Red, green, red over blue, blue, red: 3 colours, so the CMAP (9 bytes)
    // is padded; row 2 has indices 2, 2, 0, set in plane 1 only. B = 34.
    const wxImage twoRows = MakePicture(3, 2, [](int x, int y) {
        if (y == 0)
            return x == 1 ? kGreen : kRed;
        return x == 2 ? kRed : kBlue;
    });
    const Bytes twoRowsFile = Cat({
        Text("FORM"), {0, 0, 0, 92}, Text("ILBM"),
        Text("BMHD"), {0, 0, 0, 20}, Bmhd(3, 2),
        Text("CMAP"), {0, 0, 0, 9}, {255, 0, 0, 0, 255, 0, 0, 0, 255, 0},
        Text("BODY"), {0, 0, 0, 34},
        {0x01, 0x40, 0x00}, Times(7, {0xFF, 0x00}),
        {0xFF, 0x00}, {0x01, 0xC0, 0x00}, Times(6, {0xFF, 0x00}),
    });
    // Width 17 with a 256-entry palette and every pixel at index 255: each
    // plane row is FF FF 80 00 (only bit 7 of byte 3, byte 4 zero), packed
    // as a run of 2 and a literal of 2. The whole palette is the CMAP.
    std::vector<Rgb> gray;
    for (int i = 0; i < 256; ++i)
        gray.push_back(Rgb{uint8_t(i), uint8_t(i), uint8_t(i)});
    wxImage width17 = MakePicture(17, 1, [](int, int) { return Rgb{255, 255, 255}; });
    width17.SetPalette(MakePalette(gray));
    Bytes grayMap;
    for (int i = 0; i < 256; ++i)
        grayMap.insert(grayMap.end(), 3, uint8_t(i));
    const Bytes width17File = Cat({
        Text("FORM"), {0, 0, 0x03, 0x58}, Text("ILBM"), // 48 + 768 + 40
        Text("BMHD"), {0, 0, 0, 20}, Bmhd(17, 1),
        Text("CMAP"), {0, 0, 0x03, 0x00}, grayMap,
        Text("BODY"), {0, 0, 0, 40}, Times(8, {0xFF, 0xFF, 0x01, 0x80, 0x00}),
    });

    for (const Case& c : {Case{"one row", oneRow, oneRowFile}, Case{"two rows", twoRows, twoRowsFile},
                          Case{"width 17", width17, width17File}})
    {
        pictorn_test::LogCapture log;
        Bytes file;
        EXPECT_TRUE(SaveToBytes(c.picture, file)) << c.name;
        EXPECT_EQ(file, c.expected) << c.name;
        EXPECT_TRUE(log.errors.empty()) << c.name;
    }
}

TEST(IlbmFile, StandardSizeLayout)
{
    // 160 x 80 on a 256-entry palette: CMAP 768 bytes, 640 plane rows of 20
    // bytes, the FORM size counting both pads, the header sides exact.
    std::vector<Rgb> colors;
    for (int i = 0; i < 256; ++i)
        colors.push_back(Rgb{uint8_t(i), uint8_t(i * 7), uint8_t(255 - i)});
    wxImage picture = MakePicture(160, 80, [&](int x, int y) { return colors[size_t((x * y + x / 3) % 256)]; });
    picture.SetPalette(MakePalette(colors));
    Bytes file;
    ASSERT_TRUE(SaveToBytes(picture, file));
    const ParsedFile parsed = ParseForm(file);
    ASSERT_EQ(parsed.error, "");
    EXPECT_EQ(parsed.order, (std::vector<std::string>{"BMHD", "CMAP", "BODY"}));
    const Bytes& bmhd = parsed.chunks.at("BMHD");
    EXPECT_EQ(Be16(bmhd, 0), 160);
    EXPECT_EQ(Be16(bmhd, 2), 80);
    EXPECT_EQ(Be16(bmhd, 16), 160);
    EXPECT_EQ(Be16(bmhd, 18), 80);
    EXPECT_EQ(parsed.chunks.at("CMAP").size(), 768u);
    std::vector<Bytes> planeRows;
    ASSERT_TRUE(UnpackBody(parsed.chunks.at("BODY"), 160, 80, planeRows));
    EXPECT_EQ(planeRows.size(), 640u);
    const std::vector<int> indices = IndicesFromPlanes(planeRows, 160, 80);
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 160; ++x)
            ASSERT_EQ(indices[size_t(y * 160 + x)], (x * y + x / 3) % 256) << x << "," << y;
}

TEST(IlbmFile, TwoColoursUseOnlyPlaneZeroAndIgnoreAlpha)
{
    wxImage picture = MakePicture(37, 5, [](int x, int y) { return (x + y) % 3 ? kBlue : kGreen; });
    Bytes plain;
    ASSERT_TRUE(SaveToBytes(picture, plain));
    const ParsedFile parsed = ParseForm(plain);
    ASSERT_EQ(parsed.error, "");
    std::vector<Bytes> planeRows;
    ASSERT_TRUE(UnpackBody(parsed.chunks.at("BODY"), 37, 5, planeRows));
    for (size_t row = 0; row < planeRows.size(); ++row)
    {
        if (row % 8 != 0)
        {
            EXPECT_EQ(planeRows[row], Bytes(6, 0)) << "plane row " << row;
        }
    }

    // The alpha channel and the mask are not part of an LBM file.
    picture.SetAlpha();
    picture.SetMaskColour(0, 0, 255);
    Bytes withAlpha;
    ASSERT_TRUE(SaveToBytes(picture, withAlpha));
    EXPECT_EQ(withAlpha, plain);
}

TEST(IlbmFile, RefusedPicturesWriteNothing)
{
    struct Case
    {
        const char* name;
        wxImage picture;
        const char* error;
    };
    const wxImage manyColors = MakePicture(257, 1, [](int x, int) { return Rgb{uint8_t(x), uint8_t(x >> 8), 0}; });
    // A palette too big for 8 planes is refused rather than cut down.
    wxImage bigPalette = MakePicture(4, 4, [](int, int) { return kRed; });
    std::vector<Rgb> entries(257, kRed);
    bigPalette.SetPalette(MakePalette(entries));
    // The header holds 16 bits of each side.
    const wxImage tooWide(65536, 1);
    const wxImage tooTall(1, 65536);

    for (const Case& c : {Case{"257 colours", manyColors, "too many colors (maximum is 256)"},
                          Case{"257-entry palette", bigPalette, "too many colors (maximum is 256)"},
                          Case{"too wide", tooWide, "picture too large for an LBM file"},
                          Case{"too tall", tooTall, "picture too large for an LBM file"}})
    {
        pictorn_test::LogCapture log;
        Bytes file;
        EXPECT_FALSE(SaveToBytes(c.picture, file)) << c.name;
        EXPECT_TRUE(file.empty()) << c.name;
        EXPECT_EQ(log.errors, std::vector<std::string>{c.error}) << c.name;
    }
}

TEST(IlbmFile, WidestPictureIsWritten)
{
    const wxImage picture = MakePicture(65535, 2, [](int x, int) { return x % 5 ? kRed : kBlue; });
    Bytes file;
    ASSERT_TRUE(SaveToBytes(picture, file));
    const ParsedFile parsed = ParseForm(file);
    ASSERT_EQ(parsed.error, "");
    EXPECT_EQ(Be16(parsed.chunks.at("BMHD"), 0), 65535);
    std::vector<Bytes> planeRows;
    ASSERT_TRUE(UnpackBody(parsed.chunks.at("BODY"), 65535, 2, planeRows));
    const std::vector<int> indices = IndicesFromPlanes(planeRows, 65535, 2);
    for (int x = 0; x < 65535; ++x)
        ASSERT_EQ(indices[size_t(x)], x % 5 ? 1 : 0) << x; // blue comes first
}

TEST(IlbmFile, StreamFailures)
{
    const wxImage picture = MakePicture(50, 20, [](int x, int y) { return Rgb{uint8_t(x * 5), uint8_t(y % 5), 9}; });
    Bytes expected;
    ASSERT_TRUE(SaveToBytes(picture, expected));

    wxImageHandler* handler = wxImage::FindHandler(wxBITMAP_TYPE_IFF);
    ASSERT_NE(handler, nullptr);
    wxImage copy = picture;
    {
        // A stream that takes a few bytes at a time still gets the file.
        pictorn_test::LogCapture log;
        LimitedStream slow(7, SIZE_MAX);
        EXPECT_TRUE(handler->SaveFile(&copy, slow));
        EXPECT_EQ(slow.written, expected);
        EXPECT_TRUE(log.errors.empty());
    }
    for (size_t capacity : {size_t(0), size_t(1), size_t(100), expected.size() - 1})
    {
        // A full disk: the failure is reported, never taken for success.
        pictorn_test::LogCapture log;
        LimitedStream full(SIZE_MAX, capacity);
        EXPECT_FALSE(handler->SaveFile(&copy, full)) << capacity;
        EXPECT_EQ(log.errors, std::vector<std::string>{"write error"}) << capacity;
    }
}

// With entries reserved, a colour that a free entry also has gets the free
// index; a colour only at a reserved entry keeps it; a colour in no entry
// gets the nearest free one, even when a reserved one is nearer.
TEST(IlbmFile, ReservedEntriesGiveWayToFreeOnes)
{
    const Rgb kGrey{128, 128, 128}, kNearGrey{120, 128, 128};
    // 0 red, 1 grey (reserved), 2 blue, 3 grey, 4 green (reserved)
    const std::vector<Rgb> colors = {kRed, kGrey, kBlue, kGrey, kGreen};
    const std::vector<Rgb> pixels = {kGrey, kGreen, kRed, Rgb{0, 250, 0}, kNearGrey, kBlue};
    wxImage picture = MakePicture(6, 1, [&](int x, int) { return pixels[size_t(x)]; });
    picture.SetPalette(MakePalette(colors));
    struct Case
    {
        const char* reserved;
        std::vector<int> indices;
    };
    for (const Case& c : {Case{"", {1, 4, 0, 4, 1, 2}}, Case{"1,4", {3, 4, 0, 3, 3, 2}}})
    {
        picture.SetOption(kReservedEntriesOption, c.reserved);
        Bytes file;
        ASSERT_TRUE(SaveToBytes(picture, file)) << c.reserved;
        const ParsedFile parsed = ParseForm(file);
        ASSERT_EQ(parsed.error, "");
        std::vector<Bytes> planeRows;
        ASSERT_TRUE(UnpackBody(parsed.chunks.at("BODY"), 6, 1, planeRows));
        EXPECT_EQ(IndicesFromPlanes(planeRows, 6, 1), c.indices) << c.reserved;
    }
}
