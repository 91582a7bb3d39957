#include "game/palette_file.h"

#include <cerrno>
#include <cstdio>
#include <string>

#include <wx/log.h>

#include "game/game_folder.h"
#include "game/regular_file.h"

bool LoadGamePalette(const wxString& gameFolder, GamePalette& palette, wxString* reason)
{
    palette = GamePalette();
    if (reason)
        reason->clear();
    if (gameFolder.empty())
        return false;

    const wxString path = GameFolderEntry(gameFolder, "warbrace.pal");
    auto refuse = [&](const wxString& why) {
        const wxString said = wxString::Format("cannot read the game palette \"%s\": %s", path, why);
        if (reason)
            *reason = said;
        else
            wxLogError("%s", said);
        return false;
    };
    OpenStatus status;
    uint64_t size;
    std::FILE* file = OpenRegularFile(path, status, size);
    if (!file)
    {
        if (status == OpenStatus::NotRegular)
            return refuse("not a regular file");
        const int error = errno;
        if (!reason)
        {
            wxLogSysError(error, "can't open file '%s'", path);
            return false;
        }
        return refuse(wxSysErrorMsgStr(error));
    }
    // One byte more than is read shows whether the file goes on.
    std::string bytes(kMaxPaletteFileBytes + 1, '\0');
    const size_t got = std::fread(&bytes[0], 1, bytes.size(), file);
    const bool readError = std::ferror(file) != 0;
    std::fclose(file);
    if (readError)
        return refuse("the file cannot be read");
    const bool cut = got > kMaxPaletteFileBytes;
    // The cut falls on a multiple of four bytes, between code units of
    // UTF-16 and UTF-32; a UTF-8 character cut in two makes the text read as
    // Latin-1, which leaves the digits as they are.
    bytes.resize(cut ? kMaxPaletteFileBytes : got);
    wxArrayString lines = SplitPaletteText(bytes.data(), bytes.size());
    if (cut && !lines.empty())
        lines.pop_back(); // the last line may go on beyond the cut

    GamePaletteEntries entries;
    wxString why;
    const bool parsed = ParseGamePalette(lines, entries, &why);
    if (cut && (!parsed || lines.size() < 3 + static_cast<size_t>(entries.count)))
        return refuse("its colours do not end within its first megabyte");
    if (!parsed)
        return refuse(why);
    palette = GamePalette(entries);
    return true;
}
