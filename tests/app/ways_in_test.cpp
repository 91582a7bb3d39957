// The ways into the window a desktop user expects, the questions that guard
// unsaved work, and what the window says about what it did.
#include <sys/resource.h>

#include <cstdlib>
#include <cstring>
#include <fstream>

#include <gtest/gtest.h>
#include <wx/dnd.h>
#include <wx/filedlg.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/testing.h>
#include <wx/uiaction.h>

#include "app/save_dialog.h"
#include "gui_test_support.h"
#include "main_frame_fixture.h"
#include "test_support.h"
#include "ops/adjust.h"

namespace {

using pictorn_test::ExpectSaveAs;
using pictorn_test::MainFrameTest;
using pictorn_test::MakePicture;

struct Answer
{
    const char* name;
    int id;
    bool discards;
};

// Yes alone discards; No, and Escape or the question's close box (which end
// it with Cancel), keep the picture.
const Answer kAnswers[] = {{"Yes", wxID_YES, true}, {"No", wxID_NO, false}, {"Escape", wxID_CANCEL, false}};

TEST_F(MainFrameTest, OnlyAnExplicitYesDiscardsChanges)
{
    const wxString other = WritePicture("other.png", 30, 15);
    for (const Answer& a : kAnswers)
    {
        // Exit and the close box end the program only on Yes.
        for (bool closeBox : {false, true})
        {
            Open(20, 10);
            Command(ID_MENU_FLIP_HORIZONTAL);
            if (closeBox)
            {
                wxTEST_DIALOG(frame->Close(), wxExpectModal<wxMessageDialog>(a.id).Describe(a.name));
            }
            else
            {
                wxTEST_DIALOG(Command(wxID_EXIT), wxExpectModal<wxMessageDialog>(a.id).Describe(a.name));
            }
            EXPECT_EQ(wxPendingDelete.Member(frame), a.discards) << a.name << (closeBox ? " close box" : " Exit");
            if (a.discards)
            {
                wxTheApp->ProcessIdle();
                frame = nullptr;
                Reopen();
            }
        }

        // Open goes on to its file dialog only on Yes.
        Open(20, 10);
        Command(ID_MENU_FLIP_HORIZONTAL);
        if (a.discards)
        {
            wxTEST_DIALOG(Command(wxID_OPEN), wxExpectModal<wxMessageDialog>(a.id).Describe(a.name),
                          wxExpectModal<wxFileDialog>(wxString(), wxID_CANCEL).Describe("Open dialog"));
        }
        else
        {
            wxTEST_DIALOG(Command(wxID_OPEN), wxExpectModal<wxMessageDialog>(a.id).Describe(a.name));
        }

        // A file named from outside (a drop, a recent file) likewise.
        Open(20, 10);
        Command(ID_MENU_FLIP_HORIZONTAL);
        wxTEST_DIALOG(frame->Files().OpenFile(other), wxExpectModal<wxMessageDialog>(a.id).Describe(a.name));
        EXPECT_EQ(frame->GetTitle(), a.discards ? "Pictorn: other.png" : "Pictorn: picture.png *") << a.name;
        EXPECT_EQ(frame->IsModified(), !a.discards) << a.name;
    }
}

TEST_F(MainFrameTest, DroppedFileOpensAfterTheQuestion)
{
    auto* target = dynamic_cast<wxFileDropTarget*>(frame->GetDropTarget());
    ASSERT_NE(target, nullptr);
    auto drop = [&](const wxString& path) {
        wxArrayString files;
        files.push_back(path);
        EXPECT_TRUE(target->OnDropFiles(10, 10, files));
        // The file opens once the drop is over.
        wxTheApp->ProcessPendingEvents();
    };

    drop(WritePicture("first.png", 20, 10));
    EXPECT_EQ(frame->GetTitle(), "Pictorn: first.png");

    Command(ID_MENU_GRAYSCALE);
    const wxString second = WritePicture("second.png", 30, 10);
    wxTEST_DIALOG(drop(second), wxExpectModal<wxMessageDialog>(wxID_CANCEL).Describe("drop, Escape"));
    EXPECT_EQ(frame->GetTitle(), "Pictorn: first.png *");
    wxTEST_DIALOG(drop(second), wxExpectModal<wxMessageDialog>(wxID_YES).Describe("drop, Yes"));
    EXPECT_EQ(frame->GetTitle(), "Pictorn: second.png");
}

TEST_F(MainFrameTest, RecentFilesAreInTheFileMenuAndRemembered)
{
    const wxString first = WritePicture("first.png", 20, 10);
    const wxString second = WritePicture("second.png", 20, 10);
    frame->Files().LoadPicture(first);
    frame->Files().LoadPicture(second);
    frame->Files().LoadPicture(first); // already there: moves to the top, no copy

    wxFileHistory& history = frame->GetFileHistory();
    ASSERT_EQ(history.GetCount(), 2u);
    EXPECT_EQ(history.GetHistoryFile(0), first);
    const wxMenuItem* item = frame->GetMenuBar()->FindItem(wxID_FILE2);
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(item->GetItemLabelText().Contains("second.png")) << item->GetItemLabelText();

    Command(wxID_FILE2);
    EXPECT_EQ(frame->GetTitle(), "Pictorn: second.png");

    // A later run finds them again, in its File menu too.
    Reopen();
    ASSERT_EQ(frame->GetFileHistory().GetCount(), 2u);
    EXPECT_EQ(frame->GetFileHistory().GetHistoryFile(0), second);
    const wxMenuItem* listed = frame->GetMenuBar()->FindItem(wxID_FILE1);
    ASSERT_NE(listed, nullptr);
    EXPECT_TRUE(listed->GetItemLabelText().Contains("second.png")) << listed->GetItemLabelText();
    // Each with its number and its full path, and nothing else.
    EXPECT_EQ(listed->GetItemLabel(), "&1 " + second);
    EXPECT_EQ(frame->GetMenuBar()->FindItem(wxID_FILE2)->GetItemLabel(), "&2 " + first);
    // At the bottom of the File menu, below Exit.
    const wxMenuItemList& fileItems = frame->GetMenuBar()->GetMenu(0)->GetMenuItems();
    ASSERT_GE(fileItems.size(), 4u);
    EXPECT_EQ(fileItems[fileItems.size() - 4]->GetId(), wxID_EXIT);
    EXPECT_TRUE(fileItems[fileItems.size() - 3]->IsSeparator());
    EXPECT_EQ(fileItems[fileItems.size() - 2]->GetId(), wxID_FILE1);
    EXPECT_EQ(fileItems[fileItems.size() - 1]->GetId(), wxID_FILE2);

    // One that has gone away says so, as the Open dialog would, and leaves
    // the list, also for the next run.
    wxRemoveFile(first);
    Command(wxID_FILE2);
    EXPECT_EQ(Status(0), first + " not found");
    ASSERT_EQ(frame->GetFileHistory().GetCount(), 1u);
    EXPECT_EQ(frame->GetFileHistory().GetHistoryFile(0), second);
    Reopen();
    EXPECT_EQ(frame->GetFileHistory().GetCount(), 1u);
}

TEST_F(MainFrameTest, OpenDialogFindsUpperCaseLbmNames)
{
    // An old game folder: TANK.LBM, typed as "TANK" under the LBM filter.
    ASSERT_TRUE(MakePicture(20, 10).SaveFile(PathOf("TANK.LBM"), wxBITMAP_TYPE_PNG));
    frame->Files().OpenChosenFile(PathOf("TANK"), 0);
    EXPECT_EQ(frame->GetTitle(), "Pictorn: TANK.LBM");

    // The dialog offers the LBM filter first and every picture kind.
    wxTEST_DIALOG(Command(wxID_OPEN), wxExpectModal<wxFileDialog>(PathOf("TANK.LBM")).Describe("Open"));
    EXPECT_EQ(frame->GetTitle(), "Pictorn: TANK.LBM");
}

TEST_F(MainFrameTest, SaveAsStartsInThePicturesFolder)
{
    Open(20, 10, "tank-photo.png");
    wxTEST_DIALOG(Command(wxID_SAVEAS), ExpectSaveAs(dir, "tank-photo.lbm").Describe("Save As"));
}

TEST_F(MainFrameTest, StatusBarSaysWhatHappened)
{
    // Highlight invalid counts what it marked.
    Open(40, 20);
    const int invalid = CountInvalid(frame->GetPicture(), frame->GetGamePalette()).Total();
    ASSERT_GT(invalid, 1);
    Command(ID_MENU_HIGHLIGHT_INVALID);
    EXPECT_EQ(Status(0), wxString::Format("Not in palette: %d", invalid));
    EXPECT_EQ(frame->GetStatusBar()->GetToolTipText(),
              wxString::Format("%d pixels are not in the game palette", invalid));
    Command(ID_MENU_UNDO);
    Command(ID_MENU_REDUCE_COLORS);
    Command(ID_MENU_HIGHLIGHT_INVALID);
    EXPECT_EQ(Status(0), "All pixels are in the game palette");

    // A save says where the file went.
    frame->Files().SaveChosenFile(PathOf("unit"), 2);
    EXPECT_EQ(Status(0), "Saved as " + PathOf("unit.png"));
}

TEST_F(MainFrameTest, ReduceFlipSaveWritesTheGamePaletteAsColorMap)
{
    Open(160, 80);
    Command(ID_MENU_REDUCE_COLORS);
    Command(ID_MENU_FLIP_HORIZONTAL);
    frame->Files().SaveChosenFile(PathOf("unit"), 0);
    const std::string file = pictorn_test::ReadAll(PathOf("unit.lbm"));
    const size_t cmap = file.find("CMAP");
    ASSERT_NE(cmap, std::string::npos);
    const GamePalette& palette = frame->GetGamePalette();
    ASSERT_GE(file.size(), cmap + 8 + 3 * palette.Count());
    for (int i = 0; i < palette.Count(); ++i)
    {
        const unsigned char r = palette.colors.red[i], g = palette.colors.green[i], b = palette.colors.blue[i];
        const size_t at = cmap + 8 + 3 * i;
        EXPECT_EQ(static_cast<unsigned char>(file[at]), r) << "entry " << i;
        EXPECT_EQ(static_cast<unsigned char>(file[at + 1]), g) << "entry " << i;
        EXPECT_EQ(static_cast<unsigned char>(file[at + 2]), b) << "entry " << i;
    }
}

#if !defined(__SANITIZE_ADDRESS__)
// The process's data size now, from the kernel's own count.
long DataBytes()
{
    std::ifstream status("/proc/self/status");
    std::string key;
    long kilobytes = -1;
    while (status >> key)
        if (key == "VmData:" && status >> kilobytes)
            break;
    return kilobytes * 1024;
}
#endif

TEST_F(MainFrameTest, OutOfMemoryIsToldAndChangesNothing)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer reserves more than any data limit allows";
#else
    // A 3000 x 3000 picture needs 27 MB for each copy; allow only 8 MB more
    // than the process has, so that the grayscale copy cannot be made.
    Open(3000, 3000);
    const wxImage before = frame->GetPicture();
    const long data = DataBytes();
    ASSERT_GT(data, 0);
    rlimit previous;
    ASSERT_EQ(getrlimit(RLIMIT_DATA, &previous), 0);
    rlimit tight = previous;
    tight.rlim_cur = static_cast<rlim_t>(data + 8 * 1024 * 1024);
    if (setrlimit(RLIMIT_DATA, &tight) != 0)
        GTEST_SKIP() << "the data size cannot be limited here";
    wxTEST_DIALOG(Command(ID_MENU_GRAYSCALE), wxExpectModal<wxMessageDialog>(wxID_OK).Describe(
                                                  "There is not enough memory to convert the picture to grayscale."));
    setrlimit(RLIMIT_DATA, &previous);

