// The program's desktop icon, 64 by 64 pixels, for the About box.
#pragma once

#include <wx/bitmap.h>
#include <wx/icon.h>

inline wxIcon ProgramIcon()
{
    static const unsigned char png[] = {
#include "icons/pictorn_icon_png.inc"
    };
    wxIcon icon;
    icon.CopyFromBitmap(wxBitmap::NewFromPNGData(png, sizeof png));
    return icon;
}
