/*
 * Turns figures and events into the wording the status bar shows, keeping no state of its own. The
 * plain strings go to the size and zoom fields. The other functions return a StatusText, whose
 * second string is given only where the short one leaves something out; without it the bar's
 * tooltip repeats the short text.
 */
#include "app/status_texts.h"

namespace status {

wxString Size(const wxSize& size)
{
    return wxString::Format("Size: %d x %d", size.GetWidth(), size.GetHeight());
}

wxString Zoom(int percent)
{
    return wxString::Format("Zoom: %d%%", percent);
}

StatusText HistoryFull(int dropped)
{
    // One dropped step has its own wording, so the plural forms below are not used with 1.
    if (dropped == 1)
        return {"History full: oldest step dropped", "History full: the oldest step was dropped"};
    return {wxString::Format("History full: %d dropped", dropped),
            wxString::Format("History full: the %d oldest steps were dropped", dropped)};
}

StatusText Selection(const wxRect& area)
{
    // The short form for a 64 by 32 area at 8, 16 is "Sel. 64x32 at 8,16".
    return {wxString::Format("Sel. %dx%d at %d,%d", area.width, area.height, area.x, area.y),
            wxString::Format("Selection: %d x %d pixels, its top left corner at %d, %d", area.width, area.height,
                             area.x, area.y)};
}

StatusText Pointer(const wxPoint& pixel, unsigned char r, unsigned char g, unsigned char b, const GamePalette& palette)
{
    StatusText s(wxString::Format("%d,%d: %d %d %d", pixel.x, pixel.y, r, g, b),
                 wxString::Format("Pixel %d, %d: red %d, green %d, blue %d", pixel.x, pixel.y, r, g, b));
    // Without a palette the text ends after the position and the colour, and no entry is looked
    // up.
    if (!palette.IsOk())
        return s;
    // A negative index means that no entry has exactly this colour; the reserved flag is used only
    // when the index is 0 or more. A red pixel at 3, 4 that is reserved entry 7 reads "3,4: 255 0
    // 0 #7 res.".
    const int index = palette.ExactIndex(r, g, b);
    const bool reserved = palette.IsReserved(index);
    s.text += index < 0 ? wxString(" none") : wxString::Format(reserved ? " #%d res." : " #%d", index);
    s.whole += index < 0 ? wxString(", not in the game palette")
                         : wxString::Format(reserved ? ", entry %d of the game palette, reserved"
                                                     : ", entry %d of the game palette",
                                            index);
    return s;
}

StatusText Invalid(const InvalidPixels& invalid)
{
    if (invalid.Total() == 0)
        return {"All pixels are in the game palette"};
    // Both counts are given as soon as one pixel is on a reserved entry, even when the first is
    // zero: "Not in palette: 0, reserved: 5".
    if (invalid.onReserved > 0)
        return {wxString::Format("Not in palette: %d, reserved: %d", invalid.notInPalette, invalid.onReserved),
                wxString::Format("%d pixels not in the palette, %d on reserved entries", invalid.notInPalette,
                                 invalid.onReserved)};
    // Only pixels outside the palette are left to report here; the whole text has a singular form
    // for one pixel.
    return {wxString::Format("Not in palette: %d", invalid.notInPalette),
            wxString::Format(invalid.notInPalette == 1 ? "%d pixel is not in the game palette"
                                                       : "%d pixels are not in the game palette",
                             invalid.notInPalette)};
}

StatusText Reduced(const ReductionFigures& figures)
{
    return {wxString::Format("Reduced: mean error %.1f", figures.meanError), "Reduced: " + DescribeFigures(figures)};
}

StatusText Reserved(const PaletteEntrySet& reserved)
{
    // The list has no separate whole text: if the bar shortens a long one, the tooltip still shows
    // all of it.
    return {reserved.none() ? wxString("No palette entries are reserved")
                            : "Reserved entries: " + FormatEntryList(reserved)};
}

StatusText NoPalette()
{
    return {"No palette: see File > Game folder", "No game palette: choose the game folder with File > Game folder..."};
}

StatusText NoPencil()
{
    return {"Pencil: see File > Game folder",
            "The pencil paints with the game palette: choose the game folder with File > Game folder..."};
}

StatusText EveryEntryReserved()
{
    return {"Every entry is reserved", "Every palette entry is reserved: Reduce colors has none to use"};
}

StatusText PickedEntry(int index, bool reserved)
{
    // A reserved entry may be chosen, but not without a word: what it paints
    // fails Check unit.
    if (reserved)
        return {wxString::Format("Drawing color: entry %d, reserved", index),
                wxString::Format("Drawing color: entry %d, which is reserved: the pixels painted with it fail "
                                 "Check unit and Highlight invalid",
                                 index)};
    return {wxString::Format("Drawing color: entry %d", index)};
}

StatusText PickedNotInPalette(const wxPoint& pixel)
{
    return {wxString::Format("%d, %d is not in the palette: the drawing color is unchanged", pixel.x, pixel.y)};
}

} // namespace status
