// Every picture command of the table, run through the window's menu and
// through pictorn-convert on the same picture and palette, gives the same
// pixels; and the command table itself is whole.
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/menu.h>

#include "app/command_bar.h"
#include "main_frame_fixture.h"
#include "ops/picture_commands.h"
#include "prefs/preferences.h"

// After the dialog's declaration, so that the specialisation below sees it.
#include <wx/testing.h>

// Answers the Preferences dialog with the reduction settings and OK.
template <>
class wxExpectModal<Preferences> : public wxExpectModalBase<Preferences>
{
public:
    explicit wxExpectModal(const ReduceSettings& reduce) : reduce(reduce) {}

protected:
    int OnInvoked(Preferences* dialog) const override
    {
        dialog->SetColorMatching(reduce.matching);
        dialog->SetDitherMethod(reduce.dither);
        dialog->SetKeepExact(reduce.keepExact);
        dialog->SetDitherAmount(reduce.ditherAmount);
        return wxID_OK;
    }

private:
    ReduceSettings reduce;
};

#ifndef PICTORN_CONVERT
#error PICTORN_CONVERT must name the converter
#endif

namespace {

using pictorn_test::MainFrameTest;

std::string Quote(const wxString& text)
{
    std::string quoted = "'";
    for (char c : std::string(text.utf8_str()))
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

bool SamePixels(const wxImage& a, const wxImage& b)
{
    return a.IsOk() && b.IsOk() && a.GetSize() == b.GetSize() &&
           std::equal(a.GetData(), a.GetData() + size_t(a.GetWidth()) * a.GetHeight() * 3, b.GetData());
}

// A picture whose corners and rows differ, so that every turn and flip shows.
wxImage Uneven(int w, int h)
{
    wxImage image(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.SetRGB(x, y, (x * 9 + y) & 255, (y * 17) & 255, (x * y) & 255);
    return image;
}

class CommandsTest : public MainFrameTest
{
protected:
    // The picture after the commands in the window (through their menu ids).
    wxImage InWindow(const wxString& input, const std::vector<PictureCommand>& commands, const wxRect& area)
    {
        frame->Files().LoadPicture(input);
        for (PictureCommand command : commands)
        {
            if (CommandInfo(command).needsArea)
                frame->GetView()->SetSelection(area);
            Command(CommandMenuId(command));
        }
        return frame->GetPicture();
    }

    // The same through the converter's options.
    wxImage InConverter(const wxString& input, const std::vector<PictureCommand>& commands, const wxRect& area)
    {
        const wxString output = PathOf("converted.png");
        if (wxFileExists(output))
            wxRemoveFile(output);
        std::string line = Quote(PICTORN_CONVERT) + " --game-folder " + Quote(PICTORN_SOURCE_DIR "/examples/warbrace") +
                           " --match " + SettingName(frame->GetColorMatching()) + " --dither " +
                           SettingName(frame->GetDitherMethod()) + " --dither-amount " +
                           std::to_string(frame->GetReduceSettings().ditherAmount) +
                           (frame->GetReduceSettings().keepExact ? " --keep-exact" : "");
        const wxString reserved = FormatEntryList(frame->GetGamePalette().reserved);
        if (!reserved.empty())
            line += " --reserve " + Quote(reserved);
        for (PictureCommand command : commands)
        {
            const PictureCommandInfo& info = CommandInfo(command);
            line += std::string(" --") + info.key;
            if (info.needsArea)
                line += " " + std::string(
                                  wxString::Format("%d,%d,%d,%d", area.x, area.y, area.width, area.height).utf8_str());
        }
        line += " " + Quote(input) + " " + Quote(output) + " 2>/dev/null";
        const int status = std::system(line.c_str());
        EXPECT_TRUE(status == 0 || WEXITSTATUS(status) == 0) << line;
        return wxImage(output, wxBITMAP_TYPE_PNG);
    }
};

TEST_F(CommandsTest, WindowAndConverterGiveTheSamePixels)
{
    const wxString input = PathOf("uneven.png");
    ASSERT_TRUE(Uneven(230, 97).SaveFile(input, wxBITMAP_TYPE_PNG));
    // Inside the 160 x 80 picture that Resize makes, and inside the input.
    const wxRect area(13, 7, 61, 44);
    for (size_t i = 0; i < kPictureCommandCount; ++i)
    {
        const PictureCommand command = kPictureCommands[i].command;
        // Alone; and between Resize and Reduce, where the border margins
        // that Resize leaves and the command passes on decide what is reduced.
        const std::vector<std::vector<PictureCommand>> roads = {
            {command},
            {PictureCommand::Resize, command, PictureCommand::Reduce},
        };
        for (const std::vector<PictureCommand>& road : roads)
        {
            SCOPED_TRACE(std::string(kPictureCommands[i].key) + (road.size() > 1 ? " after resize" : ""));
            const wxImage window = InWindow(input, road, area);
            const wxImage converted = InConverter(input, road, area);
            ASSERT_TRUE(window.IsOk());
            EXPECT_TRUE(SamePixels(window, converted))
                << window.GetWidth() << " x " << window.GetHeight() << " against " << converted.GetWidth() << " x "
                << converted.GetHeight();
        }
    }
}

// Keep exact colors, the diffusion amount and the reserved entries of the
// window reach its reduction as the converter's options reach the converter's.
TEST_F(CommandsTest, ReduceUsesThePreferencesAndTheReservedEntries)
{
    const wxString input = PathOf("uneven.png");
    wxImage picture = Uneven(160, 80);
    // A band of exact palette colours, which keep exact leaves alone.
    const GamePalette& palette = frame->GetGamePalette();
    for (int x = 0; x < 160; ++x)
        for (int y = 30; y < 40; ++y)
        {
            const int i = (x / 4) % palette.Count();
            picture.SetRGB(x, y, palette.colors.red[i], palette.colors.green[i], palette.colors.blue[i]);
        }
    ASSERT_TRUE(picture.SaveFile(input, wxBITMAP_TYPE_PNG));
    const wxImage plain = InWindow(input, {PictureCommand::Reduce}, wxRect());

    ReduceSettings settings;
    settings.dither = kDitherFloydSteinberg;
    settings.keepExact = true;
    settings.ditherAmount = 40;
    wxTEST_DIALOG(Command(ID_MENU_PREFERENCES), wxExpectModal<Preferences>(settings));
    EXPECT_EQ(frame->GetReduceSettings().keepExact, true);
    EXPECT_EQ(frame->GetReduceSettings().ditherAmount, 40);
    wxString error;
    ASSERT_TRUE(frame->Palette().ReserveEntries("0-15, 240-255", error)) << error;

    const wxImage window = InWindow(input, {PictureCommand::Reduce}, wxRect());
    EXPECT_FALSE(SamePixels(window, plain)) << "the settings must change the reduction";
    EXPECT_TRUE(SamePixels(window, InConverter(input, {PictureCommand::Reduce}, wxRect())));

    // Remembered for the next window.
    Reopen();
    EXPECT_EQ(frame->GetReduceSettings().keepExact, true);
    EXPECT_EQ(frame->GetReduceSettings().ditherAmount, 40);
    EXPECT_EQ(frame->GetDitherMethod(), kDitherFloydSteinberg);
}

// The diffusion "optimized" runs off the window's thread and gives the
// converter's picture, the exact colours kept.
TEST_F(CommandsTest, ReduceOptimizedInTheWindowIsTheConverters)
{
    const wxString input = PathOf("uneven.png");
    ASSERT_TRUE(Uneven(160, 80).SaveFile(input, wxBITMAP_TYPE_PNG));
    const wxImage diffused = InWindow(input, {PictureCommand::Reduce}, wxRect());
    ReduceSettings settings;
    settings.dither = kDitherOptimized;
    settings.keepExact = true;
    wxTEST_DIALOG(Command(ID_MENU_PREFERENCES), wxExpectModal<Preferences>(settings));
    ASSERT_EQ(frame->GetDitherMethod(), kDitherOptimized);
    const wxImage window = InWindow(input, {PictureCommand::Reduce}, wxRect());
    EXPECT_FALSE(SamePixels(window, diffused));
    EXPECT_TRUE(SamePixels(window, InConverter(input, {PictureCommand::Reduce}, wxRect())));
    EXPECT_TRUE(frame->GetStatusBar()->GetStatusText(0).StartsWith("Reduced: mean error"));
}

TEST_F(CommandsTest, TableIsWholeAndReachesMenuToolbarAndHelp)
{
    std::set<std::string> keys;
    std::set<int> ids;
    for (size_t i = 0; i < kPictureCommandCount; ++i)
    {
        const PictureCommandInfo& info = kPictureCommands[i];
        SCOPED_TRACE(info.key);
        EXPECT_TRUE(keys.insert(info.key).second) << "two commands share a key";
        EXPECT_EQ(&CommandInfo(info.command), &info);
        EXPECT_EQ(FindCommandByKey(info.key), &info);
        const int menu = CommandMenuId(info.command), tool = CommandToolId(info.command);
        EXPECT_TRUE(ids.insert(menu).second && ids.insert(tool).second) << "two commands share an id";
        PictureCommand back;
        ASSERT_TRUE(CommandBar::CommandOf(tool, back));
        EXPECT_EQ(back, info.command);
        // The menu item, with its help text, and the toolbar button with its
        // tooltip.
        wxMenuItem* item = frame->GetMenuBar()->FindItem(menu);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->GetItemLabelText(), info.label);
        EXPECT_EQ(item->GetHelp(), info.help);
        EXPECT_TRUE(item->GetBitmap().IsOk());
        if (info.toolGroup != 0)
        {
            EXPECT_EQ(frame->GetToolBar()->GetToolShortHelp(tool), info.tooltip);
        }
        // The help book says what each command does.
        const std::string menus = pictorn_test::ReadAll(PICTORN_SOURCE_DIR "/help/menus.html");
        EXPECT_NE(menus.find(std::string("alt=\"\"> ") + info.label), std::string::npos) << "help/menus.html";
    }
    EXPECT_EQ(FindCommandByKey("quality"), nullptr);
}

TEST_F(CommandsTest, RotateIsOneUndoableStepThatSwapsTheMargins)
{
    Open(100, 40);
    Command(CommandMenuId(PictureCommand::Resize));
    const int marginX = frame->GetMarginX(), marginY = frame->GetMarginY();
    ASSERT_GT(marginY, 0);
    Command(CommandMenuId(PictureCommand::Reduce));
    ASSERT_TRUE(frame->GetPicture().HasPalette());
    const wxImage before = frame->GetPicture().Copy();

    Command(CommandToolId(PictureCommand::RotateClockwise));
    EXPECT_EQ(frame->GetPicture().GetSize(), wxSize(80, 160));
    EXPECT_EQ(frame->GetMarginX(), marginY);
    EXPECT_EQ(frame->GetMarginY(), marginX);
    EXPECT_TRUE(frame->GetPicture().HasPalette()) << "a turn keeps the game palette";
    EXPECT_EQ(frame->GetPicture().GetRed(79, 0), before.GetRed(0, 0)) << "the top-left corner goes top-right";
    EXPECT_EQ(Status(1), "Size: 80 x 160");

    Command(ID_MENU_UNDO);
    EXPECT_TRUE(SamePixels(frame->GetPicture(), before));
    EXPECT_EQ(frame->GetMarginX(), marginX);
    EXPECT_EQ(frame->GetMarginY(), marginY);
    Command(ID_MENU_REDO);
    Command(CommandMenuId(PictureCommand::RotateCounterClockwise));
    EXPECT_TRUE(SamePixels(frame->GetPicture(), before));
    EXPECT_EQ(frame->GetMarginX(), marginX);
    EXPECT_EQ(frame->GetMarginY(), marginY);
}

} // namespace
