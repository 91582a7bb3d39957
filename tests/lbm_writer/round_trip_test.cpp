// Written files read back, by the program's own reader and by ffmpeg.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include <unistd.h>

#include <wx/mstream.h>

#include "ilbm_test_util.h"
#include "test_support.h"

using namespace writer_test;

namespace {

// Builds a fixed set of pictures, saves each one to memory and compares the decoded pixels with
// colours worked out beforehand. The expected colours come from the source pixels alone, never
// from the written file, so a wrong index or table entry shows up as a difference. The same
// samples go through two decoders, because writer and own reader could share a misreading that an
// independent decoder would expose. A further case saves a picture whose palette has no entries.
// Pixel lists run row by row, left to right, throughout.
struct Sample
{
    std::string name;
    wxImage picture;
    std::vector<Rgb> expected; // what reading the file must give, row by row
};

std::vector<Rgb> Pixels(const wxImage& image)
{
    std::vector<Rgb> pixels;
    for (int y = 0; y < image.GetHeight(); ++y)
        for (int x = 0; x < image.GetWidth(); ++x)
            pixels.push_back(Rgb{image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y)});
    return pixels;
}

// Exhaustive search by squared RGB distance. The channels are promoted to int before subtracting,
// so negative differences are fine. An empty table gives black.
Rgb Nearest(const std::vector<Rgb>& table, Rgb c)
{
    long best = -1;
    Rgb found{};
    for (const Rgb& t : table)
    {
        const long d = (c.r - t.r) * (c.r - t.r) + (c.g - t.g) * (c.g - t.g) + (c.b - t.b) * (c.b - t.b);
        // A negative best means nothing has been compared yet. The strict comparison keeps the
        // earliest entry when two are equally near.
        if (best < 0 || d < best)
        {
            best = d;
            found = t;
        }
    }
    return found;
}

// Widths around the 16-pixel word of a plane row and the standard width;
// each without palette (200 colours of its own, runs and noise) and with a
// 256-entry palette that some pixels miss.
std::vector<Sample> Samples()
{
    std::vector<Rgb> own;
    // The blue channel alone keeps all 200 entries distinct, since 255 - i does not wrap in this
    // range; red and green do wrap.
    for (int i = 0; i < 200; ++i)
        own.push_back(Rgb{uint8_t(i * 37), uint8_t(i * 11), uint8_t(255 - i)});
    std::vector<Rgb> game;
    for (int i = 0; i < 256; ++i)
        game.push_back(Rgb{uint8_t(i / 32 * 36), uint8_t(i / 4 % 8 * 36), uint8_t(i % 4 * 85)});

    std::vector<Sample> samples;
    for (int width : {1, 15, 16, 17, 160})
    {
        const int height = width == 160 ? 80 : 6;
        // Every third row, starting with row 0, is a single index and so one long run; the others
        // change from pixel to pixel. At x = 2, y = 1 the index is 14 + 13 + 2 = 29. Callers
        // reduce the result to their table's size.
        auto pick = [](int x, int y) { return y % 3 == 0 ? 5 : (x * 7 + y * 13 + (x * y) % 5); };

        Sample plain{"width " + std::to_string(width) + " without palette",
                     MakePicture(width, height, [&](int x, int y) { return own[size_t(pick(x, y) % 200)]; }),
                     {}};
        // Without a palette nothing may be lost, so the picture itself is the expectation.
        plain.expected = Pixels(plain.picture);
        samples.push_back(plain);

        Sample mapped{"width " + std::to_string(width) + " with palette",
                      MakePicture(width, height,
                                  [&](int x, int y) {
                                      // Red never exceeds 252, so adding 3 cannot wrap and stays
                                      // nearest its own level, while the changed green lands near
                                      // another one. Entry 77 becomes {75, 57, 85}, whose nearest
                                      // entry is {72, 72, 85}. No changed green lies midway
                                      // between two levels, so the expectation doesn't depend on
                                      // how ties are broken.
                                      const Rgb c = game[size_t(pick(x, y) % 256)];
                                      // Every fifth pixel is off the palette.
                                      return (x + y) % 5 ? c : Rgb{uint8_t(c.r + 3), uint8_t(c.g ^ 0x55), c.b};
                                  }),
                      {}};
        mapped.picture.SetPalette(MakePalette(game));
        for (const Rgb& c : Pixels(mapped.picture))
            mapped.expected.push_back(Nearest(game, c));
        samples.push_back(mapped);
    }
    // The most colours a picture without palette may have; the second row
    // repeats them backwards.
    Sample full{"256 colours of its own", MakePicture(256, 2, [](int x, int y) {
                    // v takes each value from 0 to 255 once per row, which makes exactly 256
                    // different colours.
                    const uint8_t v = uint8_t(y ? 255 - x : x);
                    return Rgb{v, uint8_t(v * 3), uint8_t(~v)};
                }),
                {}};
    full.expected = Pixels(full.picture);
    samples.push_back(full);
    return samples;
}

} // namespace

