/*
 * Draws the view's picture a second time and lets the mouse steer the view from it. A paint has
 * MakeCopies bring the cached bitmaps up to date, places them by PictureRect and frames
 * ViewOutline over them. The view's paint events reach Follow, which compares the view with what
 * OnPaint last recorded and asks for a repaint on a difference. The other way, a press or drag
 * goes through MoveViewTo to the view's ShowAround. Size and place are worked out from the view's
 * current picture on each call, so drawing and mouse agree.
 */
#include "app/preview_panel.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <wx/dcbuffer.h>

#include "ops/unit_size.h"

namespace {

// Around and between the copies.
constexpr int kPad = 6;
// A neutral grey, so that a white or black border shows where it ends.
const wxColour kBackground(128, 128, 128);

// The picture shrunk to size: each pixel the mean of up to 4 x 4 samples
// spread over the pixels it covers. A few samples, however large the
// picture, keep a change quick; the mean keeps a photograph from turning
// to noise.
wxImage Shrink(const wxImage& picture, const wxSize& size)
{
    const int w = picture.GetWidth(), h = picture.GetHeight();
    // Samples per side follow the shrink factor: 1000 pixels onto 300 gives 3, and from a factor
    // of 4 on it stays 4. Both sides of size must be at least 1, as they divide here.
    const int kx = std::clamp(w / size.x, 1, 4), ky = std::clamp(h / size.y, 1, 4);
    // The middle of slice i when from is cut into to * k equal slices. With from 10, to 2 and k 2
    // the samples are 1, 3, 6 and 8; the result stays below from.
    const auto sample = [](int i, int k, int from, int to) {
        return static_cast<int>((2LL * i + 1) * from / (2LL * to * k));
    };
    std::vector<size_t> columns(static_cast<size_t>(size.x) * kx);
    for (size_t i = 0; i < columns.size(); ++i)
        columns[i] = static_cast<size_t>(sample(static_cast<int>(i), kx, w, size.x)) * 3;
    wxImage shrunk(size.x, size.y, false);
    const unsigned char* in = picture.GetData();
    unsigned char* out = shrunk.GetData();
    const unsigned count = static_cast<unsigned>(kx * ky);
    std::vector<unsigned> sums(static_cast<size_t>(size.x) * 3);
    for (int y = 0; y < size.y; ++y)
    {
        std::fill(sums.begin(), sums.end(), 0u);
        for (int sy = 0; sy < ky; ++sy)
        {
            const unsigned char* row = in + static_cast<size_t>(sample(y * ky + sy, ky, h, size.y)) * w * 3;
            for (int x = 0; x < size.x; ++x)
                for (int sx = 0; sx < kx; ++sx)
                {
                    const unsigned char* p = row + columns[static_cast<size_t>(x) * kx + sx];
                    sums[x * 3] += p[0];
                    sums[x * 3 + 1] += p[1];
                    sums[x * 3 + 2] += p[2];
                }
        }
        // Adding half the count rounds to the nearest: a sum of 10 over 4 samples gives 12 / 4 =
        // 3, not 2.
        for (unsigned s : sums)
            *out++ = static_cast<unsigned char>((s + count / 2) / count);
    }
    return shrunk;
}

} // namespace

PreviewPanel::PreviewPanel(wxWindow* parent, PictureView* view)
    : wxWindow(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxBORDER_NONE, "preview"), view(view)
{
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    // Room for a unit at 100 and 200 percent, one above the other.
    SetMinSize(wxSize(2 * kStandardWidth + 2 * kPad, 3 * kStandardHeight + 3 * kPad));
    Bind(wxEVT_PAINT, &PreviewPanel::OnPaint, this);
    Bind(wxEVT_LEFT_DOWN, &PreviewPanel::OnLeftDown, this);
    Bind(wxEVT_MOTION, &PreviewPanel::OnMotion, this);
    Bind(wxEVT_LEFT_UP, &PreviewPanel::OnLeftUp, this);
    // The toolkit wants this event handled by a window that captures the mouse. Nothing needs
    // undoing, since OnMotion asks HasCapture each time.
    Bind(wxEVT_MOUSE_CAPTURE_LOST, [](wxMouseCaptureLostEvent&) {});
    Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
        Refresh(false);
        event.Skip();
    });
    // Skip hands the event on to the view's own paint handler; without it the view would stay
    // undrawn.
    view->Bind(wxEVT_PAINT, [this](wxPaintEvent& event) {
        Follow();
        event.Skip();
    });
}

