// Tools > Compare reductions: the six results are Reduce colors' own, the
// views move together, "Use this" is one step with that setting, and Cancel
// leaves everything as it was.
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

#include <wx/button.h>
#include <wx/timer.h>

#include "app/compare_dialog.h"
#include "main_frame_fixture.h"
#include "ops/reduction_figures.h"
#include "ops/unit_size.h"

namespace {

using pictorn_test::MainFrameTest;

// Acts on the dialog, which runs a modal loop of its own, once all its
// results have arrived (or those a test waits for).
class WhenReady : public wxTimer
{
public:
    using Action = std::function<void(CompareDialog*)>;
    using Ready = std::function<bool(const CompareDialog*)>;
    explicit WhenReady(
        Action action, Ready ready = [](const CompareDialog* d) { return d->AllReady(); })
        : action(std::move(action)), ready(std::move(ready))
    {
        Start(20);
    }

    void Notify() override
    {
        auto* dialog = dynamic_cast<CompareDialog*>(wxWindow::FindWindowByName("compareReductions"));
        if (!dialog || !dialog->IsModal() || !ready(dialog))
            return;
        Stop();
        action(dialog);
        acted = true;
        if (dialog->IsModal())
        {
            ADD_FAILURE() << "the dialog did not end";
            dialog->EndModal(wxID_CANCEL);
        }
    }

    bool acted = false;

private:
    Action action;
    Ready ready;
};

// As soon as the dialog is up, results or not.
bool Shown(const CompareDialog*)
{
    return true;
}

// Once six results are in (the rest still in the making).
bool SixReady(const CompareDialog* dialog)
{
    size_t ready = 0;
    for (size_t i = 0; i < kReductionSettingCount; ++i)
        ready += dialog->IsReady(i);
    return ready >= 6;
}

void Press(CompareDialog* dialog, int id)
{
    auto* button = dynamic_cast<wxButton*>(dialog->FindWindow(id));
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(button->IsEnabled());
    wxCommandEvent click(wxEVT_BUTTON, id);
    click.SetEventObject(button);
    button->ProcessWindowEvent(click);
}

void Send(wxWindow* tile, wxEvent& event)
{
    event.SetEventObject(tile);
    tile->ProcessWindowEvent(event);
}

bool SamePixels(const wxImage& a, const wxImage& b)
{
    return a.IsOk() && b.IsOk() && a.GetSize() == b.GetSize() &&
           std::equal(a.GetData(), a.GetData() + static_cast<size_t>(a.GetWidth()) * a.GetHeight() * 3, b.GetData());
}

// Reduce colors with a setting, as the window's command makes it.
wxImage Reduced(Pictorn* frame, const wxImage& picture, const ReductionSetting& setting)
{
    CommandContext context;
    context.palette = &frame->GetGamePalette();
    context.reduce.matching = setting.matching;
    context.reduce.dither = setting.dither;
    return ApplyPictureCommand(PictureCommand::Reduce, picture, frame->GetMarginX(), frame->GetMarginY(), context)
        .picture;
}

} // namespace

