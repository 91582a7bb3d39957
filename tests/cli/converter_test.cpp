// pictorn-convert as a user runs it: exit statuses, messages, the order of
// operations, batch mode against single runs, and what is left on disk.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include <wx/palette.h>

#include "convert_fixture.h"
#include "ops/reduce_settings.h"

using namespace convert_test;

namespace {

TEST_F(ConvertTest, ExitStatusesOfTheSingleForm)
{
    Picture("photo.png", 40, 30);
    std::ofstream(dir.path + "/junk.png") << "not a picture";
    Picture("cmp-luv-none.png", 40, 30);
    Picture("cmp-rgb-stucki.png", 40, 30);
    const std::string compared = ReadFile(dir.path + "/cmp-luv-none.png");
    const struct
    {
        std::vector<std::string> args;
        int status;
        const char* says; // a part of standard error
    } cases[] = {
        {{"photo.png", "out.bmp"}, 0, ""},
        {{"--check", "photo.png"}, 3, ""},
        {{"--reduce", "--check", "photo.png"}, 0, ""},
        {{"missing.png", "out.bmp"}, 1, "missing.png not found"},
        {{"junk.png", "out.bmp"}, 1, "junk.png: not a picture format I can read"},
        {{"photo.png", "out.gif"}, 2, "OUTPUT must end in"},
        {{"photo.png"}, 2, "an OUTPUT file is needed"},
        {{"photo.png", "a.png", "b.png"}, 2, "--output-dir"},
        {{"--crop", "0,0,41,30", "photo.png", "out.png"}, 2, "--crop 0,0,41,30 lies outside the 40 x 30 picture"},
        {{"--crop", "40,0,1,1", "photo.png", "out.png"}, 2, "lies outside"},
        {{"--crop", "1,2,3", "photo.png", "out.png"}, 2, "--crop takes X,Y,W,H"},
        {{"--crop", "1,2,0,3", "photo.png", "out.png"}, 2, "--crop takes X,Y,W,H"},
        {{"--crop", "-1,2,3,3", "photo.png", "out.png"}, 2, "--crop takes X,Y,W,H"},
        {{"--format", "png", "photo.png", "out.png"}, 2, "--format needs --output-dir"},
        {{"--jobs", "0", "--output-dir", "o", "photo.png"}, 2, "--jobs takes"},
        {{"--stats", "photo.png", "out.png"}, 2, "--stats needs --reduce"},
        {{"--compare", "photo.png"}, 2, "--compare takes INPUT PREFIX"},
        {{"--compare", "--check", "photo.png", "p"}, 2, "--compare takes INPUT PREFIX"},
        {{"--compare", "--output-dir", "o", "photo.png", "p"}, 2, "--compare takes INPUT PREFIX"},
        {{"--reserve", "0,300", "--reduce", "photo.png", "out.png"}, 2, "--reserve takes a list"},
        {{"--reserve", "2-1", "--check", "photo.png"}, 2, "runs backwards"},
        {{"--dither-amount", "101", "--reduce", "photo.png", "out.png"}, 2, "--dither-amount takes"},
        {{"--reserve", "0-255", "--reduce", "photo.png", "out.png"}, 2, "reserves every one"},
        {{"--reserve", "0-255", "--check", "photo.png"}, 3, ""},
        {{"--reserve", "0-255", "--compare", "photo.png", "cmp"},
         2,
         "photo.png: --compare has no palette entry to use: --reserve reserves every one"},
        // The outputs of --compare must not replace what they compare.
        {{"--compare", "cmp-luv-none.png", "cmp"}, 2, "the output cmp-luv-none.png of --compare is the input"},
        {{"--compare", "./cmp-rgb-stucki.png", "cmp"}, 2, "the output cmp-rgb-stucki.png of --compare is the input"},
    };
    for (const auto& c : cases)
    {
        const std::string line = CommandLine(c.args);
        const Outcome o = RunWithPalette(c.args);
        EXPECT_EQ(o.status, c.status) << line << "\n" << o.err;
        EXPECT_NE(o.err.find(c.says), std::string::npos) << line << "\n" << o.err;
    }
    // A usage error or a failure writes nothing.
    for (const std::string& name : Listing(dir.path))
        EXPECT_TRUE(name == "game" || name == "photo.png" || name == "junk.png" || name == "out.bmp" ||
                    name == "cmp-luv-none.png" || name == "cmp-rgb-stucki.png")
            << name;
    EXPECT_EQ(ReadFile(dir.path + "/cmp-luv-none.png"), compared);
}

// The figures of a line of --stats or of the --compare table.
struct Figures
{
    double mean = -1, largest = -1, perceived = -1;
    int entries = -1;
    bool operator==(const Figures& o) const
    {
        return mean == o.mean && largest == o.largest && perceived == o.perceived && entries == o.entries;
    }
};

Figures StatsLine(const std::string& line)
{
    Figures f;
    char end = 0;
    EXPECT_EQ(std::sscanf(line.c_str(), "mean error %lf, largest %lf, perceived %lf, %d entries used%c", &f.mean,
                          &f.largest, &f.perceived, &f.entries, &end),
              5)
        << line;
    EXPECT_EQ(end, '\n') << line;
    return f;
}

TEST_F(ConvertTest, StatsAndCompareGiveTheFiguresOfEachReduction)
{
    Picture("photo.png", 40, 30);
    Picture("other.png", 24, 20);
    // --stats adds a line and changes nothing else.
    const Outcome plain = RunWithPalette({"--reduce", "photo.png", "plain.png"});
    const Outcome stats = RunWithPalette({"--reduce", "--stats", "photo.png", "stats.png"});
    ASSERT_EQ(stats.status, 0) << stats.err;
    EXPECT_EQ(plain.out, "");
    const wxImage reduced = Load(dir.path + "/stats.png");
    EXPECT_TRUE(SamePixels(reduced, Load(dir.path + "/plain.png")));
    const Figures figures = StatsLine(stats.out);
    EXPECT_GT(figures.mean, 0);
    EXPECT_GE(figures.largest, figures.mean);
    EXPECT_GT(figures.perceived, 0);
    EXPECT_EQ(figures.entries, static_cast<int>(reduced.CountColours()));

    // One line for each file of a batch, in command-line order.
    const Outcome batch =
        RunWithPalette({"--reduce", "--stats", "--jobs", "2", "--output-dir", "o", "photo.png", "other.png"});
    ASSERT_EQ(batch.status, 0) << batch.err;
    const size_t first = batch.out.find('\n');
    ASSERT_EQ(batch.out.compare(0, 11, "photo.png: "), 0) << batch.out;
    EXPECT_TRUE(StatsLine(batch.out.substr(11, first - 10)) == figures) << batch.out;
    const size_t second = batch.out.find('\n', first + 1);
    EXPECT_EQ(batch.out.compare(first + 1, 11, "other.png: "), 0) << batch.out;
    StatsLine(batch.out.substr(first + 12, second - first - 11));
    EXPECT_EQ(batch.out.substr(second + 1), "2 converted, 0 failed\n");

    // --compare: after the other operations, every reduction, each the
    // picture --reduce makes with that --match and --dither, and the
    // figures --stats gives for it.
    const Outcome table = RunWithPalette({"--resize", "--compare", "photo.png", "cmp"});
    ASSERT_EQ(table.status, 0) << table.err;
    std::istringstream lines(table.out);
    std::string header;
    std::getline(lines, header);
    EXPECT_EQ(header.find("match dither"), 0u) << header;
    for (size_t mi = 0; mi < kMatchingModeCount; ++mi)
        for (size_t di = 0; di < kDitherModeCount; ++di)
        {
            const std::string match = kMatchingModes[mi].name, dither = kDitherModes[di].name;
            const std::string name = std::string("cmp-") + match + "-" + dither + ".png";
            const Outcome single = RunWithPalette(
                {"--resize", "--match", match, "--dither", dither, "--reduce", "--stats", "photo.png", "single.png"});
            ASSERT_EQ(single.status, 0) << single.err;
            EXPECT_TRUE(SamePixels(Load(dir.path + "/" + name), Load(dir.path + "/single.png"))) << name;
            std::string line;
            ASSERT_TRUE(std::getline(lines, line)) << table.out;
            char m[8], d[24], file[64];
            Figures f;
            ASSERT_EQ(std::sscanf(line.c_str(), "%7s %23s %lf %lf %lf %d %63s", m, d, &f.mean, &f.largest, &f.perceived,
                                  &f.entries, file),
                      7)
                << line;
            EXPECT_EQ(std::string(m) + " " + d + " " + file, match + " " + dither + " " + name);
            EXPECT_TRUE(f == StatsLine(single.out)) << line << "\n" << single.out;
        }
    std::string rest;
    EXPECT_FALSE(std::getline(lines, rest)) << rest;
}

// A file refused before decoding is one line: the file and why.
TEST_F(ConvertTest, ARefusedFileIsSaidOnce)
{
    const unsigned char hugePng[] = {0x89, 'P',  'N',  'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R', 0,
                                     1,    0x86, 0xA0, 0,   1,    0x86, 0xA0, 8,    2, 0, 0, 0,  0,   0,   0,   0};
    std::ofstream(dir.path + "/huge.png", std::ios::binary)
        .write(reinterpret_cast<const char*>(hugePng), sizeof hugePng);
    const Outcome o = Run({"huge.png", "out.bmp"});
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.err, "pictorn-convert: huge.png: PNG: picture too large: 100000 x 100000\n");
}

