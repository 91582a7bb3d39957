// View > Preview in the real window: a unit at 100 and 200 percent that
// follows every point of a pencil stroke, and a larger picture fitted with
// the view's part outlined, where a click or a drag moves the view.
#include <gtest/gtest.h>
#include <wx/config.h>
#include <wx/dcmemory.h>
#include <wx/menu.h>

#include "app/main_window.h"
#include "app/preview_panel.h"
#include "main_frame_fixture.h"

namespace {

using pictorn_test::MainFrameTest;
using pictorn_test::MakePicture;
using pictorn_test::WaitFor;

wxColour PixelOf(const wxImage& image, const wxPoint& p)
{
    return wxColour(image.GetRed(p.x, p.y), image.GetGreen(p.x, p.y), image.GetBlue(p.x, p.y));
}

class PreviewTest : public MainFrameTest
{
protected:
    void SetUp() override
    {
        MainFrameTest::SetUp();
        view = frame->GetView();
        preview = frame->GetPreview();
        ASSERT_TRUE(WaitFor([&] { return view->IsShownOnScreen() && view->GetClientSize().x > 100; }));
    }

    // View > Preview, as a click on the menu item turns it.
    void TogglePreview()
    {
        wxMenuBar* menus = frame->GetMenuBar();
        menus->Check(ID_MENU_PREVIEW, !menus->IsChecked(ID_MENU_PREVIEW));
        Command(ID_MENU_PREVIEW);
        wxYield();
    }

    // The panel as it paints itself now.
    wxImage Drawn() const
    {
        wxBitmap bitmap(preview->GetClientSize());
        {
            wxMemoryDC dc(bitmap);
            preview->Draw(dc);
        }
        return bitmap.ConvertToImage();
    }

    void Mouse(wxWindow* window, wxEventType type, const wxPoint& at, bool left)
    {
        wxMouseEvent event(type);
        event.SetPosition(at);
        event.SetEventObject(window);
        event.SetId(window->GetId());
        event.m_leftDown = left;
        window->ProcessWindowEvent(event);
    }

    // The middle of a picture pixel in the view.
    wxPoint InView(const wxPoint& pixel) const
    {
        const wxPoint a = view->PictureToWindow(pixel), b = view->PictureToWindow(pixel + wxPoint(1, 1));
        return wxPoint((a.x + b.x) / 2, (a.y + b.y) / 2);
    }

    wxPoint Middle(const wxRect& r) const { return wxPoint(r.x + r.width / 2, r.y + r.height / 2); }

