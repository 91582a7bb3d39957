// Where the game is installed.
#pragma once

#include <wx/string.h>

// The folder the registry names when it has no entry for the game.
extern const char* const kDefaultGameFolder;

// The game folder as a local path: PICTORN_GAME_FOLDER when set, otherwise
// the registry's "Installed to" value (on Windows the system registry, elsewhere
// the Wine prefix's machine registry). When the registry names no game,
// chosenFolder (the folder the user last chose in the program) if there is
// one, else the default folder when the registry has no entry, and empty
// when the registry could not be read.
wxString FindGameFolder(const wxString& chosenFolder = wxString());

#ifndef __WXMSW__
// The lookup of FindGameFolder in the given Wine prefix, without the
// environment override.
wxString FindGameFolderInWinePrefix(const wxString& prefix, const wxString& chosenFolder = wxString());
#endif

// A file or folder inside the game folder ("PIC", "warbrace.pal"). Away from
// Windows a name missing in exactly that case is matched case-insensitively.
wxString GameFolderEntry(const wxString& gameFolder, const wxString& name);
