// The toolkit's picture formats as the program registers them: every file is
// looked at before the toolkit's decoder gets it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include <wx/anidecod.h>
#include <wx/image.h>
#include <wx/imaggif.h>
#include <wx/imagjpeg.h>
#include <wx/mstream.h>
#include <wx/palette.h>
#include <wx/xpmdecod.h>

#include "formats/format_guard.h"
#include "picture_files/handlers.h"
#include "test_support.h"

namespace {

using Bytes = std::vector<uint8_t>;

void Le16(Bytes& b, unsigned v)
{
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}
void Le32(Bytes& b, uint32_t v)
{
    Le16(b, v & 0xFFFF);
    Le16(b, v >> 16);
}
void Be16(Bytes& b, unsigned v)
{
    b.push_back(uint8_t(v >> 8));
    b.push_back(uint8_t(v));
}
void Be32(Bytes& b, uint32_t v)
{
    Be16(b, v >> 16);
    Be16(b, v & 0xFFFF);
}
void Text(Bytes& b, const std::string& s)
{
    b.insert(b.end(), s.begin(), s.end());
}

struct Loaded
{
    bool ok = false;
    int width = 0, height = 0;
    std::vector<std::string> errors;
    wxImage image;
};

// Loads as the program does: any registered format, found by content.
Loaded Load(const Bytes& file)
{
    pictorn_test::LogCapture log;
    wxMemoryInputStream in(file.data(), file.size());
    Loaded loaded;
    loaded.ok = loaded.image.LoadFile(in, wxBITMAP_TYPE_ANY) && loaded.image.IsOk();
    if (loaded.ok)
    {
        loaded.width = loaded.image.GetWidth();
        loaded.height = loaded.image.GetHeight();
    }
    loaded.errors = log.errors;
    return loaded;
}

// The toolkit writes GIF files only of pictures that carry a palette.
wxImage WithPalette(wxImage picture)
{
    std::vector<unsigned char> r, g, b;
    for (int y = 0; y < picture.GetHeight(); ++y)
        for (int x = 0; x < picture.GetWidth(); ++x)
        {
            bool known = false;
            for (size_t i = 0; i < r.size() && !known; ++i)
                known = r[i] == picture.GetRed(x, y) && g[i] == picture.GetGreen(x, y) && b[i] == picture.GetBlue(x, y);
            if (!known)
            {
                r.push_back(picture.GetRed(x, y));
                g.push_back(picture.GetGreen(x, y));
                b.push_back(picture.GetBlue(x, y));
            }
        }
    picture.SetPalette(wxPalette(int(r.size()), r.data(), g.data(), b.data()));
    return picture;
}

wxImage SmallPicture()
{
    wxImage picture(5, 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            picture.SetRGB(x, y, (x + y) % 2 ? 255 : 0, uint8_t(x * 40), 0);
    return picture;
}

// A BMP header: file header, then a 40-byte info header.
Bytes Bmp(int32_t w, int32_t h, unsigned bpp, uint32_t compression, uint32_t colors)
{
    Bytes b;
    Text(b, "BM");
    Le32(b, 1078);
    Le32(b, 0);
    Le32(b, 1078);
    Le32(b, 40);
    Le32(b, uint32_t(w));
    Le32(b, uint32_t(h));
    Le16(b, 1);
    Le16(b, bpp);
    Le32(b, compression);
    Le32(b, 0);
    Le32(b, 0);
    Le32(b, 0);
    Le32(b, colors);
    Le32(b, 0);
    b.resize(1078, 0);
    b.push_back(0);  // RLE8: end of bitmap
    b.push_back(1);
    return b;
}

// A TGA header of 18 bytes.
Bytes Tga(unsigned imageType, unsigned colorMapType, unsigned mapLength, unsigned mapBits, unsigned w, unsigned h,
          unsigned bits)
{
    Bytes b = {0, uint8_t(colorMapType), uint8_t(imageType)};
    Le16(b, 0);
    Le16(b, mapLength);
    b.push_back(uint8_t(mapBits));
    Le16(b, 0);
    Le16(b, 0);
    Le16(b, w);
    Le16(b, h);
    b.push_back(uint8_t(bits));
    b.push_back(0x20);
    return b;
}

// A PCX header of 128 bytes, then the data, then (for 8-bit pictures) the
// palette.
Bytes Pcx(unsigned w, unsigned h, unsigned bytesPerLine, unsigned encoding, const Bytes& data)
{
    // The 128-byte header, the data, the 256-colour palette's marker and
    // the palette; laid out in one buffer of its final size.
    Bytes b(128 + data.size() + 1 + 768, 0x55);
    std::fill(b.begin(), b.begin() + 128, 0);
    b[0] = 10;
    b[1] = 5;
    b[2] = uint8_t(encoding);
    b[3] = 8;
    b[8] = uint8_t(w - 1);
    b[9] = uint8_t((w - 1) >> 8);
    b[10] = uint8_t(h - 1);
    b[11] = uint8_t((h - 1) >> 8);
    b[65] = 1;
    b[66] = uint8_t(bytesPerLine);
    b[67] = uint8_t(bytesPerLine >> 8);
    std::copy(data.begin(), data.end(), b.begin() + 128);
    b[128 + data.size()] = 12;
    return b;
}

Bytes Gif(unsigned screenW, unsigned screenH, const Bytes& frames)
{
    Bytes b;
    Text(b, "GIF89a");
    Le16(b, screenW);
    Le16(b, screenH);
    b.push_back(0x80);  // a colour table of 2 entries
    b.push_back(0);
    b.push_back(0);
    b.insert(b.end(), {0, 0, 0, 255, 255, 255});
    b.insert(b.end(), frames.begin(), frames.end());
    b.push_back(0x3B);
    return b;
}

// A frame of w by h at the origin with the given code bytes in one block.
Bytes GifFrame(unsigned w, unsigned h, const Bytes& codes)
{
    Bytes b = {0x2C};
    Le16(b, 0);
    Le16(b, 0);
    Le16(b, w);
    Le16(b, h);
    b.push_back(0);
    b.push_back(2);  // minimum code size
    b.push_back(uint8_t(codes.size()));
    b.insert(b.end(), codes.begin(), codes.end());
    b.push_back(0);
    return b;
}

TEST(ToolkitFormats, EveryOfferedFormatStillLoads)
{
    const struct
    {
        wxBitmapType type;
        const char* name;
    } formats[] = {
        {wxBITMAP_TYPE_BMP, "BMP"}, {wxBITMAP_TYPE_PNG, "PNG"}, {wxBITMAP_TYPE_JPEG, "JPEG"},
        {wxBITMAP_TYPE_TIFF, "TIFF"}, {wxBITMAP_TYPE_GIF, "GIF"}, {wxBITMAP_TYPE_PNM, "PNM"},
        {wxBITMAP_TYPE_PCX, "PCX"}, {wxBITMAP_TYPE_TGA, "TGA"}, {wxBITMAP_TYPE_XPM, "XPM"},
        {wxBITMAP_TYPE_ICO, "ICO"}, {wxBITMAP_TYPE_CUR, "CUR"},
    };
    for (const auto& f : formats)
    {
        wxImage picture = WithPalette(SmallPicture());
        wxMemoryOutputStream out;
        ASSERT_TRUE(picture.SaveFile(out, f.type)) << f.name;
        Bytes file(out.GetLength());
        out.CopyTo(file.data(), file.size());
        const Loaded loaded = Load(file);
        EXPECT_TRUE(loaded.ok) << f.name;
        EXPECT_EQ(loaded.width, 5) << f.name;
        EXPECT_EQ(loaded.height, 3) << f.name;
        EXPECT_EQ(loaded.errors, std::vector<std::string>{}) << f.name;
    }
}

TEST(ToolkitFormats, HostileFilesAreRefusedBeforeDecoding)
{
    Bytes rleTga = Tga(10, 0, 0, 0, 40000, 17000, 24);
    rleTga.insert(rleTga.end(), {0x80, 1, 2, 3, 0x80, 1, 2, 3, 0x80, 1, 2, 3, 0x80, 1, 2, 3, 0x80, 1});

    Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13};
    Text(png, "IHDR");
    Be32(png, 100000);
    Be32(png, 100000);
    png.insert(png.end(), {8, 2, 0, 0, 0, 0, 0, 0, 0});

    Bytes jpeg = {0xFF, 0xD8, 0xFF, 0xC0, 0, 17, 8, 0xFF, 0xFF, 0xFF, 0xFF, 3, 1, 0x11, 0, 2, 0x11, 0, 3, 0x11, 0};
    // A progressive picture of 2^26 pixels with 65 scans after the first.
    Bytes progressive = {0xFF, 0xD8, 0xFF, 0xC2, 0, 17, 8, 0x20, 0, 0x20, 0, 3, 1, 0x11, 0, 2, 0x11, 0, 3, 0x11, 0};
    for (int scan = 0; scan < 66; ++scan)
        progressive.insert(progressive.end(), {0xFF, 0xDA, 0, 8, 1, 1, 0, 0, 63, 0, 0x12, 0x34});
    // The same scans in a sequential picture with arithmetic coding.
    Bytes arithmetic = progressive;
    arithmetic[3] = 0xC9;

    Bytes tiff;
    Text(tiff, "II*");
    tiff.push_back(0);
    Le32(tiff, 8);
    Le16(tiff, 2);
    for (unsigned tag : {256u, 257u})
    {
        Le16(tiff, tag);
        Le16(tiff, 4);  // LONG
        Le32(tiff, 1);
        Le32(tiff, 70000);
    }
    Le32(tiff, 0);

    Bytes pnm;
    Text(pnm, "P6\n# made for the test\n9000 9000\n255\n");
    Bytes pnmZeroMax;
    Text(pnmZeroMax, "P5\n2 2\n0\n\1\2\3\4");

    Bytes xpm;
    Text(xpm, "/* XPM */\nstatic char *x[] = {\n\"10000 10000 1 1\",\n\"a c #000000\",\n};\n");
    Bytes xpmShort;
    Text(xpmShort, "/* XPM */\nstatic char *x[] = {\n\"4 2 1 1\",\n\"a c #000000\",\n\"aaaa\",\n};\n");

    Bytes ico = {0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 1, 0, 32, 0};
    Le32(ico, 40);
    Le32(ico, 22);
    Le32(ico, 40);
    Le32(ico, 20000);
    Le32(ico, 40000);  // the colour picture and the mask
    Le16(ico, 1);
    Le16(ico, 32);
    ico.resize(ico.size() + 24, 0);

    // 2 by 2 pixels: clear, then four literals of colour 0 (3 bits, then
    // 4 once the table has reached 8 codes), then the end code.
    const Bytes goodCodes = {0x04, 0x00, 0x05};
    // A first code beyond the colours: nothing to repeat yet.
    const Bytes badCodes = {0x07};

    const struct
    {
        const char* name;
        Bytes file;
        const char* error;
    } cases[] = {
        {"38-byte RLE TGA of 40000 x 17000", rleTga, "TGA: picture too large: 40000 x 17000"},
        {"1 KB RLE8 BMP of 30000 x 20000", Bmp(30000, 20000, 8, 1, 0), "BMP: picture too large: 30000 x 20000"},
        {"BMP stored top down", Bmp(9000, -9000, 24, 0, 0), "BMP: picture too large: 9000 x 9000"},
        {"BMP with a colour table beyond 8 bits", Bmp(4, 4, 8, 0, 100000), "BMP: too many colours in the colour table"},
        {"PNG", png, "PNG: picture too large: 100000 x 100000"},
        {"JPEG", jpeg, "JPEG: picture too large: 65535 x 65535"},
        {"progressive JPEG of many scans", progressive, "JPEG: too many scans for the picture's size"},
        {"sequential JPEG of many scans", arithmetic, "JPEG: too many scans for the picture's size"},
        {"JPEG of two components", {0xFF, 0xD8, 0xFF, 0xC0, 0, 14, 8, 0, 16, 0, 16, 2, 1, 0x11, 0, 2, 0x11, 0},
         "JPEG: unsupported kind of picture"},
        {"TIFF", tiff, "TIFF: picture too large: 70000 x 70000"},
        {"PNM", pnm, "PNM: picture too large: 9000 x 9000"},
        {"PNM whose maximum value is 0", pnmZeroMax, "PNM: damaged header"},
        {"XPM", xpm, "XPM: picture too large: 10000 x 10000"},
        {"XPM with fewer rows than it says", xpmShort, "XPM: damaged file"},
        {"icon", ico, "ICO: picture too large: 20000 x 20000"},
        {"truncated 8-bit PCX", Pcx(16, 16, 16, 0, Bytes(10, 1)), "PCX: file truncated"},
        {"PCX run across the end of a line", Pcx(4, 1, 4, 1, {0xC5, 0}), "PCX: run across the end of a line"},
        {"PCX width beyond its lines", Pcx(10, 1, 4, 0, Bytes(4, 1)), "PCX: lines shorter than the picture"},
        {"TGA indexed without a colour map", Tga(9, 0, 0, 0, 4, 4, 8), "TGA: unsupported kind of picture"},
        {"TGA colour map that is not read", Tga(2, 1, 4, 24, 4, 4, 24), "TGA: unsupported kind of picture"},
        {"truncated raw TGA", Tga(2, 0, 0, 0, 4, 4, 24), "TGA: file truncated"},
        {"GIF screen", Gif(9000, 9000, {}), "GIF: picture too large: 9000 x 9000"},
        {"GIF frame outside the screen", Gif(2, 2, GifFrame(3, 2, goodCodes)), "GIF: frame outside the picture"},
        {"GIF with a damaged code stream", Gif(2, 2, GifFrame(2, 2, badCodes)), "GIF: damaged file"},
        {"GIF without a frame", Gif(2, 2, {}), "GIF: damaged file"},
    };
    for (const auto& c : cases)
    {
        const Loaded loaded = Load(c.file);
        EXPECT_FALSE(loaded.ok) << c.name;
        EXPECT_EQ(loaded.errors, std::vector<std::string>{c.error}) << c.name;
    }
    // The same frame with a sound code stream loads.
    const Loaded good = Load(Gif(2, 2, GifFrame(2, 2, goodCodes)));
    EXPECT_TRUE(good.ok);
    EXPECT_EQ(good.errors, std::vector<std::string>{});
}

// The bytes of a picture as the toolkit saves it.
Bytes Saved(const wxImage& picture, wxBitmapType type)
{
    wxMemoryOutputStream out;
    EXPECT_TRUE(picture.SaveFile(out, type));
    Bytes file(out.GetLength());
    out.CopyTo(file.data(), file.size());
    return file;
}

// A PNG chunk with its checksum.
Bytes PngChunk(const char* type, const Bytes& content)
{
    Bytes chunk;
    Be32(chunk, uint32_t(content.size()));
    Text(chunk, type);
    chunk.insert(chunk.end(), content.begin(), content.end());
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 4; i < chunk.size(); ++i)
    {
        crc ^= chunk[i];
        for (int k = 0; k < 8; ++k)
            crc = crc & 1 ? 0xEDB88320u ^ (crc >> 1) : crc >> 1;
    }
    Be32(chunk, crc ^ 0xFFFFFFFFu);
    return chunk;
}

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

