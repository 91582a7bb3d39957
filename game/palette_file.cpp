#include "game/palette_file.h"

#include <cstdio>
#include <string>

#include <wx/log.h>

#include "game/game_folder.h"
#include "game/regular_file.h"

bool LoadGamePalette(const wxString& gameFolder, GamePalette& palette)
{
    palette = GamePalette();
    if (gameFolder.empty())
        return false;

    const wxString path = GameFolderEntry(gameFolder, "warbrace.pal");
    OpenStatus status;
    uint64_t size;
    std::FILE* file = OpenRegularFile(path, status, size);
    if (!file)
    {
        if (status == OpenStatus::NotRegular)
            wxLogError("cannot read the game palette \"%s\": not a regular file", path);
        else
            wxLogSysError("can't open file '%s'", path);
        return false;
    }
    // One byte more than is read shows whether the file goes on.
    std::string bytes(kMaxPaletteFileBytes + 1, '\0');
    const size_t got = std::fread(&bytes[0], 1, bytes.size(), file);
    const bool readError = std::ferror(file) != 0;
    std::fclose(file);
    if (readError)
    {
        wxLogError("cannot read the game palette \"%s\"", path);
        return false;
    }
    const bool cut = got > kMaxPaletteFileBytes;
    // The cut falls on a multiple of four bytes, between code units of
    // UTF-16 and UTF-32; a UTF-8 character cut in two makes the text read as
    // Latin-1, which leaves the digits as they are.
    bytes.resize(cut ? kMaxPaletteFileBytes : got);
    wxArrayString lines = SplitPaletteText(bytes.data(), bytes.size());
    if (cut && !lines.empty())
        lines.pop_back(); // the last line may go on beyond the cut

    GamePaletteEntries entries;
    const bool parsed = ParseGamePalette(lines, entries);
    if (cut && (!parsed || lines.size() < 3 + static_cast<size_t>(entries.count)))
    {
        wxLogError("cannot read the game palette \"%s\": its colours do not end within its first megabyte", path);
        return false;
    }
    if (!parsed)
        return false;
    palette = GamePalette(entries);
    return true;
}
