// The touch-up commands in the real window: the title's mark for unsaved
// work, Fit to window for any picture, the keys beside the specified ones,
// Paste, and replacing a palette entry.
#include <cstring>

#include <gtest/gtest.h>
#include <wx/clipbrd.h>
#include <wx/dcmemory.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/testing.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include "app/compare_dialog.h"
#include "app/main_window.h"
#include "app/palette_panel.h"
#include "app/save_dialog.h"
#include "main_frame_fixture.h"

namespace {

using pictorn_test::MainFrameTest;
using pictorn_test::MakePicture;

// Waits, within a bound generous enough for a busy machine, for the events
// to arrive.
template <class Condition>
bool WaitLong(Condition condition)
{
    // The condition is tried before each wait, so one that already holds costs no time. Otherwise
    // 250 rounds of 20 ms give it at least five seconds.
    for (int i = 0; i < 250 && !condition(); ++i)
    {
        wxMilliSleep(20);
        wxYield();
    }
    // Asked once more, so that an event handled by the last wxYield still counts. The condition
    // can therefore run again after it has held, and must not change anything.
    return condition();
}

// Long enough for a key's question to be asked and answered.
void WaitAWhile()
{
    // A fixed two seconds or more, for cases with no condition to watch. The key is handled inside
    // wxYield, so this has to run within the wxTEST_DIALOG block whose expectation answers the
    // dialog.
    for (int i = 0; i < 100; ++i)
    {
        wxMilliSleep(20);
        wxYield();
    }
}

// The sizes are compared first, because memcmp would otherwise read past the end of the smaller
// picture. Three bytes per pixel are compared, the red, green and blue; an alpha channel is not
// looked at.
bool SamePixels(const wxImage& a, const wxImage& b)
{
    return a.GetSize() == b.GetSize() &&
           memcmp(a.GetData(), b.GetData(), static_cast<size_t>(a.GetWidth()) * a.GetHeight() * 3) == 0;
}

wxColour PixelOf(const wxImage& image, const wxPoint& p)
{
    return wxColour(image.GetRed(p.x, p.y), image.GetGreen(p.x, p.y), image.GetBlue(p.x, p.y));
}

// Adds to the main frame fixture the picture view and a way to open a picture made by the test.
// The view is obtained from the frame and not owned here.
class TouchUpTest : public MainFrameTest
{
protected:
    // The base class comes first, since the view is taken from its frame. The tests calculate with
    // the view's client size, so they must not start before the window has been shown and laid
    // out.
    void SetUp() override
    {
        MainFrameTest::SetUp();
        view = frame->GetView();
        ASSERT_TRUE(WaitLong([&] { return view->IsShownOnScreen() && view->GetClientSize().x > 100; }));
    }

    // PNG loses nothing, so the loaded pixels can be compared exactly with those the test made.
    // Going through a real file also gives the picture a name for the title.
    void OpenImage(const wxImage& picture, const wxString& name = "picture.png")
    {
        const wxString path = PathOf(name);
        ASSERT_TRUE(picture.SaveFile(path, wxBITMAP_TYPE_PNG));
        frame->Files().LoadPicture(path);
        ASSERT_TRUE(frame->GetPicture().IsOk());
    }

    // The largest zoom step at which the picture shows whole in the view.
    int LargestStepShowing(const wxSize& size) const
    {
        // The last step that fits wins, so this relies on kZoomSteps being in ascending order.
        // With 160 x 80 in a view of 700 x 500, 400 percent needs 640 x 320 and fits, while 500
        // percent would need a width of 800. The result is 0 when no step fits, and it holds only
        // until the view is resized.
        const wxSize room = view->GetClientSize();
        int best = 0;
        for (size_t i = 0; i < PictureView::kZoomStepCount; ++i)
        {
            const int step = PictureView::kZoomSteps[i];
            if (step <= view->MaxZoom() && size.x * step / 100 <= room.x && size.y * step / 100 <= room.y)
                best = step;
        }
        return best;
    }

