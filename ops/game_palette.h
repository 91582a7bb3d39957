// The game palette, read from "warbrace.pal" in the game folder.
#pragma once

#include <cstddef>

#include <wx/arrstr.h>
#include <wx/palette.h>
#include <wx/string.h>

#include "ops/color_space.h"

constexpr int kMaxPaletteEntries = 256;

// The entries of a palette file, before they become a toolkit palette.
struct GamePaletteEntries
{
    int count = 0;
    unsigned char red[kMaxPaletteEntries] = {};
    unsigned char green[kMaxPaletteEntries] = {};
    unsigned char blue[kMaxPaletteEntries] = {};
};

// A palette file is a few kilobytes (259 short lines at most are used); no
// more than this much of one is read, however large the file is.
constexpr size_t kMaxPaletteFileBytes = size_t(1) << 20;

// Decodes the bytes of a palette file (a byte order mark chooses the
// encoding, UTF-8 otherwise, Latin-1 when it is not) and splits them into
// lines at LF, CR LF or CR.
wxArrayString SplitPaletteText(const char* bytes, size_t size);

// Parses the lines of a palette file (line ends already removed). Returns
// false when the third line holds no count or a count outside 1..256.
bool ParseGamePalette(const wxArrayString& lines, GamePaletteEntries& entries);

// The game palette as the program works with it: the file's colours with
// their L*u*v* values. A plain value whose copies share nothing, so that
// every thread can hold its own (the toolkit's palette counts references
// without atomics).
struct GamePalette
{
    GamePaletteEntries colors;
    LuvColor luv[kMaxPaletteEntries] = {};

    GamePalette() = default;
    // The entries with their L*u*v* values worked out.
    explicit GamePalette(const GamePaletteEntries& entries);

    int Count() const { return colors.count; }
    bool IsOk() const { return colors.count > 0; }
    // A toolkit palette of the entries, to attach to a picture.
    wxPalette ToPalette() const;
    // The first entry of exactly this colour, or -1.
    int ExactIndex(unsigned char r, unsigned char g, unsigned char b) const;
};

// Reads the palette file of the game folder. Returns false, with the palette
// left empty, when there is no folder, no readable file or no usable entry
// count. Only a regular file is read (a FIFO or device of that name is
// refused), and only its first kMaxPaletteFileBytes; a palette that does not
// end within them is refused. Every refusal but the missing folder is logged.
bool LoadGamePalette(const wxString& gameFolder, GamePalette& palette);
