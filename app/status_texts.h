// What the main window's status bar says, made without a display. Field 0
// holds a short text that stands whole in a 480-pixel window; when the
// message is longer, `whole` holds all of it for the bar's tooltip.
#pragma once

#include <wx/gdicmn.h>
#include <wx/string.h>

#include "ops/adjust.h"
#include "ops/game_palette.h"
#include "ops/reduction_figures.h"

struct StatusText
{
    wxString text;
    wxString whole; // empty: the text is the whole message

    StatusText() = default;
    StatusText(const wxString& text, const wxString& whole = wxString()) : text(text), whole(whole) {}
    StatusText(const char* text) : text(text) {}
};

namespace status {

// Fields 1 and 2.
wxString Size(const wxSize& size);
wxString Zoom(int percent);

// The history let go of its oldest steps to stay within its memory.
StatusText HistoryFull(int dropped);
StatusText Selection(const wxRect& area);
// The pixel under the pointer with its colour and, when there is a palette,
// the entry it is.
StatusText Pointer(const wxPoint& pixel, unsigned char r, unsigned char g, unsigned char b, const GamePalette& palette);
// What Highlight invalid found.
StatusText Invalid(const InvalidPixels& invalid);
StatusText Reduced(const ReductionFigures& figures);
StatusText Reserved(const PaletteEntrySet& reserved);
StatusText NoPalette();
StatusText NoPencil();
StatusText EveryEntryReserved();
StatusText PickedEntry(int index, bool reserved);
StatusText PickedNotInPalette(const wxPoint& pixel);

} // namespace status