    PictureView* view = nullptr;
};

// The mark tells whether the picture equals what was last loaded or saved, not whether a command
// has run. Undoing back to that point removes it, and saving moves the point to the current
// picture.
TEST_F(TouchUpTest, TitleIsMarkedWhileThePictureDiffersFromItsFile)
{
    EXPECT_EQ(frame->GetTitle(), "Pictorn");
    Open(40, 20);
    EXPECT_EQ(frame->GetTitle(), "Pictorn: picture.png");
    Command(ID_MENU_FLIP_HORIZONTAL);
    EXPECT_EQ(frame->GetTitle(), "Pictorn: picture.png *");
    Command(ID_MENU_UNDO);
    EXPECT_EQ(frame->GetTitle(), "Pictorn: picture.png");
    Command(ID_MENU_REDO);
    EXPECT_EQ(frame->GetTitle(), "Pictorn: picture.png *");
    frame->Files().SaveChosenFile(PathOf("saved.png"), 2);
    EXPECT_EQ(frame->GetTitle(), "Pictorn: saved.png");
    // Back from the saved picture is a change again.
    Command(ID_MENU_UNDO);
    EXPECT_EQ(frame->GetTitle(), "Pictorn: saved.png *");
}

// A photograph larger than the window at 25 percent is fitted below the
// steps, drawn there, and zooms in to the first step.
TEST_F(TouchUpTest, FitShowsAPhotographWholeBelowTheSteps)
{
    // At 25 percent this photograph needs 1000 x 750 window pixels, so the view must be smaller
    // than that in at least one direction for the test to mean anything. The two plain halves make
    // it easy to tell which part was drawn where.
    wxImage photo(4000, 3000);
    photo.SetRGB(wxRect(0, 0, 2000, 3000), 200, 0, 0);
    photo.SetRGB(wxRect(2000, 0, 2000, 3000), 0, 0, 200);
    OpenImage(photo);
    Command(ID_MENU_FIT_TO_WINDOW);
    const wxSize room = view->GetClientSize();
    const int zoom = frame->GetZoom();
    ASSERT_LT(zoom, 25);
    EXPECT_EQ(Status(2), wxString::Format("Zoom: %d%%", zoom));
    EXPECT_LE(frame->GetDisplaySize().x, room.x);
    EXPECT_LE(frame->GetDisplaySize().y, room.y);
    // The fitted zoom must be the largest whole percentage that fits. In a view of 800 x 600 that
    // is 20: 21 percent would need 840 x 630.
    EXPECT_TRUE(4000 * (zoom + 1) / 100 > room.x || 3000 * (zoom + 1) / 100 > room.y) << "a larger zoom fits";
    EXPECT_FALSE(ToolEnabled(ID_TOOL_ZOOM_OUT));

    // What the view draws: red on the left, blue on the right.
    wxBitmap bitmap(room);
    {
        // The inner block ends the device context before the bitmap is converted, as a bitmap
        // should not be read while it is selected into one. The white background differs from both
        // halves, so a place left undrawn would show.
        wxMemoryDC dc(bitmap);
        dc.SetBackground(*wxWHITE_BRUSH);
        dc.Clear();
        view->Draw(dc);
    }
    const wxImage drawn = bitmap.ConvertToImage();
    // The first two points are in the middle of each half, well away from the seam where scaling
    // could mix the colours. The third is close to the far corner and would miss if the picture
    // were drawn too large or cut off.
    EXPECT_EQ(PixelOf(drawn, view->PictureToWindow(wxPoint(1000, 1500))), wxColour(200, 0, 0));
    EXPECT_EQ(PixelOf(drawn, view->PictureToWindow(wxPoint(3000, 1500))), wxColour(0, 0, 200));
    EXPECT_EQ(PixelOf(drawn, view->PictureToWindow(wxPoint(3990, 2990))), wxColour(0, 0, 200));

    // From a zoom between steps, zooming in goes to the next step and not up by a fixed amount.
    // Fitting again must then arrive at the same percentage as before.
    Command(ID_MENU_ZOOM_IN);
    EXPECT_EQ(frame->GetZoom(), 25);
    Command(ID_MENU_FIT_TO_WINDOW);
    EXPECT_EQ(frame->GetZoom(), zoom);
}

TEST_F(TouchUpTest, AUnitIsFittedAfterOpenResizeAndCrop)
{
    // The view must be wide enough for a unit to show above 100 percent, or a fitted unit could
    // not be told from one at its own size. The expected step is worked out only after the resize
    // has arrived, since it depends on the client size.
    frame->SetSize(1100, 800);
    ASSERT_TRUE(WaitLong([&] { return view->GetClientSize().x > 600; }));
    const int unitZoom = LargestStepShowing(wxSize(160, 80));
    ASSERT_GT(unitZoom, 100);

    Open(1600, 1200);
    EXPECT_EQ(frame->GetZoom(), 100) << "a photograph opens at its own size";
    Command(ID_MENU_RESIZE);
    ASSERT_EQ(frame->GetPicture().GetSize(), wxSize(160, 80));
    EXPECT_EQ(frame->GetZoom(), unitZoom);
    EXPECT_EQ(Status(2), wxString::Format("Zoom: %d%%", unitZoom));

    // The selection already has the standard size, so the crop alone makes a unit, without a
    // Resize.
    Open(320, 160);
    view->SetSelection(wxRect(40, 20, 160, 80));
    Command(ID_MENU_CROP);
    ASSERT_EQ(frame->GetPicture().GetSize(), wxSize(160, 80));
    EXPECT_EQ(frame->GetZoom(), unitZoom);

    Open(160, 80, "unit.png");
    EXPECT_EQ(frame->GetZoom(), unitZoom);
}

TEST_F(TouchUpTest, PasteOpensANewPictureWithoutASelection)
{
    const wxImage pasted = MakePicture(30, 20);
    // No picture is open yet, so the image becomes the picture itself. A new picture starts with
    // an empty history, which is why there is nothing to undo although it counts as modified.
    ASSERT_TRUE(frame->TouchUps().PasteImage(pasted));
    EXPECT_TRUE(SamePixels(frame->GetPicture(), pasted));
    EXPECT_EQ(Status(1), "Size: 30 x 20");
    // It is in no file: it counts as unsaved work.
    EXPECT_TRUE(frame->IsModified());
    EXPECT_EQ(frame->GetTitle(), "Pictorn: pasted *");
    EXPECT_FALSE(frame->GetState().CanUndo());

    // Over changed work, only Yes lets it go.
    Open(40, 20);
    Command(ID_MENU_FLIP_HORIZONTAL);
    const wxImage work = frame->GetPicture();
    // wxTEST_DIALOG answers the question with the given button and fails the test if the dialog
    // does not appear. After No, PasteImage must return false and leave the work as it was.
    wxTEST_DIALOG(EXPECT_FALSE(frame->TouchUps().PasteImage(pasted)), wxExpectModal<wxMessageDialog>(wxID_NO));
    EXPECT_TRUE(SamePixels(frame->GetPicture(), work));
    wxTEST_DIALOG(EXPECT_TRUE(frame->TouchUps().PasteImage(pasted)), wxExpectModal<wxMessageDialog>(wxID_YES));
    EXPECT_TRUE(SamePixels(frame->GetPicture(), pasted));
}

TEST_F(TouchUpTest, PasteIntoTheSelectionIsOneClippedStep)
{
    Open(40, 20);
    // Copy() makes separate pixel data, so later changes to the frame's picture cannot reach the
    // pixels compared against.
    const wxImage before = frame->GetPicture().Copy();
    wxImage pasted(30, 20);
    pasted.SetRGB(wxRect(0, 0, 30, 20), 10, 250, 10);
    // Only the selection's top left corner decides where the paste goes; its 4 x 4 size does not
    // limit it. From 25,15 a 30 x 20 image would reach past the 40 x 20 picture, so 15 x 5 pixels
    // of it remain.
    view->SetSelection(wxRect(25, 15, 4, 4));
    ASSERT_TRUE(frame->TouchUps().PasteImage(pasted));
    const wxImage& after = frame->GetPicture();
    for (const wxPoint p : {wxPoint(25, 15), wxPoint(39, 19), wxPoint(30, 17)})
        EXPECT_EQ(PixelOf(after, p), wxColour(10, 250, 10)) << p.x << "," << p.y;
    // The first two points touch the pasted area from the left and from above, so a paste placed
    // one pixel off would be noticed.
    for (const wxPoint p : {wxPoint(24, 15), wxPoint(25, 14), wxPoint(0, 0)})
        EXPECT_EQ(PixelOf(after, p), PixelOf(before, p)) << p.x << "," << p.y;
    EXPECT_EQ(view->GetSelection(), wxRect(25, 15, 15, 5)) << "the pasted pixels are selected";
    EXPECT_EQ(frame->GetMenuBar()->GetLabel(ID_MENU_UNDO), "Undo Paste\tCtrl+Z");
    Command(ID_MENU_UNDO);
    EXPECT_TRUE(SamePixels(frame->GetPicture(), before));
    Command(ID_MENU_REDO);
    EXPECT_EQ(PixelOf(frame->GetPicture(), wxPoint(39, 19)), wxColour(10, 250, 10));
}

// Copy and Paste through the system clipboard, and the keys beside the
// specified ones: Ctrl+V, Ctrl+Shift+S and Ctrl+Q.
TEST_F(TouchUpTest, KeysPasteSaveAsAndQuit)
{
    Open(40, 20);
    const wxImage before = frame->GetPicture().Copy();
    // The 8 x 4 pixels copied here are later pasted at 30,10. They end at column 37 and row 13,
    // inside the 40 x 20 picture, so nothing is clipped and the whole piece can be compared.
    view->SetSelection(wxRect(0, 0, 8, 4));
    Command(wxID_COPY);
    ASSERT_EQ(Status(0), "Image copied to clipboard");
    view->SetSelection(wxRect(30, 10, 2, 2));

    // The simulator's keys go to whichever window has the focus, so the frame is raised, the view
    // focused and the events handled before the first key is sent.
    frame->Raise();
    view->SetFocus();
    wxYield();
    wxUIActionSimulator sim;
    sim.Char('v', wxMOD_CONTROL);
    // The key arrives through the event loop some time after Char() returns, so the paste is
    // awaited by its undo step.
    ASSERT_TRUE(WaitLong([&] { return frame->GetState().CanUndo(); }));
    EXPECT_TRUE(SamePixels(frame->GetPicture().GetSubImage(wxRect(30, 10, 8, 4)), before.GetSubImage(wxRect(0, 0, 8, 4))));
    EXPECT_EQ(PixelOf(frame->GetPicture(), wxPoint(29, 10)), PixelOf(before, wxPoint(29, 10)));

    wxTEST_DIALOG(
        {
            sim.Char('s', wxMOD_CONTROL | wxMOD_SHIFT);
            WaitAWhile();
        },
        pictorn_test::ExpectSaveAs(dir, "picture.lbm"));

    // Ctrl+Q asks before it throws the paste away; No keeps the window.
    wxTEST_DIALOG(
        {
            sim.Char('q', wxMOD_CONTROL);
            WaitAWhile();
        },
        wxExpectModal<wxMessageDialog>(wxID_NO).Describe("Ctrl+Q question"));
    // Destroying a top-level window puts it in wxPendingDelete to be deleted later. Not being in
    // that list shows that the window was kept.
    EXPECT_FALSE(wxPendingDelete.Member(frame));
}

TEST_F(TouchUpTest, ReplaceAnEntryFromThePalettesMenu)
{
    const GamePalette& palette = frame->GetGamePalette();
    ASSERT_TRUE(palette.IsOk()) << "the test needs the sample game palette";
    // The drawing colour is entry 11, so the palette needs at least twelve entries.
    ASSERT_GE(palette.Count(), 12);
    const auto entry = [&](int i) { return wxColour(palette.colors.red[i], palette.colors.green[i], palette.colors.blue[i]); };
    // Entries 3 and 5 in stripes; the drawing colour is entry 11.
    wxImage picture(20, 10);
    for (int x = 0; x < 20; ++x)
    {
        const wxColour c = entry(x % 2 == 0 ? 3 : 5);
        picture.SetRGB(wxRect(x, 0, 1, 10), c.Red(), c.Green(), c.Blue());
    }
    OpenImage(picture);
    frame->Palette().SetDrawingEntry(11);
    PalettePanel* panel = frame->GetPalettePanel();

    // Chooses the command without showing the menu: the event is handed straight to it. The menu
    // belongs to this lambda and lives until it returns, so its handler runs while it still
    // exists.
    const auto choose = [&](int index) {
        std::unique_ptr<wxMenu> menu = panel->ContextMenu(index);
        const wxMenuItem* item = menu->FindItem(ID_PALETTE_REPLACE);
        EXPECT_NE(item, nullptr);
        if (!item)
            return;
        EXPECT_EQ(item->GetItemLabelText(), wxString::Format("Replace %d by the drawing colour", index));
        EXPECT_TRUE(item->IsEnabled());
        wxCommandEvent event(wxEVT_MENU, ID_PALETTE_REPLACE);
        menu->ProcessEvent(event);
    };
    EXPECT_FALSE(panel->ContextMenu(11)->FindItem(ID_PALETTE_REPLACE)->IsEnabled()) << "the drawing colour itself";

    // Inside the selection only.
    view->SetSelection(wxRect(0, 0, 4, 5));
    // The selection covers columns 0 to 3 and rows 0 to 4. So 2,4 changes, while 2,5 just below
    // and 4,0 just to the right keep entry 3, and 1,0 inside it keeps entry 5.
    choose(3);
    EXPECT_EQ(PixelOf(frame->GetPicture(), wxPoint(2, 4)), entry(11));
    EXPECT_EQ(PixelOf(frame->GetPicture(), wxPoint(2, 5)), entry(3));
    EXPECT_EQ(PixelOf(frame->GetPicture(), wxPoint(4, 0)), entry(3));
    EXPECT_EQ(PixelOf(frame->GetPicture(), wxPoint(1, 0)), entry(5));
    EXPECT_EQ(frame->GetMenuBar()->GetLabel(ID_MENU_UNDO), "Undo Replace entry\tCtrl+Z");

    // Everywhere without one.
    view->ClearSelection();
    // Entry 5 fills the odd columns, so every one of them must change, down to the last row, and
    // the even ones must not.
    choose(5);
    for (int x = 1; x < 20; x += 2)
        EXPECT_EQ(PixelOf(frame->GetPicture(), wxPoint(x, 9)), entry(11)) << x;
    EXPECT_EQ(PixelOf(frame->GetPicture(), wxPoint(0, 9)), entry(3));
    EXPECT_EQ(frame->GetState().UndoCount(), 2u);
    // One Undo takes back the second replacement alone: column 1 has entry 5 again, while 2,4
    // keeps the colour of the first.
    Command(ID_MENU_UNDO);
    EXPECT_EQ(PixelOf(frame->GetPicture(), wxPoint(1, 9)), entry(5));
    EXPECT_EQ(PixelOf(frame->GetPicture(), wxPoint(2, 4)), entry(11));
}

} // namespace