TEST(ToolkitFormats, TheBoundIsTheReadersTwoToTheTwentySix)
{
    // Only the size is looked at here: both headers promise more data than
    // there is, so the first is refused for that instead.
    using format_guard::Format;
    EXPECT_EQ(format_guard::check_picture_file(Format::Tga, Tga(2, 0, 0, 0, 8192, 8192, 24)).error,
              "TGA: file truncated");
    EXPECT_EQ(format_guard::check_picture_file(Format::Tga, Tga(2, 0, 0, 0, 8193, 8192, 24)).error,
              "TGA: picture too large: 8193 x 8192");
}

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

// A little-endian TIFF of one strip of gray bytes after its directory: each
// entry one LONG value, tag 273 pointing at the strip.
Bytes Tiff(const std::vector<std::pair<unsigned, uint32_t>>& entries, size_t stripBytes)
{
    Bytes b;
    Text(b, "II*");
    b.push_back(0);
    Le32(b, 8);
    Le16(b, unsigned(entries.size()));
    const uint32_t strip = uint32_t(8 + 2 + 12 * entries.size() + 4);
    for (const auto& [tag, value] : entries)
    {
        Le16(b, tag);
        Le16(b, 4);
        Le32(b, 1);
        Le32(b, tag == 273 ? strip : value);
    }
    Le32(b, 0);
    b.resize(b.size() + stripBytes, 0x80);
    return b;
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

// An icon file whose directory has count entries, each pointing at one of
// the pictures (offsets from the start of the file).
Bytes Icon(size_t count, const std::vector<size_t>& offsets, const Bytes& pictures)
{
    Bytes file = {0, 0, 1, 0};
    Le16(file, unsigned(count));
    const size_t start = 6 + 16 * count;
    for (size_t i = 0; i < count; ++i)
    {
        file.insert(file.end(), {5, 3, 0, 0, 1, 0, 32, 0});
        Le32(file, uint32_t(pictures.size()));
        Le32(file, uint32_t(start + offsets[i % offsets.size()]));
    }
    file.insert(file.end(), pictures.begin(), pictures.end());
    return file;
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

std::string XpmFile(const std::vector<std::string>& strings)
{
    std::string text = "/* XPM */\nstatic char *x[] = {\n";
    for (const std::string& s : strings)
        text += "\"" + s + "\",\n";
    return text + "};\n";
}

Bytes AsBytes(const std::string& text)
{
    return Bytes(text.begin(), text.end());
}

TEST(ToolkitFormats, XpmPicturesDecodeAsTheToolkitsReaderDoes)
{
    // 300 colours of two characters, more than one group of the colour
    // table; a transparent one, a named one. Each row shows every colour in
    // turn.
    std::vector<std::string> strings = {"300 3 300 2"};
    std::vector<std::string> keys;
    for (int i = 0; i < 300; ++i)
    {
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
        strings.push_back(key + " c " + colour);
    }
    for (int y = 0; y < 3; ++y)
    {
        std::string row;
        for (int x = 0; x < 300; ++x)
            row += keys[size_t((x + y * 11) % 300)];
        strings.push_back(row);
    }
    std::vector<const char*> lines;
    for (const std::string& s : strings)
        lines.push_back(s.c_str());
    lines.push_back(nullptr);
    const wxImage expected = wxXPMDecoder().ReadData(lines.data());
    ASSERT_TRUE(expected.IsOk());

    const Loaded loaded = Load(AsBytes(XpmFile(strings)));
    ASSERT_TRUE(loaded.ok) << ::testing::PrintToString(loaded.errors);
    ASSERT_EQ(loaded.image.GetSize(), expected.GetSize());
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
    EXPECT_EQ(wide.image.GetRed(999999, 0), 0x10);
    EXPECT_EQ(wide.image.GetRed(1000000, 0), 0xFF);

    // A pixel of no listed colour; a colour listed twice, which failed the
    // toolkit reader's internal check.
    const Loaded unknown = Load(AsBytes(XpmFile({"2 1 1 1", "a c #000000", "ax"})));
    EXPECT_FALSE(unknown.ok);
    EXPECT_EQ(unknown.errors, std::vector<std::string>{"XPM: damaged file (a pixel of a colour not in the table)"});
    const Loaded twice = Load(AsBytes(XpmFile({"2 1 3 1", "a c None", "b c #FF00FF", "a c #000000", "ab"})));
    EXPECT_FALSE(twice.ok);
    EXPECT_EQ(twice.errors, std::vector<std::string>{"XPM: damaged file (a colour listed twice)"});
}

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
        EXPECT_EQ(loaded.errors, std::vector<std::string>{}) << c.name;
        ASSERT_EQ(loaded.width, int(c.red.size())) << c.name;
        for (int x = 0; x < loaded.width; ++x)
            EXPECT_EQ(loaded.image.GetRed(x, 0), c.red[size_t(x)]) << c.name << " pixel " << x;
    }
}

