// The game the window works for: the folder it found or was pointed at, the
// palette read from there, and the remembered choice. Needs no display.
#pragma once

#include <memory>

#include <wx/config.h>
#include <wx/string.h>

#include "ops/game_palette.h"

// The window's remembered settings, which pictorn-convert reads too: the
// file ~/.config/pictorn.conf (the registry on Windows). A damaged file is
// read as far as it goes; problem is then one line saying so, however many
// lines of it were set aside. Nothing is written until something is changed.
std::unique_ptr<wxConfigBase> OpenSettings(wxString& problem);

// The reserved entries the window remembers for the game folder; false when
// it remembers none (or a list that no longer reads).
bool RememberedReserved(wxConfigBase& config, const wxString& folder, PaletteEntrySet& reserved);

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
    // Why the folder's palette file was refused at start ("cannot read the
    // game palette "PATH": its third line gives 257 colours, ..."), for the
    // window to show (Locate logs nothing; Use logs a refusal); empty when it
    // was read or there is none.
    const wxString& PaletteProblem() const { return problem; }

private:
    wxString folder;
    GamePalette palette;
    wxString problem;
};