TEST(IlbmRoundTrip, ReadBackByOwnReader)
{
    for (const Sample& s : Samples())
    {
        // Declared before the save, so that errors logged by either the save or the load are
        // caught for this sample.
        pictorn_test::LogCapture log;
        Bytes file;
        ASSERT_TRUE(SaveToBytes(s.picture, file)) << s.name;
        wxMemoryInputStream in(file.data(), file.size());
        wxImage loaded;
        ASSERT_TRUE(loaded.LoadFile(in, wxBITMAP_TYPE_IFF)) << s.name;
        EXPECT_EQ(loaded.GetWidth(), s.picture.GetWidth()) << s.name;
        EXPECT_EQ(loaded.GetHeight(), s.picture.GetHeight()) << s.name;
        EXPECT_TRUE(Pixels(loaded) == s.expected) << s.name;
        EXPECT_TRUE(log.errors.empty()) << s.name << ": " << (log.errors.empty() ? "" : log.errors[0]);
    }
}

TEST(IlbmRoundTrip, EmptyPaletteFallsBackToOwnColours)
{
    // Nine red values times four green values, none wrapping, give 36 different colours.
    wxImage picture = MakePicture(9, 4, [](int x, int y) { return Rgb{uint8_t(x * 20), uint8_t(y * 50), 1}; });
    picture.SetPalette(wxPalette(0, nullptr, nullptr, nullptr));
    // The palette must still count as present though it has no entries; otherwise this would only
    // repeat the case without a palette.
    ASSERT_TRUE(picture.HasPalette());
    Bytes file;
    ASSERT_TRUE(SaveToBytes(picture, file));
    const ParsedFile parsed = ParseForm(file);
    ASSERT_EQ(parsed.error, "");
    // Three bytes for each of the 36 colours, 108 in all: the table holds just the colours in use
    // and is not filled up to 256.
    EXPECT_EQ(parsed.chunks.at("CMAP").size(), 3u * 36);
    wxMemoryInputStream in(file.data(), file.size());
    wxImage loaded;
    ASSERT_TRUE(loaded.LoadFile(in, wxBITMAP_TYPE_IFF));
    EXPECT_TRUE(Pixels(loaded) == Pixels(picture));
}

TEST(IlbmRoundTrip, ReadBackByFfmpeg)
{
    if (std::system("command -v ffmpeg >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "ffmpeg is not on PATH";
    // The process id keeps test runs going on at the same time out of each other's files.
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("pictorn_lbm_writer_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    int n = 0;
    for (const Sample& s : Samples())
    {
        Bytes file;
        ASSERT_TRUE(SaveToBytes(s.picture, file)) << s.name;
        const std::filesystem::path path = dir / ("sample" + std::to_string(n++) + ".lbm");
        // The temporary stream is closed at the end of this statement, so the whole file is on
        // disk before ffmpeg opens it.
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), long(file.size()));

        // Messages go to a file of their own because standard output carries the raw pixels.
        const std::string errors = path.string() + ".err";
        const std::string command =
            "ffmpeg -nostdin -v error -i '" + path.string() + "' -f rawvideo -pix_fmt rgb24 - 2>'" + errors + "'";
        FILE* pipe = popen(command.c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        Bytes decoded;
        uint8_t buffer[65536];
        // Reads to the end of the output before pclose waits for the process; ffmpeg would stall
        // on a full pipe if nobody emptied it.
        for (size_t got; (got = fread(buffer, 1, sizeof buffer, pipe)) > 0;)
            decoded.insert(decoded.end(), buffer, buffer + got);
        std::ifstream errorText(errors);
        EXPECT_EQ(pclose(pipe), 0) << s.name << ": " << errorText.rdbuf();

        Bytes expected;
        // rgb24 is three bytes per pixel without row padding, so a 17 x 6 sample must give exactly
        // 306 bytes.
        for (const Rgb& c : s.expected)
            expected.insert(expected.end(), {c.r, c.g, c.b});
        EXPECT_TRUE(decoded == expected) << s.name << ": " << decoded.size() << " bytes, expected "
                                         << expected.size();
    }
    std::filesystem::remove_all(dir);
}
