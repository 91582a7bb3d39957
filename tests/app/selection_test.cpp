// The selection on the picture view, the crop to it and the pixel readout,
// driven with the real mouse and keyboard (through the toolkit's input
// simulator) in the real main window.
#include <unistd.h>

#include <cstring>

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/dcmemory.h>
#include <wx/filename.h>
#include <wx/menu.h>
#include <wx/uiaction.h>
#include <wx/utils.h>

#include "app/main_window.h"
#include "main_frame_fixture.h"
#include "ops/adjust.h"

namespace {

using pictorn_test::WaitFor;

bool SamePixels(const wxImage& a, const wxImage& b)
{
    return a.IsOk() && b.IsOk() && a.GetSize() == b.GetSize() &&
           memcmp(a.GetData(), b.GetData(), size_t(a.GetWidth()) * a.GetHeight() * 3) == 0;
}


void Settle()
{
    for (int i = 0; i < 5; ++i)
    {
        wxMilliSleep(10);
        wxYield();
    }
}

class SelectionTest : public pictorn_test::MainFrameTest
{
protected:
    void SetUp() override
    {
        MainFrameTest::SetUp();
        frame->Raise();
        view = frame->GetView();
        ASSERT_TRUE(WaitFor([&] { return view->IsShownOnScreen() && view->GetClientSize().x > 100; }));
    }

    void TearDown() override
    {
        // Leave the pointer where no later window will be.
        sim.MouseMove(0, 0);
        Settle();
        MainFrameTest::TearDown();
    }

    void OpenImage(const wxImage& picture)
    {
        const wxString path = PathOf("picture.png");
        ASSERT_TRUE(picture.SaveFile(path, wxBITMAP_TYPE_PNG));
        frame->Files().LoadPicture(path);
        ASSERT_TRUE(frame->GetPicture().IsOk());
        view->Scroll(0, 0);
        view->SetFocus();
        Settle();
    }

    // The screen position of a corner between picture pixels.
    wxPoint Screen(int x, int y) const { return view->ClientToScreen(view->PictureToWindow(wxPoint(x, y))); }

    // Drags with the left button from one screen position to another in a
    // few steps, with Shift held when asked, and waits until the drag ends.
    void Drag(const wxPoint& from, const wxPoint& to, bool shift = false)
    {
        sim.MouseMove(from);
        Settle();
        sim.MouseDown();
        ASSERT_TRUE(WaitFor([&] { return view->IsSelecting(); })) << "the press did not reach the view";
        if (shift)
        {
            sim.KeyDown(WXK_SHIFT);
            Settle();
        }
        for (int step = 1; step <= 4; ++step)
        {
            sim.MouseMove(from + (to - from) * step / 4);
            Settle();
        }
        sim.MouseUp();
        ASSERT_TRUE(WaitFor([&] { return !view->IsSelecting(); }));
        if (shift)
        {
            sim.KeyUp(WXK_SHIFT);
            Settle();
        }
    }

    void Click(const wxPoint& at)
    {
        sim.MouseMove(at);
        Settle();
        sim.MouseClick();
        Settle();
        WaitFor([&] { return !view->IsSelecting(); });
    }

    bool CropEnabled() const { return Menus()->IsEnabled(ID_MENU_CROP) && ToolEnabled(ID_TOOL_CROP); }
    bool CropDisabled() const { return !Menus()->IsEnabled(ID_MENU_CROP) && !ToolEnabled(ID_TOOL_CROP); }

