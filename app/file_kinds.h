// The kinds of picture files the Open and Save As dialogs offer, and the
// names they propose. No window is needed for any of this.
#pragma once

#include <cstddef>

#include <wx/image.h>
#include <wx/string.h>

// One filter of the Save As dialog: the extension a name without one gets,
// and the bitmap type the picture is saved with.
struct SaveFormat
{
    const char* extension;
    wxBitmapType type;
};

// The Save As dialog's filters, in the order of its wildcard: LBM, BMP, PNG,
// JPEG, TIFF.
extern const SaveFormat kSaveFormats[];
extern const size_t kSaveFormatCount;
extern const char* const kSaveWildcard;

// The Save As format that writes the file at path again as the kind it was
// read as (type), so that File > Save may replace it in place; null when
// Save would change the file's kind: a format Save As does not write, or an
// IFF file other than a FORM ILBM (a frame of an ANIM, an ACBM, a PBM, a
// LIST...), which only Save As may replace with an ILBM.
const SaveFormat* InPlaceSaveFormat(const wxString& path, wxBitmapType type);

// The Open dialog's wildcard: LBM files first (the filter a name without
// extension gets ".lbm" under), then every kind of picture the registered
// image handlers read together, then each kind alone, then all files.
// Every pattern matches upper-case names too ("TANK.LBM").
wxString OpenDialogWildcard();

// The file an Open of a name without extension under the LBM filter means:
// NAME.lbm, or NAME.LBM when only that one exists.
wxString LbmFileFor(const wxString& path);

// The name the Save As dialog shows after the user picked filter
// filterIndex: a name ending in one of the dialog's own extensions gets the
// filter's extension instead; any other name is left as the user typed it,
// and the format still follows the filter.
wxString NameForSaveFilter(const wxString& name, int filterIndex);

// The filter whose format a typed name asks for by ending in its extension
// (in any case: "trap.PNG" is a PNG file whatever the filter); filterIndex
// when the name ends in none of the five.
int SaveFilterForName(const wxString& name, int filterIndex);
