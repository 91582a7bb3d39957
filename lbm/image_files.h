// Saving pictures without ever destroying the file being replaced.
#pragma once

#include <wx/image.h>
#include <wx/string.h>

// Writes the picture to a temporary file beside the target, flushes it to
// disk and renames it over the target only when everything succeeded. On
// failure the target is left exactly as it was and no temporary file remains.
// A replaced file keeps its permissions. A target that is there and is not a
// regular file (a folder, a named pipe, a device, or a link to one) is
// refused before anything is written.
//
// A failure is one line: the first error the writer gave (a full disk is
// said once, not again for each row), or what went wrong around it. It goes
// to *error when error is given, and to the log otherwise; the writer's other
// messages are not passed on.
bool SafeSaveImage(const wxImage& picture, const wxString& path, wxBitmapType type, wxString* error = nullptr);
