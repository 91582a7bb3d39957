// How the picture view draws: the visible part of the picture at the zoom,
// the marks, the outlined uses of an entry, the grid and the selection.
#include "app/picture_view.h"
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <wx/dcclient.h>
#include <wx/utils.h>
#include <wx/settings.h>
#include "app/ids.h"
#include "app/tools.h"
#include "icons/images.h"
#include "ops/adjust.h"

namespace {

// The largest bitmap made at once: the display system takes no side longer
// than 32,767 pixels, and a whole large photograph at 800 percent would need
// gigabytes. A paint makes bitmaps of the visible part only, in pieces of at
// most this size.
constexpr int kMaxBitmapSide = 2048;

// The size of the handles drawn at the selection's corners.
constexpr int kHandleSize = 5;

} // namespace

void PictureView::OnPaintView(wxPaintEvent& event)
{
    if (!IsShowing())
    {
        // The empty window tells a newcomer where to start.
        if (shown.IsOk() || hint.empty())
        {
            event.Skip();
            return;
        }
        wxPaintDC dc(this);
        dc.SetTextForeground(wxSystemSettings::GetColour(wxSYS_COLOUR_GRAYTEXT));
        dc.DrawLabel(hint, wxRect(GetClientSize()), wxALIGN_CENTRE);
        return;
    }
    wxPaintDC dc(this);
    DoPrepareDC(dc);
    // Only what the paint needs, in window coordinates made picture ones.
    wxRect needed = GetUpdateRegion().GetBox();
    needed.SetPosition(CalcUnscrolledPosition(needed.GetPosition()));
    Draw(dc, needed);
}

wxBitmap PictureView::Render(const wxRect& area, wxPoint* at) const
{
    if (zoom < 100)
    {
        const wxImage part = reduced.Part(shown, Marks(), zoom, area, at);
        return part.IsOk() ? wxBitmap(part) : wxBitmap();
    }
    // The picture pixels that cover the area at the zoom, each a sharp square.
    const auto toPicture = [&](int at, bool up) {
        const long long p = static_cast<long long>(at) * 100;
        return static_cast<int>(up ? (p + zoom - 1) / zoom : p / zoom);
    };
    const int x0 = toPicture(area.x, false), y0 = toPicture(area.y, false);
    const int x1 = std::min(toPicture(area.GetRight() + 1, true), shown.GetWidth());
    const int y1 = std::min(toPicture(area.GetBottom() + 1, true), shown.GetHeight());
    if (x1 <= x0 || y1 <= y0)
        return wxBitmap();
    wxImage part = shown.GetSubImage(wxRect(x0, y0, x1 - x0, y1 - y0));
    if (markNotInPalette)
        HighlightInvalid(part, notInPalette);
    if (at)
        *at = wxPoint(static_cast<int>(static_cast<long long>(x0) * zoom / 100),
                      static_cast<int>(static_cast<long long>(y0) * zoom / 100));
    const int w = static_cast<int>(static_cast<long long>(x1 - x0) * zoom / 100);
    const int h = static_cast<int>(static_cast<long long>(y1 - y0) * zoom / 100);
    if (!part.IsOk() || w <= 0 || h <= 0)
        return wxBitmap();
    return wxBitmap(part.Scale(w, h, wxIMAGE_QUALITY_NORMAL));
}

void PictureView::DrawUses(wxDC& dc, const wxPoint& origin, const wxRect& visible) const
{
    // The visible pixels of the colour, each outlined black around white.
    const auto edgeAt = [&](int pixel) { return static_cast<int>(static_cast<long long>(pixel) * zoom / 100); };
    const int x0 = static_cast<int>(static_cast<long long>(visible.x) * 100 / zoom);
    const int y0 = static_cast<int>(static_cast<long long>(visible.y) * 100 / zoom);
    const int x1 =
        std::min(shown.GetWidth() - 1, static_cast<int>(static_cast<long long>(visible.GetRight()) * 100 / zoom));
    const int y1 =
        std::min(shown.GetHeight() - 1, static_cast<int>(static_cast<long long>(visible.GetBottom()) * 100 / zoom));
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x)
        {
            if (shown.GetRed(x, y) != usesColour.Red() || shown.GetGreen(x, y) != usesColour.Green() ||
                shown.GetBlue(x, y) != usesColour.Blue())
                continue;
            const wxRect cell(wxPoint(origin.x + edgeAt(x), origin.y + edgeAt(y)),
                              wxPoint(origin.x + std::max(edgeAt(x), edgeAt(x + 1) - 1),
                                      origin.y + std::max(edgeAt(y), edgeAt(y + 1) - 1)));
            dc.SetPen(*wxBLACK_PEN);
            dc.DrawRectangle(wxRect(cell).Inflate(1));
            if (cell.width >= 3)
            {
                dc.SetPen(*wxWHITE_PEN);
                dc.DrawRectangle(cell);
            }
        }
}

