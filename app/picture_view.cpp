#include "app/picture_view.h"

#include <algorithm>

#include <wx/dcclient.h>

#include "app/ids.h"

namespace {

// Zooming in stops before the display bitmap would pass this many pixels:
// beyond it a large photograph would need gigabytes for its bitmap.
constexpr long long kMaxDisplayPixels = 1LL << 26;

constexpr int kMinZoom = 25;
constexpr int kMaxZoom = 800;

} // namespace

// clang-format off
wxBEGIN_EVENT_TABLE(PictureView, wxScrolledWindow)
    EVT_PAINT(PictureView::OnPaintView)
wxEND_EVENT_TABLE()
// clang-format on

PictureView::PictureView(wxWindow* parent)
    : wxScrolledWindow(parent, ID_PICTURE_VIEW, wxDefaultPosition, wxDefaultSize,
                       wxSUNKEN_BORDER | wxHSCROLL | wxVSCROLL | wxTAB_TRAVERSAL | wxFULL_REPAINT_ON_RESIZE,
                       "panel")
{
    // No scroll range until a picture is shown.
    SetScrollbars(1, 1, 0, 0);
}

void PictureView::ShowPicture(const wxImage& picture, int newZoom)
{
    shown = picture;
    zoom = newZoom;
    const int w = picture.GetWidth() * zoom / 100;
    const int h = picture.GetHeight() * zoom / 100;
    // A picture too small for the zoom has no bitmap; the view then shows
    // only its background.
    displayBitmap = w > 0 && h > 0 ? wxBitmap(picture.Scale(w, h, wxIMAGE_QUALITY_NORMAL)) : wxBitmap();

    const int bw = displayBitmap.IsOk() ? displayBitmap.GetWidth() : 0;
    const int bh = displayBitmap.IsOk() ? displayBitmap.GetHeight() : 0;
    SetVirtualSize(bw, bh);
    SetScrollbars(10, 10, bw / 10, bh / 10, (bw / 10) / 4, (bh / 10) / 4);
    Refresh(true);
}

bool PictureView::CanZoomIn() const
{
    if (zoom >= kMaxZoom || !shown.IsOk())
        return false;
    const long long w = static_cast<long long>(shown.GetWidth()) * zoom / 50;
    const long long h = static_cast<long long>(shown.GetHeight()) * zoom / 50;
    return w * h <= kMaxDisplayPixels;
}

bool PictureView::CanZoomOut() const
{
    return zoom > kMinZoom && shown.IsOk();
}

bool PictureView::ZoomIn()
{
    if (!CanZoomIn())
        return false;
    ShowPicture(shown, zoom * 2);
    return true;
}

bool PictureView::ZoomOut()
{
    if (!CanZoomOut())
        return false;
    ShowPicture(shown, zoom / 2);
    return true;
}

void PictureView::OnPaintView(wxPaintEvent& event)
{
    if (!displayBitmap.IsOk())
    {
        event.Skip();
        return;
    }
    wxPaintDC dc(this);
    DoPrepareDC(dc);
    const wxSize client = GetClientSize();
    // Centred where the bitmap fits; where it is larger than the view it
    // starts at the origin so that scrolling reaches all of it.
    const int x = std::max(0, (client.x - displayBitmap.GetWidth()) / 2);
    const int y = std::max(0, (client.y - displayBitmap.GetHeight()) / 2);
    dc.DrawBitmap(displayBitmap, x, y, false);
}
