#include "app/palette_panel.h"

#include <algorithm>
#include <unordered_map>

#include <wx/dcbuffer.h>
#include <wx/menu.h>
#include <wx/settings.h>

#include "app/ids.h"

namespace {

constexpr int kSwatch = 12;
constexpr int kColumns = 16;
constexpr int kMargin = 4;
constexpr int kDrawingSide = 40;

// Black or white, whichever shows on the colour.
wxColour Contrast(unsigned char r, unsigned char g, unsigned char b)
{
    return 299 * r + 587 * g + 114 * b > 128000 ? *wxBLACK : *wxWHITE;
}

} // namespace

PalettePanel::PalettePanel(wxWindow* parent)
    : wxPanel(parent, ID_PALETTE_PANEL, wxDefaultPosition, wxDefaultSize, wxBORDER_NONE | wxFULL_REPAINT_ON_RESIZE,
              "palettePanel")
{
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    const int side = 2 * kMargin + kColumns * kSwatch;
    SetMinSize(wxSize(side, side + kDrawingSide + 3 * kMargin));
    Bind(wxEVT_PAINT, &PalettePanel::OnPaint, this);
    Bind(wxEVT_LEFT_DOWN, &PalettePanel::OnLeftDown, this);
    Bind(wxEVT_LEFT_DCLICK, &PalettePanel::OnDoubleClick, this);
    Bind(wxEVT_MOTION, &PalettePanel::OnMotion, this);
    Bind(wxEVT_LEAVE_WINDOW, &PalettePanel::OnLeave, this);
    Bind(wxEVT_CONTEXT_MENU, &PalettePanel::OnContextMenu, this);
}

void PalettePanel::SetPalette(const GamePalette& newPalette)
{
    palette = newPalette;
    if (drawing >= palette.Count())
        drawing = -1;
    Count();
    Refresh(false);
}

void PalettePanel::SetPicture(const wxImage& newPicture)
{
    picture = newPicture;
    Count();
    Refresh(false);
}

void PalettePanel::Count()
{
    uses.fill(0);
    if (!palette.IsOk() || !picture.IsOk())
        return;
    // Each colour of the palette once, at the index the writer stores it as.
    std::unordered_map<unsigned, int> index;
    for (int i = 0; i < palette.Count(); ++i)
    {
        const unsigned char r = palette.colors.red[i], g = palette.colors.green[i], b = palette.colors.blue[i];
        index.emplace((r << 16) | (g << 8) | b, palette.ExactIndex(r, g, b));
    }
    const unsigned char* p = picture.GetData();
    const size_t count = static_cast<size_t>(picture.GetWidth()) * picture.GetHeight();
    // Pictures come in runs of one colour: look each run up once.
    unsigned last = ~0u;
    int lastIndex = -1;
    for (size_t i = 0; i < count; ++i, p += 3)
    {
        const unsigned key = (unsigned(p[0]) << 16) | (unsigned(p[1]) << 8) | p[2];
        if (key != last)
        {
            last = key;
            const auto found = index.find(key);
            lastIndex = found == index.end() ? -1 : found->second;
        }
        if (lastIndex >= 0)
            ++uses[static_cast<size_t>(lastIndex)];
    }
}

void PalettePanel::SetPointerEntry(int index)
{
    if (index == pointer)
        return;
    pointer = index;
    Refresh(false);
}

void PalettePanel::SetDrawingEntry(int index)
{
    drawing = index >= 0 && index < palette.Count() ? index : -1;
    Refresh(false);
}

long PalettePanel::UseCount(int index) const
{
    return index >= 0 && index < kMaxPaletteEntries ? uses[static_cast<size_t>(index)] : 0;
}

wxString PalettePanel::Describe(int index) const
{
    if (index < 0 || index >= palette.Count())
        return wxString();
    const long n = UseCount(index);
    return wxString::Format("Entry %d: %d %d %d, %s%s", index, palette.colors.red[index], palette.colors.green[index],
                            palette.colors.blue[index],
                            n == 1 ? wxString("1 pixel") : wxString::Format("%ld pixels", n),
                            palette.IsReserved(index) ? ", reserved" : "");
}

