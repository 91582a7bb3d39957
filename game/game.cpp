#include "game/game.h"


#include <wx/config.h>
#include <wx/fileconf.h>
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
    if (wxConfigBase* config = wxConfigBase::Get())
        RememberedReserved(*config, folder, palette.reserved);
}

// Keeps what reading the settings file logs, to say it in one line.
class CountingLog : public wxLog
{
public:
    CountingLog() : previous(wxLog::SetActiveTarget(this)) {}
    ~CountingLog() override { wxLog::SetActiveTarget(previous); }
    CountingLog(const CountingLog&) = delete;
    CountingLog& operator=(const CountingLog&) = delete;
    size_t count = 0;
    wxString first;

protected:
    void DoLogRecord(wxLogLevel level, const wxString& msg, const wxLogRecordInfo&) override
    {
        if (level > wxLOG_Warning)
            return;
        if (count++ == 0)
            first = msg;
    }

private:
    wxLog* previous;
};

bool HasPaletteFileIn(const wxString& folder)
{
    const wxString file = GameFolderEntry(folder, "warbrace.pal");
    return !file.empty() && wxFileExists(file);
}

// A folder without a palette file is told about in words of our own (the
// reader would say "can't open file"); any other trouble is kept in problem
// as the reader says it, and logged when asked.
bool ReadPalette(const wxString& folder, GamePalette& palette, wxString& problem, bool log)
{
    if (LoadGamePalette(folder, palette, &problem))
        return true;
    if (!HasPaletteFileIn(folder))
        problem.clear();
    else if (log && !problem.empty())
        wxLogError("%s", problem);
    return false;
}

} // namespace

std::unique_ptr<wxConfigBase> OpenSettings(wxString& problem)
{
    problem.clear();
#ifdef __WXMSW__
    return std::make_unique<wxConfig>("pictorn");
#else
    wxStandardPaths& paths = wxStandardPaths::Get();
    paths.SetFileLayout(wxStandardPaths::FileLayout_XDG);
    const wxString path = paths.GetUserConfigDir() + wxFILE_SEP_PATH + paths.MakeConfigFileName("pictorn");
    std::unique_ptr<wxConfigBase> config;
    CountingLog held;
    {
        // A line the parser cannot place also fails one of the toolkit's
        // checks; it is one of the lines set aside, not a message of its own.
        wxAssertHandler_t handler = wxSetAssertHandler(nullptr);
        config = std::make_unique<wxFileConfig>("pictorn", wxEmptyString, path, wxEmptyString, wxCONFIG_USE_LOCAL_FILE);
        wxSetAssertHandler(handler);
    }
    if (held.count > 0)
        problem = wxString::Format("The settings file %s is damaged: %zu line%s of it %s set aside, the first: %s",
                                   path, held.count, held.count == 1 ? "" : "s", held.count == 1 ? "was" : "were",
                                   held.first);
    return config;
#endif
}

bool RememberedReserved(wxConfigBase& config, const wxString& folder, PaletteEntrySet& reserved)
{
    if (folder.empty())
        return false;
    wxString list;
    PaletteEntrySet set;
    wxString error;
    if (!config.Read(ReservedKey(folder), &list) || !ParseEntryList(list, set, error) || set.none())
        return false;
    reserved = set;
    return true;
}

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
    // The window tells why once it is up.
    ReadPalette(folder, palette, problem, false);
    ReadReserved(folder, palette);
}

bool Game::Use(const wxString& chosen)
{
    GamePalette chosenPalette;
    wxString chosenProblem;
    if (!ReadPalette(chosen, chosenPalette, chosenProblem, true))
        return false;
    problem.clear();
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