namespace {

// The fill tool at 100, 800 and 3200 percent: a click fills the area it
// lands in, Shift+click every pixel of that colour, Ctrl+click picks; each
// change one step.
TEST_F(TouchUpTest, FillToolFillsTheAreaOrTheColourAsOneStepAtEveryZoom)
{
    const GamePalette& palette = frame->GetGamePalette();
    ASSERT_TRUE(palette.IsOk()) << "the test needs the sample game palette";
    const auto entry = [&](int i) { return wxColour(palette.colors.red[i], palette.colors.green[i], palette.colors.blue[i]); };
    // Entry 3 on both sides of a wall of entry 5 at column 5.
    wxImage picture(20, 10);
    // The wall leaves two areas of the same colour, columns 0 to 4 and 6 to 19. Filling one area
    // and replacing a colour everywhere therefore give different results.
    const wxColour three = entry(3), five = entry(5);
    picture.SetRGB(wxRect(0, 0, 20, 10), three.Red(), three.Green(), three.Blue());
    picture.SetRGB(wxRect(5, 0, 1, 10), five.Red(), five.Green(), five.Blue());
    OpenImage(picture);

    Command(ID_MENU_TOOL_FILL);
    ASSERT_EQ(view->GetTool(), PictureView::Tool::Fill);
    EXPECT_TRUE(Menus()->IsChecked(ID_MENU_TOOL_FILL));
    EXPECT_TRUE(Tools()->GetToolState(ID_TOOL_FILL));

    // Sends a press and a release straight to the view, so neither the real pointer nor the focus
    // matters. The position is halfway between the pixel's two corners: at 3200 percent a pixel is
    // 32 wide and is hit 16 in, at 100 percent the halving gives the pixel itself.
    const auto click = [&](const wxPoint& pixel, bool shift, bool ctrl) {
        const wxPoint a = view->PictureToWindow(pixel), b = view->PictureToWindow(pixel + wxPoint(1, 1));
        for (const wxEventType type : {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP})
        {
            wxMouseEvent event(type);
            event.SetPosition(wxPoint((a.x + b.x) / 2, (a.y + b.y) / 2));
            event.SetEventObject(view);
            event.SetId(view->GetId());
            event.m_leftDown = type == wxEVT_LEFT_DOWN;
            event.m_shiftDown = shift;
            event.m_controlDown = ctrl;
            view->ProcessWindowEvent(event);
        }
    };
    const auto at = [&](int x, int y) { return PixelOf(frame->GetPicture(), wxPoint(x, y)); };

    // Each round undoes its changes, so the next zoom starts from the same picture and the same
    // number of steps. The drawing entry is set anew each time because the Ctrl+click at the end
    // of a round leaves it at 5.
    for (const int zoom : {100, 800, 3200})
    {
        SCOPED_TRACE(zoom);
        view->SetZoom(zoom);
        ASSERT_EQ(frame->GetZoom(), zoom);
        frame->Palette().SetDrawingEntry(11);
        const size_t steps = frame->GetState().UndoCount();

        // The two points checked first are opposite corners of the left area, so the fill must
        // have spread through all its columns and rows.
        click(wxPoint(1, 1), false, false);
        EXPECT_EQ(at(0, 0), entry(11));
        EXPECT_EQ(at(4, 9), entry(11));
        EXPECT_EQ(at(5, 3), five) << "the wall stays";
        EXPECT_EQ(at(6, 3), three) << "beyond the wall stays";
        EXPECT_EQ(frame->GetMenuBar()->GetLabel(ID_MENU_UNDO), "Undo Fill\tCtrl+Z");
        EXPECT_EQ(frame->GetState().UndoCount(), steps + 1);

        Command(ID_MENU_UNDO);
        EXPECT_EQ(at(0, 0), three);
        Command(ID_MENU_REDO);
        EXPECT_EQ(at(0, 0), entry(11));
        Command(ID_MENU_UNDO);

        click(wxPoint(1, 1), true, false);
        EXPECT_EQ(at(0, 0), entry(11));
        EXPECT_EQ(at(19, 9), entry(11)) << "beyond the wall too";
        EXPECT_EQ(at(5, 3), five);
        EXPECT_EQ(frame->GetMenuBar()->GetLabel(ID_MENU_UNDO), "Undo Replace color\tCtrl+Z");
        Command(ID_MENU_UNDO);

        // Ctrl+click takes the drawing colour and changes nothing.
        click(wxPoint(5, 2), false, true);
        EXPECT_EQ(frame->GetPalettePanel()->GetDrawingEntry(), 5);
        EXPECT_EQ(at(0, 0), three);
        EXPECT_EQ(frame->GetState().UndoCount(), steps);
    }
}

} // namespace

