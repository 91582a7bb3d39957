// The game palette, read from "warbrace.pal" in the game folder.
#pragma once

#include <wx/arrstr.h>
#include <wx/palette.h>
#include <wx/string.h>

#include "ops/color_space.h"

constexpr int kMaxPaletteEntries = 256;

// The entries of a palette file, before they become a toolkit palette.
struct GamePaletteEntries
{
    int count = 0;
    unsigned char red[kMaxPaletteEntries] = {};
    unsigned char green[kMaxPaletteEntries] = {};
    unsigned char blue[kMaxPaletteEntries] = {};
};

// Parses the lines of a palette file (line ends already removed). Returns
// false when the third line holds no count or a count outside 1..256.
bool ParseGamePalette(const wxArrayString& lines, GamePaletteEntries& entries);

// Reads the palette file of the game folder into palette, paletteLuv and
// paletteLuvCount. Returns false, with palette left invalid and the count 0,
// when there is no folder, no readable file or no usable entry count.
bool LoadGamePalette(const wxString& gameFolder, wxPalette& palette,
                     LuvColor (&paletteLuv)[kMaxPaletteEntries], int& paletteLuvCount);
