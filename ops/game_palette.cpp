#include "ops/game_palette.h"

#include <algorithm>
#include <string>

#include <wx/convauto.h>
#include <wx/log.h>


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

bool ParseGamePalette(const wxArrayString& lines, GamePaletteEntries& entries, wxString* why)
{
    entries = GamePaletteEntries();
    auto refuse = [why](const wxString& reason) {
        if (why)
            *why = reason;
        return false;
    };
    if (lines.size() < 3)
        return refuse(wxString::Format("it has %zu line%s, and the number of colours is on the third", lines.size(),
                                       lines.size() == 1 ? "" : "s"));
    size_t pos = 0;
    long count = 0;
    unsigned char ignored = 0;
    if (!ScanInt(lines[2], pos, count, ignored))
        return refuse("its third line does not begin with the number of colours");
    if (count < 1 || count > kMaxPaletteEntries)
        return refuse(wxString::Format("its third line gives %ld colours, and a palette has 1 to %d", count,
                                       kMaxPaletteEntries));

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

wxArrayString SplitPaletteText(const char* bytes, size_t size)
{
    // The toolkit's text-file reader decodes the same way: a byte order
    // mark chooses the encoding, otherwise UTF-8, or Latin-1 when it is not.
    const wxString text(bytes, wxConvAuto(), size);
    wxArrayString lines;
    wxString line;
    const size_t n = text.length();
    for (size_t i = 0; i < n; ++i)
    {
        const wxUniChar c = text[i];
        if (c == '\n' || c == '\r')
        {
            lines.push_back(line);
            line.clear();
            if (c == '\r' && i + 1 < n && text[i + 1] == '\n')
                ++i;
        }
        else
            line += c;
    }
    if (!line.empty())
        lines.push_back(line);
    return lines;
}

GamePalette::GamePalette(const GamePaletteEntries& entries) : colors(entries)
{
    for (int i = 0; i < colors.count; ++i)
        RgbToLuv(colors.red[i], colors.green[i], colors.blue[i], luv[i]);
}

wxPalette GamePalette::ToPalette() const
{
    wxPalette palette;
    if (IsOk())
        palette.Create(colors.count, colors.red, colors.green, colors.blue);
    return palette;
}

int GamePalette::FreeCount() const
{
    int free = 0;
    for (int i = 0; i < colors.count; ++i)
        free += reserved[i] ? 0 : 1;
    return free;
}

int GamePalette::ExactIndex(unsigned char r, unsigned char g, unsigned char b) const
{
    int firstReserved = -1;
    for (int i = 0; i < colors.count; ++i)
        if (colors.red[i] == r && colors.green[i] == g && colors.blue[i] == b)
        {
            if (!reserved[i])
                return i;
            if (firstReserved < 0)
                firstReserved = i;
        }
    return firstReserved;
}

bool ParseEntryList(const wxString& text, PaletteEntrySet& set, wxString& error)
{
    PaletteEntrySet parsed;
    const size_t n = text.length();
    size_t i = 0;
    auto separator = [&](size_t at) { return IsBlank(text[at]) || text[at] == ','; };
    auto skipBlanks = [&] {
        while (i < n && IsBlank(text[i]))
            ++i;
    };
    // A decimal index, however many leading zeros it has; a value past 255
    // is held at 256, which is refused below, so that no length overflows.
    auto number = [&](long& value) {
        const size_t start = i;
        value = 0;
        for (; i < n && text[i] >= '0' && text[i] <= '9'; ++i)
            value = std::min(256L, value * 10 + static_cast<long>(text[i].GetValue() - '0'));
        return i > start;
    };
    while (true)
    {
        while (i < n && separator(i))
            ++i;
        if (i >= n)
            break;
        const size_t start = i;
        long first = 0, last = 0;
        bool ok = number(first);
        last = first;
        if (ok)
        {
            const size_t end = i;
            skipBlanks();
            if (i < n && text[i] == '-')
            {
                ++i;
                skipBlanks();
                ok = number(last);
            }
            else
                i = end;
        }
        if (!ok || (i < n && !separator(i)))
        {
            size_t end = i;
            while (end < n && text[end] != ',')
                ++end;
            error =
                wxString::Format("\"%s\" is not an entry or a range of entries", text.Mid(start, end - start).Trim());
            return false;
        }
        if (first > 255 || last > 255)
        {
            error = wxString::Format("\"%s\" is outside 0-255", text.Mid(start, i - start));
            return false;
        }
        if (last < first)
        {
            error = wxString::Format("the range \"%s\" runs backwards", text.Mid(start, i - start));
            return false;
        }
        for (long e = first; e <= last; ++e)
            parsed.set(static_cast<size_t>(e));
    }
    set = parsed;
    return true;
}

wxString FormatEntryList(const PaletteEntrySet& set)
{
    wxString list;
    for (size_t e = 0; e < set.size(); ++e)
    {
        if (!set[e])
            continue;
        size_t last = e;
        while (last + 1 < set.size() && set[last + 1])
            ++last;
        if (!list.empty())
            list += ", ";
        list += last == e ? wxString::Format("%zu", e) : wxString::Format("%zu-%zu", e, last);
        e = last;
    }
    return list;
}