TEST_F(ConvertTest, CheckCountsThePixelsOffThePalette)
{
    wxImage image(3, 2, false);
    image.SetRGB(wxRect(0, 0, 3, 2), 255, 255, 255);
    image.SetRGB(1, 0, 1, 2, 3);
    image.SetRGB(2, 1, 200, 30, 41);
    ASSERT_TRUE(image.SaveFile(dir.path + "/two-off.png"));
    const Outcome o = RunWithPalette({"--check", "two-off.png"});
    EXPECT_EQ(o.status, 3);
    EXPECT_EQ(o.out, "2 pixels not in the game palette\n");

    // White (entry 1) reserved: its four pixels are counted apart.
    const Outcome reserved = RunWithPalette({"--reserve", "1", "--check", "two-off.png"});
    EXPECT_EQ(reserved.status, 3);
    EXPECT_EQ(reserved.out, "2 pixels not in the game palette, 4 on reserved entries\n");
}

// --reserve keeps the reduction off the entries, and the saved LBM with them;
// --keep-exact keeps palette-coloured pixels; amount 0 is no diffusion.
TEST_F(ConvertTest, ReservedEntriesKeepExactAndAmountReachTheReduction)
{
    Picture("photo.png", 40, 30);
    ASSERT_EQ(RunWithPalette({"--reserve", "0, 3", "--reduce", "photo.png", "reserved.lbm"}).status, 0);
    const wxImage reduced = Load(dir.path + "/reserved.lbm");
    ASSERT_TRUE(reduced.IsOk());
    for (int k = 0; k < 40 * 30; ++k)
    {
        const unsigned char* p = reduced.GetData() + k * 3;
        ASSERT_TRUE((p[0] == 255 && p[1] == 255 && p[2] == 255) || (p[0] == 200 && p[1] == 30 && p[2] == 40)) << k;
    }
    EXPECT_EQ(RunWithPalette({"--reserve", "0,3", "--check", "reserved.lbm"}).status, 0);

    ASSERT_EQ(RunWithPalette({"--dither-amount", "0", "--reduce", "photo.png", "a.png"}).status, 0);
    ASSERT_EQ(RunWithPalette({"--dither", "none", "--reduce", "photo.png", "b.png"}).status, 0);
    EXPECT_TRUE(SamePixels(Load(dir.path + "/a.png"), Load(dir.path + "/b.png")));

    // The top left pixel is black, a palette colour: kept, whatever reaches it.
    ASSERT_EQ(RunWithPalette({"--keep-exact", "--flip-horizontal", "--reduce", "photo.png", "c.png"}).status, 0);
    const wxImage kept = Load(dir.path + "/c.png");
    ASSERT_TRUE(kept.IsOk());
    EXPECT_EQ(kept.GetRed(39, 0) + kept.GetGreen(39, 0) + kept.GetBlue(39, 0), 0);
}

