// The game palette as the game folder's file "warbrace.pal" gives it.
#pragma once

#include <wx/string.h>

#include "ops/game_palette.h"

// Reads the palette file of the game folder. Returns false, with the palette
// left empty, when there is no folder, no readable file or no usable entry
// count. Only a regular file is read (a FIFO or device of that name is
// refused), and only its first kMaxPaletteFileBytes; a palette that does not
// end within them is refused. Every refusal but the missing folder is one
// line, "cannot read the game palette "PATH": why", put in *reason when it
// is given and logged otherwise (a missing file as the toolkit says it).
bool LoadGamePalette(const wxString& gameFolder, GamePalette& palette, wxString* reason = nullptr);
