// What keeps a file from being a unit picture the game reads.
#pragma once

#include <vector>

#include <wx/image.h>
#include <wx/string.h>

#include "ops/game_palette.h"

// What is known of a file, as read.
struct UnitFile
{
    // The kind of data when it is not an IFF ILBM file ("PNG data", "an IFF
    // PBM picture"); empty for an ILBM file.
    wxString otherKind;
    bool hasColorMap = false;
    std::vector<unsigned char> colorMap; // RGB triples as the file stores them
    wxImage picture;                     // invalid when it could not be decoded
};

// One line for each finding, in the order: the kind of file, the size, the
// color map, pixels off the palette, pixels on reserved entries. Empty for a
// good unit picture.
std::vector<wxString> UnitFindings(const UnitFile& file, const GamePalette& palette);

// Reads the file at path as the unit check sees it. False, with error
// saying why, when it cannot be read at all (missing, a folder).
bool ReadUnitFile(const wxString& path, UnitFile& file, wxString& error);