bool PreviewPanel::ShowsUnit() const
{
    const wxImage& picture = view->StrokePicture();
    return picture.IsOk() && picture.GetWidth() <= kStandardWidth && picture.GetHeight() <= kStandardHeight;
}

wxRect PreviewPanel::PictureRect(int copy) const
{
    const wxImage& picture = view->StrokePicture();
    if (!picture.IsOk() || copy < 0 || copy > 1)
        return wxRect();
    const wxSize size = picture.GetSize();
    if (ShowsUnit())
        return copy == 0 ? wxRect(wxPoint(kPad, kPad), size)
                         : wxRect(wxPoint(kPad, 2 * kPad + size.y), wxSize(2 * size.x, 2 * size.y));
    if (copy != 0)
        return wxRect();
    const wxSize room = GetClientSize() - wxSize(2 * kPad, 2 * kPad);
    if (room.x <= 0 || room.y <= 0)
        return wxRect();
    // The tighter side decides: 800 x 600 in a room of 200 x 300 takes 0.25 and becomes 200 x 150.
    // The 1.0 prevents enlarging, and the max below keeps a very thin picture one pixel thick.
    const double scale = std::min({1.0, static_cast<double>(room.x) / size.x, static_cast<double>(room.y) / size.y});
    const wxSize fitted(std::max(1, static_cast<int>(std::lround(size.x * scale))),
                        std::max(1, static_cast<int>(std::lround(size.y * scale))));
    return wxRect(wxPoint((GetClientSize().x - fitted.x) / 2, kPad), fitted);
}

wxRect PreviewPanel::ViewOutline() const
{
    const wxImage& picture = view->StrokePicture();
    const wxRect fitted = PictureRect(0);
    const wxRect part = view->GetVisiblePixels();
    if (ShowsUnit() || fitted.IsEmpty() || part.IsEmpty())
        return wxRect();
    // Starts round down and ends round up, so a partly covered panel pixel counts as covered. With
    // 1000 pixels fitted into 300, part columns 5 to 104 give 1.5 and 31.5, thus panel columns 1
    // to 31 of the copy.
    const auto across = [&](long long x, bool up) {
        const long long p = x * fitted.width;
        return fitted.x + static_cast<int>(up ? (p + picture.GetWidth() - 1) / picture.GetWidth() : p / picture.GetWidth());
    };
    const auto down = [&](long long y, bool up) {
        const long long p = y * fitted.height;
        return fitted.y +
               static_cast<int>(up ? (p + picture.GetHeight() - 1) / picture.GetHeight() : p / picture.GetHeight());
    };
    return wxRect(wxPoint(across(part.x, false), down(part.y, false)),
                  wxPoint(across(part.GetRight() + 1, true) - 1, down(part.GetBottom() + 1, true) - 1));
}

void PreviewPanel::MakeCopies() const
{
    const wxImage& picture = view->StrokePicture();
    if (!picture.IsOk())
    {
        copies[0] = copies[1] = wxBitmap();
        return;
    }
    // The panel's size counts only for a fitted picture; a unit's copies have fixed sizes and
    // survive a resize.
    if (madeOf == view->GetChanges() && madeFor == picture.GetSize() && (ShowsUnit() || madeIn == GetClientSize()))
        return;
    madeOf = view->GetChanges();
    madeFor = picture.GetSize();
    madeIn = GetClientSize();
    if (ShowsUnit())
    {
        // Pixel for pixel, and each pixel 2 x 2, as the game draws it.
        copies[0] = wxBitmap(picture);
        copies[1] = wxBitmap(picture.Scale(2 * picture.GetWidth(), 2 * picture.GetHeight(), wxIMAGE_QUALITY_NORMAL));
        return;
    }
    const wxRect fitted = PictureRect(0);
    // A panel smaller than its padding has no rectangle, and Shrink must not be given a zero size.
    copies[0] = fitted.IsEmpty() ? wxBitmap() : wxBitmap(Shrink(picture, fitted.GetSize()));
    copies[1] = wxBitmap();
}