namespace {

// With a selection, Reduce colors (from the menu and from Compare's Use
// this) changes that part alone, as one step.
TEST_F(TouchUpTest, ReduceColorsWithASelectionReducesItAlone)
{
    ASSERT_TRUE(frame->GetGamePalette().IsOk()) << "the test needs the sample game palette";
    Open(60, 40);
    const wxImage before = frame->GetPicture().Copy();
    const wxRect area(10, 8, 20, 10);
    // Runs after the menu command and again after the dialog, and expects exactly one undo step
    // each time. The picture must therefore be back at its first state before the second way is
    // tried.
    const auto check = [&](const char* how) {
        SCOPED_TRACE(how);
        const wxImage& after = frame->GetPicture();
        ASSERT_EQ(after.GetSize(), before.GetSize());
        // The pixels outside are counted and checked once, so that a wrong result gives one
        // failure instead of up to 2200.
        int outside = 0;
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 60; ++x)
                if (!area.Contains(x, y) && PixelOf(after, wxPoint(x, y)) != PixelOf(before, wxPoint(x, y)))
                    ++outside;
        EXPECT_EQ(outside, 0) << "pixels changed outside the selection";
        EXPECT_FALSE(SamePixels(after.GetSubImage(area), before.GetSubImage(area)));
        const GamePalette& palette = frame->GetGamePalette();
        // GetBottom() and GetRight() name the last row and column inside the rectangle, here 17
        // and 29, so one is added to make them exclusive bounds. A colour that is not in the
        // palette has a negative index.
        for (int y = area.y; y < area.GetBottom() + 1; ++y)
            for (int x = area.x; x < area.GetRight() + 1; ++x)
                ASSERT_GE(palette.ExactIndex(after.GetRed(x, y), after.GetGreen(x, y), after.GetBlue(x, y)), 0)
                    << x << "," << y;
        EXPECT_EQ(view->GetSelection(), area) << "the selection stays";
        EXPECT_EQ(frame->GetState().UndoCount(), 1u);
        EXPECT_EQ(frame->GetMenuBar()->GetLabel(ID_MENU_UNDO), "Undo Reduce colors\tCtrl+Z");
    };