    PictureView* view = nullptr;
    wxUIActionSimulator sim;
};

struct DragCase
{
    int zoomSteps; // Zoom in (positive) or out (negative) this many times
    wxPoint from;  // picture corners
    wxPoint to;
    bool shift;
    wxRect expected;
};

TEST_F(SelectionTest, DragDrawsARectangleInPicturePixelsAtEveryZoom)
{
    const DragCase cases[] = {
        // 2:1 by default: as wide as twice the height, large enough to reach
        // the pointer.
        {0, {10, 10}, {70, 40}, false, {10, 10, 60, 30}},
        {0, {10, 10}, {70, 20}, false, {10, 10, 60, 30}},
        {0, {10, 10}, {30, 40}, false, {10, 10, 60, 30}},
        // Towards the top left, from the anchor.
        {0, {100, 60}, {40, 30}, false, {40, 30, 60, 30}},
        // Held inside the picture, still 2:1.
        {0, {150, 50}, {260, 120}, false, {150, 50, 50, 25}},
        // Shift frees the proportion.
        {0, {10, 10}, {70, 20}, true, {10, 10, 60, 10}},
        {0, {20, 12}, {24, 60}, true, {20, 12, 4, 48}},
        // The same in picture pixels when zoomed.
        {2, {10, 10}, {40, 20}, false, {10, 10, 30, 15}},
        {1, {4, 6}, {40, 20}, true, {4, 6, 36, 14}},
        {-2, {8, 8}, {72, 40}, false, {8, 8, 64, 32}},
    };
    for (const DragCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "zoom steps " << c.zoomSteps << " from " << c.from.x << "," << c.from.y
                                        << " to " << c.to.x << "," << c.to.y << (c.shift ? " with Shift" : ""));
        OpenImage(pictorn_test::MakePicture(200, 100));
        for (int i = 0; i < c.zoomSteps; ++i)
            Command(ID_MENU_ZOOM_IN);
        for (int i = 0; i > c.zoomSteps; --i)
            Command(ID_MENU_ZOOM_OUT);
        view->Scroll(0, 0);
        Settle();
        EXPECT_TRUE(CropDisabled());
        Drag(Screen(c.from.x, c.from.y), Screen(c.to.x, c.to.y), c.shift);
        EXPECT_EQ(view->GetSelection(), c.expected);
        EXPECT_EQ(Status(0), wxString::Format("Sel. %dx%d at %d,%d", c.expected.width, c.expected.height, c.expected.x,
                                              c.expected.y));
        EXPECT_TRUE(CropEnabled());
    }
}

TEST_F(SelectionTest, MovesByItsInsideAndResizesByItsCorners)
{
    OpenImage(pictorn_test::MakePicture(200, 100));
    Command(ID_MENU_ZOOM_IN);
    view->Scroll(0, 0);
    Settle();
    Drag(Screen(10, 10), Screen(50, 30));
    ASSERT_EQ(view->GetSelection(), wxRect(10, 10, 40, 20));

    // Dragged from inside, it moves and keeps its size.
    Drag(Screen(20, 15), Screen(35, 20));
    EXPECT_EQ(view->GetSelection(), wxRect(25, 15, 40, 20));
    // It stops at the picture's edge.
    Drag(Screen(30, 20), Screen(0, 0));
    EXPECT_EQ(view->GetSelection(), wxRect(0, 0, 40, 20));

    // The bottom-right corner follows the pointer; the top-left one stays.
    Drag(Screen(40, 20), Screen(60, 25));
    EXPECT_EQ(view->GetSelection(), wxRect(0, 0, 60, 30));
    // The top-left corner, with the bottom-right one fixed, freely with Shift.
    Drag(Screen(0, 0), Screen(10, 20), true);
    EXPECT_EQ(view->GetSelection(), wxRect(10, 20, 50, 10));
    // The top-right corner, back to 2:1.
    Drag(Screen(60, 20), Screen(90, 20));
    EXPECT_EQ(view->GetSelection(), wxRect(10, 0, 60, 30));
}

