#include "game/game_folder.h"

#include <wx/utils.h>

#ifdef __WXMSW__
#include <wx/msw/wrapwin.h>
#include <cstring>
#else
#include <cstdlib>
#include <cstring>

#include <wx/log.h>

#include "game/wine_registry.h"
#endif

const char* const kDefaultGameFolder = "C:\\Velmora\\Warbrace";

namespace {

const char* const kGameKey = "SOFTWARE\\Velmora\\Warbrace";
const char* const kInstalledTo = "Installed to";

} // namespace

#ifdef __WXMSW__

namespace {

// Opens the game's key in the 64-bit view of the registry, then in the
// 32-bit view (WOW6432Node), where a 32-bit installer writes it.
LONG OpenGameKey(HKEY& key)
{
    const LONG opened = RegOpenKeyExA(HKEY_LOCAL_MACHINE, kGameKey, 0, KEY_READ | KEY_WOW64_64KEY, &key);
    if (opened != ERROR_FILE_NOT_FOUND)
        return opened;
    return RegOpenKeyExA(HKEY_LOCAL_MACHINE, kGameKey, 0, KEY_READ | KEY_WOW64_32KEY, &key);
}

} // namespace

wxString FindGameFolder(const wxString& chosenFolder)
{
    wxString configured;
    if (wxGetEnv("PICTORN_GAME_FOLDER", &configured) && !configured.empty())
        return configured;

    bool named = false;
    char buffer[256] = "";
    HKEY key = nullptr;
    const LONG opened = OpenGameKey(key);
    if (opened == ERROR_SUCCESS)
    {
        DWORD size = sizeof buffer;
        const LONG read =
            RegQueryValueExA(key, kInstalledTo, nullptr, nullptr, reinterpret_cast<LPBYTE>(buffer), &size);
        if (read == ERROR_FILE_NOT_FOUND)
            std::strcpy(buffer, kDefaultGameFolder);
        else if (read != ERROR_SUCCESS)
            buffer[0] = '\0';
        else
        {
            buffer[size < sizeof buffer ? size : sizeof buffer - 1] = '\0'; // not always terminated
            named = true;
        }
        RegCloseKey(key);
    }
    else if (opened == ERROR_FILE_NOT_FOUND)
    {
        std::strcpy(buffer, kDefaultGameFolder);
    }
    if (!named && !chosenFolder.empty())
        return chosenFolder;
    return wxString(buffer);
}

wxString GameFolderEntry(const wxString& gameFolder, const wxString& name)
{
    if (gameFolder.empty())
        return wxString();
    // The value is used as stored: a trailing backslash is not removed.
    return gameFolder + "\\" + name;
}

#else

wxString FindGameFolderInWinePrefix(const wxString& prefix, const wxString& chosenFolder)
{
    WineRegistryKey key;
    RegistryStatus opened = WineRegOpenKey(prefix, kGameKey, key);
    // A 32-bit installer in a 64-bit prefix writes below Wow6432Node.
    if (opened == RegistryStatus::NotFound)
        opened = WineRegOpenKey(prefix, "SOFTWARE\\Wow6432Node\\Velmora\\Warbrace", key);

    wxString folder;
    bool named = false;
    if (opened == RegistryStatus::Ok)
    {
        const RegistryStatus read = WineRegQueryString(key, kInstalledTo, folder);
        named = read == RegistryStatus::Ok;
        if (read == RegistryStatus::NotFound)
            folder = kDefaultGameFolder;
        else if (read != RegistryStatus::Ok)
            folder.clear();
        WineRegCloseKey(key);
    }
    else if (opened == RegistryStatus::NotFound)
    {
        folder = kDefaultGameFolder;
    }
    const wxString local = folder.empty() ? wxString() : WinePathToLocal(prefix, folder);
    // A value that names no folder here names no game either.
    if ((!named || local.empty()) && !chosenFolder.empty())
        return chosenFolder;
    return local;
}

wxString FindGameFolder(const wxString& chosenFolder)
{
    // Read as file names are, so that any name the system can spell in the
    // current encoding works; one it cannot spell is said, not taken for
    // another folder or ignored in silence.
    const char* raw = std::getenv("PICTORN_GAME_FOLDER");
    if (raw && *raw)
    {
        const wxString configured(raw, *wxConvFileName);
        const wxCharBuffer back = configured.mb_str(*wxConvFileName);
        if (back.data() && std::strcmp(back.data(), raw) == 0)
            return configured;
        wxLogWarning("the environment variable PICTORN_GAME_FOLDER cannot be read: it is not valid in the current "
                     "character encoding; the game is looked for elsewhere");
    }
    return FindGameFolderInWinePrefix(WinePrefix(), chosenFolder);
}

wxString GameFolderEntry(const wxString& gameFolder, const wxString& name)
{
    if (gameFolder.empty())
        return wxString();
    return JoinMatchingCase(gameFolder, name);
}

#endif
