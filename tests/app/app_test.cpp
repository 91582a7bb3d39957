// Start-up through the application object and the help it opens.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/filename.h>
#include <wx/html/helpfrm.h>
#include <wx/toplevel.h>
#include <wx/uiaction.h>
#include <wx/utils.h>

#include "app/main_window.h"
#include "app/pictorn_app.h"
#include "gui_test_support.h"

namespace {

// Runs last in this program: it leaves the application as its own OnInit
// leaves it.
TEST(ZApplication, StartsWithItsWindowAndShowsTheHelpContents)
{
    PictornApp& app = wxGetApp();
    const wxString book = app.GetHelpFileName();
    EXPECT_TRUE(wxFileName(book).FileExists()) << book;

    // A picture named on the command line, as the desktop passes it, opens
    // at start.
    char program[] = "pictorn";
    char photo[] = PICTORN_SOURCE_DIR "/examples/warbrace/PIC/tank-photo.jpg";
    char* args[] = {program, photo, nullptr};
    app.argc = 2;
    app.argv.Init(2, args);
    // A new account without a settings folder gets one, so that settings
    // can be written.
    const wxString configHome = wxFileName::CreateTempFileName("pictorn-xdg");
    wxRemoveFile(configHome);
    const wxString configDir = configHome + "/nested";
    wxSetEnv("XDG_CONFIG_HOME", configDir);
    ASSERT_TRUE(app.OnInit());
    EXPECT_TRUE(wxDirExists(configDir));
    wxUnsetEnv("XDG_CONFIG_HOME");
    wxFileName::Rmdir(configHome, wxPATH_RMDIR_RECURSIVE);
    EXPECT_EQ(app.GetStartFile(), photo);
    Pictorn* frame = nullptr;
    for (wxWindow* w : wxTopLevelWindows)
        if (w->IsKindOf(wxCLASSINFO(Pictorn)))
            frame = static_cast<Pictorn*>(w);
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(frame->IsShown());
    EXPECT_EQ(frame->GetTitle(), "Pictorn: tank-photo.jpg");
    EXPECT_TRUE(frame->GetPicture().IsOk());
    EXPECT_EQ(frame->GetSize(), wxSize(480, 400));
    EXPECT_EQ(frame->GetId(), ID_MAIN_FRAME);
    // The settings start from their defaults.
    EXPECT_EQ(frame->GetJpegQuality(), 85);
    EXPECT_EQ(frame->GetColorMatching(), 1);
    EXPECT_EQ(frame->GetDitherMethod(), 3);

    // The Help command opens the book at its contents, without a word from
    // GTK on standard error.
    // Dialogs of earlier tests may still be tearing down and logging; let
    // them finish so that only the help window's own words are counted.
    for (int i = 0; i < 20; ++i)
    {
        wxYield();
        wxMilliSleep(10);
    }
    const int warningsBefore = pictorn_test::GtkWarningCount();
    const auto helpFrame = [] {
        for (wxWindow* w : wxTopLevelWindows)
            if (w->IsKindOf(wxCLASSINFO(wxHtmlHelpFrame)) && w->IsShown())
                return w;
        return static_cast<wxWindow*>(nullptr);
    };
    wxCommandEvent help(wxEVT_MENU, ID_TOOL_HELP);
    frame->ProcessWindowEvent(help);
    wxYield();
    EXPECT_EQ(pictorn_test::GtkWarningCount(), warningsBefore);
    wxWindow* shown = helpFrame();
    ASSERT_NE(shown, nullptr);

    // F1 opens it too.
    shown->Close(true);
    for (int i = 0; i < 20 && helpFrame(); ++i)
    {
        wxYield();
        wxMilliSleep(10);
    }
    ASSERT_EQ(helpFrame(), nullptr);
    frame->Raise();
    frame->GetView()->SetFocus();
    wxYield();
    wxUIActionSimulator sim;
    sim.Char(WXK_F1);
    for (int i = 0; i < 250 && !helpFrame(); ++i)
    {
        wxYield();
        wxMilliSleep(20);
    }
    EXPECT_NE(helpFrame(), nullptr);

    frame->Destroy();
    app.OnExit();
    wxTheApp->ProcessIdle();
}

} // namespace
