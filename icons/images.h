// The built-in 16 by 16 images of the menus, toolbar and window, by their
// file names ("zoom_in.xpm", "zoom_in_disabled.xpm").
#pragma once

#include <wx/bitmap.h>
#include <wx/icon.h>
#include <wx/string.h>

// The null bitmap for a name that is not a menu or toolbar image.
wxBitmap GetBitmapResource(const wxString& name);
// The window icon ("cog.xpm"); the null icon for any other name.
wxIcon GetIconResource(const wxString& name);