TEST_F(SelectionTest, FollowsZoomAndScrolling)
{
    OpenImage(pictorn_test::MakePicture(400, 200));
    Drag(Screen(20, 20), Screen(100, 60));
    const wxRect selected(20, 20, 80, 40);
    ASSERT_EQ(view->GetSelection(), selected);
    const wxPoint cornerAt100 = view->PictureToWindow(selected.GetBottomRight() + wxPoint(1, 1));

    Command(ID_MENU_ZOOM_IN);
    EXPECT_EQ(view->GetSelection(), selected);
    view->Scroll(20, 10); // window pixels
    Settle();
    const wxPoint cornerAt200 = view->PictureToWindow(selected.GetBottomRight() + wxPoint(1, 1));
    EXPECT_NE(cornerAt100, cornerAt200);
    // Its corner is where it is drawn now: taking hold of it there resizes.
    Drag(Screen(100, 60), Screen(120, 70));
    EXPECT_EQ(view->GetSelection(), wxRect(20, 20, 100, 50));

    // A change that keeps the size keeps the selection; one that does not
    // clears it.
    Command(ID_MENU_FLIP_HORIZONTAL);
    EXPECT_EQ(view->GetSelection(), wxRect(20, 20, 100, 50));
    Command(ID_MENU_RESIZE);
    EXPECT_FALSE(view->HasSelection());
    EXPECT_TRUE(CropDisabled());
}

TEST_F(SelectionTest, EscapeAClickOutsideAndSelectAll)
{
    OpenImage(pictorn_test::MakePicture(200, 100));
    Drag(Screen(10, 10), Screen(70, 40));
    ASSERT_TRUE(view->HasSelection());
    sim.Char(WXK_ESCAPE);
    EXPECT_TRUE(WaitFor([&] { return !view->HasSelection(); }));
    EXPECT_TRUE(CropDisabled());
    EXPECT_EQ(Status(0), "");

    Drag(Screen(10, 10), Screen(70, 40));
    ASSERT_TRUE(view->HasSelection());
    Click(Screen(150, 80));
    EXPECT_FALSE(view->HasSelection());
    EXPECT_TRUE(CropDisabled());

    // A click inside keeps it where it is.
    Drag(Screen(10, 10), Screen(70, 40));
    Click(Screen(30, 20));
    EXPECT_EQ(view->GetSelection(), wxRect(10, 10, 60, 30));

    Command(ID_MENU_SELECT_ALL);
    EXPECT_EQ(view->GetSelection(), wxRect(0, 0, 200, 100));
    EXPECT_TRUE(CropEnabled());
    EXPECT_EQ(Status(0), "Sel. 200x100 at 0,0");

    // Opening a picture starts without a selection.
    OpenImage(pictorn_test::MakePicture(200, 100));
    EXPECT_FALSE(view->HasSelection());
    EXPECT_TRUE(CropDisabled());
}

TEST_F(SelectionTest, WithoutAPictureThereIsNothingToSelect)
{
    Command(ID_MENU_SELECT_ALL);
    Command(ID_MENU_CROP);
    EXPECT_FALSE(view->HasSelection());
    EXPECT_FALSE(frame->GetPicture().IsOk());
    const wxPoint middle = view->ClientToScreen(wxPoint(view->GetClientSize().x / 2, view->GetClientSize().y / 2));
    sim.MouseMove(middle);
    Settle();
    sim.MouseClick();
    Settle();
    EXPECT_FALSE(view->HasSelection());
    EXPECT_TRUE(CropDisabled());
}