TEST_F(MainFrameTest, CompareShowsTheSixReductionsAndCancelChangesNothing)
{
    ASSERT_TRUE(frame->GetGamePalette().IsOk());
    // A bordered unit: the results keep the border that Reduce colors puts back.
    Open(200, 80);
    Command(ID_MENU_RESIZE);
    ASSERT_GT(frame->GetMarginY(), 0);
    const wxImage before = frame->GetPicture();
    const wxImage bytes = before.Copy();
    const bool couldUndo = frame->GetState().CanUndo(), couldRedo = frame->GetState().CanRedo();
    const ColorMatching matching = frame->GetColorMatching();
    const DitherMethod dither = frame->GetDitherMethod();

    WhenReady ready([&](CompareDialog* dialog) {
        EXPECT_EQ(dialog->GetTileCount(), kReductionSettingCount + 1) << "the original and six results";
        for (size_t i = 0; i < kReductionSettingCount; ++i)
        {
            SCOPED_TRACE(SettingName(kReductionSettings[i].matching) + std::string(" ") +
                         SettingName(kReductionSettings[i].dither));
            const wxImage expected = Reduced(frame, before, kReductionSettings[i]);
            const wxImage shown = dialog->GetResult(i);
            EXPECT_TRUE(SamePixels(shown, expected));
            EXPECT_TRUE(shown.HasPalette());
            ReductionFigures figures;
            ASSERT_TRUE(MeasureReduction(before, expected, frame->GetMarginX(), frame->GetMarginY(), figures));
            EXPECT_EQ(dialog->GetFigures(i).meanError, figures.meanError);
            EXPECT_EQ(dialog->GetFigures(i).largestError, figures.largestError);
            EXPECT_EQ(dialog->GetFigures(i).entriesUsed, figures.entriesUsed);
            EXPECT_EQ(dialog->GetFigures(i).perceivedError, figures.perceivedError);
            // A view shows its result where the picture is.
            EXPECT_TRUE(SamePixels(dialog->PictureArea(i + 1, wxRect(20, 5, 60, 30)),
                                   expected.GetSubImage(wxRect(20, 5, 60, 30))));
        }
        // The lowest perceived error is marked, and only under its tile.
        const size_t lowest = dialog->LowestPerceived();
        ASSERT_LT(lowest, kReductionSettingCount);
        for (size_t i = 0; i < kReductionSettingCount; ++i)
        {
            EXPECT_LE(dialog->GetFigures(lowest).perceivedError, dialog->GetFigures(i).perceivedError) << i;
            const wxString text = dialog->GetFigureText(i + 1);
            EXPECT_EQ(
                text.Contains(wxString::Format("Perceived %.2f, lowest\n", dialog->GetFigures(i).perceivedError)),
                i == lowest)
                << text;
        }
        // The current setting's tile is the one chosen at first.
        EXPECT_EQ(dialog->GetChosen().matching, matching);
        EXPECT_EQ(dialog->GetChosen().dither, dither);
        dialog->Choose(0);
        Press(dialog, wxID_CANCEL);
    });
    Command(ID_MENU_COMPARE_REDUCTIONS);
    ASSERT_TRUE(ready.acted);

    EXPECT_TRUE(frame->GetPicture().IsSameAs(before));
    EXPECT_TRUE(SamePixels(frame->GetPicture(), bytes));
    EXPECT_EQ(frame->GetState().CanUndo(), couldUndo);
    EXPECT_EQ(frame->GetState().CanRedo(), couldRedo);
    EXPECT_EQ(frame->GetColorMatching(), matching);
    EXPECT_EQ(frame->GetDitherMethod(), dither);
}

