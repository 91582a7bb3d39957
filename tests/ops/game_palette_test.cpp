#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <filesystem>

#ifndef __WXMSW__
#include <sys/stat.h>
#endif

#include "game/palette_file.h"
#include "ops/game_palette.h"
#include "temp_dir.h"
#include "test_support.h"

namespace {

struct Rgb
{
    int r, g, b;
    bool operator==(const Rgb& o) const { return r == o.r && g == o.g && b == o.b; }
};

std::vector<Rgb> Entries(const wxPalette& palette)
{
    std::vector<Rgb> out;
    for (int i = 0; i < palette.GetColoursCount(); ++i)
    {
        unsigned char r, g, b;
        palette.GetRGB(i, &r, &g, &b);
        out.push_back({r, g, b});
    }
    return out;
}

// What a load leaves: the palette as a toolkit palette too, so that the
// entries are checked as the pictures will carry them.
struct LoadedPalette
{
    bool ok = false;
    GamePalette game;
    wxPalette palette;
    int luvCount = -1;

    void Load(const std::string& folder)
    {
        ok = LoadGamePalette(folder, game);
        palette = game.ToPalette();
        luvCount = game.Count();
    }
};

LoadedPalette LoadFrom(const std::string& folder)
{
    LoadedPalette loaded;
    loaded.Load(folder);
    return loaded;
}

TEST(GamePalette, ParsesEntriesAsTheFileFormatSays)
{
    const struct
    {
        const char* name;
        std::string file;
        std::vector<Rgb> expected;
    } cases[] = {
        {"trailing words and a comma line",
         "any\nthing\n  3 colours\n255 0 128 word\n12,34,56\n1 2\n",
         {{255, 0, 128}, {12, 0, 128}, {1, 2, 128}}},
        {"low eight bits", "a\nb\n1\n256 -1 300\n", {{0, 255, 44}}},
        {"signs and blanks", "a\nb\n+2\n\t+7\t 8\v9\n-0 -256 -255\n", {{7, 8, 9}, {0, 0, 1}}},
        {"missing lines repeat the last entry",
         "a\nb\n4\n1 2 3\n4 5 6\n7 8 9\n",
         {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {7, 8, 9}}},
        {"first entry starts from black", "a\nb\n3\n\n5\n7 8 9\n", {{0, 0, 0}, {5, 0, 0}, {7, 8, 9}}},
        {"later lines ignored", "a\nb\n2\n1 1 1\n2 2 2\n3 3 3\nnot a palette line\n", {{1, 1, 1}, {2, 2, 2}}},
        {"CR LF line ends", "a\r\nb\r\n2\r\n10 20 30\r\n40 50 60\r\n", {{10, 20, 30}, {40, 50, 60}}},
        {"CR line ends", "a\rb\r2\r10 20 30\r40 50 60\r", {{10, 20, 30}, {40, 50, 60}}},
        {"empty first lines", "\n\n1\n9 9 9", {{9, 9, 9}}},
        {"not UTF-8 in the ignored lines", "Caf\xE9 \xFF\xFE\n\xE9\n1\n1 2 3\n", {{1, 2, 3}}},
        {"UTF-8 byte order mark", "\xEF\xBB\xBFJASC-PAL\n0100\n1\n4 5 6\n", {{4, 5, 6}}},
        {"UTF-16 with byte order mark",
         std::string("\xFF\xFE"
                     "a\0\n\0b\0\n\0"
                     "1\0\n\0"
                     "7\0 \0"
                     "8\0 \0"
                     "9\0\n\0",
                     26),
         {{7, 8, 9}}},
    };
    for (const auto& c : cases)
    {
        pictorn_test::TempDir dir;
        dir.Write("warbrace.pal", c.file);
        const LoadedPalette loaded = LoadFrom(dir.path);
        ASSERT_TRUE(loaded.ok) << c.name;
        ASSERT_TRUE(loaded.palette.IsOk()) << c.name;
        EXPECT_EQ(Entries(loaded.palette), c.expected) << c.name;
        ASSERT_EQ(loaded.luvCount, static_cast<int>(c.expected.size())) << c.name;
        for (size_t i = 0; i < c.expected.size(); ++i)
        {
            LuvColor luv;
            RgbToLuv(c.expected[i].r, c.expected[i].g, c.expected[i].b, luv);
            EXPECT_EQ(loaded.game.luv[i].L, luv.L) << c.name << " entry " << i;
            EXPECT_EQ(loaded.game.luv[i].u, luv.u) << c.name << " entry " << i;
            EXPECT_EQ(loaded.game.luv[i].v, luv.v) << c.name << " entry " << i;
        }
    }
}

TEST(GamePalette, FullPaletteKeepsFileOrder)
{
    std::string file = "JASC-PAL\n0100\n256\n";
    for (int i = 0; i < 256; ++i)
        file += std::to_string(i) + " " + std::to_string(255 - i) + " " + std::to_string(i * 7 % 256) + "\n";
    pictorn_test::TempDir dir;
    dir.Write("warbrace.pal", file);
    const LoadedPalette loaded = LoadFrom(dir.path);
    ASSERT_TRUE(loaded.ok);
    EXPECT_EQ(loaded.luvCount, 256);
    const std::vector<Rgb> entries = Entries(loaded.palette);
    ASSERT_EQ(entries.size(), 256u);
    for (int i = 0; i < 256; ++i)
        EXPECT_EQ(entries[i], (Rgb{i, 255 - i, i * 7 % 256})) << i;
}

TEST(GamePalette, RefusesFilesWithoutAUsableCount)
{
    const struct
    {
        const char* name;
        std::string file;
    } cases[] = {
        {"count 0", "a\nb\n0\n1 2 3\n"},         {"count 257", "a\nb\n257\n1 2 3\n"},
        {"negative count", "a\nb\n-3\n1 2 3\n"}, {"huge count", "a\nb\n99999999999999999999\n1 2 3\n"},
        {"no number", "a\nb\nsixteen\n1 2 3\n"}, {"sign without digits", "a\nb\n- 16\n1 2 3\n"},
        {"two lines", "JASC-PAL\n0100\n"},       {"empty file", ""},
    };
    for (const auto& c : cases)
    {
        pictorn_test::TempDir dir;
        dir.Write("warbrace.pal", c.file);
        const LoadedPalette loaded = LoadFrom(dir.path);
        EXPECT_FALSE(loaded.ok) << c.name;
        EXPECT_FALSE(loaded.palette.IsOk()) << c.name;
        EXPECT_EQ(loaded.luvCount, 0) << c.name;
    }
}

TEST(GamePalette, NoFolderOrNoFileLoadsNothing)
{
    EXPECT_FALSE(LoadFrom("").ok);

    pictorn_test::TempDir dir;
    pictorn_test::LogCapture log;
    const LoadedPalette loaded = LoadFrom(dir.path);
    EXPECT_FALSE(loaded.ok);
    EXPECT_FALSE(loaded.palette.IsOk());
    EXPECT_EQ(loaded.luvCount, 0);
    EXPECT_FALSE(log.errors.empty()); // the toolkit says it cannot open the file
}

TEST(GamePalette, FailedLoadDropsAnEarlierPalette)
{
    pictorn_test::TempDir good;
    good.Write("warbrace.pal", "a\nb\n1\n1 2 3\n");
    LoadedPalette loaded = LoadFrom(good.path);
    ASSERT_TRUE(loaded.ok);
    pictorn_test::TempDir bad;
    bad.Write("warbrace.pal", "a\nb\n0\n");
    loaded.Load(bad.path);
    EXPECT_FALSE(loaded.ok);
    EXPECT_FALSE(loaded.palette.IsOk());
    EXPECT_EQ(loaded.luvCount, 0);
}

#ifndef __WXMSW__
TEST(GamePalette, OnlyARegularFileIsRead)
{
    pictorn_test::TempDir fifo, device, folder;
    ASSERT_EQ(::mkfifo((fifo.path + "/warbrace.pal").c_str(), 0600), 0);
    std::filesystem::create_symlink("/dev/zero", device.path + "/warbrace.pal");
    folder.Mkdir("warbrace.pal");
    for (const pictorn_test::TempDir* dir : {&fifo, &device, &folder})
    {
        // A FIFO without a writer would block the open for ever.
        pictorn_test::LogCapture log;
        const LoadedPalette loaded = LoadFrom(dir->path);
        EXPECT_FALSE(loaded.ok) << dir->path;
        EXPECT_EQ(log.errors, std::vector<std::string>{"cannot read the game palette \"" + dir->path +
                                                       "/warbrace.pal\": not a regular file"});
    }
}

TEST(GamePalette, OnlyTheFirstMegabyteIsRead)
{
    const std::string palette = "a\nb\n2\n1 2 3\n4 5 6\n";
    const struct
    {
        const char* name;
        std::string file;
        bool ok;
    } cases[] = {
        {"a long tail after the colours", palette + std::string(3 << 20, 'x'), true},
        {"colours exactly up to the bound", std::string(kMaxPaletteFileBytes - palette.size(), ' ') + palette, true},
        {"a first line beyond the bound", std::string(kMaxPaletteFileBytes, 'x') + "\n" + palette, false},
        {"a colour line cut by the bound",
         std::string(kMaxPaletteFileBytes - palette.size() + 2, ' ') + palette + "junk", false},
    };
    for (const auto& c : cases)
    {
        pictorn_test::TempDir dir;
        dir.Write("warbrace.pal", c.file);
        pictorn_test::LogCapture log;
        const LoadedPalette loaded = LoadFrom(dir.path);
        EXPECT_EQ(loaded.ok, c.ok) << c.name;
        if (c.ok)
            EXPECT_EQ(Entries(loaded.palette), (std::vector<Rgb>{{1, 2, 3}, {4, 5, 6}})) << c.name;
        else
            EXPECT_EQ(log.errors, std::vector<std::string>{"cannot read the game palette \"" + dir.path +
                                                           "/warbrace.pal\": its colours do not end within its "
                                                           "first megabyte"})
                << c.name;
    }
}

TEST(GamePalette, FileNameCaseDoesNotMatter)
{
    pictorn_test::TempDir dir;
    dir.Write("WarBrace.PAL", "a\nb\n1\n1 2 3\n");
    const LoadedPalette loaded = LoadFrom(dir.path);
    ASSERT_TRUE(loaded.ok);
    EXPECT_EQ(Entries(loaded.palette), (std::vector<Rgb>{{1, 2, 3}}));
}
#endif

} // namespace

