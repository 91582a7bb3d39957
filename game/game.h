// The game the window works for: the folder it found or was pointed at, the
// palette read from there, and the remembered choice. Needs no display.
#pragma once

#include <wx/string.h>

#include "ops/game_palette.h"

class Game
{
public:
    // Finds the game folder (the remembered choice, the environment, the
    // registry; the installed sample folder when no game is on this machine)
    // and reads its palette.
    void Locate();
    // The folder chosen by the user: its palette is read at once, and the
    // choice is remembered when it holds one. Returns false, changing
    // nothing, when it does not.
    bool Use(const wxString& folder);

    // The entries the artist reserved, remembered for this game folder.
    void SetReserved(const PaletteEntrySet& reserved);

    const wxString& Folder() const { return folder; }
    const GamePalette& Palette() const { return palette; }
    // Where the game keeps its pictures; empty without a folder.
    wxString PictureFolder() const;
    // Whether the folder has a palette file at all (one that could not be
    // read has been told about by its reader).
    bool HasPaletteFile() const;
    // What the window says at start when there is no palette.
    wxString NotFoundMessage() const;

private:
    wxString folder;
    GamePalette palette;
};
