/*
 * Shows blocking error boxes; `what` completes the sentence "not enough memory to ...".
 */
#include "app/tell.h"

#include <wx/msgdlg.h>

void Tell(const wxString& message)
{
    wxMessageBox(message, "Pictorn", wxOK | wxICON_ERROR, nullptr);
}

void TellOutOfMemory(const char* what)
{
    Tell(wxString::Format("There is not enough memory to %s.\nThe picture is as it was.", what));
}
