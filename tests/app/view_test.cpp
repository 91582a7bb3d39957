// The working view and the history as the window shows them: the place kept
// across zooms and changes, the readout, the View menu's toggles, the named
// steps of the Edit menu with the modified mark, and the settings a later
// window reads back.
#include <wx/dcmemory.h>
#include <wx/display.h>
#include <wx/menu.h>
#include <wx/uiaction.h>

#include "main_frame_fixture.h"
#include "prefs/preferences.h"

// Must come after the dialog's declaration so the class below sees it.
#include <wx/testing.h>

namespace {

using pictorn_test::MainFrameTest;

// Answers the Preferences dialog with the given settings and OK.
class SetPreferences : public wxExpectModalBase<Preferences, SetPreferences>
{
public:
    SetPreferences(int quality, ColorMatching matching, DitherMethod dither)
        : quality(quality), matching(matching), dither(dither)
    {
    }

protected:
    int OnInvoked(Preferences* dialog) const override
    {
        dialog->SetJpegQuality(quality);
        dialog->SetColorMatching(matching);
        dialog->SetDitherMethod(dither);
        return wxID_OK;
    }

private:
    int quality;
    ColorMatching matching;
    DitherMethod dither;
};

class ViewTest : public MainFrameTest
{
protected:
    PictureView* View() const { return frame->GetView(); }

    // The picture point (in picture pixels, fractions kept) at a point of
    // the view.
    wxRealPoint PictureAt(const wxPoint& at) const
    {
        const wxPoint origin = View()->PictureToWindow(wxPoint(0, 0));
        const double scale = frame->GetZoom() / 100.0;
        return wxRealPoint((at.x - origin.x) / scale, (at.y - origin.y) / scale);
    }

    wxPoint Centre() const
    {
        const wxSize client = View()->GetClientSize();
        return wxPoint(client.x / 2, client.y / 2);
    }

    void Settle()
    {
        View()->Update();
        wxYield();
    }