TEST_F(SelectionTest, OutlineShowsOnLightAndDarkPictures)
{
    for (const unsigned char shade : {255, 0})
    {
        SCOPED_TRACE(testing::Message() << "picture of grey " << int(shade));
        wxImage plain(200, 100);
        plain.SetRGB(wxRect(0, 0, 200, 100), shade, shade, shade);
        OpenImage(plain);
        view->SetSelection(wxRect(20, 10, 100, 50));

        // What the view paints, drawn into a bitmap of its size.
        wxBitmap canvas(view->GetClientSize());
        {
            wxMemoryDC dc(canvas);
            dc.SetBackground(*wxBLUE_BRUSH);
            dc.Clear();
            view->Draw(dc);
        }
        const wxImage painted = canvas.ConvertToImage();
        // Along the top edge of the outline, away from the corner handles,
        // some pixels must stand out from the picture, and inside the
        // selection the picture must be untouched.
        const wxPoint topLeft = view->PictureToWindow(wxPoint(20, 10));
        int standingOut = 0;
        for (int x = topLeft.x + 10; x < topLeft.x + 90; ++x)
            if (std::abs(painted.GetRed(x, topLeft.y) - shade) > 128)
                ++standingOut;
        EXPECT_GT(standingOut, 20);
        EXPECT_EQ(painted.GetRed(topLeft.x + 50, topLeft.y + 25), shade);
        EXPECT_EQ(painted.GetRed(topLeft.x + 50, topLeft.y - 2), shade) << "the outline lies on the selection";
    }
}

TEST_F(SelectionTest, CropIsOneExactUndoableStep)
{
    const wxImage loaded = pictorn_test::MakePicture(100, 50);
    OpenImage(loaded);
    Command(ID_MENU_RESIZE); // 160 x 80 with a border: margins 30 and 15
    ASSERT_EQ(frame->GetMarginX(), 30);
    const wxImage resized = frame->GetPicture().Copy();
    view->Scroll(0, 0);
    Settle();
    Drag(Screen(20, 10), Screen(140, 70), true);
    const wxRect area(20, 10, 120, 60);
    ASSERT_EQ(view->GetSelection(), area);

    // Ctrl+Shift+X crops.
    view->SetFocus();
    sim.Char('x', wxMOD_CONTROL | wxMOD_SHIFT);
    ASSERT_TRUE(WaitFor([&] { return frame->GetPicture().GetSize() == area.GetSize(); }));
    EXPECT_TRUE(SamePixels(frame->GetPicture(), CropPicture(resized, area)));
    EXPECT_TRUE(frame->IsModified());
    EXPECT_EQ(frame->GetMarginX(), 0);
    EXPECT_EQ(frame->GetMarginY(), 0);
    EXPECT_EQ(Status(1), "Size: 120 x 60");
    EXPECT_EQ(frame->GetDisplaySize(), wxSize(120, 60));
    EXPECT_TRUE(ToolEnabled(ID_TOOL_UNDO));
    EXPECT_FALSE(ToolEnabled(ID_TOOL_REDO));
    EXPECT_TRUE(ToolEnabled(ID_TOOL_RESIZE));
    EXPECT_FALSE(view->HasSelection());
    EXPECT_TRUE(CropDisabled());

    // Undo gives back the whole picture, exactly, with its margins.
    Command(ID_MENU_UNDO);
    EXPECT_TRUE(SamePixels(frame->GetPicture(), resized));
    EXPECT_EQ(frame->GetMarginX(), 30);
    EXPECT_EQ(frame->GetMarginY(), 15);
    EXPECT_FALSE(ToolEnabled(ID_TOOL_RESIZE));
    EXPECT_EQ(Status(1), "Size: 160 x 80");
    Command(ID_MENU_REDO);
    EXPECT_TRUE(SamePixels(frame->GetPicture(), CropPicture(resized, area)));
    EXPECT_EQ(frame->GetMarginX(), 0);
    // The crop is one step: one more Undo takes back the Resize.
    Command(ID_MENU_UNDO);
    Command(ID_MENU_UNDO);
    EXPECT_TRUE(SamePixels(frame->GetPicture(), loaded));
    EXPECT_FALSE(frame->IsModified());
}

TEST_F(SelectionTest, CropKeepsTheGamePaletteOfAReducedPicture)
{
    OpenImage(pictorn_test::MakePicture(160, 80));
    Command(ID_MENU_REDUCE_COLORS);
    ASSERT_TRUE(frame->GetPicture().HasPalette());
    view->SetSelection(wxRect(8, 4, 40, 20));
    Command(ID_TOOL_CROP);
    ASSERT_EQ(frame->GetPicture().GetSize(), wxSize(40, 20));
    EXPECT_TRUE(frame->GetPicture().HasPalette());
}