// The value of an option is never read again as an operation.
TEST_F(ConvertTest, AnOptionValueIsNotAnOperation)
{
    const std::string in = Picture("in.png", 20, 10);
    const Outcome o = Run({"--game-folder", "--flip-horizontal", "in.png", "out.png"});
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_TRUE(SamePixels(Load(dir.path + "/out.png"), Load(in)));
}

TEST_F(ConvertTest, OperationsRunInTheOrderGivenCropIncluded)
{
    const std::string in = Picture("in.png", 30, 20);
    const wxImage source = Load(in);
    ASSERT_EQ(Run({"--crop", "2,3,10,5", "--flip-horizontal", "in.png", "a.png"}).status, 0);
    ASSERT_EQ(Run({"--flip-horizontal", "--crop", "2,3,10,5", "in.png", "b.png"}).status, 0);
    ASSERT_EQ(Run({"--flip-horizontal", "--flip-horizontal", "--crop", "2,3,10,5", "in.png", "c.png"}).status, 0);
    const wxImage a = Load(dir.path + "/a.png"), b = Load(dir.path + "/b.png"), c = Load(dir.path + "/c.png");
    ASSERT_EQ(a.GetSize(), wxSize(10, 5));
    ASSERT_EQ(b.GetSize(), wxSize(10, 5));
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 10; ++x)
        {
            // Crop then flip: the rectangle's own pixels mirrored.
            EXPECT_EQ(a.GetRed(x, y), source.GetRed(2 + 9 - x, 3 + y));
            // Flip then crop: the rectangle taken from the mirrored picture.
            EXPECT_EQ(b.GetRed(x, y), source.GetRed(29 - (2 + x), 3 + y));
            // A switch given twice runs twice.
            EXPECT_EQ(c.GetRed(x, y), source.GetRed(2 + x, 3 + y));
        }
}

