#include "app/pictorn_app.h"

#include <wx/filename.h>
#include <wx/image.h>
#include <wx/stdpaths.h>
#ifdef __WXMSW__
#include <wx/msw/helpchm.h>
#else
#include <wx/html/helpctrl.h>
#endif

#include "app/main_frame.h"
#include "lbm/handlers.h"

wxIMPLEMENT_CLASS(PictornApp, wxApp);

PictornApp::PictornApp() : helpController(nullptr) {}

bool PictornApp::OnInit()
{
    AddStartupImageHandlers();
    helpController = CreateHelpController();

    auto* frame = new Pictorn(nullptr, ID_MAIN_FRAME, _("Pictorn"), wxDefaultPosition, wxSize(480, 400),
                              wxDEFAULT_FRAME_STYLE);
    frame->Show(true);
    return true;
}

int PictornApp::OnExit()
{
    delete helpController;
    helpController = nullptr;
    return wxApp::OnExit();
}

wxString PictornApp::GetHelpFileName() const
{
#ifdef __WXMSW__
    return "Pictorn.chm";
#else
    // The help book sits beside the program in a build folder and in the
    // data folder once installed.
    const wxString bookName = "Pictorn.htb";
    const wxFileName exe(wxStandardPaths::Get().GetExecutablePath());
    const wxFileName beside(exe.GetPath(), bookName);
    if (beside.FileExists())
        return beside.GetFullPath();
    const wxFileName installed(wxStandardPaths::Get().GetDataDir(), bookName);
    if (installed.FileExists())
        return installed.GetFullPath();
    return bookName;
#endif
}

wxHelpControllerBase* PictornApp::CreateHelpController()
{
#ifdef __WXMSW__
    auto* controller = new wxCHMHelpController;
#else
    auto* controller = new wxHtmlHelpController(wxHF_DEFAULT_STYLE);
#endif
    controller->Initialize(GetHelpFileName());
    return controller;
}

bool PictornApp::ShowHelp(const wxString& topic)
{
    if (!helpController)
        return false;
    if (topic.empty())
        return helpController->DisplayContents();
    return helpController->DisplaySection(topic);
}