TEST_F(MainFrameTest, CompareViewsZoomAndScrollTogether)
{
    Open(900, 600);
    WhenReady ready(
        [&](CompareDialog* dialog) {
            const size_t tiles = dialog->GetTileCount();
            // The grid gives every view one size, so that one zoom and one
            // position show the same part in each.
            for (size_t i = 1; i < tiles; ++i)
                EXPECT_EQ(dialog->GetTile(i)->GetClientSize(), dialog->GetTile(0)->GetClientSize());
            const int zoom = dialog->GetZoom();
            EXPECT_EQ(dialog->GetViewOrigin(), wxPoint(0, 0));

            // Ctrl and the wheel in one result zoom them all.
            wxMouseEvent wheel(wxEVT_MOUSEWHEEL);
            wheel.m_wheelRotation = 120;
            wheel.m_wheelDelta = 120;
            wheel.m_controlDown = true;
            Send(dialog->GetTile(2), wheel);
            // From the zoom that fills the views to the next step.
            const std::vector<int> steps = {25, 50, 100, 200, 400, 800};
            const auto above = std::upper_bound(steps.begin(), steps.end(), zoom);
            ASSERT_NE(above, steps.end());
            EXPECT_EQ(dialog->GetZoom(), *above);
            // Up to 100 percent, so that there is room to move the views.
            wxKeyEvent plus(wxEVT_KEY_DOWN);
            plus.m_keyCode = '+';
            for (int i = 0; i < 4 && dialog->GetZoom() < 100; ++i)
                Send(dialog->GetTile(1 + i % 2), plus);
            EXPECT_EQ(dialog->GetZoom(), 100);

            // An arrow key in another, and the plain wheel in the original,
            // move them all.
            wxKeyEvent right(wxEVT_KEY_DOWN);
            right.m_keyCode = WXK_RIGHT;
            const wxPoint start = dialog->GetViewOrigin();
            Send(dialog->GetTile(5), right);
            EXPECT_GT(dialog->GetViewOrigin().x, start.x);
            wxMouseEvent down(wxEVT_MOUSEWHEEL);
            down.m_wheelRotation = -120;
            down.m_wheelDelta = 120;
            Send(dialog->GetTile(0), down);
            EXPECT_GT(dialog->GetViewOrigin().y, start.y);

            // A press chooses a result, and a drag in it moves them all.
            wxMouseEvent press(wxEVT_LEFT_DOWN);
            press.m_x = 60;
            press.m_y = 50;
            press.m_leftDown = true;
            Send(dialog->GetTile(4), press);
            EXPECT_TRUE(dialog->IsChosenTile(4));
            const wxPoint dragged = dialog->GetViewOrigin();
            wxMouseEvent drag(wxEVT_MOTION);
            drag.m_x = 90;
            drag.m_y = 70;
            drag.m_leftDown = true;
            Send(dialog->GetTile(4), drag);
            ASSERT_GE(dragged.x, 30);
            ASSERT_GE(dragged.y, 20);
            EXPECT_EQ(dialog->GetViewOrigin(), dragged - wxPoint(30, 20));
            wxMouseEvent release(wxEVT_LEFT_UP);
            Send(dialog->GetTile(4), release);

            // A key that zooms out, and the views stay inside the picture.
            wxKeyEvent minus(wxEVT_KEY_DOWN);
            minus.m_keyCode = '-';
            for (int i = 0; i < 8; ++i)
                Send(dialog->GetTile(3), minus);
            EXPECT_EQ(dialog->GetZoom(), 25);
            const wxSize room = dialog->GetTile(1)->GetClientSize();
            EXPECT_LE(dialog->GetViewOrigin().x, std::max(0, 900 / 4 - room.x));
            EXPECT_LE(dialog->GetViewOrigin().y, std::max(0, 600 / 4 - room.y));
            Press(dialog, wxID_CANCEL);
        },
        SixReady);
    Command(ID_MENU_COMPARE_REDUCTIONS);
    ASSERT_TRUE(ready.acted);
}

// The views open at the largest zoom that shows the whole picture: whole
// multiples of 100 percent, so that every pixel is the same square, or any
// percent below 100.
TEST(CompareZoom, FillsTheViewsWithThePictureWhole)
{
    const struct
    {
        wxSize picture, room;
        int zoom;
    } cases[] = {
        {{160, 80}, {200, 130}, 100},   {{160, 80}, {330, 170}, 200},  {{160, 80}, {500, 250}, 300},
        {{160, 80}, {5000, 5000}, 800}, {{4000, 3000}, {200, 150}, 5}, {{900, 600}, {200, 130}, 21},
        {{900, 600}, {899, 900}, 99},   {{30000, 10}, {200, 150}, 1},  {{160, 80}, {0, 0}, 100},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CompareDialog::FillingZoom(c.picture, c.room), c.zoom)
            << c.picture.x << "x" << c.picture.y << " in " << c.room.x << "x" << c.room.y;
}