wxRect PalettePanel::SwatchRect(int index) const
{
    return wxRect(kMargin + (index % kColumns) * kSwatch, kMargin + (index / kColumns) * kSwatch, kSwatch, kSwatch);
}

int PalettePanel::EntryAt(const wxPoint& point) const
{
    if (point.x < kMargin || point.y < kMargin)
        return -1;
    const int column = (point.x - kMargin) / kSwatch, row = (point.y - kMargin) / kSwatch;
    const int index = row * kColumns + column;
    return column < kColumns && index < palette.Count() ? index : -1;
}

PaletteEntrySet PalettePanel::Marked() const
{
    PaletteEntrySet set;
    if (anchor >= 0 && end >= 0)
        for (int i = std::min(anchor, end); i <= std::max(anchor, end); ++i)
            set.set(static_cast<size_t>(i));
    return set;
}

void PalettePanel::ReserveAt(int index, bool reserve)
{
    if (index < 0 || index >= palette.Count())
        return;
    PaletteEntrySet entries = Marked();
    if (!entries[static_cast<size_t>(index)])
    {
        entries.reset();
        entries.set(static_cast<size_t>(index));
    }
    PaletteEntrySet reserved = palette.reserved;
    if (reserve)
        reserved |= entries;
    else
        reserved &= ~entries;
    palette.reserved = reserved;
    Count();
    Refresh(false);
    if (onReserve)
        onReserve(reserved);
}

void PalettePanel::OnLeftDown(wxMouseEvent& event)
{
    const int index = EntryAt(event.GetPosition());
    if (index < 0)
        return;
    // Shift extends the marked range; a plain click starts a new one and
    // makes the entry the drawing colour.
    if (event.ShiftDown() && anchor >= 0)
        end = index;
    else
    {
        anchor = end = index;
        drawing = index;
        if (onPick)
            onPick(index);
    }
    Refresh(false);
}

void PalettePanel::OnDoubleClick(wxMouseEvent& event)
{
    const int index = EntryAt(event.GetPosition());
    if (index >= 0 && onShowUses)
        onShowUses(index);
}

void PalettePanel::OnMotion(wxMouseEvent& event)
{
    const int index = EntryAt(event.GetPosition());
    if (index == hover)
        return;
    hover = index;
    const wxString text = Describe(index);
    if (text.empty())
        UnsetToolTip();
    else
        SetToolTip(text);
    if (onHover)
        onHover(index);
}

void PalettePanel::OnLeave(wxMouseEvent& event)
{
    if (hover >= 0)
    {
        hover = -1;
        if (onHover)
            onHover(-1);
    }
    event.Skip();
}

void PalettePanel::OnContextMenu(wxContextMenuEvent& event)
{
    wxPoint at = event.GetPosition();
    at = at == wxDefaultPosition ? SwatchRect(std::max(0, end)).GetTopLeft() : ScreenToClient(at);
    PopupMenu(ContextMenu(EntryAt(at)).get(), at);
}

std::unique_ptr<wxMenu> PalettePanel::ContextMenu(int index)
{
    auto menu = std::make_unique<wxMenu>();
    if (index >= 0)
    {
        const PaletteEntrySet marked = Marked();
        const bool range = marked[static_cast<size_t>(index)] && marked.count() > 1;
        const wxString which = range ? wxString::Format(" %d-%d", std::min(anchor, end), std::max(anchor, end))
                                     : wxString::Format(" %d", index);
        menu->Append(ID_PALETTE_RESERVE, "Reserve" + which);
        menu->Append(ID_PALETTE_RELEASE, "Release" + which);
        menu->AppendSeparator();
        menu->Append(ID_PALETTE_REPLACE, wxString::Format("Replace %d by the drawing colour", index));
        menu->Enable(ID_PALETTE_REPLACE, drawing >= 0 && drawing != index && picture.IsOk());
        menu->AppendSeparator();
    }
    // Handled by the main window, which also has it in its Tools menu.
    menu->Append(ID_MENU_RESERVED_ENTRIES, "Reserved entries...");
    menu->Bind(
        wxEVT_MENU, [this, index](wxCommandEvent&) { ReserveAt(index, true); }, ID_PALETTE_RESERVE);
    menu->Bind(
        wxEVT_MENU, [this, index](wxCommandEvent&) { ReserveAt(index, false); }, ID_PALETTE_RELEASE);
    menu->Bind(
        wxEVT_MENU,
        [this, index](wxCommandEvent&) {
            if (onReplace)
                onReplace(index);
        },
        ID_PALETTE_REPLACE);
    return menu;
}

