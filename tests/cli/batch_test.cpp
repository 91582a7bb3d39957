// pictorn-convert's batch mode: many pictures in one run, against single
// runs, with failures among them.
#include <string>
#include <vector>

#include "convert_fixture.h"

using namespace convert_test;

namespace {

// A folder of pictures with broken ones among them, converted in one run.
class BatchTest : public ConvertTest
{
protected:
    // Twelve pictures, p10 to p21, with every third from p10 on an LBM, and one missing name make
    // thirteen inputs. The missing and the broken one fail; the damaged p19.lbm is still
    // converted, hence the "11 converted, 2 failed" in the tests below.
    void SetUp() override
    {
        ConvertTest::SetUp();
        for (int i = 0; i < 12; ++i)
        {
            const std::string name = "in/p" + std::to_string(10 + i) + (i % 3 ? ".png" : ".lbm");
            dir.Mkdir("in");
            Picture(name, 30 + i * 7, 20 + i * 3, i % 3 ? wxBITMAP_TYPE_PNG : wxBITMAP_TYPE_IFF);
            inputs.push_back(name);
        }
        dir.Write("in/p14.png", "broken");                   // not a picture
        // Index 7 puts the missing name between p16.lbm and p17.png, after the broken p14.png and
        // before the damaged p19.lbm. The test of the message order relies on this.
        inputs.insert(inputs.begin() + 7, "in/missing.png"); // not there
        const std::string whole = ReadFile(dir.path + "/in/p19.lbm");
        dir.Write("in/p19.lbm", whole.substr(0, whole.size() / 2)); // damaged
    }
    std::vector<std::string> inputs;
};

// Runs the batch with one job and with three, then each usable input alone with the same
// operations, and compares the files byte for byte. A result that depended on the number of jobs
// or on the neighbouring pictures would differ.
TEST_F(BatchTest, SameBytesAsSingleRunsWhateverTheThreads)
{
    const std::vector<std::string> ops = {"--resize", "--reduce", "--dither", "floyd-steinberg"};
    for (const char* jobs : {"1", "3"})
    {
        std::vector<std::string> args = ops;
        args.insert(args.end(), {"--jobs", jobs, "--format", "lbm", "--output-dir", std::string("out") + jobs});
        args.insert(args.end(), inputs.begin(), inputs.end());
        const Outcome o = RunWithPalette(args);
        // The two failures decide the status, although p19.lbm, which gives 4 when run alone, is
        // in the batch too.
        EXPECT_EQ(o.status, 1) << o.err;
        EXPECT_EQ(o.out, "11 converted, 2 failed\n");
    }
    for (const std::string& input : inputs)
    {
        if (input == "in/p14.png" || input == "in/missing.png")
            continue;
        const std::string base = fs::path(input).stem().string() + ".lbm";
        std::vector<std::string> args = ops;
        args.insert(args.end(), {input, "single-" + base});
        const Outcome o = RunWithPalette(args);
        // Status 4 still comes with an output, so the damaged picture is compared like the others.
        EXPECT_EQ(o.status, input == "in/p19.lbm" ? 4 : 0) << input << o.err;
        const std::string single = ReadFile(dir.path + "/single-" + base);
        ASSERT_FALSE(single.empty()) << input;
        EXPECT_EQ(ReadFile(dir.path + "/out1/" + base), single) << input;
        EXPECT_EQ(ReadFile(dir.path + "/out3/" + base), single) << input;
    }
}

TEST_F(BatchTest, FailuresAreToldInCommandLineOrderAndLeaveNothingBehind)
{
    fs::create_directories(dir.path + "/out");
    dir.Write("out/p14.bmp", "an older output");
    std::vector<std::string> args = {"--jobs", "4", "--format", "bmp", "--output-dir", "out"};
    args.insert(args.end(), inputs.begin(), inputs.end());
    const Outcome o = RunWithPalette(args);
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.out, "11 converted, 2 failed\n");
    // One line per failed file, in the order given; the damaged one says so.
    const size_t damaged = o.err.find("in/p19.lbm: loaded with errors");
    const size_t missing = o.err.find("in/missing.png not found");
    const size_t broken = o.err.find("in/p14.png: not a picture format I can read");
    ASSERT_NE(damaged, std::string::npos) << o.err;
    ASSERT_NE(missing, std::string::npos) << o.err;
    ASSERT_NE(broken, std::string::npos) << o.err;
    // With four jobs the files may finish in another order than they were given, so the positions
    // in the error text are compared: p14, missing, p19.
    EXPECT_LT(broken, missing);
    EXPECT_LT(missing, damaged);
    // Outputs of the good files only; the failed file's older output stays
    // as it was, and no temporary file is left.
    std::vector<std::string> expected;
    // p14.bmp belongs in the list although its conversion fails, because the older file is there:
    // thirteen inputs less the missing one give twelve names.
    for (const std::string& input : inputs)
        if (input != "in/missing.png")
            expected.push_back(fs::path(input).stem().string() + ".bmp");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Listing(dir.path + "/out"), expected);
    EXPECT_EQ(ReadFile(dir.path + "/out/p14.bmp"), "an older output");
}