    // What the view shows at a point of it, drawn as a paint draws it.
    wxColour Shown(const wxPoint& at)
    {
        const wxSize client = View()->GetClientSize();
        wxBitmap bitmap(client);
        wxMemoryDC dc(bitmap);
        dc.SetBackground(*wxBLUE_BRUSH);
        dc.Clear();
        const wxPoint start = View()->CalcUnscrolledPosition(wxPoint(0, 0));
        dc.SetDeviceOrigin(-start.x, -start.y);
        View()->Draw(dc);
        dc.SelectObject(wxNullBitmap);
        const wxImage image = bitmap.ConvertToImage();
        return wxColour(image.GetRed(at.x, at.y), image.GetGreen(at.x, at.y), image.GetBlue(at.x, at.y));
    }
};

TEST_F(ViewTest, ZoomKeepsTheCentreAndANewPictureStartsTopLeft)
{
    Open(2000, 1000);
    EXPECT_EQ(View()->GetViewStart(), wxPoint(0, 0));
    View()->Scroll(700, 300);
    Settle();
    const wxRealPoint before = PictureAt(Centre());
    for (int id : {ID_MENU_ZOOM_IN, ID_TOOL_ZOOM_IN, ID_MENU_ZOOM_OUT, ID_MENU_ZOOM_OUT, ID_TOOL_ZOOM_OUT,
                   ID_MENU_ACTUAL_SIZE})
    {
        SCOPED_TRACE(id);
        Command(id);
        Settle();
        const wxRealPoint after = PictureAt(Centre());
        // Within a screen pixel of the zoom it has now or had before.
        EXPECT_NEAR(after.x, before.x, 4.0);
        EXPECT_NEAR(after.y, before.y, 4.0);
    }
    EXPECT_EQ(frame->GetZoom(), 100);

    // Another picture starts at its top-left corner at 100 percent.
    Command(ID_MENU_ZOOM_IN);
    frame->Files().LoadPicture(WritePicture("other.png", 1500, 900));
    Settle();
    EXPECT_EQ(frame->GetZoom(), 100);
    EXPECT_EQ(View()->GetViewStart(), wxPoint(0, 0));
    EXPECT_EQ(View()->PictureToWindow(wxPoint(0, 0)), wxPoint(0, 0));
}

TEST_F(ViewTest, ASmallPictureIsCentred)
{
    Open(40, 20);
    Settle();
    const wxSize client = View()->GetClientSize();
    EXPECT_EQ(View()->PictureToWindow(wxPoint(0, 0)), wxPoint((client.x - 40) / 2, (client.y - 20) / 2));
    Command(ID_MENU_ZOOM_IN);
    EXPECT_EQ(View()->PictureToWindow(wxPoint(0, 0)), wxPoint((client.x - 80) / 2, (client.y - 40) / 2));
}

// A change of the same size keeps the scroll position, undo and redo
// included; one of another size starts at the top-left.
TEST_F(ViewTest, AChangeOfTheSameSizeKeepsTheScrollPosition)
{
    Open(2000, 1000);
    Command(ID_MENU_ZOOM_IN);
    View()->Scroll(900, 500);
    Settle();
    const wxPoint at = View()->GetViewStart();
    ASSERT_EQ(at, wxPoint(900, 500));
    for (int id : {ID_MENU_FLIP_HORIZONTAL, ID_MENU_GRAYSCALE, ID_MENU_CONTRAST, ID_MENU_UNDO, ID_MENU_REDO})
    {
        SCOPED_TRACE(id);
        Command(id);
        Settle();
        EXPECT_EQ(View()->GetViewStart(), at);
        EXPECT_EQ(frame->GetZoom(), 200);
    }
    Command(ID_MENU_ROTATE_CLOCKWISE);
    Settle();
    EXPECT_EQ(View()->GetViewStart(), wxPoint(0, 0));

    // A crop down to a small picture zooms on to 3200 percent; undoing it
    // brings back the large one at 800.
    View()->SetSelection(wxRect(10, 10, 100, 50));
    Command(ID_MENU_CROP);
    ASSERT_EQ(frame->GetPicture().GetSize(), wxSize(100, 50));
    while (frame->GetZoom() < 3200 && ToolEnabled(ID_TOOL_ZOOM_IN))
        Command(ID_TOOL_ZOOM_IN);
    EXPECT_EQ(frame->GetZoom(), 3200);
    Command(ID_MENU_UNDO);
    EXPECT_EQ(frame->GetZoom(), 800);
    EXPECT_EQ(Status(2), "Zoom: 800%");
    EXPECT_FALSE(ToolEnabled(ID_TOOL_ZOOM_IN));
}

// The readout follows a zoom and a change with the pointer where it is, and
// is empty when the pointer is off the picture.
TEST_F(ViewTest, ReadoutIsRightOrEmptyAfterEveryZoomAndChange)
{
    Open(2000, 1000);
    frame->Raise();
    Settle();
    wxUIActionSimulator sim;
    sim.MouseMove(View()->ClientToScreen(Centre()));
    for (int i = 0; i < 50 && Status(0).empty(); ++i)
    {
        wxMilliSleep(20);
        wxYield();
    }
    const auto readoutIsTheCentre = [&] {
        wxPoint pixel;
        if (!View()->GetPointerPixel(pixel))
            return false;
        const wxRealPoint at = PictureAt(View()->ScreenToClient(wxGetMousePosition()));
        const wxImage& picture = frame->GetPicture();
        const wxString expected = wxString::Format("%d,%d: %d %d %d", pixel.x, pixel.y, picture.GetRed(pixel.x, pixel.y),
                                                   picture.GetGreen(pixel.x, pixel.y), picture.GetBlue(pixel.x, pixel.y));
        EXPECT_EQ(pixel, wxPoint(static_cast<int>(at.x), static_cast<int>(at.y)));
        EXPECT_TRUE(Status(0).StartsWith(expected)) << Status(0) << " / " << expected;
        return true;
    };
    ASSERT_TRUE(readoutIsTheCentre());
    for (int id : {ID_MENU_ZOOM_IN, ID_MENU_ZOOM_IN, ID_MENU_GRAYSCALE, ID_MENU_ZOOM_OUT, ID_MENU_UNDO})
    {
        SCOPED_TRACE(id);
        Command(id);
        Settle();
        EXPECT_TRUE(readoutIsTheCentre());
    }

    // Off the window: a zoom leaves no readout behind.
    sim.MouseMove(frame->GetScreenRect().GetBottomRight() + wxPoint(20, 20));
    wxYield();
    Command(ID_MENU_ZOOM_OUT);
    Settle();
    wxPoint pixel;
    EXPECT_FALSE(View()->GetPointerPixel(pixel));
    EXPECT_EQ(Status(0), "");
}

// Ctrl and the wheel zoom about the pointer: the picture pixel under it
// stays under it.
TEST_F(ViewTest, CtrlWheelKeepsThePixelUnderThePointer)
{
    Open(2000, 1000);
    View()->Scroll(500, 300);
    Settle();
    const wxPoint pointer(70, 40);
    const wxRealPoint before = PictureAt(pointer);
    for (int rotation : {120, 120, 120, -120, -120, -120, -120})
    {
        wxMouseEvent wheel(wxEVT_MOUSEWHEEL);
        wheel.SetEventObject(View());
        wheel.SetPosition(pointer);
        wheel.SetControlDown(true);
        wheel.m_wheelRotation = rotation;
        wheel.m_wheelDelta = 120;
        wheel.m_linesPerAction = 3;
        View()->ProcessWindowEvent(wheel);
        Settle();
        SCOPED_TRACE(frame->GetZoom());
        const wxRealPoint after = PictureAt(pointer);
        // The same picture pixel, to a screen pixel at the smaller zoom.
        EXPECT_NEAR(after.x, before.x, 4.0);
        EXPECT_NEAR(after.y, before.y, 4.0);
        EXPECT_EQ(Status(2), wxString::Format("Zoom: %d%%", frame->GetZoom()));
    }
    EXPECT_EQ(frame->GetZoom(), 50);
}

// Below 100 percent each screen pixel is the average of the picture pixels
// it covers, with the marks of the overlay averaged in; from 100 up each
// picture pixel is a square of its own colour.
TEST_F(ViewTest, EachZoomShowsTheRightColours)
{
    // Four by four blocks, each of four different pixels in every two by two.
    wxImage picture(64, 32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 64; ++x)
            picture.SetRGB(x, y, static_cast<unsigned char>((x % 2) * 200), static_cast<unsigned char>((y % 2) * 100),
                           static_cast<unsigned char>((x / 4 + y / 4) * 10));
    ASSERT_TRUE(picture.SaveFile(PathOf("blocks.png"), wxBITMAP_TYPE_PNG));
    frame->Files().LoadPicture(PathOf("blocks.png"));
    for (int zoom : {100, 800, 3200, 50, 25})
    {
        SCOPED_TRACE(zoom);
        frame->GetView()->SetZoom(zoom);
        View()->Scroll(0, 0);
        Settle();
        // The screen pixel of picture pixel (4, 8) (at 25 percent, of the
        // block at 4, 8): the block's own colour at 100 and up, else the
        // average of a two by two (red 100, green 50) or four by four.
        const wxColour shown = Shown(View()->PictureToWindow(wxPoint(4, 8)));
        const int blue = (1 + 2) * 10;
        if (zoom >= 100)
            EXPECT_EQ(shown, wxColour(0, 0, blue));
        else
            EXPECT_EQ(shown, wxColour(100, 50, blue));
    }
    // Idle moments make the copies ahead; they give the same colours.
    Command(ID_MENU_FLIP_VERTICAL);
    Command(ID_MENU_FLIP_VERTICAL);
    while (wxTheApp->ProcessIdle())
    {
    }
    frame->GetView()->SetZoom(50);
    View()->Scroll(0, 0);
    Settle();
    EXPECT_EQ(Shown(View()->PictureToWindow(wxPoint(4, 8))), wxColour(100, 50, 30));
}

TEST_F(ViewTest, PixelGridFrom400Percent)
{
    // One colour, so that only the grid differs.
    wxImage plain(40, 20);
    plain.SetRGB(wxRect(0, 0, 40, 20), 250, 250, 250);
    ASSERT_TRUE(plain.SaveFile(PathOf("plain.png"), wxBITMAP_TYPE_PNG));
    frame->Files().LoadPicture(PathOf("plain.png"));
    wxMenuBar* menus = Menus();
    EXPECT_FALSE(menus->IsChecked(ID_MENU_PIXEL_GRID));
    menus->Check(ID_MENU_PIXEL_GRID, true);
    Command(ID_MENU_PIXEL_GRID);
    EXPECT_TRUE(View()->IsGridShown());

    for (int zoom : {100, 200, 400, 800, 1600, 3200})
    {
        SCOPED_TRACE(zoom);
        while (frame->GetZoom() < zoom)
            Command(ID_MENU_ZOOM_IN);
        View()->Scroll(0, 0);
        Settle();
        // The left edge of pixel (1, 1) and a point inside that pixel.
        const wxPoint edge = View()->PictureToWindow(wxPoint(1, 1)) + wxPoint(0, zoom / 200);
        const wxPoint inside = View()->PictureToWindow(wxPoint(1, 1)) + wxPoint(zoom / 200, zoom / 200);
        EXPECT_EQ(Shown(edge) != wxColour(250, 250, 250), zoom >= 400);
        EXPECT_EQ(Shown(inside), wxColour(250, 250, 250));
    }
    menus->Check(ID_MENU_PIXEL_GRID, false);
    Command(ID_MENU_PIXEL_GRID);
    EXPECT_EQ(Shown(View()->PictureToWindow(wxPoint(1, 1)) + wxPoint(0, 16)), wxColour(250, 250, 250));
}

TEST_F(ViewTest, ShowPixelsNotInPaletteMarksThemOnTheScreenOnly)
{
    // The sample palette's first colour everywhere but one pixel.
    const GamePalette& palette = frame->GetGamePalette();
    ASSERT_TRUE(palette.IsOk());
    const unsigned char r = palette.colors.red[0], g = palette.colors.green[0], b = palette.colors.blue[0];
    wxImage picture(20, 10);
    picture.SetRGB(wxRect(0, 0, 20, 10), r, g, b);
    const unsigned char odd[3] = {static_cast<unsigned char>(r ^ 1), g, b};
    ASSERT_EQ(palette.ExactIndex(odd[0], odd[1], odd[2]), -1);
    picture.SetRGB(5, 5, odd[0], odd[1], odd[2]);
    ASSERT_TRUE(picture.SaveFile(PathOf("odd.png"), wxBITMAP_TYPE_PNG));
    frame->Files().LoadPicture(PathOf("odd.png"));
    Command(ID_MENU_ZOOM_IN);
    Command(ID_MENU_ZOOM_IN);
    Settle();
    const wxPoint oddAt = View()->PictureToWindow(wxPoint(5, 5)) + wxPoint(2, 2);
    const wxPoint goodAt = View()->PictureToWindow(wxPoint(6, 5)) + wxPoint(2, 2);
    EXPECT_EQ(Shown(oddAt), wxColour(odd[0], odd[1], odd[2]));

    frame->GetMenuBar()->Check(ID_MENU_NOT_IN_PALETTE, true);
    Command(ID_MENU_NOT_IN_PALETTE);
    EXPECT_EQ(Shown(oddAt), wxColour(255, 63, 255));
    EXPECT_EQ(Shown(goodAt), wxColour(r, g, b));
    // The picture is as it was: nothing to undo, nothing to save.
    EXPECT_EQ(frame->GetPicture().GetRed(5, 5), odd[0]);
    EXPECT_FALSE(frame->IsModified());
    EXPECT_FALSE(frame->GetState().CanUndo());

    frame->GetMenuBar()->Check(ID_MENU_NOT_IN_PALETTE, false);
    Command(ID_MENU_NOT_IN_PALETTE);
    EXPECT_EQ(Shown(oddAt), wxColour(odd[0], odd[1], odd[2]));
}

struct StepCase
{
    // F: Flip horizontal, G: Convert to grayscale, Z: Resize (adds a border),
    // U: Undo, R: Redo, S: save.
    const char* steps;
    bool modified;
    const char* undoLabel;
    const char* redoLabel;
    int marginX;
};

// clang-format off
const StepCase kStepCases[] = {
    {"",        false, "Undo",                 "Redo",                 0},
    {"F",       true,  "Undo Flip horizontal", "Redo",                 0},
    {"FU",      false, "Undo",                 "Redo Flip horizontal", 0},
    {"FG",      true,  "Undo Convert to grayscale", "Redo",                 0},
    {"FGU",     true,  "Undo Flip horizontal", "Redo Convert to grayscale", 0},
    {"FGUU",    false, "Undo",                 "Redo Flip horizontal", 0},
    {"FGUUR",   true,  "Undo Flip horizontal", "Redo Convert to grayscale", 0},
    {"FS",      false, "Undo Flip horizontal", "Redo",                 0},
    {"FSU",     true,  "Undo",                 "Redo Flip horizontal", 0},
    {"FSUR",    false, "Undo Flip horizontal", "Redo",                 0},
    {"Z",       true,  "Undo Resize",          "Redo",                 30},
    {"ZF",      true,  "Undo Flip horizontal", "Redo",                 30},
    {"ZFUU",    false, "Undo",                 "Redo Resize",          0},
    {"ZFUUR",   true,  "Undo Resize",          "Redo Flip horizontal", 30},
    {"ZUF",     true,  "Undo Flip horizontal", "Redo",                 0},
};
// clang-format on

TEST_F(ViewTest, HistoryNamesItsStepsAndKnowsWhatWasSaved)
{
    const wxString saved = PathOf("saved.png");
    for (const StepCase& c : kStepCases)
    {
        SCOPED_TRACE(c.steps);
        Open(100, 50);
        for (const char* step = c.steps; *step; ++step)
            switch (*step)
            {
            case 'F': Command(ID_MENU_FLIP_HORIZONTAL); break;
            case 'G': Command(ID_MENU_GRAYSCALE); break;
            case 'Z': Command(ID_MENU_RESIZE); break;
            case 'U': Command(ID_MENU_UNDO); break;
            case 'R': Command(ID_MENU_REDO); break;
            case 'S': frame->Files().SaveChosenFile(saved, 1); break;
            }
        wxMenuBar* menus = Menus();
        EXPECT_EQ(frame->IsModified(), c.modified);
        EXPECT_EQ(menus->FindItem(ID_MENU_UNDO)->GetItemLabelText(), c.undoLabel);
        EXPECT_EQ(menus->FindItem(ID_MENU_REDO)->GetItemLabelText(), c.redoLabel);
        EXPECT_EQ(menus->IsEnabled(ID_MENU_UNDO), wxString(c.undoLabel) != "Undo");
        EXPECT_EQ(ToolEnabled(ID_TOOL_REDO), wxString(c.redoLabel) != "Redo");
        EXPECT_EQ(frame->GetToolBar()->GetToolShortHelp(ID_TOOL_UNDO),
                  wxString(c.undoLabel) == "Undo" ? wxString("Undo last image change") : wxString(c.undoLabel));
        EXPECT_EQ(frame->GetMarginX(), c.marginX);
    }
}

// Far more steps than the one level of old, and within a lowered budget
// the oldest go first, which the status bar says.
TEST_F(ViewTest, HistoryHoldsManyStepsWithinItsBudget)
{
    Open(20, 10);
    const wxImage loaded = frame->GetPicture().Copy();
    for (int i = 0; i < 120; ++i)
        Command(i % 2 ? ID_MENU_FLIP_HORIZONTAL : ID_MENU_FLIP_VERTICAL);
    EXPECT_EQ(frame->GetState().UndoCount(), 120u);
    for (int i = 0; i < 120; ++i)
        Command(ID_MENU_UNDO);
    EXPECT_FALSE(frame->IsModified());
    EXPECT_EQ(memcmp(frame->GetPicture().GetData(), loaded.GetData(), 20 * 10 * 3), 0);

    // 600 bytes a picture: a budget of 2000 bytes holds three steps.
    frame->SetHistoryBudget(2000);
    for (int i = 0; i < 3; ++i)
        Command(ID_MENU_FLIP_HORIZONTAL);
    EXPECT_EQ(Status(0), "");
    Command(ID_MENU_FLIP_VERTICAL);
    EXPECT_EQ(Status(0), "History full: oldest step dropped");
    EXPECT_EQ(frame->GetState().UndoCount(), 3u);
    for (int i = 0; i < 3; ++i)
        Command(ID_MENU_UNDO);
    EXPECT_FALSE(Menus()->IsEnabled(ID_MENU_UNDO));
    // The opened picture is out of reach: the one shown differs from it.
    EXPECT_TRUE(frame->IsModified());
}

TEST_F(ViewTest, SettingsAreRememberedForTheNextWindow)
{
    // The first run: the default size, centred, the default preferences.
    EXPECT_EQ(frame->GetSize(), wxSize(480, 400));
    EXPECT_EQ(frame->GetJpegQuality(), kDefaultJpegQuality);

    frame->SetSize(wxRect(60, 50, 640, 480));
    wxYield();
    const wxRect place = frame->GetRect();
    frame->GetMenuBar()->Check(ID_MENU_PIXEL_GRID, true);
    Command(ID_MENU_PIXEL_GRID);
    wxTEST_DIALOG(Command(ID_MENU_PREFERENCES), SetPreferences(42, kMatchRgb, kDitherFloydSteinberg));
    frame->Close();
    wxTheApp->ProcessIdle();
    frame = nullptr;

    Reopen();
    EXPECT_EQ(frame->GetSize(), place.GetSize());
    EXPECT_EQ(frame->GetPosition(), place.GetPosition());
    EXPECT_FALSE(frame->IsMaximized());
    EXPECT_EQ(frame->GetJpegQuality(), 42);
    EXPECT_EQ(frame->GetColorMatching(), kMatchRgb);
    EXPECT_EQ(frame->GetDitherMethod(), kDitherFloydSteinberg);
    EXPECT_TRUE(Menus()->IsChecked(ID_MENU_PIXEL_GRID));
    EXPECT_TRUE(frame->GetView()->IsGridShown());
    EXPECT_FALSE(Menus()->IsChecked(ID_MENU_NOT_IN_PALETTE));
}

// A remembered place is taken as far as the screen allows: a size larger
// than the screen is fitted to it, a place off every screen is not taken.
TEST_F(ViewTest, ARememberedPlaceIsFittedToTheScreen)
{
    const wxRect screen = wxDisplay(0u).GetClientArea();
    const struct
    {
        wxRect remembered;
        wxRect shown;
    } cases[] = {
        {{100, 80, 500, 420}, {100, 80, 500, 420}},
        {{10, 20, 1000000000, 1000000000}, {screen.x, screen.y, screen.width, screen.height}},
        {{screen.width - 200, 30, 600, 300}, {screen.width - 600, 30, 600, 300}},
        // Off every screen: the first run's size, centred.
        {{-5000, -5000, 600, 300},
         {screen.x + (screen.width - 480) / 2, screen.y + (screen.height - 400) / 2, 480, 400}},
    };
    for (const auto& c : cases)
    {
        wxConfigBase* config = wxConfigBase::Get();
        config->Write("/Window/X", c.remembered.x);
        config->Write("/Window/Y", c.remembered.y);
        config->Write("/Window/Width", c.remembered.width);
        config->Write("/Window/Height", c.remembered.height);
        Reopen();
        EXPECT_EQ(frame->GetRect(), c.shown) << c.remembered.x << "," << c.remembered.y << " " << c.remembered.width
                                              << "x" << c.remembered.height;
    }
}

} // namespace