    view->SetSelection(area);
    Command(ID_MENU_REDUCE_COLORS);
    check("Reduce colors");
    EXPECT_TRUE(Status(0).StartsWith("Reduced: mean error")) << Status(0);
    const wxImage reduced = frame->GetPicture().Copy();
    Command(ID_MENU_UNDO);
    EXPECT_TRUE(SamePixels(frame->GetPicture(), before));
    Command(ID_MENU_REDO);
    EXPECT_TRUE(SamePixels(frame->GetPicture(), reduced));
    // Takes the picture back to its first state, so that the dialog reduces the same pixels and
    // its result is again the only step.
    Command(ID_MENU_UNDO);

    // Compare shows the reductions of the selection, the rest as it is,
    // and Use this makes the same one step.
    bool acted = false;
    // The command does not return while the modal dialog is open, so the dialog must be handled
    // from inside its own event loop. The timer looks every 20 ms until a Compare dialog is modal
    // and ready.
    wxTimer timer;
    timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        for (wxWindow* window : wxTopLevelWindows)
            if (auto* dialog = dynamic_cast<CompareDialog*>(window); dialog && dialog->IsModal() && dialog->IsReady(0))
            {
                // Stopped before anything else, so that no later tick handles the dialog a second
                // time.
                timer.Stop();
                acted = true;
                // The strip from column 0 to 9 ends just where the selection begins, so it must
                // show the picture unreduced.
                const wxRect left(0, 0, 10, 40);
                EXPECT_TRUE(SamePixels(dialog->PictureArea(1, left), before.GetSubImage(left)));
                EXPECT_FALSE(SamePixels(dialog->PictureArea(1, area), before.GetSubImage(area)));
                dialog->EndModal(wxID_OK);
            }
    });
    timer.Start(20);
    Command(ID_MENU_COMPARE_REDUCTIONS);
    // The checks inside the timer count only if it found the dialog; otherwise the test ends here.
    ASSERT_TRUE(acted);
    check("Use this");
}

} // namespace

