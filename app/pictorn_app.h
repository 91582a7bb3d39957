#pragma once
#include <wx/app.h>
class PictornApp : public wxApp
{
public:
    bool OnInit() override;
};
wxDECLARE_APP(PictornApp);
