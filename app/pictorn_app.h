// The application object: registers the image handlers, owns the help
// controller and shows the main window.
#pragma once

#include <wx/app.h>
#include <wx/cmdline.h>
#include <wx/help.h>

class PictornApp : public wxApp
{
    wxDECLARE_CLASS(PictornApp);
    wxDECLARE_EVENT_TABLE();

public:
    PictornApp();

    bool OnInit() override;
    int OnExit() override;
    void OnInitCmdLine(wxCmdLineParser& parser) override;
    bool OnCmdLineParsed(wxCmdLineParser& parser) override;

    wxString GetHelpFileName() const;
    wxHelpControllerBase* CreateHelpController();
    bool ShowHelp(const wxString& topic);
    // The Help command of the main window, which passes it on unhandled.
    void OnHelp(wxCommandEvent& event);

    // The picture named on the command line, as a full path; empty when none.
    const wxString& GetStartFile() const { return startFile; }

private:
    wxHelpControllerBase* helpController;
    wxString startFile;
};

wxDECLARE_APP(PictornApp);
