// The palette panel, the reserved entries, the pencil and picker, the unit
// check and the palette export, driven in the real main window.
#include <cstring>
#include <set>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/config.h>
#include <wx/filefn.h>
#include <wx/fileconf.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/textdlg.h>
#include <wx/tooltip.h>
#include <wx/uiaction.h>
#include <wx/utils.h>

#include "app/main_window.h"
#include "app/palette_panel.h"
#include "picture_files/handlers.h"
#include "main_frame_fixture.h"
#include "game/palette_export.h"

// After the dialogs' declarations, so that the specialisation below sees them.
#include <wx/testing.h>

// The list dialog answered with a text, as typed and confirmed with OK.
template <>
class wxExpectModal<wxTextEntryDialog> : public wxExpectModalBase<wxTextEntryDialog>
{
public:
    explicit wxExpectModal(const wxString& typed) : typed(typed) {}

protected:
    int OnInvoked(wxTextEntryDialog* dialog) const override
    {
        dialog->SetValue(typed);
        return wxID_OK;
    }

private:
    wxString typed;
};

namespace {

using pictorn_test::WaitFor;

void Settle()
{
    for (int i = 0; i < 5; ++i)
    {
        wxMilliSleep(10);
        wxYield();
    }
}


// A picture of one palette colour, so that every pixel stands at an entry.
wxImage PlainPicture(const GamePalette& palette, int index, int w, int h)
{
    wxImage picture(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            picture.SetRGB(x, y, palette.colors.red[index], palette.colors.green[index], palette.colors.blue[index]);
    return picture;
}

wxColour EntryColour(const GamePalette& palette, int index)
{
    return wxColour(palette.colors.red[index], palette.colors.green[index], palette.colors.blue[index]);
}

bool PixelIs(const wxImage& picture, const wxPoint& p, const wxColour& c)
{
    return picture.GetRed(p.x, p.y) == c.Red() && picture.GetGreen(p.x, p.y) == c.Green() &&
           picture.GetBlue(p.x, p.y) == c.Blue();
}

class PaletteTest : public pictorn_test::MainFrameTest
{
protected:
    void SetUp() override
    {
        MainFrameTest::SetUp();
        view = frame->GetView();
        panel = frame->GetPalettePanel();
        ASSERT_TRUE(frame->GetGamePalette().IsOk()) << "the tests need the sample game palette";
        ASSERT_TRUE(WaitFor([&] { return view->IsShownOnScreen() && view->GetClientSize().x > 100; }));
    }

    void OpenImage(const wxImage& picture, const wxString& name = "picture.png")
    {
        const wxString path = PathOf(name);
        ASSERT_TRUE(picture.SaveFile(path, name.EndsWith(".lbm") ? wxBITMAP_TYPE_IFF : wxBITMAP_TYPE_PNG));
        frame->Files().LoadPicture(path);
        ASSERT_TRUE(frame->GetPicture().IsOk());
        Settle();
    }

    // The middle of a picture pixel in the view's window.
    wxPoint At(const wxPoint& pixel) const
    {
        const wxPoint a = view->PictureToWindow(pixel), b = view->PictureToWindow(pixel + wxPoint(1, 1));
        return wxPoint((a.x + b.x) / 2, (a.y + b.y) / 2);
    }

    void Mouse(wxWindow* window, wxEventType type, const wxPoint& at, bool shift = false, bool alt = false)
    {
        wxMouseEvent event(type);
        event.SetPosition(at);
        event.SetEventObject(window);
        event.SetId(window->GetId());
        event.m_leftDown = type == wxEVT_LEFT_DOWN || type == wxEVT_MOTION;
        event.m_shiftDown = shift;
        event.m_altDown = alt;
        window->ProcessWindowEvent(event);
    }

    // A stroke through the pixels, pressed at the first and let go at the last.
    void Stroke(const std::vector<wxPoint>& pixels, bool shift = false)
    {
        Mouse(view, wxEVT_LEFT_DOWN, At(pixels.front()), shift);
        for (size_t i = 1; i < pixels.size(); ++i)
            Mouse(view, wxEVT_MOTION, At(pixels[i]));
        Mouse(view, wxEVT_LEFT_UP, At(pixels.back()));
    }

    PictureView* view = nullptr;
    PalettePanel* panel = nullptr;
};

// The pixels that must be painted, and nothing else, at each zoom: one
// click, a drag with a gap the line must fill, and Shift+click from the end
// of the last stroke. Each stroke is one undo step.
TEST_F(PaletteTest, PencilStrokesPaintExactPixelsAsOneStepAtEveryZoom)
{
    const GamePalette& palette = frame->GetGamePalette();
    for (const int zoom : {100, 200, 400, 800, 1600})
    {
        SCOPED_TRACE(zoom);
        OpenImage(PlainPicture(palette, 1, 20, 10));
        ASSERT_TRUE(zoom == 100 || view->SetZoom(zoom));
        view->Scroll(0, 0);
        ASSERT_TRUE(frame->Palette().ChooseTool(PictureView::Tool::Pencil));
        frame->Palette().SetDrawingEntry(7);
        const wxColour ink = EntryColour(palette, 7);
        const wxImage before = frame->GetPicture().Copy();

        Stroke({wxPoint(2, 2)});
        EXPECT_EQ(frame->GetState().UndoCount(), 1u);
        EXPECT_EQ(frame->GetState().UndoName(), "Pencil");
        // A drag from (4, 1) jumping to (8, 3): the line between is filled.
        Stroke({wxPoint(4, 1), wxPoint(8, 3)});
        EXPECT_EQ(frame->GetState().UndoCount(), 2u);
        // Shift+click at (8, 8) draws from (8, 3), where the drag ended.
        Stroke({wxPoint(8, 8)}, true);
        EXPECT_EQ(frame->GetState().UndoCount(), 3u);

        std::set<std::pair<int, int>> painted = {{2, 2}, {4, 1}, {5, 2}, {6, 2}, {7, 3}, {8, 3}};
        for (int y = 3; y <= 8; ++y)
            painted.insert({8, y});
        const wxImage& after = frame->GetPicture();
        for (int y = 0; y < after.GetHeight(); ++y)
            for (int x = 0; x < after.GetWidth(); ++x)
            {
                const bool inked = painted.count({x, y}) > 0;
                EXPECT_TRUE(PixelIs(after, wxPoint(x, y), inked ? ink : EntryColour(palette, 1)))
                    << x << ", " << y << (inked ? " should be painted" : " should not be painted");
            }
        // Each stroke undoes alone, the last first.
        Command(ID_MENU_UNDO);
        EXPECT_TRUE(PixelIs(frame->GetPicture(), wxPoint(8, 8), EntryColour(palette, 1)));
        EXPECT_TRUE(PixelIs(frame->GetPicture(), wxPoint(6, 2), ink));
        Command(ID_MENU_UNDO);
        Command(ID_MENU_UNDO);
        EXPECT_EQ(memcmp(frame->GetPicture().GetData(), before.GetData(), 20 * 10 * 3), 0);
        frame->Palette().ChooseTool(PictureView::Tool::Select);
    }
}

TEST_F(PaletteTest, PickerAndAltClickMakeTheEntryUnderThePointerTheDrawingColour)
{
    const GamePalette& palette = frame->GetGamePalette();
    wxImage picture = PlainPicture(palette, 3, 10, 10);
    picture.SetRGB(5, 5, palette.colors.red[9], palette.colors.green[9], palette.colors.blue[9]);
    picture.SetRGB(6, 6, 1, 2, 3); // not a palette colour
    OpenImage(picture);
    view->SetZoom(400);
    view->Scroll(0, 0);

    frame->Palette().ChooseTool(PictureView::Tool::Picker);
    Mouse(view, wxEVT_LEFT_DOWN, At(wxPoint(5, 5)));
    Mouse(view, wxEVT_LEFT_UP, At(wxPoint(5, 5)));
    EXPECT_EQ(frame->GetPalettePanel()->GetDrawingEntry(), 9);
    EXPECT_EQ(panel->GetDrawingEntry(), 9);
    // Off the palette the drawing colour stays, and the status bar says so.
    Mouse(view, wxEVT_LEFT_DOWN, At(wxPoint(6, 6)));
    EXPECT_EQ(frame->GetPalettePanel()->GetDrawingEntry(), 9);
    EXPECT_TRUE(Status(0).Contains("not in the palette")) << Status(0);

    // Alt with the pencil picks and paints nothing.
    frame->Palette().ChooseTool(PictureView::Tool::Pencil);
    Mouse(view, wxEVT_LEFT_DOWN, At(wxPoint(1, 1)), false, true);
    Mouse(view, wxEVT_LEFT_UP, At(wxPoint(1, 1)));
    EXPECT_EQ(frame->GetPalettePanel()->GetDrawingEntry(), 3);
    EXPECT_FALSE(frame->GetState().CanUndo());
    // The menu and toolbar show the tool in use.
    EXPECT_TRUE(Menus()->IsChecked(ID_MENU_TOOL_PENCIL));
    EXPECT_TRUE(Tools()->GetToolState(ID_TOOL_PENCIL));
    Command(ID_TOOL_PICKER);
    EXPECT_EQ(view->GetTool(), PictureView::Tool::Picker);
    EXPECT_TRUE(Menus()->IsChecked(ID_MENU_TOOL_PICKER));
    Command(ID_MENU_TOOL_SELECT);
    EXPECT_EQ(view->GetTool(), PictureView::Tool::Select);
}

TEST_F(PaletteTest, WithoutAPaletteThePencilIsDisabledWithAHint)
{
    // A game folder without a palette file: the window starts without one.
    wxSetEnv("PICTORN_GAME_FOLDER", dir);
    wxTEST_DIALOG(Reopen(), wxExpectModal<wxMessageDialog>(wxID_OK).Describe("Game not found"));
    wxSetEnv("PICTORN_GAME_FOLDER", PICTORN_SOURCE_DIR "/examples/warbrace");
    ASSERT_FALSE(frame->GetGamePalette().IsOk());
    EXPECT_EQ(Status(0), "Pencil: see File > Game folder");
    EXPECT_TRUE(frame->GetStatusBar()->GetToolTipText().StartsWith("The pencil paints with the game palette"));
    frame->SetStatusText(wxString(), 0);
    EXPECT_FALSE(Menus()->IsEnabled(ID_MENU_TOOL_PENCIL));
    EXPECT_FALSE(Tools()->GetToolEnabled(ID_TOOL_PENCIL));
    EXPECT_FALSE(frame->Palette().ChooseTool(PictureView::Tool::Pencil));
    EXPECT_EQ(frame->GetView()->GetTool(), PictureView::Tool::Select);
    EXPECT_TRUE(Status(0).Contains("File > Game folder")) << Status(0);
    // The panel is hidden by default then, and the View menu shows it.
    EXPECT_FALSE(Menus()->IsChecked(ID_MENU_PALETTE_PANEL));
    EXPECT_FALSE(frame->GetPalettePanel()->IsShown());
    // Choosing the game folder brings the pencil.
    ASSERT_TRUE(frame->Palette().UseGameFolder(PICTORN_SOURCE_DIR "/examples/warbrace"));
    EXPECT_TRUE(Menus()->IsEnabled(ID_MENU_TOOL_PENCIL));
    EXPECT_TRUE(frame->Palette().ChooseTool(PictureView::Tool::Pencil));
}

TEST_F(PaletteTest, PanelHoverClickAndDoubleClick)
{
    const GamePalette& palette = frame->GetGamePalette();
    wxImage picture = PlainPicture(palette, 3, 10, 10);
    picture.SetRGB(0, 0, palette.colors.red[9], palette.colors.green[9], palette.colors.blue[9]);
    OpenImage(picture);
    ASSERT_TRUE(panel->IsShown());
    EXPECT_EQ(panel->UseCount(3), 99);
    EXPECT_EQ(panel->UseCount(9), 1);
    EXPECT_EQ(panel->UseCount(4), 0);

    // Hover: index, colour and count in the status bar and the tooltip.
    const wxRect swatch = panel->SwatchRect(9);
    EXPECT_EQ(panel->EntryAt(swatch.GetTopLeft() + wxPoint(2, 2)), 9);
    Mouse(panel, wxEVT_MOTION, swatch.GetTopLeft() + wxPoint(2, 2));
    const wxString expected = wxString::Format("Entry 9: %d %d %d, 1 pixel", palette.colors.red[9],
                                               palette.colors.green[9], palette.colors.blue[9]);
    EXPECT_EQ(Status(0), expected);
    ASSERT_NE(panel->GetToolTip(), nullptr);
    EXPECT_EQ(panel->GetToolTip()->GetTip(), expected);

    // A click makes the entry the drawing colour.
    Mouse(panel, wxEVT_LEFT_DOWN, swatch.GetTopLeft() + wxPoint(2, 2));
    EXPECT_EQ(frame->GetPalettePanel()->GetDrawingEntry(), 9);
    // A double click outlines the entry's pixels in the view for a moment.
    EXPECT_FALSE(view->IsShowingUses());
    Mouse(panel, wxEVT_LEFT_DCLICK, swatch.GetTopLeft() + wxPoint(2, 2));
    EXPECT_TRUE(view->IsShowingUses());
    EXPECT_TRUE(WaitFor([&] { return !view->IsShowingUses(); }));

    // The pointer over a pixel of the view outlines its entry: the readout
    // says which.
    view->SetZoom(400);
    view->Scroll(0, 0);
    wxUIActionSimulator sim;
    sim.MouseMove(view->ClientToScreen(At(wxPoint(0, 0))));
    EXPECT_TRUE(WaitFor([&] { return Status(0).EndsWith(" #9"); })) << Status(0);
    sim.MouseMove(0, 0);
    Settle();
}

TEST_F(PaletteTest, ReservingByMenuRangeAndListIsRememberedPerGameFolder)
{
    // The context menu's Reserve on one swatch, then on a Shift range.
    panel->ReserveAt(5, true);
    EXPECT_TRUE(frame->GetGamePalette().IsReserved(5));
    Mouse(panel, wxEVT_LEFT_DOWN, panel->SwatchRect(10).GetTopLeft() + wxPoint(1, 1));
    Mouse(panel, wxEVT_LEFT_DOWN, panel->SwatchRect(12).GetTopLeft() + wxPoint(1, 1), true);
    EXPECT_EQ(panel->Marked().count(), 3u);
    panel->ReserveAt(11, true);
    EXPECT_EQ(FormatEntryList(frame->GetGamePalette().reserved), "5, 10-12");
    EXPECT_EQ(Status(0), "Reserved entries: 5, 10-12");
    // Release on an entry outside the range releases that one alone.
    panel->ReserveAt(5, false);
    EXPECT_EQ(FormatEntryList(frame->GetGamePalette().reserved), "10-12");

    // By list; a bad list says why and changes nothing.
    wxString error;
    EXPECT_FALSE(frame->Palette().ReserveEntries("0, 300", error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(FormatEntryList(frame->GetGamePalette().reserved), "10-12");
    EXPECT_TRUE(frame->Palette().ReserveEntries("0, 240-255", error)) << error;
    EXPECT_EQ(FormatEntryList(frame->GetGamePalette().reserved), "0, 240-255");

    // The Tools menu's dialog takes the list, and asks again after a fault.
    wxString caption, message;
    wxTEST_DIALOG(Command(ID_MENU_RESERVED_ENTRIES),
                  wxExpectModal<wxTextEntryDialog>("1-x").Describe("the first list, wrong"),
                  pictorn_test::ExpectBox(caption, message),
                  wxExpectModal<wxTextEntryDialog>("1-3").Describe("the list again"));
    // Titled as every box of the program.
    EXPECT_EQ(caption, "Pictorn");
    EXPECT_FALSE(message.empty());
    EXPECT_EQ(FormatEntryList(frame->GetGamePalette().reserved), "1-3");

    // Remembered for the game folder: a new window has them, and the
    // reduction keeps off them.
    Reopen();
    EXPECT_EQ(FormatEntryList(frame->GetGamePalette().reserved), "1-3");
    // Another game folder (a path with a space and a dot) has a set of its
    // own, and the first keeps its set.
    const wxString other = PathOf("other game.v2");
    ASSERT_TRUE(wxMkdir(other));
    ASSERT_TRUE(wxCopyFile(PICTORN_SOURCE_DIR "/examples/warbrace/warbrace.pal", other + "/warbrace.pal"));
    ASSERT_TRUE(frame->Palette().UseGameFolder(other));
    EXPECT_TRUE(frame->GetGamePalette().reserved.none());
    EXPECT_TRUE(frame->Palette().ReserveEntries("7", error));
    ASSERT_TRUE(frame->Palette().UseGameFolder(PICTORN_SOURCE_DIR "/examples/warbrace"));
    EXPECT_EQ(FormatEntryList(frame->GetGamePalette().reserved), "1-3");
    ASSERT_TRUE(frame->Palette().UseGameFolder(other));
    EXPECT_EQ(FormatEntryList(frame->GetGamePalette().reserved), "7");
    ASSERT_TRUE(frame->Palette().UseGameFolder(PICTORN_SOURCE_DIR "/examples/warbrace"));
    OpenImage(pictorn_test::MakePicture(16, 16));
    Command(ID_MENU_REDUCE_COLORS);
    const GamePalette& palette = frame->GetGamePalette();
    const wxImage& reduced = frame->GetPicture();
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
        {
            const int index = palette.ExactIndex(reduced.GetRed(x, y), reduced.GetGreen(x, y), reduced.GetBlue(x, y));
            ASSERT_GE(index, 0);
            EXPECT_FALSE(palette.IsReserved(index)) << x << ", " << y;
        }
}

// A question answered as the test says, whose text is kept.
class AnswerBox : public wxExpectModalBase<wxMessageDialog, AnswerBox>
{
public:
    AnswerBox(int answer, wxString& message) : answer(answer), message(message) {}

protected:
    int OnInvoked(wxMessageDialog* dialog) const override
    {
        message = dialog->GetMessage();
        EXPECT_EQ(dialog->GetCaption(), "Pictorn");
        return answer;
    }

private:
    int answer;
    wxString& message;
};

// A reserved entry is never taken up without a word: as the drawing colour
// (from a swatch or the picker) the status bar says so, and saving a unit
// with pixels on one asks first; only Yes saves.
TEST_F(PaletteTest, ReservedEntriesAreToldWhenChosenForDrawingAndWhenSaved)
{
    const GamePalette& palette = frame->GetGamePalette();
    wxImage unit = PlainPicture(palette, 3, 160, 80);
    for (int x : {0, 1, 2})
        unit.SetRGB(x, 0, palette.colors.red[9], palette.colors.green[9], palette.colors.blue[9]);
    OpenImage(unit);
    wxString error;
    ASSERT_TRUE(frame->Palette().ReserveEntries("9", error)) << error;

    const wxRect swatch = panel->SwatchRect(9);
    Mouse(panel, wxEVT_LEFT_DOWN, swatch.GetTopLeft() + wxPoint(2, 2));
    EXPECT_EQ(frame->GetPalettePanel()->GetDrawingEntry(), 9);
    EXPECT_EQ(Status(0), "Drawing color: entry 9, reserved");
    EXPECT_TRUE(frame->GetStatusBar()->GetToolTipText().Contains("fail Check unit"));
    Mouse(panel, wxEVT_LEFT_DOWN, panel->SwatchRect(3).GetTopLeft() + wxPoint(2, 2));
    EXPECT_EQ(Status(0), "Drawing color: entry 3");
    view->SetZoom(400);
    view->Scroll(0, 0);
    frame->Palette().ChooseTool(PictureView::Tool::Picker);
    Mouse(view, wxEVT_LEFT_DOWN, At(wxPoint(1, 0)));
    Mouse(view, wxEVT_LEFT_UP, At(wxPoint(1, 0)));
    EXPECT_EQ(frame->GetPalettePanel()->GetDrawingEntry(), 9);
    EXPECT_EQ(Status(0), "Drawing color: entry 9, reserved");

    const struct
    {
        const char* name;
        int answer;
        bool saves;
    } answers[] = {{"Cancel", wxID_CANCEL, false}, {"No", wxID_NO, false}, {"Yes", wxID_YES, true}};
    for (const auto& a : answers)
    {
        const wxString name = wxString("unit-") + a.name;
        wxString message;
        wxTEST_DIALOG(frame->Files().SaveChosenFile(PathOf(name), 0), AnswerBox(a.answer, message).Describe(a.name));
        EXPECT_EQ(message, "3 pixels stand on reserved palette entries.\nContinue to save?") << a.name;
        EXPECT_EQ(wxFileExists(PathOf(name + ".lbm")), a.saves) << a.name;
    }
    // Other formats, and a unit clear of reserved entries, never ask.
    frame->Files().SaveChosenFile(PathOf("unit"), 2);
    EXPECT_TRUE(wxFileExists(PathOf("unit.png")));
    ASSERT_TRUE(frame->Palette().ReserveEntries("10", error)) << error;
    frame->Files().SaveChosenFile(PathOf("clear"), 0);
    EXPECT_TRUE(wxFileExists(PathOf("clear.lbm")));
}

TEST_F(PaletteTest, CheckUnitTellsTheFileOrThePictureAsItStands)
{
    const GamePalette& palette = frame->GetGamePalette();
    // A good unit, saved as LBM with the game palette as its colour map: ok.
    wxImage unit = PlainPicture(palette, 2, 160, 80);
    unit.SetPalette(palette.ToPalette());
    OpenImage(unit, "unit.lbm");
    EXPECT_EQ(frame->Files().CheckUnit(), "unit.lbm: ok");
    // The same picture in a PNG file: the file is checked, not the picture.
    OpenImage(PlainPicture(palette, 2, 160, 80), "unit.png");
    const wxString png = frame->Files().CheckUnit();
    EXPECT_TRUE(png.StartsWith("unit.png:\nnot an IFF ILBM file")) << png;
    // Changed and not saved: the picture's size and pixels.
    OpenImage(pictorn_test::MakePicture(20, 10));
    Command(ID_MENU_FLIP_HORIZONTAL);
    const wxString changed = frame->Files().CheckUnit();
    EXPECT_TRUE(changed.StartsWith("The picture as it stands (not saved):\nnot 160 by 80")) << changed;
    EXPECT_TRUE(changed.Contains("not in the game palette")) << changed;
    // The menu shows it in one message box titled Pictorn.
    wxTEST_DIALOG(Command(ID_MENU_CHECK_UNIT), wxExpectModal<wxMessageDialog>(wxID_OK).Describe(changed));
}

TEST_F(PaletteTest, ExportPaletteFollowsTheExtensionOrTheFilter)
{
    const std::vector<PaletteFormatInfo>& formats = PaletteFormats();
    // A typed extension wins over the filter; a name without one gets the
    // filter's.
    frame->Files().ExportChosenPalette(PathOf("colors.act"), 0);
    EXPECT_EQ(pictorn_test::ReadAll(PathOf("colors.act")).size(), 772u);
    frame->Files().ExportChosenPalette(PathOf("colors"), 4);
    EXPECT_EQ(Status(0), "Palette exported to " + PathOf("colors.") + formats[4].extension);
    const std::vector<unsigned char> hex = PaletteFileBytes(frame->GetGamePalette(), formats[4].format);
    EXPECT_EQ(pictorn_test::ReadAll(PathOf("colors.") + formats[4].extension), std::string(hex.begin(), hex.end()));
    // A folder that is not there: the error is told.
    wxString caption, message;
    wxTEST_DIALOG(frame->Files().ExportChosenPalette(PathOf("missing/colors.gpl"), 0),
                  pictorn_test::ExpectBox(caption, message));
    EXPECT_EQ(caption, "Pictorn");
    EXPECT_TRUE(message.Contains("colors.gpl")) << message;
}

TEST_F(PaletteTest, PalettePanelToggleIsRemembered)
{
    EXPECT_TRUE(Menus()->IsChecked(ID_MENU_PALETTE_PANEL));
    const int withPanel = view->GetClientSize().x;
    frame->GetMenuBar()->Check(ID_MENU_PALETTE_PANEL, false);
    Command(ID_MENU_PALETTE_PANEL);
    EXPECT_FALSE(panel->IsShown());
    EXPECT_GT(view->GetClientSize().x, withPanel);
    Reopen();
    EXPECT_FALSE(Menus()->IsChecked(ID_MENU_PALETTE_PANEL));
    EXPECT_FALSE(frame->GetPalettePanel()->IsShown());
}

} // namespace
