// The game palette, read from "warbrace.pal" in the game folder.
#pragma once

#include <wx/palette.h>
#include <wx/string.h>

#include "ops/color_space.h"

constexpr int kMaxPaletteEntries = 256;

// Reads the palette file of the game folder into palette, paletteLuv and
// paletteLuvCount. Returns false, with palette left invalid and the count 0,
// when there is no folder, no readable file or no usable entry count.
bool LoadGamePalette(const wxString& gameFolder, wxPalette& palette,
                     LuvColor (&paletteLuv)[kMaxPaletteEntries], int& paletteLuvCount);
