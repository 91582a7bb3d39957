// The game palette, read from "warbrace.pal" in the game folder.
#pragma once

#include <bitset>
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
// false when the third line holds no count or a count outside 1..256, with
// *why (when given) saying which ("its third line gives 257 colours, and a
// palette has 1 to 256").
bool ParseGamePalette(const wxArrayString& lines, GamePaletteEntries& entries, wxString* why = nullptr);

// A set of palette entries by index, such as the reserved ones.
using PaletteEntrySet = std::bitset<kMaxPaletteEntries>;

// Reads a list of entries such as "0, 240-255": indices and ranges from 0 to
// 255, separated by commas or spaces; an empty text is the empty set. On a
// fault returns false with error saying what is wrong, set unchanged.
bool ParseEntryList(const wxString& text, PaletteEntrySet& set, wxString& error);
// The set as such a list, with runs as ranges: "0, 240-255"; "" when empty.
wxString FormatEntryList(const PaletteEntrySet& set);

// The game palette as the program works with it: the file's colours with
// their L*u*v* values, and the entries the artist reserved (those that the
// game changes as it runs, or that mean transparency): the reduction never
// picks them, and a pixel whose colour stands only at reserved entries is
// not a valid unit pixel. A plain value whose copies share nothing, so that
// every thread can hold its own (the toolkit's palette counts references
// without atomics).
struct GamePalette
{
    GamePaletteEntries colors;
    LuvColor luv[kMaxPaletteEntries] = {};
    PaletteEntrySet reserved;

    GamePalette() = default;
    // The entries with their L*u*v* values worked out.
    explicit GamePalette(const GamePaletteEntries& entries);

    int Count() const { return colors.count; }
    bool IsOk() const { return colors.count > 0; }
    // A toolkit palette of the entries, to attach to a picture.
    wxPalette ToPalette() const;
    bool IsReserved(int index) const { return index >= 0 && index < kMaxPaletteEntries && reserved[index]; }
    // How many of the entries are not reserved.
    int FreeCount() const;
    // The first free entry of exactly this colour, else the first reserved
    // one (the entry the LBM writer stores for it), or -1.
    int ExactIndex(unsigned char r, unsigned char g, unsigned char b) const;
};
