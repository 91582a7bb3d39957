// The game palette written for the painting programs artists use, so that
// they can paint with exactly its colours.
#pragma once

#include <vector>

#include <wx/string.h>

#include "ops/game_palette.h"

enum class PaletteFormat
{
    Gpl, // a text palette with a name for each colour; reserved entries say so
    Act, // 256 RGB triples, the number of colours and no transparent entry: 772 bytes
    Pal, // the JASC text palette, as the game's own file
    Png, // a picture of 16 by 16 cells in palette order
    Hex, // one rrggbb line per entry
};

struct PaletteFormatInfo
{
    PaletteFormat format;
    const char* extension;   // without the dot
    const char* description; // for a file dialog's filter
};

// In the order a file dialog lists them.
const std::vector<PaletteFormatInfo>& PaletteFormats();
// The format a file name's extension asks for; false for any other name.
bool PaletteFormatForName(const wxString& path, PaletteFormat& format);

// The file's bytes for the palette in that format.
std::vector<unsigned char> PaletteFileBytes(const GamePalette& palette, PaletteFormat format);

// Writes the palette to path as a picture is saved (SafeSaveImage): through
// a temporary file put in place only once it is whole, a link written
// through, a named pipe, device or read-only file refused. On failure
// returns false with error saying why, in one line.
bool ExportPalette(const GamePalette& palette, PaletteFormat format, const wxString& path, wxString& error);