void PreviewPanel::Draw(wxDC& dc) const
{
    dc.SetBackground(wxBrush(kBackground));
    dc.Clear();
    MakeCopies();
    for (int copy = 0; copy < 2; ++copy)
        if (copies[copy].IsOk())
            dc.DrawBitmap(copies[copy], PictureRect(copy).GetTopLeft());
    const wxRect outline = ViewOutline();
    if (!outline.IsEmpty())
    {
        // Black round white, to show on light and dark pictures alike; in
        // filled bars, which land on whole pixels where a line of the pen
        // may be smoothed across two.
        dc.SetPen(*wxTRANSPARENT_PEN);
        const auto frame = [&](const wxRect& r, const wxBrush& brush) {
            dc.SetBrush(brush);
            dc.DrawRectangle(r.x, r.y, r.width, 1);
            dc.DrawRectangle(r.x, r.GetBottom(), r.width, 1);
            dc.DrawRectangle(r.x, r.y, 1, r.height);
            dc.DrawRectangle(r.GetRight(), r.y, 1, r.height);
        };
        frame(outline, *wxBLACK_BRUSH);
        // Deflate takes a pixel from every side, so the white frame needs at least 3 x 3 to have
        // anything left.
        if (outline.width > 2 && outline.height > 2)
            frame(wxRect(outline).Deflate(1), *wxWHITE_BRUSH);
    }
}

void PreviewPanel::Follow()
{
    if (!IsShown())
        return;
    const wxRect outline = ViewOutline();
    // The outline is compared too, because a scroll or zoom can leave the change count as it was.
    // The recorded values change only in OnPaint, once they have really been drawn.
    if (view->GetChanges() == shownChanges && outline == shownOutline)
        return;
    Refresh(false);
}

void PreviewPanel::OnPaint(wxPaintEvent&)
{
    wxAutoBufferedPaintDC dc(this);
    Draw(dc);
    shownChanges = view->GetChanges();
    shownOutline = ViewOutline();
}

void PreviewPanel::MoveViewTo(const wxPoint& position)
{
    const wxImage& picture = view->StrokePicture();
    const wxRect fitted = PictureRect(0);
    if (ShowsUnit() || fitted.IsEmpty())
        return;
    const wxPoint at = position - fitted.GetTopLeft();
    // Clamping lets a drag beyond the copy hold at its edge. With 800 pixels fitted into 200,
    // panel x 50 gives pixel 200, and the last, 199, gives 796, still inside the picture.
    const wxPoint pixel(static_cast<int>(static_cast<long long>(std::clamp(at.x, 0, fitted.width - 1)) *
                                         picture.GetWidth() / fitted.width),
                        static_cast<int>(static_cast<long long>(std::clamp(at.y, 0, fitted.height - 1)) *
                                         picture.GetHeight() / fitted.height));
    view->ShowAround(pixel);
}

void PreviewPanel::OnLeftDown(wxMouseEvent& event)
{
    if (ShowsUnit() || !PictureRect(0).Contains(event.GetPosition()))
        return;
    MoveViewTo(event.GetPosition());
    // The capture keeps motion events coming when the drag leaves the panel, and marks the drag as
    // begun on the picture.
    if (!HasCapture())
        CaptureMouse();
}

void PreviewPanel::OnMotion(wxMouseEvent& event)
{
    if (HasCapture() && event.LeftIsDown())
        MoveViewTo(event.GetPosition());
}

void PreviewPanel::OnLeftUp(wxMouseEvent&)
{
    if (HasCapture())
        ReleaseMouse();
}