TEST_F(SelectionTest, ATwoToOneCropResizesToTheStandardSizeWithoutBorder)
{
    OpenImage(pictorn_test::MakePicture(500, 300));
    Command(ID_MENU_ZOOM_OUT);
    view->Scroll(0, 0);
    Settle();
    Drag(Screen(40, 60), Screen(440, 240));
    const wxRect area = view->GetSelection();
    ASSERT_EQ(area, wxRect(40, 60, 400, 200));
    Command(ID_MENU_CROP);
    Command(ID_TOOL_RESIZE);
    const wxImage& unit = frame->GetPicture();
    ASSERT_EQ(unit.GetSize(), wxSize(160, 80));
    EXPECT_EQ(frame->GetMarginX(), 0);
    EXPECT_EQ(frame->GetMarginY(), 0);
    // No border: every pixel is the cropped part, scaled.
    const wxImage expected = ResizeToStandard(CropPicture(pictorn_test::MakePicture(500, 300), area)).picture;
    EXPECT_TRUE(SamePixels(unit, expected));
    EXPECT_FALSE(ResizeToStandard(CropPicture(pictorn_test::MakePicture(500, 300), area)).bordered);
    EXPECT_FALSE(ToolEnabled(ID_TOOL_RESIZE));
}

TEST_F(SelectionTest, ReadoutNamesThePixelUnderThePointer)
{
    const GamePalette& palette = frame->GetGamePalette();
    ASSERT_TRUE(palette.IsOk()) << "the sample game folder has a palette";
    const unsigned char pr = palette.colors.red[5], pg = palette.colors.green[5], pb = palette.colors.blue[5];
    ASSERT_EQ(palette.ExactIndex(pr, pg, pb), 5) << "entry 5 is the first of its colour";
    wxImage picture(20, 10);
    picture.SetRGB(wxRect(0, 0, 20, 10), 1, 2, 3);
    picture.SetRGB(7, 3, pr, pg, pb);
    ASSERT_EQ(palette.ExactIndex(1, 2, 3), -1);
    OpenImage(picture);
    Command(ID_MENU_ZOOM_IN);
    Command(ID_MENU_ZOOM_IN); // 400 percent: each pixel a 4 x 4 square
    view->Scroll(0, 0);
    Settle();

    // The middle of a pixel, away from its neighbours.
    sim.MouseMove(Screen(7, 3) + wxPoint(2, 2));
    EXPECT_TRUE(WaitFor([&] { return Status(0).StartsWith("7,3:"); })) << Status(0);
    EXPECT_EQ(Status(0), wxString::Format("7,3: %d %d %d #5", pr, pg, pb));
    // A change under the resting pointer: the readout follows the new colour.
    Command(ID_MENU_FLIP_HORIZONTAL);
    EXPECT_EQ(Status(0), "7,3: 1 2 3 none");
    Command(ID_MENU_UNDO);
    EXPECT_EQ(Status(0), wxString::Format("7,3: %d %d %d #5", pr, pg, pb));

    sim.MouseMove(Screen(8, 3) + wxPoint(2, 2));
    EXPECT_TRUE(WaitFor([&] { return Status(0) == "8,3: 1 2 3 none"; })) << Status(0);
    sim.MouseMove(Screen(19, 9) + wxPoint(2, 2));
    EXPECT_TRUE(WaitFor([&] { return Status(0) == "19,9: 1 2 3 none"; })) << Status(0);

    // Off the picture the readout goes away.
    sim.MouseMove(Screen(25, 9) + wxPoint(2, 2));
    EXPECT_TRUE(WaitFor([&] { return Status(0).empty(); })) << Status(0);
}

} // namespace
