// The Save As dialog, whose proposed name follows the filter the user picks.
#pragma once

#include <wx/filedlg.h>

class SaveAsDialog : public wxFileDialog
{
public:
    // Starts in folder (the dialog's own default when empty) with baseName
    // proposed.
    SaveAsDialog(wxWindow* parent, const wxString& folder, const wxString& baseName);
    ~SaveAsDialog() override;

    // The name in the dialog's name field, as the user would save it now.
    wxString GetCurrentName() const;
};