TEST_F(ConvertTest, ADamagedPictureIsNotACleanSuccess)
{
    Picture("whole.lbm", 64, 40, wxBITMAP_TYPE_IFF);
    const std::string bytes = ReadFile(dir.path + "/whole.lbm");
    dir.Write("cut.lbm", bytes.substr(0, bytes.size() - 200));
    const Outcome o = Run({"cut.lbm", "cut.png"});
    EXPECT_EQ(o.status, 4);
    EXPECT_NE(o.err.find("premature EOF"), std::string::npos) << o.err;
    EXPECT_NE(o.err.find("cut.lbm: loaded with errors"), std::string::npos) << o.err;
    // What could be read is still written, as the window shows it.
    EXPECT_EQ(Load(dir.path + "/cut.png").GetSize(), wxSize(64, 40));
    EXPECT_EQ(Run({"whole.lbm", "whole.png"}).status, 0);
}

// A damaged file of any format loads with what could be read, exit 4, and
// its damage in one line that names the file and gives the reader's words
// (the JPEG library's used to go to standard error on their own).
TEST_F(ConvertTest, DamagedFilesOfEveryKindAreSaidInOneLine)
{
    dir.Write("short.ppm", "P6\n400 300\n255\n" + std::string(1000, '\x7f'));
    dir.Write("deep.ppm", "P6\n2 1\n65535\n" + std::string("\xff\xff\0\0\x80\0\0\0\0\0\0\0", 12));
    // Large enough for its coded data to outweigh its tables.
    wxImage photo(160, 120);
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 160; ++x)
            photo.SetRGB(x, y, static_cast<unsigned char>(x * 3), static_cast<unsigned char>(y * 5 + x * x),
                         static_cast<unsigned char>((x ^ y) * 7));
    ASSERT_TRUE(photo.SaveFile(dir.path + "/whole.jpg", wxBITMAP_TYPE_JPEG));
    const std::string jpeg = ReadFile(dir.path + "/whole.jpg");
    dir.Write("cut.jpg", jpeg.substr(0, jpeg.size() / 2));

    Outcome o = Run({"short.ppm", "cut.png"});
    EXPECT_EQ(o.status, 4);
    EXPECT_EQ(o.err, "pictorn-convert: short.ppm: loaded with errors: PNM: file truncated\n");
    EXPECT_EQ(Load(dir.path + "/cut.png").GetSize(), wxSize(400, 300));

    o = Run({"cut.jpg", "cut.png"});
    EXPECT_EQ(o.status, 4);
    EXPECT_EQ(o.err.rfind("pictorn-convert: cut.jpg: loaded with errors: JPEG: ", 0), 0u) << o.err;
    EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 1) << o.err;

    // 16-bit samples are read, not left black.
    o = Run({"deep.ppm", "deep.png"});
    EXPECT_EQ(o.status, 0) << o.err;
    const wxImage deep = Load(dir.path + "/deep.png");
    ASSERT_TRUE(deep.IsOk());
    EXPECT_EQ(deep.GetRed(0, 0), 255);
    EXPECT_EQ(deep.GetGreen(0, 0), 0);
    EXPECT_EQ(deep.GetBlue(0, 0), 128);

    // In a batch, each damaged file says so in its own line, and is written.
    o = Run({"--format", "png", "--output-dir", "out", "short.ppm", "whole.jpg", "cut.jpg"});
    EXPECT_EQ(o.status, 4);
    EXPECT_EQ(o.out, "3 converted, 0 failed\n");
    EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 2) << o.err;
    EXPECT_NE(o.err.find("pictorn-convert: short.ppm: loaded with errors: PNM: file truncated\n"), std::string::npos);
    EXPECT_NE(o.err.find("pictorn-convert: cut.jpg: loaded with errors: JPEG: "), std::string::npos) << o.err;
}

// A reader's warning on a picture that loads well is said once (the TIFF
// library used to warn twice, reading its directory twice), and is not
// damage.
TEST_F(ConvertTest, AWarningOfTheReaderIsSaidOnce)
{
    // 2 by 2 grey pixels whose directory gives the height before the width.
    std::string tiff("II*\0\x08\0\0\0\x09\0", 10);
    const unsigned entries[][2] = {{257, 2}, {256, 2}, {258, 8}, {259, 1}, {262, 1}, {273, 8 + 2 + 9 * 12 + 4},
                                   {277, 1}, {278, 2}, {279, 4}};
    for (const auto& e : entries)
        for (uint32_t v : {e[0] | 4u << 16, 1u, e[1]})
            tiff += std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}.substr(0, 4);
    tiff += std::string(4, '\0') + std::string(4, '\x80');
    dir.Write("unsorted.tif", tiff);
    for (const std::vector<std::string>& args : {std::vector<std::string>{"unsorted.tif", "out.png"},
                                                 std::vector<std::string>{"--output-dir", "o", "unsorted.tif"}})
    {
        const Outcome o = Run(args);
        EXPECT_EQ(o.status, 0) << o.err;
        EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 1) << o.err;
        EXPECT_NE(o.err.find("tags are not sorted in ascending order"), std::string::npos) << o.err;
    }
    EXPECT_EQ(Load(dir.path + "/out.png").GetSize(), wxSize(2, 2));
}