    EXPECT_EQ(frame->GetPicture().GetData(), before.GetData());
    EXPECT_FALSE(frame->IsModified());
    EXPECT_FALSE(ToolEnabled(ID_TOOL_UNDO));
    // With the memory back, the same command works.
    Command(ID_MENU_GRAYSCALE);
    EXPECT_TRUE(frame->IsModified());
#endif
}

// Runs with the environment set for one test, and puts it back.
class Environment
{
public:
    Environment(const char* name, const char* value) : name(name)
    {
        if (const char* old = getenv(name))
            previous = old, hadValue = true;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~Environment()
    {
        if (hadValue)
            setenv(name, previous.c_str(), 1);
        else
            unsetenv(name);
    }

private:
    const char* name;
    std::string previous;
    bool hadValue = false;
};

TEST_F(MainFrameTest, WithoutTheGameTheWindowSaysHowToFindIt)
{
    const std::string empty = dir.ToStdString();
    const Environment game("PICTORN_GAME_FOLDER", empty.c_str());
    {
        pictorn_test::LogCapture log;
        wxTEST_DIALOG(Reopen(), wxExpectModal<wxMessageDialog>(wxID_OK).Describe("Game not found"));
        EXPECT_TRUE(log.all.empty()) << log.all.front() << ": one message, not the reader's";
    }
    EXPECT_FALSE(frame->GetGamePalette().IsOk());

    // The tools stay as they are; the commands say what is missing.
    Open(40, 20);
    EXPECT_TRUE(ToolEnabled(ID_TOOL_REDUCE_COLORS));
    EXPECT_TRUE(ToolEnabled(ID_TOOL_HIGHLIGHT_INVALID));
    for (int command : {ID_MENU_REDUCE_COLORS, ID_MENU_HIGHLIGHT_INVALID})
    {
        SCOPED_TRACE(command);
        frame->SetStatusText(wxString(), 0);
        Command(command);
        EXPECT_EQ(Status(0), "No palette: see File > Game folder");
        EXPECT_EQ(frame->GetStatusBar()->GetToolTipText(),
                  "No game palette: choose the game folder with File > Game folder...");
        EXPECT_FALSE(frame->IsModified());
    }

    // Choosing a folder without a palette changes nothing; the sample game
    // folder gives the palette at once and is remembered.
    EXPECT_FALSE(frame->Palette().UseGameFolder(dir));
    EXPECT_FALSE(frame->GetGamePalette().IsOk());
    const wxString sample = PICTORN_SOURCE_DIR "/examples/warbrace";
    EXPECT_TRUE(frame->Palette().UseGameFolder(sample));
    EXPECT_TRUE(frame->GetGamePalette().IsOk());
    EXPECT_EQ(frame->GetGameFolder(), sample);
    EXPECT_EQ(frame->GetPictureFolder(), sample + "/PIC");
    Command(ID_MENU_REDUCE_COLORS);
    EXPECT_TRUE(frame->IsModified());
    EXPECT_EQ(wxConfigBase::Get()->Read("GameFolder", wxString()), sample);
}

// A palette file that is there but refused is told with its reason, once,
// in a box of the window's own after it is up.
TEST_F(MainFrameTest, ARefusedPaletteFileIsToldWithItsReasonAtStart)
{
    const std::string folder = dir.ToStdString();
    const Environment game("PICTORN_GAME_FOLDER", folder.c_str());
    const struct
    {
        const char* name;
        const char* contents;
        const char* reason;
    } files[] = {
        {"257 entries", "JASC-PAL\n0100\n257\n", "its third line gives 257 colours, and a palette has 1 to 256"},
        {"junk", "\x89PNG\r\n\x1a\n junk", "its third line does not begin with the number of colours"},
    };
    for (const auto& f : files)
    {
        SCOPED_TRACE(f.name);
        pictorn_test::WriteAll(PathOf("warbrace.pal"), f.contents);
        wxString caption, message;
        pictorn_test::LogCapture log;
        wxTEST_DIALOG(Reopen(), pictorn_test::ExpectBox(caption, message));
        EXPECT_TRUE(log.all.empty()) << log.all.front() << ": one box, not the log's as well";
        EXPECT_EQ(caption, "Pictorn");
        EXPECT_TRUE(message.StartsWith("Cannot read the game palette \"" + PathOf("warbrace.pal") + "\": ")) << message;
        EXPECT_TRUE(message.Contains(f.reason)) << message;
        EXPECT_TRUE(message.Contains("File > Game folder...")) << message;
        EXPECT_FALSE(frame->GetGamePalette().IsOk());
    }
}

TEST_F(MainFrameTest, RememberedGameFolderIsUsedWhenNothingElseNamesAGame)
{
    const wxString sample = PICTORN_SOURCE_DIR "/examples/warbrace";
    wxConfigBase::Get()->Write("GameFolder", sample);
    // A Wine prefix without the game's registry entry.
    const std::string prefix = dir.ToStdString();
    const Environment wine("WINEPREFIX", prefix.c_str());
    {
        const Environment game("PICTORN_GAME_FOLDER", nullptr);
        Reopen();
        EXPECT_EQ(frame->GetGameFolder(), sample);
        EXPECT_TRUE(frame->GetGamePalette().IsOk());
        EXPECT_TRUE(Pictorn::GetAboutInfo(frame->GetGameFolder()).GetDescription().Contains(sample));
    }
}

TEST_F(MainFrameTest, MenusShowOnlyTheirOwnHelpTexts)
{
    const wxMenuBar* menus = frame->GetMenuBar();
    // Items without a help text of their own show none, not the toolkit's.
    for (int id : {wxID_SAVEAS, wxID_EXIT, wxID_COPY, wxID_ABOUT})
        EXPECT_EQ(menus->GetHelpString(id), "") << id;
    EXPECT_EQ(menus->GetHelpString(wxID_OPEN), "Open an image file");
    // Titles keep their texts and get mnemonics.
    EXPECT_EQ(menus->GetMenuLabelText(0), "File");
    EXPECT_EQ(menus->GetMenuLabel(0), "&File");
}

TEST_F(MainFrameTest, StatusFieldZeroHasTheRoom)
{
    Open(160, 80);
    wxRect message, size, zoom;
    wxStatusBar* bar = frame->GetStatusBar();
    ASSERT_TRUE(bar->GetFieldRect(0, message));
    ASSERT_TRUE(bar->GetFieldRect(1, size));
    ASSERT_TRUE(bar->GetFieldRect(2, zoom));
    // The size and zoom fields show their whole texts (the zoom field beside
    // the size grip) and leave the rest to the messages.
    const int grip = bar->GetSize().y;
    EXPECT_GE(size.width, bar->GetTextExtent(Status(1)).x + 10);
    EXPECT_GE(zoom.width, bar->GetTextExtent(Status(2)).x + 10 + grip);
    EXPECT_LE(size.width + zoom.width, bar->GetTextExtent(Status(1) + Status(2)).x + 32 + grip);
    // Field 0 has the rest, less the gaps between the fields.
    EXPECT_GE(message.width, bar->GetClientSize().x - size.width - zoom.width - 40);
    EXPECT_TRUE(bar->HasFlag(wxSTB_ELLIPSIZE_MIDDLE));
}

// Keys, the wheel and menu mnemonics, through the X server as a user's
// keyboard and mouse would send them.
class InputTest : public MainFrameTest
{
protected:
    // Waits, within a bound generous enough for a busy machine, for the
    // events to arrive.
    template <class Condition>
    bool WaitFor(Condition condition, int milliseconds = 5000)
    {
        for (int i = 0; i < milliseconds / 20 && !condition(); ++i)
        {
            wxMilliSleep(20);
            wxYield();
        }
        return condition();
    }

