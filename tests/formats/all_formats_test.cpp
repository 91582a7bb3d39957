// Every toolkit format as the program registers it: every file is looked at
// before the toolkit's decoder gets it.
#include "format_test_support.h"

namespace {

using namespace format_test;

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