    PictureView* view = nullptr;
    PreviewPanel* preview = nullptr;
};

TEST_F(PreviewTest, TheMenuShowsItAndItIsRemembered)
{
    EXPECT_FALSE(Menus()->IsChecked(ID_MENU_PREVIEW));
    EXPECT_FALSE(preview->IsShown());
    TogglePreview();
    EXPECT_TRUE(preview->IsShown());
    EXPECT_GE(preview->GetSize().x, 2 * 160);
    EXPECT_TRUE(wxConfigBase::Get()->ReadBool("/View/Preview", false));

    Reopen();
    EXPECT_TRUE(Menus()->IsChecked(ID_MENU_PREVIEW));
    EXPECT_TRUE(frame->GetPreview()->IsShown());
    preview = frame->GetPreview();
    TogglePreview();
    EXPECT_FALSE(preview->IsShown());
    EXPECT_FALSE(wxConfigBase::Get()->ReadBool("/View/Preview", true));
}

// The unit pixel for pixel and 2 x 2, following a pencil stroke point by
// point before it ends, and undo and redo after it.
TEST_F(PreviewTest, AUnitShowsAt100And200PercentAndFollowsTheStroke)
{
    const GamePalette& palette = frame->GetGamePalette();
    ASSERT_TRUE(palette.IsOk()) << "the test needs the sample game palette";
    TogglePreview();
    Open(160, 80);
    const wxImage picture = frame->GetPicture().Copy();
    ASSERT_TRUE(preview->ShowsUnit());
    const wxRect one = preview->PictureRect(0), two = preview->PictureRect(1);
    EXPECT_EQ(one.GetSize(), wxSize(160, 80));
    EXPECT_EQ(two.GetSize(), wxSize(320, 160));
    EXPECT_FALSE(one.Intersects(two));
    EXPECT_TRUE(wxRect(preview->GetClientSize()).Contains(two)) << "both copies show whole";
    EXPECT_TRUE(preview->ViewOutline().IsEmpty());

    const auto shows = [&](const wxImage& drawn, const wxPoint& pixel, const wxColour& colour) {
        EXPECT_EQ(PixelOf(drawn, one.GetTopLeft() + pixel), colour) << "100%: " << pixel.x << "," << pixel.y;
        for (const wxPoint corner : {wxPoint(0, 0), wxPoint(1, 1)})
            EXPECT_EQ(PixelOf(drawn, two.GetTopLeft() + 2 * pixel + corner), colour)
                << "200%: " << pixel.x << "," << pixel.y;
    };
    const wxImage first = Drawn();
    for (const wxPoint p : {wxPoint(0, 0), wxPoint(37, 11), wxPoint(159, 79)})
        shows(first, p, PixelOf(picture, p));

    ASSERT_TRUE(frame->Palette().ChooseTool(PictureView::Tool::Pencil));
    frame->Palette().SetDrawingEntry(11);
    const wxColour ink(palette.colors.red[11], palette.colors.green[11], palette.colors.blue[11]);
    for (const int zoom : {100, 800, 3200})
    {
        SCOPED_TRACE(zoom);
        view->SetZoom(zoom);
        view->Scroll(0, 0);
        const size_t steps = frame->GetState().UndoCount();
        Mouse(view, wxEVT_LEFT_DOWN, InView(wxPoint(2, 3)), true);
        Mouse(view, wxEVT_MOTION, InView(wxPoint(6, 3)), true);
        // Before the stroke ends.
        shows(Drawn(), wxPoint(2, 3), ink);
        shows(Drawn(), wxPoint(6, 3), ink);
        shows(Drawn(), wxPoint(7, 3), PixelOf(picture, wxPoint(7, 3)));
        Mouse(view, wxEVT_LEFT_UP, InView(wxPoint(6, 3)), false);
        EXPECT_EQ(frame->GetState().UndoCount(), steps + 1);
        Command(ID_MENU_UNDO);
        shows(Drawn(), wxPoint(4, 3), PixelOf(picture, wxPoint(4, 3)));
        Command(ID_MENU_REDO);
        shows(Drawn(), wxPoint(4, 3), ink);
        Command(ID_MENU_UNDO);
    }
}

// A picture larger than a unit is fitted whole, with the view's part
// outlined; a click there brings that part to the middle of the view, and a
// drag takes the view along.
TEST_F(PreviewTest, ALargerPictureIsFittedAndAClickOrDragMovesTheView)
{
    TogglePreview();
    wxImage picture(2000, 1000);
    picture.SetRGB(wxRect(0, 0, 1000, 1000), 200, 0, 0);
    picture.SetRGB(wxRect(1000, 0, 1000, 1000), 0, 0, 200);
    ASSERT_TRUE(picture.SaveFile(PathOf("wide.png"), wxBITMAP_TYPE_PNG));
    frame->Files().LoadPicture(PathOf("wide.png"));
    ASSERT_FALSE(preview->ShowsUnit());
    const wxRect fitted = preview->PictureRect(0);
    ASSERT_FALSE(fitted.IsEmpty());
    EXPECT_TRUE(wxRect(preview->GetClientSize()).Contains(fitted));
    EXPECT_NEAR(fitted.width, 2 * fitted.height, 1) << "the picture's proportion";
    EXPECT_TRUE(preview->PictureRect(1).IsEmpty());
    const double scale = static_cast<double>(fitted.width) / 2000;

    const wxImage drawn = Drawn();
    EXPECT_EQ(PixelOf(drawn, fitted.GetTopLeft() + wxPoint(fitted.width / 4, fitted.height / 2)), wxColour(200, 0, 0));
    EXPECT_EQ(PixelOf(drawn, fitted.GetTopLeft() + wxPoint(3 * fitted.width / 4, fitted.height / 2)),
              wxColour(0, 0, 200));

    for (const int zoom : {100, 800})
    {
        SCOPED_TRACE(zoom);
        view->SetZoom(zoom);
        view->Scroll(0, 0);
        // The outline is the view's part, at the preview's scale, from its
        // top-left corner.
        const wxRect part = view->GetVisiblePixels();
        ASSERT_FALSE(part.IsEmpty());
        wxRect outline = preview->ViewOutline();
        EXPECT_EQ(outline.GetTopLeft(), fitted.GetTopLeft());
        EXPECT_NEAR(outline.width, part.width * scale, 2);
        EXPECT_NEAR(outline.height, part.height * scale, 2);
        const wxImage outlined = Drawn();
        EXPECT_EQ(PixelOf(outlined, outline.GetTopLeft()), wxColour(0, 0, 0));
        EXPECT_EQ(PixelOf(outlined, outline.GetBottomRight()), wxColour(0, 0, 0));
        EXPECT_EQ(PixelOf(outlined, outline.GetTopLeft() + wxPoint(1, 1)), wxColour(255, 255, 255));

        // A click: the picture point under it comes to the middle.
        const wxPoint target = fitted.GetTopLeft() + wxPoint(fitted.width * 3 / 5, fitted.height / 2);
        Mouse(preview, wxEVT_LEFT_DOWN, target, true);
        const wxPoint middle = Middle(view->GetVisiblePixels());
        EXPECT_NEAR(middle.x, 1200, 2 / scale);
        EXPECT_NEAR(middle.y, 500, 2 / scale + part.height / 2.0);
        outline = preview->ViewOutline();
        EXPECT_NEAR(Middle(outline).x, target.x, 2);

        // A drag: the view follows.
        const wxPoint further = target + wxPoint(-fitted.width / 5, 0);
        Mouse(preview, wxEVT_MOTION, further, true);
        EXPECT_NEAR(Middle(view->GetVisiblePixels()).x, 800, 2 / scale);
        Mouse(preview, wxEVT_LEFT_UP, further, false);
        EXPECT_FALSE(preview->HasCapture());
        // Moving the pointer without the button moves nothing.
        const wxRect still = view->GetVisiblePixels();
        Mouse(preview, wxEVT_MOTION, target, false);
        EXPECT_EQ(view->GetVisiblePixels(), still);
    }
}

} // namespace