TEST_F(MainFrameTest, CompareOpensAtTheZoomThatFillsItsViews)
{
    for (const wxSize size : {wxSize(160, 80), wxSize(2000, 1500)})
    {
        SCOPED_TRACE(size.x);
        Open(size.x, size.y);
        WhenReady ready(
            [&](CompareDialog* dialog) {
                const wxSize room = dialog->GetTile(1)->GetClientSize();
                const int zoom = dialog->GetZoom();
                EXPECT_EQ(zoom, CompareDialog::FillingZoom(size, room));
                EXPECT_LE(size.x * zoom / 100, room.x);
                EXPECT_LE(size.y * zoom / 100, room.y);
                const int larger = zoom >= 100 ? zoom + 100 : zoom + 1;
                EXPECT_TRUE(size.x * larger / 100 > room.x || size.y * larger / 100 > room.y) << "a larger zoom fits";
                Press(dialog, wxID_CANCEL);
            },
            Shown);
        Command(ID_MENU_COMPARE_REDUCTIONS);
        ASSERT_TRUE(ready.acted);
    }
}

TEST_F(MainFrameTest, UseThisIsOneStepOfReduceColorsWithThatSetting)
{
    Open(160, 80);
    const wxImage original = frame->GetPicture();
    ASSERT_FALSE(frame->GetState().CanUndo());
    const struct
    {
        size_t tile;
        bool doubleClick;
    } cases[] = {{1, false}, {3, true}};
    for (const auto& c : cases)
    {
        const ReductionSetting setting = kReductionSettings[c.tile];
        SCOPED_TRACE(SettingName(setting.matching) + std::string(" ") + SettingName(setting.dither));
        ASSERT_FALSE(setting.matching == frame->GetColorMatching() && setting.dither == frame->GetDitherMethod());
        WhenReady ready([&](CompareDialog* dialog) {
            if (c.doubleClick)
            {
                wxMouseEvent twice(wxEVT_LEFT_DCLICK);
                Send(dialog->GetTile(c.tile + 1), twice);
            }
            else
            {
                dialog->Choose(c.tile);
                Press(dialog, wxID_OK);
            }
        });
        Command(ID_MENU_COMPARE_REDUCTIONS);
        ASSERT_TRUE(ready.acted);

        const wxImage expected = Reduced(frame, original, setting);
        EXPECT_TRUE(SamePixels(frame->GetPicture(), expected));
        EXPECT_EQ(frame->GetColorMatching(), setting.matching);
        EXPECT_EQ(frame->GetDitherMethod(), setting.dither);
        ReductionFigures figures;
        ASSERT_TRUE(MeasureReduction(original, expected, 0, 0, figures));
        EXPECT_EQ(Status(0), wxString::Format("Reduced: mean error %.1f", figures.meanError));
        EXPECT_EQ(frame->GetStatusBar()->GetToolTipText(), "Reduced: " + DescribeFigures(figures));
        // One step: undone, the picture is the original again.
        ASSERT_TRUE(frame->GetState().CanUndo());
        Command(ID_MENU_UNDO);
        EXPECT_TRUE(SamePixels(frame->GetPicture(), original));
        EXPECT_FALSE(frame->GetState().CanUndo());
    }

    // Reduce colors itself says the same figures.
    Command(ID_MENU_REDUCE_COLORS);
    EXPECT_TRUE(wxString(Status(0)).StartsWith("Reduced: mean error "));
    EXPECT_TRUE(frame->GetStatusBar()->GetToolTipText().StartsWith("Reduced: mean error "));

    // The setting used last is remembered for the next window, as a choice
    // in Preferences is.
    Reopen();
    EXPECT_EQ(frame->GetColorMatching(), kReductionSettings[cases[1].tile].matching);
    EXPECT_EQ(frame->GetDitherMethod(), kReductionSettings[cases[1].tile].dither);
}