    void Focus()
    {
        frame->Raise();
        frame->GetView()->SetFocus();
        wxYield();
    }

    // One notch of the wheel over the view, Ctrl held; waits for the zoom
    // to become expectedZoom.
    void CtrlWheel(bool up, int expectedZoom)
    {
        const wxPoint centre = frame->GetView()->ClientToScreen(wxPoint(100, 100));
        sim.MouseMove(centre);
        wxYield();
        sim.KeyDown(WXK_CONTROL);
        ASSERT_TRUE(pictorn_test::FakeWheelNotch(up));
        WaitFor([&] { return frame->GetZoom() == expectedZoom; });
        sim.KeyUp(WXK_CONTROL);
        wxYield();
    }

    wxUIActionSimulator sim;
};

TEST_F(InputTest, UndoRedoAndZoomKeys)
{
    Open(40, 20);
    Focus();
    const wxImage loaded = frame->GetPicture().Copy();
    auto showsLoaded = [&] {
        const wxImage& now = frame->GetPicture();
        return now.GetSize() == loaded.GetSize() && memcmp(now.GetData(), loaded.GetData(), 40 * 20 * 3) == 0;
    };

    sim.Char('+', wxMOD_CONTROL);
    EXPECT_TRUE(WaitFor([&] { return frame->GetZoom() == 200; })) << frame->GetZoom();
    sim.Char('-', wxMOD_CONTROL);
    EXPECT_TRUE(WaitFor([&] { return frame->GetZoom() == 100; })) << frame->GetZoom();
    sim.Char('=', wxMOD_CONTROL);
    EXPECT_TRUE(WaitFor([&] { return frame->GetZoom() == 200; })) << frame->GetZoom();

    Command(ID_MENU_FLIP_HORIZONTAL);
    Focus();
    sim.Char('z', wxMOD_CONTROL);
    EXPECT_TRUE(WaitFor([&] { return !frame->IsModified(); }));
    EXPECT_TRUE(showsLoaded());
    sim.Char('y', wxMOD_CONTROL);
    EXPECT_TRUE(WaitFor([&] { return frame->IsModified(); }));
    sim.Char('z', wxMOD_CONTROL);
    EXPECT_TRUE(WaitFor([&] { return !frame->IsModified(); }));
    sim.Char('z', wxMOD_CONTROL | wxMOD_SHIFT);
    EXPECT_TRUE(WaitFor([&] { return frame->IsModified(); }));
}

TEST_F(InputTest, CtrlWheelZooms)
{
    Open(40, 20);
    Focus();
    CtrlWheel(true, 200);
    EXPECT_EQ(frame->GetZoom(), 200);
    CtrlWheel(false, 100);
    CtrlWheel(false, 50);
    EXPECT_EQ(frame->GetZoom(), 50);
    // Without Ctrl the wheel scrolls and leaves the zoom alone.
    ASSERT_TRUE(pictorn_test::FakeWheelNotch(true));
    WaitFor([] { return false; }, 1000);
    EXPECT_EQ(frame->GetZoom(), 50);
}

// Through the X server as a mouse does it: the picture pixel under the
// pointer stays under it, and the readout names it.
TEST_F(InputTest, CtrlWheelKeepsThePixelUnderThePointer)
{
    Open(2000, 1000);
    frame->GetView()->Scroll(300, 200);
    Focus();
    wxPoint before;
    CtrlWheel(true, 200);
    ASSERT_TRUE(frame->GetView()->GetPointerPixel(before));
    const wxString readout = Status(0);
    EXPECT_TRUE(readout.StartsWith(wxString::Format("%d,%d: ", before.x, before.y))) << readout;
    for (int zoom : {400, 800})
    {
        CtrlWheel(true, zoom);
        ASSERT_EQ(frame->GetZoom(), zoom);
        wxPoint after;
        ASSERT_TRUE(frame->GetView()->GetPointerPixel(after));
        EXPECT_EQ(after, before) << zoom;
        EXPECT_EQ(Status(0), readout);
    }
}

TEST_F(InputTest, AltFOpensTheFileMenu)
{
    Focus();
    wxString opened;
    frame->Bind(wxEVT_MENU_OPEN, [&](wxMenuEvent& event) {
        if (event.GetMenu())
            opened = event.GetMenu()->GetTitle().empty() ? "some menu" : event.GetMenu()->GetTitle();
        if (event.GetMenu() == frame->GetMenuBar()->GetMenu(0))
            opened = "File";
        event.Skip();
    });
    sim.Char('f', wxMOD_ALT);
    EXPECT_TRUE(WaitFor([&] { return !opened.empty(); }));
    EXPECT_EQ(opened, "File");
    sim.Char(WXK_ESCAPE);
    WaitFor([] { return false; }, 500);
}

} // namespace

