#include "ops/game_palette.h"

#include <wx/textfile.h>

#include "ops/game_folder.h"

namespace {

bool IsBlank(wxUniChar c)
{
    // The white space of the C library's "%d" in the C locale.
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Scans one "%d" from text at pos: optional white space, an optional sign and
// at least one decimal digit. On success pos is left after the digits. The
// value comes back twice: saturated (for the entry count) and as its low 8
// bits in two's complement (for a colour component), so that arbitrarily long
// digit strings neither overflow nor lose the low bits.
bool ScanInt(const wxString& text, size_t& pos, long& saturated, unsigned char& low8)
{
    size_t i = pos;
    const size_t n = text.length();
    while (i < n && IsBlank(text[i]))
        ++i;
    bool negative = false;
    if (i < n && (text[i] == '+' || text[i] == '-'))
    {
        negative = text[i] == '-';
        ++i;
    }
    if (i >= n || text[i] < '0' || text[i] > '9')
        return false;
    constexpr long kCap = 1000000000L;
    long magnitude = 0;
    unsigned lowBits = 0;
    for (; i < n && text[i] >= '0' && text[i] <= '9'; ++i)
    {
        const int digit = static_cast<int>(text[i].GetValue() - '0');
        if (magnitude < kCap)
            magnitude = magnitude * 10 + digit;
        lowBits = (lowBits * 10 + static_cast<unsigned>(digit)) & 0xFFu;
    }
    saturated = negative ? -magnitude : magnitude;
    low8 = static_cast<unsigned char>(negative ? (0x100u - lowBits) & 0xFFu : lowBits);
    pos = i;
    return true;
}

} // namespace

bool ParseGamePalette(const wxArrayString& lines, GamePaletteEntries& entries)
{
    entries = GamePaletteEntries();
    if (lines.size() < 3)
        return false;
    size_t pos = 0;
    long count = 0;
    unsigned char ignored = 0;
    if (!ScanInt(lines[2], pos, count, ignored) || count < 1 || count > kMaxPaletteEntries)
        return false;

    // A component missing from a line keeps the previous entry's value; the
    // first entry starts from black.
    unsigned char component[3] = {0, 0, 0};
    for (int i = 0; i < count; ++i)
    {
        const size_t lineIndex = 3 + static_cast<size_t>(i);
        if (lineIndex < lines.size())
        {
            const wxString& line = lines[lineIndex];
            size_t at = 0;
            long value = 0;
            for (int c = 0; c < 3; ++c)
            {
                // "%d %d %d": the blanks between the numbers are skipped by
                // the scan itself, so anything else ends the entry.
                if (!ScanInt(line, at, value, component[c]))
                    break;
            }
        }
        entries.red[i] = component[0];
        entries.green[i] = component[1];
        entries.blue[i] = component[2];
    }
    entries.count = static_cast<int>(count);
    return true;
}

bool LoadGamePalette(const wxString& gameFolder, wxPalette& palette,
                     LuvColor (&paletteLuv)[kMaxPaletteEntries], int& paletteLuvCount)
{
    palette = wxPalette();
    paletteLuvCount = 0;
    if (gameFolder.empty())
        return false;

    // wxTextFile reads every line into memory with automatic encoding
    // detection and reports a file it cannot open through the log itself.
    wxTextFile file;
    if (!file.Open(GameFolderEntry(gameFolder, "warbrace.pal")))
        return false;
    wxArrayString lines;
    for (size_t i = 0; i < file.GetLineCount(); ++i)
        lines.push_back(file.GetLine(i));
    file.Close();

    GamePaletteEntries entries;
    if (!ParseGamePalette(lines, entries))
        return false;
    wxPalette loaded;
    if (!loaded.Create(entries.count, entries.red, entries.green, entries.blue) || !loaded.IsOk())
        return false;
    for (int i = 0; i < entries.count; ++i)
        RgbToLuv(entries.red[i], entries.green[i], entries.blue[i], paletteLuv[i]);
    palette = loaded;
    paletteLuvCount = entries.count;
    return true;
}
