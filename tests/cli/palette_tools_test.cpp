// The converter's palette tools: --check-unit and --export-palette.
#include <sys/stat.h>

#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

#include <wx/palette.h>

#include "convert_fixture.h"

using namespace convert_test;

namespace {

// A unit-sized picture in the four colours of the test's game palette,
// saved with a colour map of those colours in the given order.
std::string UnitLbm(const std::string& path, int w, int h, const std::vector<int>& order,
                    wxBitmapType type = wxBITMAP_TYPE_IFF)
{
    const unsigned char kColours[4][3] = {{0, 0, 0}, {255, 255, 255}, {200, 30, 40}, {20, 140, 60}};
    wxImage image(w, h, false);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            const unsigned char* c = kColours[(x / 10 + y / 10) % 4];
            image.SetRGB(x, y, c[0], c[1], c[2]);
        }
    unsigned char r[4], g[4], b[4];
    for (size_t i = 0; i < order.size(); ++i)
    {
        r[i] = kColours[order[i]][0];
        g[i] = kColours[order[i]][1];
        b[i] = kColours[order[i]][2];
    }
    image.SetPalette(wxPalette(static_cast<int>(order.size()), r, g, b));
    EXPECT_TRUE(image.SaveFile(path, type));
    return path;
}

} // namespace

