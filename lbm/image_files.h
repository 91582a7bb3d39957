// Saving pictures without ever destroying the file being replaced.
#pragma once

#include <wx/image.h>
#include <wx/string.h>

// Writes the picture to a temporary file beside the target, flushes it to
// disk and renames it over the target only when everything succeeded. On
// failure the target is left exactly as it was and no temporary file remains.
// A replaced file keeps its permissions.
bool SafeSaveImage(const wxImage& picture, const wxString& path, wxBitmapType type);