// A named pipe, or a link to one, in the output's place is refused: nothing
// is written to it and it is not replaced by a regular file.
TEST_F(ConvertTest, AnOutputThatIsNotARegularFileIsRefused)
{
    Picture("in.png", 8, 8);
    ASSERT_EQ(mkfifo((dir.path + "/pipe.png").c_str(), 0644), 0);
    fs::create_symlink("pipe.png", dir.path + "/link.png");
    fs::create_directories(dir.path + "/out/in.png");
    Outcome o = Run({"in.png", "pipe.png"});
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.err, "pictorn-convert: Cannot save pipe.png: it is a named pipe, not a regular file\n");
    o = Run({"in.png", "link.png"});
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.err, "pictorn-convert: Cannot save link.png: it leads to " + dir.path +
                         "/pipe.png, a named pipe, not a regular file\n");
    o = Run({"--output-dir", "out", "in.png"});
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.out, "0 converted, 1 failed\n");
    EXPECT_NE(o.err.find("it is a folder, not a regular file"), std::string::npos) << o.err;
    EXPECT_TRUE(fs::is_fifo(dir.path + "/pipe.png"));
    EXPECT_TRUE(fs::is_symlink(dir.path + "/link.png"));
    EXPECT_TRUE(fs::is_empty(dir.path + "/out/in.png"));
    EXPECT_EQ(Listing(dir.path), (std::vector<std::string>{"game", "in.png", "link.png", "out", "pipe.png"}));
}

// A full disk is one line for the file, whatever the writer adds.
TEST_F(ConvertTest, AFullDiskIsOneLine)
{
    const std::string small = dir.Mkdir("small");
    if (geteuid() != 0 ||
        std::system(("mount -t tmpfs -o size=64k tmpfs " + Quote(small) + " 2>/dev/null").c_str()) != 0)
        GTEST_SKIP() << "mounting a small tmpfs is not permitted here";
    Picture("big.png", 300, 300);
    for (const char* name : {"small/big.bmp", "small/big.tif"})
    {
        const Outcome o = Run({"big.png", name});
        EXPECT_EQ(o.status, 1) << name;
        EXPECT_EQ(o.err, std::string("pictorn-convert: Cannot save ") + fs::path(name).filename().string() +
                             ": the disk is full\n");
    }
    std::system(("umount " + Quote(small)).c_str());
}

// An output folder nothing can be written to is said once, for the whole
// run, before any work.
TEST_F(ConvertTest, AnUnwritableOutputFolderIsOneLine)
{
    const std::string locked = dir.Mkdir("locked");
    if (geteuid() != 0 ||
        std::system(("mount -t tmpfs -o ro,size=64k tmpfs " + Quote(locked) + " 2>/dev/null").c_str()) != 0)
        GTEST_SKIP() << "mounting a read-only tmpfs is not permitted here";
    Picture("a.png", 8, 8);
    Picture("b.png", 8, 8);
    const Outcome o = Run({"--output-dir", "locked", "a.png", "b.png"});
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.err, "pictorn-convert: Cannot save any picture: the folder " + locked + " is not writable\n");
    EXPECT_EQ(o.out, "");
    std::system(("umount " + Quote(locked)).c_str());
}

// Converting into the inputs' own folder would put converted pictures in
// their place: refused before any work, unless --overwrite asks for it.
TEST_F(ConvertTest, AnInputIsReplacedOnlyWhenAskedFor)
{
    Picture("in.png", 8, 4);
    Picture("other.png", 8, 4);
    const std::string before = ReadFile(dir.path + "/in.png");
    Outcome o = Run({"--flip-horizontal", "--output-dir", ".", "in.png", "other.png"});
    EXPECT_EQ(o.status, 2);
    EXPECT_EQ(o.err, "pictorn-convert: in.png: the output ./in.png is an input file and would be replaced by a "
                     "converted picture; add --overwrite to replace it\n"
                     "pictorn-convert: other.png: the output ./other.png is an input file and would be replaced by a "
                     "converted picture; add --overwrite to replace it\n");
    EXPECT_EQ(ReadFile(dir.path + "/in.png"), before);
    // The same file by another name, and an output that is another input.
    fs::create_directories(dir.path + "/out");
    Picture("out/in.png", 8, 4);
    o = Run({"--output-dir", "out", "in.png", "./out/in.png"});
    EXPECT_EQ(o.status, 2);
    EXPECT_NE(o.err.find("pictorn-convert: in.png: the output out/in.png is an input file"), std::string::npos)
        << o.err;
    // Asked for, it is done.
    o = Run({"--flip-horizontal", "--overwrite", "--output-dir", ".", "in.png"});
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_NE(ReadFile(dir.path + "/in.png"), before);
    o = Run({"--overwrite", "in.png", "copy.png"});
    EXPECT_EQ(o.status, 2);
    EXPECT_EQ(o.err, "pictorn-convert: --overwrite needs --output-dir\n");
}