void PalettePanel::OnPaint(wxPaintEvent&)
{
    wxAutoBufferedPaintDC dc(this);
    dc.SetBackground(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW)));
    dc.Clear();
    if (!palette.IsOk())
    {
        dc.SetTextForeground(wxSystemSettings::GetColour(wxSYS_COLOUR_GRAYTEXT));
        dc.DrawLabel("No game palette.\n\nChoose the game folder\nwith File > Game folder...",
                     wxRect(GetClientSize()).Deflate(kMargin), wxALIGN_CENTRE);
        return;
    }
    for (int i = 0; i < palette.Count(); ++i)
    {
        const unsigned char r = palette.colors.red[i], g = palette.colors.green[i], b = palette.colors.blue[i];
        const wxRect cell = SwatchRect(i);
        const wxColour contrast = Contrast(r, g, b);
        dc.SetPen(*wxTRANSPARENT_PEN);
        dc.SetBrush(wxBrush(wxColour(r, g, b)));
        dc.DrawRectangle(cell);
        if (uses[static_cast<size_t>(i)] > 0)
        {
            // A dot in the corner: the picture uses the entry.
            dc.SetBrush(wxBrush(contrast));
            dc.DrawRectangle(cell.x + 1, cell.y + 1, 3, 3);
        }
        if (palette.IsReserved(i))
        {
            dc.SetPen(wxPen(contrast, 1));
            dc.DrawLine(cell.GetLeft(), cell.GetTop(), cell.GetRight() + 1, cell.GetBottom() + 1);
            dc.DrawLine(cell.GetRight(), cell.GetTop(), cell.GetLeft() - 1, cell.GetBottom() + 1);
        }
    }
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    const PaletteEntrySet marked = Marked();
    if (marked.count() > 1)
    {
        dc.SetPen(wxPen(wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT), 1, wxPENSTYLE_SHORT_DASH));
        for (int i = 0; i < palette.Count(); ++i)
            if (marked[static_cast<size_t>(i)])
                dc.DrawRectangle(SwatchRect(i));
    }
    // The entry under the view's pointer and the drawing colour: black
    // around white, seen on any swatch.
    for (const int index : {drawing, pointer})
        if (index >= 0 && index < palette.Count())
        {
            const wxRect cell = SwatchRect(index);
            dc.SetPen(*wxBLACK_PEN);
            dc.DrawRectangle(wxRect(cell).Inflate(1));
            dc.SetPen(*wxWHITE_PEN);
            dc.DrawRectangle(cell);
        }

    // The drawing colour, large, with its index.
    const wxRect big(kMargin, 2 * kMargin + kColumns * kSwatch, kDrawingSide, kDrawingSide);
    dc.SetPen(*wxBLACK_PEN);
    if (drawing >= 0)
    {
        dc.SetBrush(wxBrush(
            wxColour(palette.colors.red[drawing], palette.colors.green[drawing], palette.colors.blue[drawing])));
        dc.DrawRectangle(big);
    }
    dc.SetTextForeground(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOWTEXT));
    const wxString label = drawing >= 0 ? wxString::Format("Drawing color\nentry %d%s", drawing,
                                                           palette.IsReserved(drawing) ? ", reserved" : "")
                                        : wxString("No drawing color:\nclick a swatch");
    dc.DrawLabel(label, wxRect(big.GetRight() + 2 * kMargin, big.y, GetClientSize().x, big.height),
                 wxALIGN_CENTRE_VERTICAL | wxALIGN_LEFT);
}
