// The game palette beside the view: the entries as 16 by 16 swatches in
// palette order, which of them the picture uses, the entry under the
// pointer, the drawing colour, and the reserved entries crossed out.
#pragma once

#include <array>
#include <functional>
#include <memory>

#include <wx/image.h>
#include <wx/menu.h>
#include <wx/panel.h>

#include "ops/game_palette.h"

class PalettePanel : public wxPanel
{
public:
    explicit PalettePanel(wxWindow* parent);

    // The palette shown (copied); one that is not ok shows how to choose the
    // game folder instead.
    void SetPalette(const GamePalette& palette);
    // The picture whose pixels are counted for each entry.
    void SetPicture(const wxImage& picture);
    // The entry of the pixel under the view's pointer (-1: none), outlined.
    void SetPointerEntry(int index);
    // The entry the pencil paints with (-1: none), shown large.
    void SetDrawingEntry(int index);
    int GetDrawingEntry() const { return drawing; }

    // How many pixels of the picture stand at the entry: those whose colour
    // the LBM writer would store as that index.
    long UseCount(int index) const;
    // The entry's index, colour, use count and whether it is reserved, as
    // the status bar and the tooltip say it.
    wxString Describe(int index) const;

    // The swatch of an entry in the panel, and the entry at a point (-1).
    wxRect SwatchRect(int index) const;
    int EntryAt(const wxPoint& point) const;
    // The entries marked by a click and extended by Shift+click.
    PaletteEntrySet Marked() const;
    // What the context menu's Reserve and Release do on the entry: the
    // marked range when the entry is in it, else the entry alone.
    void ReserveAt(int index, bool reserve);
    // The context menu of the entry (-1: of no entry), as a right click or
    // the menu key shows it.
    std::unique_ptr<wxMenu> ContextMenu(int index);

    // Told to the main window: an entry chosen as the drawing colour, an
    // entry whose pixels should be shown, the entry under the pointer (-1
    // when it leaves the swatches), a new reserved set, and an entry whose
    // pixels should take the drawing colour.
    std::function<void(int)> onPick;
    std::function<void(int)> onShowUses;
    std::function<void(int)> onHover;
    std::function<void(const PaletteEntrySet&)> onReserve;
    std::function<void(int)> onReplace;

private:
    void OnPaint(wxPaintEvent& event);
    void OnLeftDown(wxMouseEvent& event);
    void OnDoubleClick(wxMouseEvent& event);
    void OnMotion(wxMouseEvent& event);
    void OnLeave(wxMouseEvent& event);
    void OnContextMenu(wxContextMenuEvent& event);
    void Count();

    GamePalette palette;
    wxImage picture;
    std::array<long, kMaxPaletteEntries> uses{};
    int pointer = -1;
    int drawing = -1;
    int hover = -1;
    // The marked range runs from anchor to end (either way); -1: none.
    int anchor = -1;
    int end = -1;
};