// Something that is not a file says what it is.
TEST_F(ConvertTest, InputsThatAreNotFilesSayWhatTheyAre)
{
    Picture("in.png", 8, 4);
    fs::create_directories(dir.path + "/folder.png");
    ASSERT_EQ(mkfifo((dir.path + "/pipe.png").c_str(), 0644), 0);
    const Outcome o = Run({"--check", "--game-folder", gameFolder, "folder.png", "pipe.png", "in.png"});
    EXPECT_EQ(o.status, 1);
    EXPECT_NE(o.err.find("pictorn-convert: folder.png: is a folder\n"), std::string::npos) << o.err;
    EXPECT_NE(o.err.find("pictorn-convert: pipe.png: is not a regular file\n"), std::string::npos) << o.err;
}

// The sample game's picture folder holds a finished unit picture, so that
// the Open dialog's first filter shows one: standard size, every pixel in
// the game palette.
TEST_F(ConvertTest, TheSampleUnitPictureIsFinished)
{
    const std::string sample = PICTORN_SOURCE_DIR "/examples/warbrace";
    const Outcome o = Run({"--check", "--game-folder", sample, sample + "/PIC/tank.lbm"});
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.out, "0 pixels not in the game palette\n");
    // FORM ILBM, then BMHD with the width and height first.
    const std::string file = ReadFile(sample + "/PIC/tank.lbm");
    ASSERT_GE(file.size(), 24u);
    EXPECT_EQ(file.substr(0, 4) + file.substr(8, 8), "FORMILBMBMHD");
    EXPECT_EQ(file.substr(20, 4), std::string("\x00\xA0\x00\x50", 4)); // 160 x 80
}

TEST_F(ConvertTest, AGameFolderVariableThatCannotBeReadIsSaid)
{
    Picture("in.png", 4, 4);
    const Outcome o =
        Run({"--reduce", "in.png", "out.png"}, "LC_ALL=C.UTF-8 WINEPREFIX=" + Quote(dir.path + "/no-wine") +
                                                   " PICTORN_GAME_FOLDER=" + Quote(gameFolder + "\xff"));
    EXPECT_EQ(o.status, 1);
    EXPECT_NE(o.err.find("pictorn-convert: the environment variable PICTORN_GAME_FOLDER cannot be read: it is not "
                         "valid in the current character encoding"),
              std::string::npos)
        << o.err;
}

TEST_F(ConvertTest, ANameTheEncodingCannotSpellIsRefusedNotReplaced)
{
    const std::string in = Picture("in.png", 8, 8);
    const std::string latin1 = "caf\xe9.png"; // Latin-1 bytes, not UTF-8
    fs::copy_file(in, dir.path + "/" + latin1);
    const std::vector<std::string> before = Listing(dir.path);
    for (const auto& args : {std::vector<std::string>{latin1, "out.png"}, std::vector<std::string>{"in.png", latin1},
                             std::vector<std::string>{"--output-dir", "o", latin1}})
    {
        const Outcome o = Run(args, "LC_ALL=C.UTF-8");
        EXPECT_EQ(o.status, 2);
        EXPECT_NE(o.err.find("caf\\xE9.png"), std::string::npos) << o.err;
        EXPECT_EQ(Listing(dir.path), before);
    }
    // A name valid in the encoding is used as given.
    const std::string utf8 = "caf\xc3\xa9.png";
    EXPECT_EQ(Run({"in.png", utf8}, "LC_ALL=C.UTF-8").status, 0);
    EXPECT_TRUE(fs::exists(dir.path + "/" + utf8));
}

