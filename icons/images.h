// The built-in 16 by 16 images of the menus, toolbar and window, by their
// file names ("zoom_in.xpm", "zoom_in_disabled.xpm").
#pragma once

#include <wx/bitmap.h>
#include <wx/bmpbndl.h>
#include <wx/icon.h>
#include <wx/iconbndl.h>
#include <wx/string.h>

// The null bitmap for a name that is not a menu or toolbar image.
wxBitmap GetBitmapResource(const wxString& name);
// A menu or toolbar image at every screen scale: the 16-pixel drawing, and
// the same pixels doubled for a screen of twice the density (the toolkit
// picks or scales between them); an empty bundle for an unknown name.
wxBitmapBundle GetBitmapBundle(const wxString& name);
// The window icon ("cog.xpm", the desktop icon at 16 pixels); the null icon
// for any other name.
wxIcon GetIconResource(const wxString& name);
// The window's icons for its title bar and the taskbar: on Windows the
// program file's icon resource in all its sizes, elsewhere the window icon
// and the desktop icon at 64 pixels.
wxIconBundle WindowIcons();
