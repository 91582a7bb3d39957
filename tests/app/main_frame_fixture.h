// The main window under test: a fresh window on a scratch folder, and the
// small helpers the tests drive it with.
#pragma once

#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/config.h>
#include <wx/filename.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/statusbr.h>
#include <wx/testing.h>
#include <wx/toolbar.h>
#include <wx/utils.h>

#include "app/main_window.h"
#include "app/save_dialog.h"

namespace pictorn_test {

// Processes events until the condition holds, for at most two seconds.
template <typename Condition>
bool WaitFor(Condition condition)
{
    for (int i = 0; i < 100 && !condition(); ++i)
    {
        wxMilliSleep(20);
        wxYield();
    }
    return condition();
}

inline std::string ReadAll(const wxString& path)
{
    std::ifstream in(path.fn_str(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteAll(const wxString& path, const std::string& bytes)
{
    std::ofstream out(path.fn_str(), std::ios::binary);
    out << bytes;
}

// A picture with a gradient, so that flips and zooms show.
inline wxImage MakePicture(int w, int h)
{
    wxImage image(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.SetRGB(x, y, (x * 7) & 255, (y * 13) & 255, (x + y) & 255);
    return image;
}

// A message box, answered with OK, whose caption and text are kept.
class ExpectBox : public wxExpectModal<wxMessageDialog>
{
public:
    ExpectBox(wxString& caption, wxString& message)
        : wxExpectModal<wxMessageDialog>(wxID_OK), caption(caption), message(message)
    {
    }

protected:
    int OnInvoked(wxMessageDialog* dialog) const override
    {
        caption = dialog->GetCaption();
        message = dialog->GetMessage();
        return wxID_OK;
    }

private:
    wxString& caption;
    wxString& message;
};

// Checks the Save As dialog as it opens, then cancels it.
class ExpectSaveAs : public wxExpectModalBase<SaveAsDialog, ExpectSaveAs>
{
public:
    ExpectSaveAs(const wxString& folder, const wxString& name) : folder(folder), name(name) {}

protected:
    int OnInvoked(SaveAsDialog* dialog) const override
    {
        EXPECT_EQ(dialog->GetDirectory(), folder);
        EXPECT_EQ(dialog->GetCurrentName(), name);
        return wxID_CANCEL;
    }

private:
    wxString folder;
    wxString name;
};

class MainFrameTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Every test starts with no remembered settings.
        if (wxConfigBase* config = wxConfigBase::Get())
            config->DeleteAll();
        char templ[] = "/tmp/pictorn-gui-XXXXXX";
        ASSERT_NE(mkdtemp(templ), nullptr);
        dir = templ;
        frame = new Pictorn(nullptr);
        frame->Show();
        wxYield();
    }

    void TearDown() override
    {
        if (frame)
        {
            frame->Destroy();
            wxTheApp->ProcessIdle();
        }
        wxFileName::Rmdir(dir, wxPATH_RMDIR_RECURSIVE);
    }

    wxString PathOf(const wxString& name) const { return dir + "/" + name; }

    wxString WritePicture(const wxString& name, int w, int h)
    {
        const wxString path = PathOf(name);
        EXPECT_TRUE(MakePicture(w, h).SaveFile(path, wxBITMAP_TYPE_PNG));
        return path;
    }

    // A new window in place of the one the test has (which may be gone).
    void Reopen()
    {
        if (frame)
            frame->Destroy();
        wxTheApp->ProcessIdle();
        frame = new Pictorn(nullptr);
        frame->Show();
        wxYield();
    }

    void Command(int id)
    {
        wxCommandEvent event(wxEVT_MENU, id);
        event.SetEventObject(frame);
        frame->ProcessWindowEvent(event);
    }

    // The menus and the toolbar as the window's update-UI handler has just
    // made them, as they are when the user sees them.
    wxMenuBar* Menus() const
    {
        frame->UpdateWindowUI();
        return frame->GetMenuBar();
    }
    wxToolBar* Tools() const
    {
        frame->UpdateWindowUI();
        return frame->GetToolBar();
    }
    bool ToolEnabled(int id) const { return Tools()->GetToolEnabled(id); }
    wxString Status(int field) const { return frame->GetStatusBar()->GetStatusText(field); }

    void Open(int w, int h, const wxString& name = "picture.png")
    {
        frame->Files().LoadPicture(WritePicture(name, w, h));
        ASSERT_TRUE(frame->GetPicture().IsOk());
    }

    wxString dir;
    Pictorn* frame = nullptr;
};

} // namespace pictorn_test