#if !defined(__SANITIZE_ADDRESS__)
// Under a memory limit that lets a large picture be loaded and saved but
// leaves no room for a second copy, every operation fails cleanly and says
// which step ran out: no crash, no exit 0 with the picture unchanged, no
// output. (AddressSanitizer reserves more address space than any such limit.)
TEST_F(ConvertTest, RunningOutOfMemoryIsAFailureThatNamesTheStep)
{
    const int w = 3000, h = 3000;
    wxImage big(w, h, false);
    unsigned char* p = big.GetData();
    for (size_t k = 0; k < size_t{w} * h * 3; ++k)
        p[k] = static_cast<unsigned char>(k * 2654435761u >> 24);
    ASSERT_TRUE(big.SaveFile(dir.path + "/big.bmp", wxBITMAP_TYPE_BMP));
    big = wxImage();

    auto limited = [&](long kilobytes, const std::string& op) {
        std::vector<std::string> args = {"--game-folder", gameFolder, "big.bmp", "out.bmp"};
        if (!op.empty())
            args.insert(args.begin(), op);
        std::string command =
            "ulimit -v " + std::to_string(kilobytes) + "; cd " + Quote(dir.path) + " && " + Quote(PICTORN_CONVERT);
        for (const std::string& a : args)
            command += " " + Quote(a);
        command += " >/dev/null 2>" + Quote(dir.path + "/.err");
        const int raw = std::system(("sh -c " + Quote(command)).c_str());
        Outcome o;
        o.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        o.err = ReadFile(dir.path + "/.err");
        return o;
    };
    // The smallest limit, in steps of 8 MB, at which loading and saving work.
    long limit = 0;
    for (long kb = 40000; kb < 800000 && limit == 0; kb += 8000)
    {
        fs::remove(dir.path + "/out.bmp");
        if (limited(kb, "").status == 0)
            limit = kb;
    }
    ASSERT_NE(limit, 0) << "no limit let the picture through";
    const struct
    {
        const char* op;
        const char* step;
    } cases[] = {
        {"--flip-horizontal", "flipping"},
        {"--grayscale", "converting to grayscale"},
        {"--contrast", "increasing the contrast"},
        {"--reduce", "reducing the colours"},
    };
    for (const auto& c : cases)
    {
        fs::remove(dir.path + "/out.bmp");
        const Outcome o = limited(limit, c.op);
        EXPECT_EQ(o.status, 1) << c.op << " at " << limit << " KB\n" << o.err;
        EXPECT_NE(o.err.find(std::string("big.bmp: out of memory while ") + c.step), std::string::npos) << c.op << "\n"
                                                                                                        << o.err;
        EXPECT_FALSE(fs::exists(dir.path + "/out.bmp")) << c.op;
    }
}
#endif

} // namespace

namespace {

// Big-endian bytes of an IFF file, written out for the --frame test.
std::string Be32(uint32_t v)
{
    return {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
}

std::string Chunk(const std::string& id, const std::string& data)
{
    return id + Be32(uint32_t(data.size())) + data + (data.size() % 2 ? std::string(1, '\0') : "");
}

// An animation of 8 x 1 pixels, 1 plane, black and white: frame 1 is
// white in pixel 0, frame 2 (a whole BODY) in pixel 7.
std::string TwoFrameAnimation()
{
    const std::string bmhd = Chunk("BMHD", std::string("\0\x08\0\x01\0\0\0\0\x01\0\0\0\0\0\x01\x01\0\x08\0\x01", 20));
    const std::string cmap = Chunk("CMAP", std::string("\0\0\0\xff\xff\xff", 6));
    const std::string first = Chunk("FORM", "ILBM" + bmhd + cmap + Chunk("BODY", std::string("\x80\0", 2)));
    // ANHD: operation 0, then the other 39 bytes 0.
    const std::string second =
        Chunk("FORM", "ILBM" + Chunk("ANHD", std::string(40, '\0')) + Chunk("BODY", std::string("\x01\0", 2)));
    return Chunk("FORM", "ANIM" + first + second);
}

} // namespace

TEST_F(ConvertTest, FrameOfAnAnimation)
{
    std::ofstream(dir.path + "/walk.anim", std::ios::binary) << TwoFrameAnimation();
    EXPECT_EQ(Run({"walk.anim", "first.png"}).status, 0);
    EXPECT_EQ(Load(dir.path + "/first.png").GetRed(0, 0), 255);
    EXPECT_EQ(Load(dir.path + "/first.png").GetRed(7, 0), 0);
    EXPECT_EQ(Run({"--frame", "1", "walk.anim", "one.png"}).status, 0);
    EXPECT_TRUE(SamePixels(Load(dir.path + "/one.png"), Load(dir.path + "/first.png")));
    EXPECT_EQ(Run({"--frame", "2", "walk.anim", "second.png"}).status, 0);
    EXPECT_EQ(Load(dir.path + "/second.png").GetRed(0, 0), 0);
    EXPECT_EQ(Load(dir.path + "/second.png").GetRed(7, 0), 255);

    Outcome o = Run({"--frame", "3", "walk.anim", "third.png"});
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.err, "pictorn-convert: walk.anim: there is no frame 3; the picture has 2\n");
    EXPECT_FALSE(fs::exists(dir.path + "/third.png"));
    o = Run({"--frame", "0", "walk.anim", "none.png"});
    EXPECT_EQ(o.status, 2);
    EXPECT_NE(o.err.find("--frame takes a number from 1 to 100000"), std::string::npos) << o.err;
    // A picture of one frame has frame 1 only.
    Picture("still.png", 4, 4);
    EXPECT_EQ(Run({"--frame", "1", "still.png", "still.bmp"}).status, 0);
    EXPECT_EQ(Run({"--frame", "2", "still.png", "still2.bmp"}).status, 1);
}