// Lists of entries as the artist types them, and what each means; the set
// written back as a list reads as the same set.
TEST(EntryList, ParsesIndicesAndRanges)
{
    struct Case
    {
        const char* text;
        std::vector<int> entries; // empty with ok false: refused
        bool ok;
    };
    const Case cases[] = {
        {"", {}, true},
        {"  ,, ", {}, true},
        {"0", {0}, true},
        {"0, 240-243", {0, 240, 241, 242, 243}, true},
        {"5 3,3  1 - 2", {1, 2, 3, 5}, true},
        {"255", {255}, true},
        // Leading zeros are a number's own: 00255 is 255, 0000256 too many.
        {"00255", {255}, true},
        {"0007-00009", {7, 8, 9}, true},
        {"0000256", {}, false},
        {"7-7", {7}, true},
        {"256", {}, false},
        {"0-300", {}, false},
        {"9-3", {}, false},
        {"-4", {}, false},
        {"3-", {}, false},
        {"a", {}, false},
        {"1;2", {}, false},
        {"12x", {}, false},
        {"99999999999999999999", {}, false},
    };
    for (const Case& c : cases)
    {
        PaletteEntrySet set;
        set.set(100); // left alone on a refusal
        wxString error;
        ASSERT_EQ(ParseEntryList(c.text, set, error), c.ok) << c.text;
        if (!c.ok)
        {
            EXPECT_FALSE(error.empty()) << c.text;
            EXPECT_TRUE(set[100] && set.count() == 1) << c.text;
            continue;
        }
        PaletteEntrySet expected;
        for (int e : c.entries)
            expected.set(static_cast<size_t>(e));
        EXPECT_EQ(set, expected) << c.text;
        PaletteEntrySet again;
        ASSERT_TRUE(ParseEntryList(FormatEntryList(set), again, error)) << c.text;
        EXPECT_EQ(again, set) << c.text;
    }
    PaletteEntrySet set;
    set.set(0);
    for (int i = 240; i < 256; ++i)
        set.set(static_cast<size_t>(i));
    set.set(17);
    EXPECT_EQ(FormatEntryList(set), "0, 17, 240-255");
    EXPECT_EQ(FormatEntryList(PaletteEntrySet()), "");
}