TEST_F(MainFrameTest, CompareKeepsAResultOfMoreColorsThanAByteHolds)
{
    // 256 entries, neither black nor white, each used once inside the
    // border: with the black border put back a result has 257 colors.
    GamePaletteEntries entries;
    entries.count = 256;
    for (int i = 0; i < 256; ++i)
    {
        entries.red[i] = static_cast<unsigned char>(i);
        entries.green[i] = static_cast<unsigned char>(255 - i);
        entries.blue[i] = 128;
    }
    const GamePalette palette(entries);
    wxImage picture(kStandardWidth, kStandardHeight);
    for (int k = 0; k < 100 * 50; ++k)
        picture.SetRGB(30 + k % 100, 15 + k / 100, entries.red[k % 256], entries.green[k % 256], 128);
    CommandContext context;
    context.palette = &palette;

    CompareDialog dialog(frame, picture, 30, 15, context, kReductionSettings[0]);
    for (int waits = 0; !dialog.AllReady() && waits < 20000; ++waits)
    {
        wxYield();
        wxMilliSleep(1);
    }
    ASSERT_TRUE(dialog.AllReady());
    for (size_t i = 0; i < kReductionSettingCount; ++i)
    {
        context.reduce.matching = kReductionSettings[i].matching;
        context.reduce.dither = kReductionSettings[i].dither;
        const wxImage expected = ApplyPictureCommand(PictureCommand::Reduce, picture, 30, 15, context).picture;
        ASSERT_EQ(expected.CountColours(), 257u);
        EXPECT_TRUE(SamePixels(dialog.GetResult(i), expected)) << i;
        EXPECT_EQ(dialog.GetFigures(i).entriesUsed, 256) << i;
        EXPECT_EQ(dialog.GetFigures(i).largestError, 0) << i;
    }
}

TEST_F(MainFrameTest, ClosingCompareStopsItsWork)
{
    // Closed at once, with the results under way: the dialog waits for the
    // reductions it has started, starts no more, and nothing it posted
    // arrives after it is gone (which the sanitizer build would catch as a
    // use of freed memory, and the plain one as a crash).
    const wxImage large = pictorn_test::MakePicture(1200, 900);
    CommandContext context;
    context.palette = &frame->GetGamePalette();
    for (int i = 0; i < 3; ++i)
    {
        auto* dialog = new CompareDialog(frame, large, 0, 0, context, kReductionSettings[5]);
        dialog->Destroy();
        wxTheApp->ProcessIdle();
    }
    for (int i = 0; i < 20; ++i)
        wxYield();
}

namespace {

// The process's own memory (anonymous pages: not the libraries it maps,
// which the first showing of a dialog may add), in megabytes.
double AnonymousMegabytes()
{
    FILE* status = fopen("/proc/self/status", "r");
    if (!status)
        return 0;
    char line[256];
    long kilobytes = 0;
    while (fgets(line, sizeof line, status))
        if (sscanf(line, "RssAnon: %ld", &kilobytes) == 1)
            break;
    fclose(status);
    return static_cast<double>(kilobytes) / 1024.0;
}

} // namespace

TEST_F(MainFrameTest, ClosingCompareGivesItsMemoryBack)
{
    // While the dialog is open it holds the results of a photograph, and
    // its workers more; once it is closed that is the system's again, not
    // kept by the allocator for a next time that may not come. The first
    // showing loads what the toolkit keeps for good, and is not counted.
    // The dialog is closed once six results are in, while the others are
    // still in the making.
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer keeps freed memory in quarantine";
#endif
    Open(2400, 1800);
    ASSERT_TRUE(frame->GetGamePalette().IsOk());
    double before = 0, open = 0, after = 0;
    for (int round = 0; round < 2; ++round)
    {
        before = AnonymousMegabytes();
        WhenReady ready(
            [&](CompareDialog* dialog) {
                open = AnonymousMegabytes();
                Press(dialog, wxID_CANCEL);
            },
            SixReady);
        Command(ID_MENU_COMPARE_REDUCTIONS);
        ASSERT_TRUE(ready.acted);
        wxTheApp->ProcessIdle();
        after = AnonymousMegabytes();
    }
    // A result keeps a byte a pixel.
    const double result = 2400.0 * 1800 / (1024 * 1024);
    EXPECT_GT(open - before, 5 * result) << "before " << before << " MB, open " << open << " MB";
    EXPECT_LT(after - before, result) << "before " << before << " MB, after " << after << " MB";
}