// When several things happen in one run, a failed file (1) outranks a damaged one (4), which
// outranks pixels off the palette (3). White, damaged and off-palette pictures together give 4;
// with the broken p14.png in place of the damaged one the status is 1.
TEST_F(BatchTest, ExitStatusSaysWhatHappenedToAnyFile)
{
    // Of the 100 pixels in a 10 x 10 picture one is in the palette, hence the 99 in the expected
    // texts.
    Picture("a.png", 10, 10);
    Picture("b.png", 10, 10);
    wxImage white(4, 4, false);
    white.SetRGB(wxRect(0, 0, 4, 4), 255, 255, 255);
    ASSERT_TRUE(white.SaveFile(dir.path + "/white.png"));
    ASSERT_TRUE(white.SaveFile(dir.path + "/white2.png"));
    // The cases share one folder and run in order: o1/a.png, an input of the case with o3, is
    // written by the earlier case with o1.
    const struct
    {
        std::vector<std::string> args;
        int status;
        const char* out;
    } cases[] = {
        {{"--check", "white.png", "white2.png"}, 0, "2 pictures, 0 with pixels off the palette\n"},
        {{"--check", "white.png", "a.png", "b.png"},
         3,
         "a.png: 99 pixels not in the game palette\nb.png: 99 pixels not in the game palette\n"
         "3 pictures, 2 with pixels off the palette\n"},
        {{"--check", "white.png", "in/p19.lbm", "a.png"}, 4, nullptr},
        {{"--check", "white.png", "in/p14.png", "a.png"}, 1, nullptr},
        {{"--reduce", "--check", "a.png", "b.png", "white.png"}, 0, "3 pictures, 0 with pixels off the palette\n"},
        {{"--output-dir", "o1", "white.png", "a.png"}, 0, "2 converted, 0 failed\n"},
        {{"--check", "--output-dir", "o2", "white.png", "a.png"},
         3,
         "a.png: 99 pixels not in the game palette\n2 converted, 0 failed\n2 pictures, 1 with pixels off the "
         "palette\n"},
        // The same name from two folders: the later one fails.
        {{"--output-dir", "o3", "a.png", "o1/a.png"}, 1, "1 converted, 1 failed\n"},
        // A crop outside one picture of a batch fails that picture.
        {{"--crop", "0,0,10,10", "--output-dir", "o4", "white.png", "a.png"}, 1, "1 converted, 1 failed\n"},
        // A format that cannot be written needs --format.
        {{"--output-dir", "o5", "a.png", "in/p14.png"}, 1, nullptr},
    };
    for (const auto& c : cases)
    {
        const std::string line = CommandLine(c.args);
        const Outcome o = RunWithPalette(c.args);
        EXPECT_EQ(o.status, c.status) << line << "\n" << o.err;
        if (c.out)
        {
            EXPECT_EQ(o.out, c.out) << line;
        }
    }
    // The 10 x 10 crop fits a.png but not the 4 x 4 white.png, whose failure neither stops the run
    // nor leaves a file.
    EXPECT_TRUE(fs::exists(dir.path + "/o4/a.png"));
    EXPECT_FALSE(fs::exists(dir.path + "/o4/white.png"));
}

// A file listed twice (under any spelling) is done once; the later mention
// says so and is neither a failure nor a second output.
TEST_F(BatchTest, AFileListedTwiceIsDoneOnce)
{
    Picture("a.png", 10, 10);
    Picture("b.png", 10, 10);
    Outcome o = RunWithPalette({"--output-dir", "o", "a.png", "b.png", "a.png", "./a.png"});
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.out, "2 converted, 0 failed\n");
    EXPECT_EQ(o.err,
              "pictorn-convert: a.png: listed twice; done once\npictorn-convert: ./a.png: listed twice; done once\n");
    EXPECT_EQ(Listing(dir.path + "/o"), (std::vector<std::string>{"a.png", "b.png"}));
    // The second name exists, so this is the batch form with its totals line, and the repeated
    // file counts as one picture.
    o = RunWithPalette({"--check", "a.png", "a.png"});
    EXPECT_EQ(o.status, 3);
    EXPECT_EQ(o.out, "a.png: 99 pixels not in the game palette\n1 pictures, 1 with pixels off the palette\n");
}

TEST_F(BatchTest, TwoNamesWithCheckKeepTheSingleFormUnlessTheSecondExists)
{
    Picture("a.png", 10, 10);
    // The widths differ, so a.png written over b.png would change the bytes compared below.
    Picture("b.png", 12, 10);
    const std::string before = ReadFile(dir.path + "/b.png");
    // Both exist: both are checked, b.png is not overwritten.
    Outcome o = RunWithPalette({"--check", "a.png", "b.png"});
    EXPECT_EQ(o.status, 3);
    EXPECT_EQ(ReadFile(dir.path + "/b.png"), before);
    EXPECT_NE(o.out.find("2 pictures, 2 with pixels off the palette"), std::string::npos) << o.out;
    // A new second name is the OUTPUT, as always.
    o = RunWithPalette({"--check", "a.png", "new.png"});
    EXPECT_EQ(o.status, 3);
    // The single form names no file and prints no totals, and the output is written in spite of
    // status 3.
    EXPECT_EQ(o.out, "99 pixels not in the game palette\n");
    EXPECT_TRUE(SamePixels(Load(dir.path + "/new.png"), Load(dir.path + "/a.png")));
}

// The game folder named here is never created and --reduce needs a palette, so the run ends with
// status 1 although good pictures are listed.
TEST_F(BatchTest, NoGamePaletteStopsBeforeAnyWork)
{
    std::vector<std::string> args = {"--game-folder", dir.path + "/nowhere", "--reduce", "--output-dir", "out"};
    args.insert(args.end(), inputs.begin(), inputs.end());
    const Outcome o = Run(args);
    EXPECT_EQ(o.status, 1);
    EXPECT_NE(o.err.find("no game palette"), std::string::npos);
    // The output folder may be absent or empty; a file in it would mean that a picture was written
    // before the palette was found missing.
    EXPECT_FALSE(fs::exists(dir.path + "/out") && !fs::is_empty(dir.path + "/out"));
}

} // namespace
