// The game folder's palette and the remembered settings, without a display.
#include <gtest/gtest.h>

#include <wx/config.h>
#include <wx/utils.h>

#include "game/game.h"
#include "temp_dir.h"
#include "test_support.h"

namespace {

// The reason a palette file is refused at start is kept for the window to
// show (and not logged, so that it is one box); a folder chosen later
// logs its refusal.
TEST(Game, KeepsWhyThePaletteFileWasRefused)
{
    pictorn_test::TempDir dir;
    dir.Write("warbrace.pal", "JASC-PAL\n0100\n257\n");
    wxConfigBase::DontCreateOnDemand();
    wxSetEnv("PICTORN_GAME_FOLDER", dir.path);
    Game game;
    {
        pictorn_test::LogCapture log;
        game.Locate();
        const std::string reason = "cannot read the game palette \"" + dir.path +
                                   "/warbrace.pal\": its third line gives 257 colours, and a palette has 1 to 256";
        EXPECT_EQ(game.PaletteProblem(), reason);
        EXPECT_TRUE(log.all.empty());
        EXPECT_FALSE(game.Use(dir.path));
        EXPECT_EQ(log.errors, std::vector<std::string>{reason});
    }
    EXPECT_FALSE(game.Palette().IsOk());
    // A good one clears it.
    dir.Write("warbrace.pal", "JASC-PAL\n0100\n1\n1 2 3\n");
    EXPECT_TRUE(game.Use(dir.path));
    EXPECT_EQ(game.PaletteProblem(), "");
    wxUnsetEnv("PICTORN_GAME_FOLDER");
}

// A settings file damaged by hand is one line however much of it is set
// aside, and what could be read is there.
TEST(Game, ADamagedSettingsFileIsOneLine)
{
    pictorn_test::TempDir dir;
    dir.Write("pictorn.conf", "Kept=yes\njunk\nmore junk\n=no name\n[broken\n");
    wxSetEnv("XDG_CONFIG_HOME", dir.path);
    wxString problem;
    std::unique_ptr<wxConfigBase> settings;
    {
        pictorn_test::LogCapture log;
        settings = OpenSettings(problem);
        EXPECT_TRUE(log.all.empty());
    }
    wxUnsetEnv("XDG_CONFIG_HOME");
    ASSERT_TRUE(settings);
    EXPECT_EQ(settings->Read("Kept", wxString()), "yes");
    EXPECT_TRUE(problem.StartsWith("The settings file " + dir.path + "/pictorn.conf is damaged: ")) << problem;
    EXPECT_FALSE(problem.Contains("\n")) << problem;

    dir.Write("pictorn.conf", "Kept=yes\n[ReservedEntries]\n");
    wxSetEnv("XDG_CONFIG_HOME", dir.path);
    settings = OpenSettings(problem);
    wxUnsetEnv("XDG_CONFIG_HOME");
    EXPECT_EQ(problem, "");
}

} // namespace
