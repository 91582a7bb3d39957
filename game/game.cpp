#include "game/game.h"


#include <memory>

#include <wx/config.h>
#include <wx/filefn.h>
#include <wx/log.h>
#include <wx/stdpaths.h>
#include <wx/utils.h>

#include "game/game_folder.h"
#include "game/palette_file.h"

namespace {

// Where the choice lives in the toolkit's config.
const char* const kGameFolderKey = "GameFolder";

// The reserved entries of each game folder, under a key made of the folder's
// path with every character that a config key cannot hold escaped (%2F).
const char* const kReservedGroup = "/ReservedEntries/";

wxString ReservedKey(const wxString& folder)
{
    wxString key = kReservedGroup;
    for (const wxUniChar c : folder)
    {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
            c == '.')
            key += c;
        else
            key += wxString::Format("%%%02X", static_cast<unsigned>(c.GetValue()));
    }
    return key;
}

// A remembered list that no longer reads (edited by hand) reserves nothing.
void ReadReserved(const wxString& folder, GamePalette& palette)
{
    palette.reserved.reset();
    wxConfigBase* config = wxConfigBase::Get();
    if (!config || folder.empty())
        return;
    PaletteEntrySet set;
    wxString error;
    if (ParseEntryList(config->Read(ReservedKey(folder), wxString()), set, error))
        palette.reserved = set;
}

bool HasPaletteFileIn(const wxString& folder)
{
    const wxString file = GameFolderEntry(folder, "warbrace.pal");
    return !file.empty() && wxFileExists(file);
}

// A folder without a palette file is told about in words of our own (the
// reader would say "can't open file"); any other trouble the reader tells.
bool ReadPalette(const wxString& folder, GamePalette& palette)
{
    std::unique_ptr<wxLogNull> quiet;
    if (!HasPaletteFileIn(folder))
        quiet = std::make_unique<wxLogNull>();
    return LoadGamePalette(folder, palette);
}

} // namespace

void Game::Locate()
{
    wxString chosen;
    if (wxConfigBase* config = wxConfigBase::Get())
        chosen = config->Read(kGameFolderKey, wxString());
    folder = FindGameFolder(chosen);
    // With no game on this machine at all, an installed copy of the program
    // offers its sample game folder, so that a newcomer can try everything.
    if (!folder.empty() && !wxDirExists(folder) && !wxGetEnv("PICTORN_GAME_FOLDER", nullptr))
    {
        const wxString sample = wxStandardPaths::Get().GetDataDir() + wxFILE_SEP_PATH + "warbrace";
        if (wxDirExists(sample))
            folder = sample;
    }
    ReadPalette(folder, palette);
    ReadReserved(folder, palette);
}

bool Game::Use(const wxString& chosen)
{
    GamePalette chosenPalette;
    if (!ReadPalette(chosen, chosenPalette))
        return false;
    folder = chosen;
    palette = chosenPalette;
    ReadReserved(folder, palette);
    if (wxConfigBase* config = wxConfigBase::Get())
    {
        config->Write(kGameFolderKey, chosen);
        config->Flush();
    }
    return true;
}

void Game::SetReserved(const PaletteEntrySet& reserved)
{
    palette.reserved = reserved;
    wxConfigBase* config = wxConfigBase::Get();
    if (!config || folder.empty())
        return;
    if (reserved.none())
        config->DeleteEntry(ReservedKey(folder));
    else
        config->Write(ReservedKey(folder), FormatEntryList(reserved));
    config->Flush();
}

wxString Game::PictureFolder() const
{
    return folder.empty() ? wxString() : GameFolderEntry(folder, "PIC");
}

bool Game::HasPaletteFile() const
{
    return HasPaletteFileIn(folder);
}

wxString Game::NotFoundMessage() const
{
    const wxString where = folder.empty() ? wxString("The registry names no game folder that could be read.")
                                          : "Pictorn looked for its palette file, warbrace.pal, in\n" + folder;
    return "Warbrace was not found, so Reduce colors and Highlight invalid have no game palette to "
           "work with.\n\n" +
           where +
           "\n\nTo point Pictorn at the game, choose its folder with File > Game folder..., or start "
           "Pictorn with the environment variable PICTORN_GAME_FOLDER set to it.";
}