namespace {

// S, P and I, as the Tools menu and the tooltips name them, choose the tools
// with no modifier, from the view and from the palette panel.
TEST_F(InputTest, ToolLettersChooseTheTools)
{
    Open(40, 20);
    ASSERT_TRUE(frame->GetGamePalette().IsOk());
    const struct
    {
        char key;
        PictureView::Tool tool;
        int tool_id;
    } keys[] = {
        {'p', PictureView::Tool::Pencil, ID_TOOL_PENCIL},
        {'i', PictureView::Tool::Picker, ID_TOOL_PICKER},
        {'s', PictureView::Tool::Select, ID_TOOL_SELECT},
        {'i', PictureView::Tool::Picker, ID_TOOL_PICKER},
    };
    for (wxWindow* focus : {static_cast<wxWindow*>(frame->GetView()), static_cast<wxWindow*>(frame->GetPalettePanel())})
    {
        frame->Raise();
        focus->SetFocus();
        wxYield();
        for (const auto& k : keys)
        {
            sim.Char(k.key);
            EXPECT_TRUE(WaitFor([&] { return frame->GetView()->GetTool() == k.tool; })) << k.key;
            EXPECT_TRUE(Tools()->GetToolState(k.tool_id)) << k.key;
        }
    }
}

} // namespace