void PictureView::Draw(wxDC& dc, const wxRect& needed) const
{
    if (!IsShowing())
        return;
    const wxPoint origin = BitmapOrigin();
    // The needed part of the picture at the zoom, in pieces the display
    // system can take, each starting on a picture pixel.
    wxRect visible = needed;
    visible.Offset(-origin);
    visible.Intersect(wxRect(displaySize));
    // Pieces start on multiples of kMaxBitmapSide, a multiple of every
    // zoom's pixel size, so that each starts on a picture pixel (on a block
    // of them below 100 percent).
    for (int top = visible.y - visible.y % kMaxBitmapSide; top <= visible.GetBottom(); top += kMaxBitmapSide)
        for (int left = visible.x - visible.x % kMaxBitmapSide; left <= visible.GetRight(); left += kMaxBitmapSide)
        {
            const wxRect piece = wxRect(left, top, kMaxBitmapSide, kMaxBitmapSide).Intersect(visible);
            wxPoint at;
            const wxBitmap bitmap = Render(piece, &at);
            if (bitmap.IsOk())
                dc.DrawBitmap(bitmap, origin + at, false);
        }
    if (grid && zoom >= kGridMinZoom)
    {
        // Every picture pixel's edges; mid grey shows on light and dark.
        dc.SetPen(wxPen(wxColour(128, 128, 128), 1));
        const auto edgeAt = [&](int pixel) { return static_cast<int>(static_cast<long long>(pixel) * zoom / 100); };
        const int first = static_cast<int>(static_cast<long long>(visible.x) * 100 / zoom);
        const int last = static_cast<int>(static_cast<long long>(visible.GetRight()) * 100 / zoom) + 1;
        for (int column = first; column <= last; ++column)
            dc.DrawLine(origin.x + edgeAt(column), origin.y + visible.y, origin.x + edgeAt(column),
                        origin.y + visible.GetBottom() + 1);
        const int top = static_cast<int>(static_cast<long long>(visible.y) * 100 / zoom);
        const int bottom = static_cast<int>(static_cast<long long>(visible.GetBottom()) * 100 / zoom) + 1;
        for (int row = top; row <= bottom; ++row)
            dc.DrawLine(origin.x + visible.x, origin.y + edgeAt(row), origin.x + visible.GetRight() + 1,
                        origin.y + edgeAt(row));
    }
    if (usesTimer.IsRunning())
        DrawUses(dc, origin, visible);
    if (!HasSelection())
        return;

    // The outline lies on the selection's outermost display pixels, at
    // least one pixel wide however far the view is zoomed out.
    const int left = origin.x + selection.x * zoom / 100;
    const int top = origin.y + selection.y * zoom / 100;
    const int right = std::max(left, origin.x + (selection.GetRight() + 1) * zoom / 100 - 1);
    const int bottom = std::max(top, origin.y + (selection.GetBottom() + 1) * zoom / 100 - 1);
    const wxRect outline(wxPoint(left, top), wxPoint(right, bottom));
    // White under black dashes: visible on light and dark pictures alike.
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    dc.SetPen(wxPen(*wxWHITE, 1, wxPENSTYLE_SOLID));
    dc.DrawRectangle(outline);
    dc.SetPen(wxPen(*wxBLACK, 1, wxPENSTYLE_SHORT_DASH));
    dc.DrawRectangle(outline);

    // Handles at the corners, where a drag resizes the selection, unless
    // they would hide a small one.
    if (outline.width < 3 * kHandleSize || outline.height < 3 * kHandleSize)
        return;
    dc.SetPen(*wxBLACK_PEN);
    dc.SetBrush(*wxWHITE_BRUSH);
    const int half = kHandleSize / 2;
    for (const wxPoint& corner :
         {outline.GetTopLeft(), outline.GetTopRight(), outline.GetBottomRight(), outline.GetBottomLeft()})
        dc.DrawRectangle(corner.x - half, corner.y - half, kHandleSize, kHandleSize);
}