namespace {

// The manual page's entries of options and operations, each its name
// ("--dither") with its heading's values ("none|floyd-steinberg|...") and its
// text, as plain words.
struct ManualEntry
{
    std::string values;
    std::string text;
};

// A line of the page as it reads: escapes resolved, and a macro's
// arguments joined as it sets them (.BR and its kind alternate fonts with
// nothing between, .B and .I put spaces).
std::string PlainRoff(const std::string& line)
{
    std::string text;
    for (size_t i = 0; i < line.size(); ++i)
    {
        if (line[i] != '\\' || i + 1 == line.size())
        {
            text += line[i];
            continue;
        }
        const char next = line[++i];
        if (next == '-')
            text += '-';
        else if (next == 'f')
            ++i; // a font change
        else if (next == '(')
            i += 2; // a named character
    }
    if (text.empty() || text[0] != '.')
        return text;
    const size_t space = text.find(' ');
    const std::string macro = text.substr(0, space);
    const bool alternating = macro.size() == 3;
    std::vector<std::string> arguments;
    std::string argument;
    bool quoted = false;
    for (size_t i = space == std::string::npos ? text.size() : space + 1; i <= text.size(); ++i)
    {
        if (i == text.size() || (text[i] == ' ' && !quoted))
        {
            if (!argument.empty() || quoted)
                arguments.push_back(argument);
            argument.clear();
        }
        else if (text[i] == '"')
            quoted = !quoted;
        else
            argument += text[i];
    }
    std::string joined;
    for (const std::string& a : arguments)
        joined += (joined.empty() || alternating ? "" : " ") + a;
    return joined;
}

std::map<std::string, ManualEntry> ManualEntries()
{
    std::ifstream in(PICTORN_SOURCE_DIR "/data/pictorn-convert.1");
    std::map<std::string, ManualEntry> entries;
    std::string line, section, name;
    bool heading = false;
    while (std::getline(in, line))
    {
        if (line.rfind(".SH", 0) == 0)
        {
            section = line;
            name.clear();
            continue;
        }
        if (section.find("OPERATIONS") == std::string::npos && section.find("OPTIONS") == std::string::npos)
            continue;
        if (line == ".TP")
        {
            heading = true;
            name.clear();
            continue;
        }
        const std::string plain = PlainRoff(line);
        if (heading)
        {
            heading = false;
            // "--match rgb|luv", "-h, --help": the long name is the last.
            std::istringstream words(plain);
            std::string word, values;
            while (words >> word)
                if (word.rfind("--", 0) == 0)
                    name = word;
                else if (word[0] != '-')
                    values = word;
            entries[name].values = values;
            continue;
        }
        if (!name.empty())
            entries[name].text += plain + " ";
    }
    return entries;
}

} // namespace

TEST_F(ConvertTest, HelpAndManualPageNameTheSameOptionsInTheSameWords)
{
    const Outcome help = Run({"--help"});
    ASSERT_EQ(help.status, 0);
    const std::map<std::string, ManualEntry> manual = ManualEntries();
    ASSERT_GT(manual.size(), 20u);
    std::istringstream lines(help.out + help.err);
    std::string line;
    std::set<std::string> inHelp;
    while (std::getline(lines, line))
    {
        // "  --match=<str>         \tcolour matching: rgb or luv (default luv)"
        const size_t at = line.find("--");
        const size_t tab = line.find('\t');
        if (line.rfind("  -", 0) != 0 || at == std::string::npos || tab == std::string::npos)
            continue;
        const std::string name = line.substr(at, line.find_first_of("= ", at) - at);
        const std::string says = line.substr(tab + 1);
        inHelp.insert(name);
        SCOPED_TRACE(name);
        const auto entry = manual.find(name);
        ASSERT_NE(entry, manual.end()) << "not in the manual page";
        const std::string& text = entry->second.text;
        // The values the manual's heading lists, in the help's words too.
        std::istringstream values(entry->second.values);
        std::string value;
        while (std::getline(values, value, '|'))
        {
            if (value.find_first_of("abcdefghijklmnopqrstuvwxyz") == std::string::npos)
                continue; // a number, such as N
            EXPECT_NE(says.find(value), std::string::npos) << "help: " << says << "\nmanual: " << value;
        }
        // A default the help names, the manual names the same way.
        const size_t defaults = says.find("(default ");
        if (defaults != std::string::npos)
        {
            // "(default 85)", or the manual's "(default 85, ...)".
            const std::string stated = says.substr(defaults, says.find(')', defaults) - defaults);
            EXPECT_TRUE(text.find(stated + ")") != std::string::npos || text.find(stated + ",") != std::string::npos)
                << "help: " << stated << "\nmanual: " << text;
        }
        // The options a help line says this one works with, the manual's
        // entry names too.
        for (size_t other = says.find("--"); other != std::string::npos; other = says.find("--", other + 2))
        {
            const std::string named = says.substr(other, says.find_first_not_of("-abcdefghijklmnopqrstuvwxyz", other) - other);
            EXPECT_TRUE(text.find(named) != std::string::npos || named == name)
                << "help names " << named << ", the manual's entry does not: " << text;
        }
    }
    for (const auto& [name, entry] : manual)
        EXPECT_TRUE(inHelp.count(name)) << name << " is in the manual page, not in --help";
}