// Each finding alone, several at once, and a good unit; the exit status says
// whether any file has a finding.
TEST_F(ConvertTest, CheckUnitSaysWhatKeepsAFileFromBeingAUnit)
{
    const std::string d = dir.path + "/";
    UnitLbm(d + "good.lbm", 160, 80, {0, 1, 2, 3});
    UnitLbm(d + "small.lbm", 100, 50, {0, 1, 2, 3});
    UnitLbm(d + "swapped.lbm", 160, 80, {0, 1, 3, 2});
    UnitLbm(d + "short.lbm", 160, 80, {0, 1, 2});
    UnitLbm(d + "png.lbm", 160, 80, {0, 1, 2, 3}, wxBITMAP_TYPE_PNG);
    UnitLbm(d + "small.png", 100, 50, {0, 1, 2, 3}, wxBITMAP_TYPE_PNG);
    std::ofstream(d + "text.lbm") << "not a picture";
    struct Case
    {
        std::vector<std::string> args;
        int status;
        std::string out;
    };
    const std::string none = "reserved entries: none (none remembered by the window for " + gameFolder + ")\n";
    const Case cases[] = {
        {{"good.lbm"}, 0, "good.lbm: ok\n"},
        {{"small.lbm"}, 3, "small.lbm: not 160 by 80: it is 100 by 50\n"},
        {{"swapped.lbm"}, 3, "swapped.lbm: its color map differs from the game palette at 2 entries, the first 2\n"},
        {{"short.lbm"}, 3, "short.lbm: its color map has 3 entries, the game palette 4\n"},
        {{"png.lbm"}, 3, "png.lbm: not an IFF ILBM file: it holds PNG data\n"},
        {{"small.png", "text.lbm"},
         3,
         "small.png: not an IFF ILBM file: it holds PNG data\nsmall.png: not 160 by 80: it is 100 by 50\n"
         "text.lbm: not an IFF ILBM file: it holds data that is not a picture\n"},
        {{"--reserve", "1", "good.lbm"}, 3, "reserved entries: 1 (from --reserve)\ngood.lbm: 3200 pixels on reserved entries\n"},
        {{"good.lbm", "missing.lbm"}, 1, "good.lbm: ok\n"},
    };
    for (const Case& c : cases)
    {
        std::vector<std::string> args = {"--check-unit"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const Outcome o = RunWithPalette(args);
        EXPECT_EQ(o.status, c.status) << CommandLine(args) << o.err;
        const std::string expected = c.out.rfind("reserved entries:", 0) == 0 ? c.out : none + c.out;
        EXPECT_EQ(o.out, expected) << CommandLine(args);
    }
    // What is not a file is said as for any other input.
    const Outcome folder = RunWithPalette({"--check-unit", "game"});
    EXPECT_EQ(folder.status, 1);
    EXPECT_EQ(folder.err, "pictorn-convert: game: is a folder\n");
    EXPECT_EQ(RunWithPalette({"--check-unit", "--flip-horizontal", "good.lbm"}).status, 2);
    EXPECT_EQ(RunWithPalette({"--check-unit"}).status, 2);
}

// Every export format holds the palette's colours in order.
TEST_F(ConvertTest, ExportPaletteWritesTheFormatItsNameAsksFor)
{
    EXPECT_EQ(RunWithPalette({"--reserve", "2", "--export-palette", "game.gpl"}).status, 0);
    EXPECT_EQ(ReadFile(dir.path + "/game.gpl"), "GIMP Palette\nName: Warbrace\nColumns: 16\n#\n"
                                                "  0   0   0\tIndex 0\n255 255 255\tIndex 1\n"
                                                "200  30  40\tIndex 2 (reserved)\n 20 140  60\tIndex 3\n");
    EXPECT_EQ(RunWithPalette({"--export-palette", "game.hex"}).status, 0);
    EXPECT_EQ(ReadFile(dir.path + "/game.hex"), "000000\nffffff\nc81e28\n148c3c\n");
    EXPECT_EQ(RunWithPalette({"--export-palette", "game.pal"}).status, 0);
    EXPECT_EQ(ReadFile(dir.path + "/game.pal"), "JASC-PAL\r\n0100\r\n4\r\n0 0 0\r\n255 255 255\r\n200 30 40\r\n"
                                                "20 140 60\r\n");
    EXPECT_EQ(RunWithPalette({"--export-palette", "game.act"}).status, 0);
    const std::string act = ReadFile(dir.path + "/game.act");
    ASSERT_EQ(act.size(), 772u);
    EXPECT_EQ(act.substr(0, 12), std::string("\0\0\0\xff\xff\xff\xc8\x1e\x28\x14\x8c\x3c", 12));
    EXPECT_EQ(act.substr(768), std::string("\0\x04\xff\xff", 4));
    EXPECT_EQ(RunWithPalette({"--export-palette", "game.png"}).status, 0);
    const wxImage swatch = Load(dir.path + "/game.png");
    ASSERT_TRUE(swatch.IsOk());
    EXPECT_EQ(swatch.GetSize(), wxSize(256, 256));
    EXPECT_EQ(swatch.GetRed(40, 5), 200); // entry 2, third cell of the first row
    EXPECT_EQ(swatch.GetGreen(60, 15), 140);

    EXPECT_EQ(RunWithPalette({"--export-palette", "game.txt"}).status, 2);
    EXPECT_EQ(RunWithPalette({"--export-palette", "nowhere/game.gpl"}).status, 1);
}

// An exported palette is saved as a picture is: what is not a regular file
// or is read-only is refused and left as it was, a link is written through
// and stays a link, and nothing hidden is left behind.
TEST_F(ConvertTest, ExportPaletteFollowsTheSavingRules)
{
    const std::string d = dir.path + "/";
    ASSERT_EQ(mkfifo((d + "pipe.gpl").c_str(), 0644), 0);
    fs::create_symlink("/dev/null", d + "null.hex");
    dir.Write("locked.pal", "mine");
    fs::permissions(d + "locked.pal", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    dir.Write("real.hex", "old");
    fs::create_symlink("real.hex", d + "link.hex");
    const struct
    {
        const char* file;
        int status;
        std::string err;
    } cases[] = {
        {"pipe.gpl", 1, "pictorn-convert: Cannot save pipe.gpl: it is a named pipe, not a regular file\n"},
        {"null.hex", 1, "pictorn-convert: Cannot save null.hex: it leads to /dev/null, a device, not a regular file\n"},
        {"locked.pal", 1, "pictorn-convert: Cannot save locked.pal: the file is read-only\n"},
        {"link.hex", 0, ""},
    };
    for (const auto& c : cases)
    {
        const Outcome o = RunWithPalette({"--export-palette", c.file});
        EXPECT_EQ(o.status, c.status) << c.file;
        EXPECT_EQ(o.err, c.err) << c.file;
    }
    EXPECT_TRUE(fs::is_fifo(d + "pipe.gpl"));
    EXPECT_TRUE(fs::is_symlink(d + "null.hex"));
    EXPECT_EQ(ReadFile(d + "locked.pal"), "mine");
    EXPECT_TRUE(fs::is_symlink(d + "link.hex"));
    EXPECT_EQ(ReadFile(d + "real.hex"), "000000\nffffff\nc81e28\n148c3c\n");
    EXPECT_EQ(Listing(dir.path),
              (std::vector<std::string>{"game", "link.hex", "locked.pal", "null.hex", "pipe.gpl", "real.hex"}));
}

// Without --reserve the unit check takes the entries the window reserves for
// the game folder, as it remembers them, and says which set it used; a
// damaged settings file is one line.
TEST_F(ConvertTest, CheckUnitTakesTheReservedEntriesTheWindowRemembers)
{
    UnitLbm(dir.path + "/good.lbm", 160, 80, {0, 1, 2, 3});
    // The window's key: the folder's path with every character but letters,
    // digits, '-', '_' and '.' written as %XX.
    std::string key;
    for (unsigned char c : gameFolder)
    {
        char escaped[4];
        std::snprintf(escaped, sizeof escaped, "%%%02X", c);
        key += std::isalnum(c) || c == '-' || c == '_' || c == '.' ? std::string(1, char(c)) : std::string(escaped);
    }
    dir.Write("config/pictorn.conf", "GameFolder=" + gameFolder + "\n[ReservedEntries]\n" + key + "=1, 3\n");
    Outcome o = RunWithPalette({"--check-unit", "good.lbm"});
    EXPECT_EQ(o.status, 3) << o.err;
    EXPECT_EQ(o.out, "reserved entries: 1, 3 (as the window remembers them for " + gameFolder +
                         ")\ngood.lbm: 6400 pixels on reserved entries\n");
    EXPECT_EQ(o.err, "");
    // The game folder named relative to here is the same folder.
    o = Run({"--game-folder", "game", "--check-unit", "good.lbm"});
    EXPECT_EQ(o.status, 3);
    EXPECT_EQ(o.out.substr(0, 26), "reserved entries: 1, 3 (as");
    // --reserve decides when it is given, an empty list too.
    o = RunWithPalette({"--reserve", "", "--check-unit", "good.lbm"});
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.out, "reserved entries: none (from --reserve)\ngood.lbm: ok\n");

    // A damaged file: one line, and what could be read still counts.
    dir.Write("config/pictorn.conf", "[ReservedEntries]\n" + key + "=1\njunk\nmore junk\n[broken\n");
    o = RunWithPalette({"--check-unit", "good.lbm"});
    EXPECT_EQ(o.status, 3);
    EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 1) << o.err;
    EXPECT_NE(o.err.find("pictorn-convert: The settings file " + dir.path + "/config/pictorn.conf is damaged: "),
              std::string::npos)
        << o.err;
    EXPECT_EQ(o.out.substr(0, 22), "reserved entries: 1 (a");
}

// A palette file that cannot be used is refused with its reason, in one line.
TEST_F(ConvertTest, ARefusedPaletteSaysWhy)
{
    std::string entries;
    for (int i = 0; i < 257; ++i)
        entries += "1 2 3\n";
    const struct
    {
        const char* file;
        std::string why;
    } cases[] = {
        {"JASC-PAL\n0100\n257\n", "its third line gives 257 colours, and a palette has 1 to 256"},
        {"JASC-PAL\n0100\n0\n", "its third line gives 0 colours, and a palette has 1 to 256"},
        {"\x89PNG\r\n\x1a\nIHDR junk", "its third line does not begin with the number of colours"},
        {"one line", "it has 1 line, and the number of colours is on the third"},
    };
    for (const auto& c : cases)
    {
        dir.Write("bad/warbrace.pal", c.file + (c.why.find("257") != std::string::npos ? entries : ""));
        const Outcome o = Run({"--game-folder", "bad", "--export-palette", "p.gpl"});
        EXPECT_EQ(o.status, 1) << c.why;
        EXPECT_EQ(o.err, "pictorn-convert: no game palette: cannot read the game palette \"bad/warbrace.pal\": " +
                             c.why + "\n");
    }
}
