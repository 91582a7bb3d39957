#include "app/window_place.h"

#include <algorithm>
#include <memory>

#include <wx/display.h>

#ifdef __WXGTK__
#include <gtk/gtk.h>
#endif

void PlaceWindow(wxFrame& window, const wxRect& remembered)
{
    // A place off every screen (a monitor since unplugged), or none, leaves
    // the window centred at its default size. Centring first would make
    // GTK keep the centred place.
    const int display = wxDisplay::GetFromPoint(remembered.GetTopLeft());
    if (remembered.width < 100 || remembered.height < 100 || display == wxNOT_FOUND)
    {
        window.Centre(wxBOTH);
        return;
    }
    // A size larger than the screen it is on is fitted to the screen.
    const wxRect screen = wxDisplay(static_cast<unsigned>(display)).GetClientArea();
    wxRect place = remembered;
    place.width = std::min(place.width, screen.width);
    place.height = std::min(place.height, screen.height);
    place.x = std::min(place.x, screen.GetRight() + 1 - place.width);
    place.y = std::min(place.y, screen.GetBottom() + 1 - place.height);
    window.SetSize(place);
#ifdef __WXGTK__
    // The window manager puts the window where it likes when it is first
    // shown, and the toolkit, which still has it at the place set, would
    // not move it: move it back once, when it is up.
    auto moved = std::make_shared<bool>(false);
    window.Bind(wxEVT_SHOW, [&window, place, moved](wxShowEvent& event) {
        event.Skip();
        if (!event.IsShown() || *moved)
            return;
        *moved = true;
        window.CallAfter([&window, place] { gtk_window_move(GTK_WINDOW(window.GetHandle()), place.x, place.y); });
    });
#endif
}
