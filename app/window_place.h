// The main window's remembered place, put back.
#pragma once

#include <wx/frame.h>
#include <wx/gdicmn.h>

// Puts the window at its remembered place, fitted to the screen. A place
// off every screen (a monitor since unplugged), or none (a width or height
// below 100), leaves it centred at its default size.
void PlaceWindow(wxFrame& window, const wxRect& remembered);