TEST(ToolkitFormats, DamagedPnmAndJpegFilesLoadWithTheirDamageSaid)
{
    // Every cut of a 3 by 2 picture of each kind, from just after the header
    // to one byte short: the picture loads, black where the data ended,
    // and the damage is said; whole, it is clean.
    const std::vector<uint8_t> samples = {10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120, 130, 140, 150, 160, 170, 180};
    const struct
    {
        const char* name;
        std::string file;
        size_t header;
    } kinds[] = {
        {"P6", "P6 3 2 255\n" + std::string(samples.begin(), samples.end()), 11},
        {"P5, 16 bits", "P5 3 2 65535\n" + std::string(12, '\x40'), 13},
        {"P3", "P3 3 2 255\n10 20 30 40 50 60 70 80 90 100 110 120 130 140 150 160 170 180\n", 11},
    };
    for (const auto& k : kinds)
        for (size_t length = k.header; length <= k.file.size(); ++length)
        {
            const Loaded loaded = Load(AsBytes(k.file.substr(0, length)));
            // Text ends with a line break, and its last number cut short is
            // still a number.
            const bool whole = length == k.file.size() || (k.file[1] == '3' && length >= k.file.size() - 3);
            ASSERT_TRUE(loaded.ok) << k.name << " cut at " << length;
            EXPECT_EQ(loaded.width, 3);
            EXPECT_EQ(loaded.errors, whole ? std::vector<std::string>{} : std::vector<std::string>{"PNM: file truncated"})
                << k.name << " cut at " << length;
            if (!whole)
            {
                EXPECT_EQ(loaded.image.GetBlue(2, 1), 0) << k.name << " cut at " << length;
            }
        }
    // A header promising 4000 by 4000 and no pixels at all.
    const Loaded empty = Load(AsBytes("P6\n4000 4000\n255\n"));
    EXPECT_TRUE(empty.ok);
    EXPECT_EQ(empty.errors, std::vector<std::string>{"PNM: file truncated"});
    const Loaded garbage = Load(AsBytes("P2 2 1 255\n12 x\n"));
    EXPECT_TRUE(garbage.ok);
    EXPECT_EQ(garbage.errors, std::vector<std::string>{"PNM: damaged pixel data"});

    // A JPEG picture decodes as the toolkit's own reader decodes it; cut
    // anywhere in its coded data (which is most of the file, after some 600
    // bytes of tables) it loads with the library's own words.
    const int w = 160, h = 120;
    wxImage photo(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            photo.SetRGB(x, y, uint8_t(x * 3), uint8_t(y * 5 + x * x), uint8_t((x ^ y) * 7));
    const Bytes jpeg = Saved(photo, wxBITMAP_TYPE_JPEG);
    wxImage expected;
    {
        wxMemoryInputStream in(jpeg.data(), jpeg.size());
        ASSERT_TRUE(wxJPEGHandler().LoadFile(&expected, in, false));
    }
    const Loaded clean = Load(jpeg);
    ASSERT_TRUE(clean.ok);
    EXPECT_EQ(clean.errors, std::vector<std::string>{});
    EXPECT_TRUE(std::equal(expected.GetData(), expected.GetData() + w * h * 3, clean.image.GetData()));
    for (size_t cut : {size_t(2), size_t(40), jpeg.size() / 2})
    {
        const Loaded loaded = Load(Bytes(jpeg.begin(), jpeg.end() - long(cut)));
        ASSERT_TRUE(loaded.ok) << cut;
        ASSERT_EQ(loaded.errors.size(), 1u) << cut;
        EXPECT_EQ(loaded.errors[0].rfind("JPEG: ", 0), 0u) << loaded.errors[0];
        EXPECT_NE(loaded.errors[0].find("end of"), std::string::npos) << loaded.errors[0];
    }
    // Cut inside its header it does not load, and says why.
    const Loaded header = Load(Bytes(jpeg.begin(), jpeg.begin() + 300));
    EXPECT_FALSE(header.ok);
    ASSERT_FALSE(header.errors.empty());
    EXPECT_EQ(header.errors[0].rfind("JPEG: ", 0), 0u) << header.errors[0];
}

// A reader that logs what it is given, then loads a picture or fails.
class SayingHandler : public wxImageHandler
{
public:
    SayingHandler(std::vector<std::pair<wxLogLevel, std::string>> said, bool loads) : said(std::move(said)), loads(loads)
    {
        SetName("saying");
        SetType(wxBITMAP_TYPE_MACCURSOR);
    }
    bool LoadFile(wxImage* image, wxInputStream&, bool, int) override
    {
        for (const auto& [level, text] : said)
            wxLogGeneric(level, "%s", text);
        if (loads)
            image->Create(1, 1);
        return loads;
    }

protected:
    bool DoCanRead(wxInputStream&) override { return true; }

private:
    std::vector<std::pair<wxLogLevel, std::string>> said;
    bool loads;
};

TEST(ToolkitFormats, ALoadSaysWhatMadeItFailOrLeftItIncomplete)
{
    const std::pair<wxLogLevel, std::string> order{wxLOG_Warning, "tags are not sorted in ascending order"},
        memory{wxLOG_Error, "Couldn't allocate memory"}, followUp{wxLOG_Error, "Error loading image"};
    const struct
    {
        const char* name;
        std::vector<std::pair<wxLogLevel, std::string>> said;
        bool loads;
        const char* reason;
        std::vector<std::string> warnings;
    } cases[] = {
        {"a warning, then the error that failed", {order, memory, followUp}, false, "Couldn't allocate memory", {}},
        {"only a warning", {order}, false, "tags are not sorted in ascending order", {}},
        {"nothing said", {}, false, "cannot load the picture", {}},
        {"a warning said twice, then a clean load", {order, order}, true, "", {order.second}},
        {"an error gone on after", {order, memory, memory}, true, "Couldn't allocate memory", {order.second}},
    };
    for (const auto& c : cases)
    {
        wxImage::AddHandler(new SayingHandler(c.said, c.loads));
        const uint8_t byte = 0;
        wxMemoryInputStream in(&byte, 1);
        wxImage picture;
        pictorn_test::LogCapture log;
        const PictureLoad load = LoadPicture(in, wxBITMAP_TYPE_MACCURSOR, picture);
        wxImage::RemoveHandler("saying");
        EXPECT_EQ(load.ok, c.loads) << c.name;
        EXPECT_EQ(load.reason.ToStdString(), c.reason) << c.name;
        std::vector<std::string> warnings;
        for (const wxString& w : load.warnings)
            warnings.push_back(w.ToStdString());
        EXPECT_EQ(warnings, c.warnings) << c.name;
        EXPECT_EQ(picture.IsOk(), c.loads) << c.name;
        EXPECT_TRUE(log.all.empty()) << c.name << ": " << log.all.front();
    }
}

#ifdef NDEBUG
TEST(ToolkitFormats, ReleaseBuildsReportToolkitAssertionsInOneLine)
{
    QuietToolkitAssertsInRelease();
    testing::internal::CaptureStderr();
    // A toolkit check that fails: the size of a picture that is not there.
    wxImage none;
    (void)none.GetWidth();
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    EXPECT_NE(said.find("internal check failed: "), std::string::npos) << said;
}
#endif

} // namespace
