// The game palette as the game folder's file "warbrace.pal" gives it.
#pragma once

#include <wx/string.h>

#include "ops/game_palette.h"

// Reads the palette file of the game folder. Returns false, with the palette
// left empty, when there is no folder, no readable file or no usable entry
// count. Only a regular file is read (a FIFO or device of that name is
// refused), and only its first kMaxPaletteFileBytes; a palette that does not
// end within them is refused. Every refusal but the missing folder is logged.
bool LoadGamePalette(const wxString& gameFolder, GamePalette& palette);