namespace {

// Ctrl+drag inside the selection moves its pixels, the drawing colour left
// behind, as one step at every zoom; a plain drag moves the selection only.
TEST_F(TouchUpTest, CtrlDragMovesTheSelectedPixelsAsOneStep)
{
    const GamePalette& palette = frame->GetGamePalette();
    ASSERT_TRUE(palette.IsOk()) << "the test needs the sample game palette";
    const wxColour ink(palette.colors.red[11], palette.colors.green[11], palette.colors.blue[11]);
    const wxImage picture = MakePicture(60, 30);
    OpenImage(picture);
    frame->Palette().SetDrawingEntry(11);
    ASSERT_EQ(view->GetTool(), PictureView::Tool::Select);

    // Sends one mouse event at the middle of a picture pixel. The button counts as held during the
    // press and the motion and as up in the release, as in a real drag.
    const auto mouse = [&](wxEventType type, const wxPoint& pixel, bool ctrl) {
        const wxPoint a = view->PictureToWindow(pixel), b = view->PictureToWindow(pixel + wxPoint(1, 1));
        wxMouseEvent event(type);
        event.SetPosition(wxPoint((a.x + b.x) / 2, (a.y + b.y) / 2));
        event.SetEventObject(view);
        event.SetId(view->GetId());
        event.m_leftDown = type != wxEVT_LEFT_UP;
        event.m_controlDown = ctrl;
        view->ProcessWindowEvent(event);
    };
    // The drag from 14,9 to 38,21 moves by 24,12, which takes the corner from 4,4 to 28,16. The
    // two areas do not overlap and both lie inside the 60 x 30 picture, so each can be checked
    // whole.
    const wxRect from(4, 4, 20, 10), to(28, 16, 20, 10);
    for (const int zoom : {100, 800, 3200})
    {
        SCOPED_TRACE(zoom);
        view->SetZoom(zoom);
        view->Scroll(0, 0);
        const size_t steps = frame->GetState().UndoCount();

        // A plain drag: the selection alone.
        view->SetSelection(from);
        mouse(wxEVT_LEFT_DOWN, wxPoint(14, 9), false);
        mouse(wxEVT_MOTION, wxPoint(38, 21), false);
        mouse(wxEVT_LEFT_UP, wxPoint(38, 21), false);
        EXPECT_EQ(view->GetSelection(), to);
        // Moving the selection changes no pixels, so it must not add an undo step.
        EXPECT_EQ(frame->GetState().UndoCount(), steps);

        view->SetSelection(from);
        mouse(wxEVT_LEFT_DOWN, wxPoint(14, 9), true);
        mouse(wxEVT_MOTION, wxPoint(38, 21), true);
        EXPECT_TRUE(SamePixels(frame->GetPicture(), picture)) << "nothing moves before the drag ends";
        mouse(wxEVT_LEFT_UP, wxPoint(38, 21), true);
        ASSERT_EQ(frame->GetState().UndoCount(), steps + 1);
        EXPECT_EQ(frame->GetMenuBar()->GetLabel(ID_MENU_UNDO), "Undo Move\tCtrl+Z");
        EXPECT_EQ(view->GetSelection(), to) << "the moved pixels stay selected";
        const wxImage& moved = frame->GetPicture();
        EXPECT_TRUE(SamePixels(moved.GetSubImage(to), picture.GetSubImage(from)));
        // Two opposite corners and a point in the middle of the area the pixels left. The next
        // points lie just outside it to the left, right and below, with the picture's last corner
        // added.
        for (const wxPoint p : {wxPoint(4, 4), wxPoint(23, 13), wxPoint(13, 8)})
            EXPECT_EQ(PixelOf(moved, p), ink) << "left behind: " << p.x << "," << p.y;
        for (const wxPoint p : {wxPoint(3, 4), wxPoint(24, 4), wxPoint(59, 29), wxPoint(4, 14)})
            EXPECT_EQ(PixelOf(moved, p), PixelOf(picture, p)) << "outside: " << p.x << "," << p.y;

        Command(ID_MENU_UNDO);
        EXPECT_TRUE(SamePixels(frame->GetPicture(), picture));
        Command(ID_MENU_REDO);
        EXPECT_TRUE(SamePixels(frame->GetPicture().GetSubImage(to), picture.GetSubImage(from)));
        // Undone again, so that the Escape case starts from the unchanged picture and from the
        // step count taken at the top of the round.
        Command(ID_MENU_UNDO);

        // Escape during the drag moves no pixels.
        view->SetSelection(from);
        mouse(wxEVT_LEFT_DOWN, wxPoint(14, 9), true);
        mouse(wxEVT_MOTION, wxPoint(20, 12), true);
        // The key event is built by hand and given to the view while the button is still down. The
        // release that follows must not carry out the move that was given up.
        wxKeyEvent escape(wxEVT_KEY_DOWN);
        escape.m_keyCode = WXK_ESCAPE;
        view->ProcessWindowEvent(escape);
        mouse(wxEVT_LEFT_UP, wxPoint(20, 12), true);
        EXPECT_TRUE(SamePixels(frame->GetPicture(), picture));
        EXPECT_EQ(frame->GetState().UndoCount(), steps);
    }
}

} // namespace
