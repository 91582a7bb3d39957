// The application object: registers the image handlers, owns the help
// controller and shows the main window.
#pragma once

#include <wx/app.h>
#include <wx/help.h>

class PictornApp : public wxApp
{
    wxDECLARE_CLASS(PictornApp);

public:
    PictornApp();

    bool OnInit() override;
    int OnExit() override;

    wxString GetHelpFileName() const;
    wxHelpControllerBase* CreateHelpController();
    bool ShowHelp(const wxString& topic);
    wxHelpControllerBase* GetHelpController() const { return helpController; }

private:
    wxHelpControllerBase* helpController;
};

wxDECLARE_APP(PictornApp);
