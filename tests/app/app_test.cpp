// Start-up through the application object and the help it opens.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/filename.h>
#include <wx/html/helpfrm.h>
#include <wx/toplevel.h>

#include "app/main_frame.h"
#include "app/pictorn_app.h"

namespace {

// Runs last in this program: it leaves the application as its own OnInit
// leaves it.
TEST(ZApplication, StartsWithItsWindowAndShowsTheHelpContents)
{
    PictornApp& app = wxGetApp();
    const wxString book = app.GetHelpFileName();
    EXPECT_TRUE(wxFileName(book).FileExists()) << book;

    ASSERT_TRUE(app.OnInit());
    Pictorn* frame = nullptr;
    for (wxWindow* w : wxTopLevelWindows)
        if (w->IsKindOf(wxCLASSINFO(Pictorn)))
            frame = static_cast<Pictorn*>(w);
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(frame->IsShown());
    EXPECT_EQ(frame->GetTitle(), "Pictorn");
    EXPECT_EQ(frame->GetSize(), wxSize(480, 400));
    EXPECT_EQ(frame->GetId(), ID_MAIN_FRAME);
    // The settings start from their defaults.
    EXPECT_EQ(frame->GetJpegQuality(), 85);
    EXPECT_EQ(frame->GetColorMatching(), 1);
    EXPECT_EQ(frame->GetDitherMethod(), 3);

    // The Help command opens the book at its contents.
    wxCommandEvent help(wxEVT_MENU, ID_TOOL_HELP);
    frame->ProcessWindowEvent(help);
    wxYield();
    bool helpShown = false;
    for (wxWindow* w : wxTopLevelWindows)
        if (w->IsKindOf(wxCLASSINFO(wxHtmlHelpFrame)) && w->IsShown())
            helpShown = true;
    EXPECT_TRUE(helpShown);

    frame->Destroy();
    app.OnExit();
    wxTheApp->ProcessIdle();
}

} // namespace
