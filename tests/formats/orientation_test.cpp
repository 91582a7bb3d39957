// Photographs open upright: the EXIF orientation of a JPEG file is applied
// as it is read, by the program's reader in the window and the converter.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <jpeglib.h>

#include <wx/image.h>
#include <wx/mstream.h>

#include "picture_files/handlers.h"
#include "formats/orientation.h"
#include "test_support.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The EXIF block of an APP1 segment holding only an orientation tag, in
// either byte order.
Bytes ExifSegment(unsigned orientation, bool littleEndian)
{
    Bytes b = {'E', 'x', 'i', 'f', 0, 0};
    auto u16 = [&](unsigned v) {
        if (littleEndian)
            b.insert(b.end(), {uint8_t(v), uint8_t(v >> 8)});
        else
            b.insert(b.end(), {uint8_t(v >> 8), uint8_t(v)});
    };
    auto u32 = [&](uint32_t v) {
        if (littleEndian)
        {
            u16(v & 0xFFFF);
            u16(v >> 16);
        }
        else
        {
            u16(v >> 16);
            u16(v & 0xFFFF);
        }
    };
    b.insert(b.end(),
             littleEndian ? std::initializer_list<uint8_t>{'I', 'I'} : std::initializer_list<uint8_t>{'M', 'M'});
    u16(42);
    u32(8); // the first directory follows the header
    u16(2); // two entries: a resolution unit, then the orientation
    u16(0x0128);
    u16(3);
    u32(1);
    u16(2);
    u16(0);
    u16(0x0112);
    u16(3);
    u32(1);
    u16(orientation);
    u16(0);
    u32(0); // no further directory
    return b;
}

// A JPEG file of a 32 x 16 picture in four plain quadrants (red top left,
// green top right, blue bottom left, white bottom right), without chroma
// subsampling so that the quadrants keep their colours up to their edges,
// with the APP1 segment given (none when empty).
Bytes QuadrantJpeg(const Bytes& app1)
{
    const int w = 32, h = 16;
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &out, &size);
    info.image_width = w;
    info.image_height = h;
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 95, TRUE);
    for (int c = 0; c < 3; ++c)
        info.comp_info[c].h_samp_factor = info.comp_info[c].v_samp_factor = 1;
    jpeg_start_compress(&info, TRUE);
    if (!app1.empty())
        jpeg_write_marker(&info, JPEG_APP0 + 1, app1.data(), static_cast<unsigned>(app1.size()));
    std::vector<unsigned char> row(w * 3);
    while (info.next_scanline < info.image_height)
    {
        const int y = static_cast<int>(info.next_scanline);
        for (int x = 0; x < w; ++x)
        {
            const bool right = x >= w / 2, bottom = y >= h / 2;
            const unsigned char red = (!bottom && !right) || (bottom && right) ? 255 : 0;
            const unsigned char green = (!bottom && right) || (bottom && right) ? 255 : 0;
            const unsigned char blue = bottom ? 255 : 0;
            row[3 * x] = red;
            row[3 * x + 1] = green;
            row[3 * x + 2] = blue;
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    Bytes file(out, out + size);
    jpeg_destroy_compress(&info);
    std::free(out);
    return file;
}

// The colour a quadrant corner shows, by name.
char ColourAt(const wxImage& picture, int x, int y)
{
    const int r = picture.GetRed(x, y), g = picture.GetGreen(x, y), b = picture.GetBlue(x, y);
    auto high = [](int v) { return v > 200; };
    auto low = [](int v) { return v < 55; };
    if (high(r) && low(g) && low(b))
        return 'R';
    if (low(r) && high(g) && low(b))
        return 'G';
    if (low(r) && low(g) && high(b))
        return 'B';
    if (high(r) && high(g) && high(b))
        return 'W';
    return '?';
}

// Top left, top right, bottom left, bottom right, 2 pixels in.
std::string Corners(const wxImage& picture)
{
    const int w = picture.GetWidth(), h = picture.GetHeight();
    return {ColourAt(picture, 2, 2), ColourAt(picture, w - 3, 2), ColourAt(picture, 2, h - 3),
            ColourAt(picture, w - 3, h - 3)};
}

wxImage LoadJpeg(const Bytes& file)
{
    wxMemoryInputStream in(file.data(), file.size());
    wxImage picture;
    const PictureLoad load = LoadPicture(in, wxBITMAP_TYPE_JPEG, picture);
    EXPECT_TRUE(load.ok) << load.reason;
    EXPECT_TRUE(load.reason.empty()) << load.reason;
    return picture;
}

class Orientation : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { pictorn_test::RegisterHandlers(); }
};

TEST_F(Orientation, EveryOrientationOpensUpright)
{
    // The stored quadrants are R G over B W; each row is what the eye sees.
    struct Case
    {
        unsigned orientation;
        int width, height;
        const char* corners;
    } const cases[] = {
        {1, 32, 16, "RGBW"}, // as stored
        {2, 32, 16, "GRWB"}, // mirrored left to right
        {3, 32, 16, "WBGR"}, // half round
        {4, 32, 16, "BWRG"}, // mirrored top to bottom
        {5, 16, 32, "RBGW"}, // first row down the left, first column along the top
        {6, 16, 32, "BRWG"}, // first row down the right, first column along the top
        {7, 16, 32, "WGBR"}, // first row up the right, first column along the bottom
        {8, 16, 32, "GWRB"}, // first row up the left, first column along the bottom
    };
    for (const bool little : {true, false})
        for (const Case& c : cases)
        {
            const wxImage picture = LoadJpeg(QuadrantJpeg(ExifSegment(c.orientation, little)));
            ASSERT_TRUE(picture.IsOk());
            EXPECT_EQ(picture.GetWidth(), c.width) << c.orientation << (little ? " II" : " MM");
            EXPECT_EQ(picture.GetHeight(), c.height) << c.orientation << (little ? " II" : " MM");
            EXPECT_EQ(Corners(picture), c.corners) << c.orientation << (little ? " II" : " MM");
        }
}

TEST_F(Orientation, MissingOrUnusableTagsLeaveThePictureAsStored)
{
    const Bytes upright = ExifSegment(6, true);
    auto cut = [&](size_t n) { return Bytes(upright.begin(), upright.begin() + n); };
    Bytes wrongOrder = upright;
    wrongOrder[6] = 'X';
    Bytes outOfRange = upright;
    outOfRange[6 + 8 + 2 + 12 + 8] = 9;
    Bytes notExif = upright;
    notExif[0] = 'x';
    const struct
    {
        const char* name;
        Bytes segment;
    } cases[] = {
        {"no APP1", {}},
        {"not EXIF", notExif},
        {"unknown byte order", wrongOrder},
        {"orientation 9", outOfRange},
        {"directory cut short", cut(6 + 8 + 2 + 12 + 6)},
        {"header only", cut(6 + 8)},
    };
    for (const auto& c : cases)
    {
        if (!c.segment.empty())
        {
            EXPECT_EQ(ExifOrientation(c.segment.data(), c.segment.size()), 1) << c.name;
        }
        const wxImage picture = LoadJpeg(QuadrantJpeg(c.segment));
        ASSERT_TRUE(picture.IsOk()) << c.name;
        EXPECT_EQ(picture.GetSize(), wxSize(32, 16)) << c.name;
        EXPECT_EQ(Corners(picture), "RGBW") << c.name;
    }
    EXPECT_EQ(ExifOrientation(upright.data(), upright.size()), 6);
}

} // namespace
