#include "app/picture_view.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#include <wx/dcclient.h>
#include <wx/utils.h>
#include <wx/settings.h>

#include "app/ids.h"
#include "icons/images.h"
#include "ops/adjust.h"
#include "ops/paint.h"

wxDEFINE_EVENT(EVT_PICTURE_SELECTION, wxCommandEvent);
wxDEFINE_EVENT(EVT_PICTURE_POINTER, wxCommandEvent);
wxDEFINE_EVENT(EVT_PICTURE_STROKE, wxCommandEvent);
wxDEFINE_EVENT(EVT_PICTURE_PICK, wxCommandEvent);

namespace {

// The largest bitmap made at once: the display system takes no side longer
// than 32,767 pixels, and a whole large photograph at 800 percent would need
// gigabytes. A paint makes bitmaps of the visible part only, in pieces of at
// most this size.
constexpr int kMaxBitmapSide = 2048;

constexpr int kMinZoom = 25;
constexpr int kMaxLargePictureZoom = 800;

// How far one notch of the wheel or an arrow key scrolls, in window pixels:
// the scroll unit is one pixel, so that a zoom can keep a picture pixel
// exactly where it was.
constexpr int kScrollLine = 20;

// How far, in window pixels, the pointer may be from a corner of the
// selection to take hold of it, and the size of the handles drawn there.
constexpr int kCornerReach = 5;
constexpr int kHandleSize = 5;

// Rows y0 to y1 of the picture at half its size, each pixel the average of
// two by two of from, whose row 0 is row firstRow of the whole picture. An
// odd last row or column is left out, as the zoom's size leaves it out. The
// toolkit's box averaging does the same for any ratio, several times slower.
void HalveRows(const wxImage& from, int firstRow, wxImage& half, int y0, int y1)
{
    const int w = half.GetWidth();
    const size_t stride = static_cast<size_t>(from.GetWidth());
    for (int y = y0; y < y1; ++y)
    {
        const size_t row = static_cast<size_t>(2 * y - firstRow);
        const unsigned char* top = from.GetData() + row * stride * 3;
        const unsigned char* bottom = top + stride * 3;
        unsigned char* out = half.GetData() + static_cast<size_t>(y) * w * 3;
        for (int x = 0; x < w * 3; x += 3)
            for (int c = 0; c < 3; ++c)
            {
                const int k = 2 * x + c;
                out[x + c] = static_cast<unsigned char>((top[k] + top[k + 3] + bottom[k] + bottom[k + 3] + 2) / 4);
            }
        if (!half.HasAlpha())
            continue;
        const unsigned char* alpha = from.GetAlpha() + row * stride;
        unsigned char* outAlpha = half.GetAlpha() + static_cast<size_t>(y) * w;
        for (int x = 0; x < w; ++x)
            outAlpha[x] = static_cast<unsigned char>(
                (alpha[2 * x] + alpha[2 * x + 1] + alpha[stride + 2 * x] + alpha[stride + 2 * x + 1] + 2) / 4);
    }
}

// How long the pixels of a palette entry stay outlined.
constexpr int kUsesMilliseconds = 1500;

// A tool's cursor from its toolbar image, with the hot spot at the tip that
// the image draws at its bottom-left.
wxCursor ToolCursor(const char* image)
{
    wxImage picture = GetBitmapResource(image).ConvertToImage();
    picture.SetOption(wxIMAGE_OPTION_CUR_HOTSPOT_X, 1);
    picture.SetOption(wxIMAGE_OPTION_CUR_HOTSPOT_Y, 14);
    return wxCursor(picture);
}

// Cursor kinds beyond the stock ones.
constexpr int kPencilCursor = wxCURSOR_MAX + 1;
constexpr int kPickerCursor = wxCURSOR_MAX + 2;

// How much of the reduced copies one idle moment makes, in picture pixels
// read: a few milliseconds, so that the window stays quick.
constexpr int kIdleWork = 1 << 20;

} // namespace

// clang-format off
wxBEGIN_EVENT_TABLE(PictureView, wxScrolledWindow)
    EVT_PAINT(PictureView::OnPaintView)
    EVT_LEFT_DOWN(PictureView::OnLeftDown)
    // A quick second press arrives as a double click instead.
    EVT_LEFT_DCLICK(PictureView::OnLeftDown)
    EVT_LEFT_UP(PictureView::OnLeftUp)
    EVT_MOTION(PictureView::OnMotion)
    EVT_LEAVE_WINDOW(PictureView::OnLeave)
    EVT_MOUSE_CAPTURE_LOST(PictureView::OnCaptureLost)
    EVT_KEY_DOWN(PictureView::OnKeyDown)
    EVT_MOUSEWHEEL(PictureView::OnWheel)
    EVT_IDLE(PictureView::OnIdle)
wxEND_EVENT_TABLE()
// clang-format on

PictureView::PictureView(wxWindow* parent)
    : wxScrolledWindow(parent, ID_PICTURE_VIEW, wxDefaultPosition, wxDefaultSize,
                       wxSUNKEN_BORDER | wxHSCROLL | wxVSCROLL | wxTAB_TRAVERSAL | wxFULL_REPAINT_ON_RESIZE, "panel")
{
    // No scroll range until a picture is shown.
    SetScrollbars(1, 1, 0, 0);
    usesTimer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { Refresh(false); });
}

const int PictureView::kZoomSteps[] = {25, 50, 100, 200, 400, 800, 1600, 3200};
const size_t PictureView::kZoomStepCount = WXSIZEOF(PictureView::kZoomSteps);

PictureView::~PictureView()
{
    // A window must not go while it holds the mouse.
    if (HasCapture())
        ReleaseMouse();
}

void PictureView::OpenPicture(const wxImage& picture)
{
    ClearSelection();
    shown = picture;
    reduced.clear();
    lastPoint = wxPoint(-1, -1);
    Place(100, wxPoint(0, 0));
}

void PictureView::ShowPicture(const wxImage& picture)
{
    // A selection belongs to the pixels it was made on: a picture of
    // another size (cropped, resized, undone, or another file) starts
    // without one, and at its top-left corner.
    const bool sameSize = shown.IsOk() && picture.IsOk() && picture.GetSize() == shown.GetSize();
    if (!sameSize)
    {
        ClearSelection();
        lastPoint = wxPoint(-1, -1);
    }
    shown = picture;
    reduced.clear();
    // Undoing a crop of a unit seen at 3200 percent brings back a large
    // picture, which goes no further than 800.
    Place(std::min(zoom, MaxZoom()), sameSize ? GetViewStart() : wxPoint(0, 0));
}

void PictureView::Place(int newZoom, wxPoint scroll)
{
    zoom = newZoom;
    const long long w = shown.IsOk() ? static_cast<long long>(shown.GetWidth()) * zoom / 100 : 0;
    const long long h = shown.IsOk() ? static_cast<long long>(shown.GetHeight()) * zoom / 100 : 0;
    // A picture too small for the zoom shows nothing; the view then shows
    // only its background.
    displaySize = w > 0 && h > 0 ? wxSize(static_cast<int>(w), static_cast<int>(h)) : wxSize();

    // One pixel a scroll unit: positions are exact at every zoom.
    SetScrollbars(1, 1, displaySize.x, displaySize.y, scroll.x, scroll.y, true);
    Refresh(true);
    UpdatePointer();
}

void PictureView::UpdatePointer()
{
    const wxPoint at = ScreenToClient(wxGetMousePosition());
    const bool inView = IsShownOnScreen() && wxRect(GetClientSize()).Contains(at);
    const wxPoint pixel = PixelAt(at);
    const bool over = inView && IsShowing() && wxRect(shown.GetSize()).Contains(pixel);
    // Over the picture the readout is told even for the same pixel: its
    // colour may have changed.
    if (!over && !pointerOver)
        return;
    pointerOver = over;
    pointerPixel = pixel;
    Notify(EVT_PICTURE_POINTER);
}

int PictureView::MaxZoom() const
{
    const bool small = shown.IsOk() && shown.GetWidth() <= kSmallPictureSide && shown.GetHeight() <= kSmallPictureSide;
    return small ? kZoomSteps[kZoomStepCount - 1] : kMaxLargePictureZoom;
}

bool PictureView::CanZoomIn() const
{
    return shown.IsOk() && zoom < MaxZoom();
}

bool PictureView::CanZoomOut() const
{
    return shown.IsOk() && zoom > kMinZoom;
}

int PictureView::FitZoom() const
{
    if (!shown.IsOk())
        return zoom;
    const wxSize room = GetClientSize();
    int fit = kMinZoom;
    for (const int step : kZoomSteps)
        if (step <= MaxZoom() && static_cast<long long>(shown.GetWidth()) * step / 100 <= room.x &&
            static_cast<long long>(shown.GetHeight()) * step / 100 <= room.y)
            fit = step;
    return fit;
}

bool PictureView::ZoomAt(int newZoom, const wxPoint& fixed)
{
    if (!shown.IsOk() || newZoom == zoom || newZoom < kMinZoom || newZoom > MaxZoom())
        return false;
    // The picture point under fixed, in picture pixels; after the zoom the
    // same point is put back under it.
    const wxPoint before = CalcUnscrolledPosition(fixed) - BitmapOrigin();
    const double px = before.x * 100.0 / zoom;
    const double py = before.y * 100.0 / zoom;
    const long long w = static_cast<long long>(shown.GetWidth()) * newZoom / 100;
    const long long h = static_cast<long long>(shown.GetHeight()) * newZoom / 100;
    const wxSize client = GetClientSize();
    // Where the picture is larger than the view it starts at the origin.
    const auto scrollFor = [&](double p, long long size, int room, int at) {
        if (size <= room)
            return 0;
        const long long want = std::llround(p * newZoom / 100.0) - at;
        return static_cast<int>(std::clamp<long long>(want, 0, size - room));
    };
    Place(newZoom, wxPoint(scrollFor(px, w, client.x, fixed.x), scrollFor(py, h, client.y, fixed.y)));
    return true;
}

bool PictureView::SetZoom(int newZoom)
{
    const wxSize client = GetClientSize();
    return ZoomAt(newZoom, wxPoint(client.x / 2, client.y / 2));
}

bool PictureView::ZoomIn()
{
    const wxSize client = GetClientSize();
    return ZoomInAt(wxPoint(client.x / 2, client.y / 2));
}

bool PictureView::ZoomOut()
{
    const wxSize client = GetClientSize();
    return ZoomOutAt(wxPoint(client.x / 2, client.y / 2));
}

bool PictureView::ZoomInAt(const wxPoint& fixed)
{
    return CanZoomIn() && ZoomAt(zoom * 2, fixed);
}

bool PictureView::ZoomOutAt(const wxPoint& fixed)
{
    return CanZoomOut() && ZoomAt(zoom / 2, fixed);
}

void PictureView::ShowGrid(bool show)
{
    if (show == grid)
        return;
    grid = show;
    if (zoom >= kGridMinZoom)
        Refresh(false);
}

void PictureView::ShowNotInPalette(const GamePalette* palette)
{
    markNotInPalette = palette && palette->IsOk();
    notInPalette = markNotInPalette ? *palette : GamePalette();
    reduced.clear();
    Refresh(false);
}

// ---------------------------------------------------------------------------
// Coordinates

wxPoint PictureView::BitmapOrigin() const
{
    if (!IsShowing())
        return wxPoint(0, 0);
    const wxSize client = GetClientSize();
    // Centred where the picture fits; where it is larger than the view it
    // starts at the origin so that scrolling reaches all of it.
    return wxPoint(std::max(0, (client.x - displaySize.x) / 2), std::max(0, (client.y - displaySize.y) / 2));
}

wxPoint PictureView::PixelAt(const wxPoint& position) const
{
    const wxPoint p = CalcUnscrolledPosition(position) - BitmapOrigin();
    return wxPoint(static_cast<int>(std::floor(p.x * 100.0 / zoom)), static_cast<int>(std::floor(p.y * 100.0 / zoom)));
}

wxPoint PictureView::CornerNearest(const wxPoint& position) const
{
    const wxPoint p = CalcUnscrolledPosition(position) - BitmapOrigin();
    return wxPoint(static_cast<int>(std::lround(p.x * 100.0 / zoom)),
                   static_cast<int>(std::lround(p.y * 100.0 / zoom)));
}

wxPoint PictureView::PictureToWindow(const wxPoint& corner) const
{
    const wxPoint origin = BitmapOrigin();
    return CalcScrolledPosition(wxPoint(origin.x + corner.x * zoom / 100, origin.y + corner.y * zoom / 100));
}

bool PictureView::GetPointerPixel(wxPoint& pixel) const
{
    if (pointerOver)
        pixel = pointerPixel;
    return pointerOver;
}

// ---------------------------------------------------------------------------
// Selection

void PictureView::SetSelection(const wxRect& area)
{
    wxRect inside = area;
    if (shown.IsOk())
        inside.Intersect(wxRect(shown.GetSize()));
    if (inside.IsEmpty())
        inside = wxRect();
    if (inside == selection)
        return;
    selection = inside;
    Refresh(false);
    Notify(EVT_PICTURE_SELECTION);
}

void PictureView::SelectAll()
{
    if (shown.IsOk())
        SetSelection(wxRect(shown.GetSize()));
}

int PictureView::CornerAt(const wxPoint& position) const
{
    if (!HasSelection())
        return -1;
    const wxPoint corners[4] = {selection.GetTopLeft(), wxPoint(selection.GetRight() + 1, selection.y),
                                selection.GetBottomRight() + wxPoint(1, 1),
                                wxPoint(selection.x, selection.GetBottom() + 1)};
    for (int i = 0; i < 4; ++i)
    {
        const wxPoint d = position - PictureToWindow(corners[i]);
        if (std::abs(d.x) <= kCornerReach && std::abs(d.y) <= kCornerReach)
            return i;
    }
    return -1;
}

wxRect PictureView::SpanFromAnchor(const wxPoint& point, bool free) const
{
    const int dx = point.x - anchor.x;
    const int dy = point.y - anchor.y;
    // The room the picture leaves from the anchor in the pointer's direction.
    const int roomX = dx < 0 ? anchor.x : shown.GetWidth() - anchor.x;
    const int roomY = dy < 0 ? anchor.y : shown.GetHeight() - anchor.y;
    int w, h;
    if (free)
    {
        w = std::min(std::abs(dx), roomX);
        h = std::min(std::abs(dy), roomY);
    }
    else
    {
        // Large enough to reach the pointer, small enough to fit.
        h = std::min({std::max((std::abs(dx) + 1) / 2, std::abs(dy)), roomY, roomX / 2});
        w = 2 * h;
    }
    return wxRect(dx < 0 ? anchor.x - w : anchor.x, dy < 0 ? anchor.y - h : anchor.y, w, h);
}

void PictureView::Notify(const wxEventType& type)
{
    wxCommandEvent event(type, GetId());
    event.SetEventObject(this);
    ProcessWindowEvent(event);
}

// ---------------------------------------------------------------------------
// Mouse and keys

void PictureView::OnLeftDown(wxMouseEvent& event)
{
    SetFocus();
    if (!IsShowing() || drag != Drag::None)
        return;
    const wxPoint position = event.GetPosition();
    if (tool != Tool::Select)
    {
        const wxPoint pixel = PixelAt(position);
        if (!wxRect(shown.GetSize()).Contains(pixel))
            return;
        if (tool == Tool::Picker || event.AltDown() || !drawingColour.IsOk())
        {
            wxCommandEvent pick(EVT_PICTURE_PICK, GetId());
            pick.SetEventObject(this);
            pick.SetInt(pixel.x);
            pick.SetExtraLong(pixel.y);
            ProcessWindowEvent(pick);
            return;
        }
        // The stroke paints a copy of its own, which becomes one step when
        // it ends.
        shown = shown.Copy();
        drag = Drag::Paint;
        const bool fromLast = event.ShiftDown() && wxRect(shown.GetSize()).Contains(lastPoint);
        PaintLine(fromLast ? lastPoint : pixel, pixel);
        strokePoint = pixel;
        CaptureMouse();
        return;
    }
    const int corner = CornerAt(position);
    if (corner >= 0)
    {
        // The opposite corner stays where it is.
        drag = Drag::Resize;
        anchor = wxPoint(corner == 1 || corner == 2 ? selection.x : selection.GetRight() + 1,
                         corner >= 2 ? selection.y : selection.GetBottom() + 1);
    }
    else if (selection.Contains(PixelAt(position)))
    {
        drag = Drag::Move;
        moveStart = CornerNearest(position);
        moveFrom = selection;
    }
    else
    {
        // A press outside the selection clears it; dragging on draws a new one.
        drag = Drag::Create;
        const wxPoint corner0 = CornerNearest(position);
        anchor = wxPoint(std::clamp(corner0.x, 0, shown.GetWidth()), std::clamp(corner0.y, 0, shown.GetHeight()));
        ClearSelection();
    }
    CaptureMouse();
    Notify(EVT_PICTURE_SELECTION);
}

void PictureView::OnMotion(wxMouseEvent& event)
{
    const wxPoint position = event.GetPosition();
    switch (drag)
    {
    case Drag::Create:
    case Drag::Resize: SetSelection(SpanFromAnchor(CornerNearest(position), event.ShiftDown())); return;
    case Drag::Move:
    {
        const wxPoint delta = CornerNearest(position) - moveStart;
        wxRect moved = moveFrom;
        moved.x = std::clamp(moveFrom.x + delta.x, 0, shown.GetWidth() - moveFrom.width);
        moved.y = std::clamp(moveFrom.y + delta.y, 0, shown.GetHeight() - moveFrom.height);
        SetSelection(moved);
        return;
    }
    case Drag::Paint:
    {
        // Each step of the pointer joins the last pixel with a line, so a
        // quick drag leaves no gaps.
        const wxPoint pixel = PixelAt(position);
        if (pixel != strokePoint)
        {
            PaintLine(strokePoint, pixel);
            strokePoint = pixel;
        }
        SetPointer(wxRect(shown.GetSize()).Contains(pixel), pixel);
        return;
    }
    case Drag::None: break;
    }

    const wxPoint pixel = PixelAt(position);
    const bool over = IsShowing() && wxRect(shown.GetSize()).Contains(pixel);
    SetPointer(over, pixel);
    ShowToolCursor(over, pixel, position);
}

void PictureView::ShowToolCursor(bool over, const wxPoint& pixel, const wxPoint& position)
{
    if (over && tool == Tool::Pencil)
    {
        static const wxCursor pencil = ToolCursor("pencil.xpm");
        ShowCursor(pencil, kPencilCursor);
        return;
    }
    if (over && tool == Tool::Picker)
    {
        static const wxCursor picker = ToolCursor("picker.xpm");
        ShowCursor(picker, kPickerCursor);
        return;
    }

    const int corner = CornerAt(position);
    if (corner >= 0)
        ShowCursor(corner % 2 == 0 ? wxCURSOR_SIZENWSE : wxCURSOR_SIZENESW);
    else if (over && selection.Contains(pixel))
        ShowCursor(wxCURSOR_SIZING);
    else if (over)
        ShowCursor(wxCURSOR_CROSS);
    else
        ShowCursor(wxCURSOR_ARROW);
}

void PictureView::OnLeftUp(wxMouseEvent&)
{
    if (drag == Drag::Paint)
        EndStroke();
    else if (drag != Drag::None)
        EndDrag();
}

void PictureView::SetTool(Tool newTool)
{
    if (drag == Drag::Paint)
        EndStroke();
    tool = newTool;
    const wxPoint at = ScreenToClient(wxGetMousePosition());
    const wxPoint pixel = PixelAt(at);
    ShowToolCursor(IsShowing() && wxRect(GetClientSize()).Contains(at) && wxRect(shown.GetSize()).Contains(pixel),
                   pixel, at);
}

void PictureView::PaintLine(const wxPoint& a, const wxPoint& b)
{
    ::PaintLine(shown, a, b, drawingColour);
    // The reduced copies below 100 percent are made again from the strokes.
    reduced.clear();
    const wxPoint topLeft = PictureToWindow(wxPoint(std::min(a.x, b.x), std::min(a.y, b.y)));
    const wxPoint bottomRight = PictureToWindow(wxPoint(std::max(a.x, b.x) + 1, std::max(a.y, b.y) + 1));
    RefreshRect(wxRect(topLeft, bottomRight).Inflate(1), false);
}

void PictureView::EndStroke()
{
    drag = Drag::None;
    lastPoint = strokePoint;
    if (HasCapture())
        ReleaseMouse();
    Notify(EVT_PICTURE_STROKE);
}

void PictureView::ShowUses(const wxColour& colour)
{
    usesColour = colour;
    usesTimer.StartOnce(kUsesMilliseconds);
    Refresh(false);
}

void PictureView::OnLeave(wxMouseEvent& event)
{
    if (drag == Drag::None)
        SetPointer(false, pointerPixel);
    event.Skip();
}

void PictureView::OnCaptureLost(wxMouseCaptureLostEvent&)
{
    if (drag == Drag::Paint)
    {
        // What the stroke painted so far is kept as its step.
        EndStroke();
        return;
    }
    // The capture is already gone: end the drag with what it has made.
    drag = Drag::None;
    Notify(EVT_PICTURE_SELECTION);
}

void PictureView::EndDrag()
{
    drag = Drag::None;
    if (HasCapture())
        ReleaseMouse();
    Notify(EVT_PICTURE_SELECTION);
}

void PictureView::OnWheel(wxMouseEvent& event)
{
    // The toolkit would scroll one unit, one pixel, a line. A fine wheel
    // turns in parts of a notch; they add up.
    wheelRotation += event.GetWheelRotation();
    const int notches = wheelRotation / std::max(1, event.GetWheelDelta());
    wheelRotation -= notches * event.GetWheelDelta();
    const int lines = notches * event.GetLinesPerAction();
    if (lines == 0)
        return;
    const wxPoint at = GetViewStart();
    if (event.GetWheelAxis() == wxMOUSE_WHEEL_HORIZONTAL)
        Scroll(at.x + lines * kScrollLine, at.y);
    else
        Scroll(at.x, at.y - lines * kScrollLine);
    UpdatePointer();
}

void PictureView::OnKeyDown(wxKeyEvent& event)
{
    const wxPoint at = GetViewStart();
    switch (event.GetKeyCode())
    {
    case WXK_LEFT: Scroll(at.x - kScrollLine, at.y); return;
    case WXK_RIGHT: Scroll(at.x + kScrollLine, at.y); return;
    case WXK_UP: Scroll(at.x, at.y - kScrollLine); return;
    case WXK_DOWN: Scroll(at.x, at.y + kScrollLine); return;
    default: break;
    }
    if (event.GetKeyCode() != WXK_ESCAPE || (!HasSelection() && drag == Drag::None))
    {
        event.Skip();
        return;
    }
    if (drag == Drag::Paint)
        return;
    if (drag != Drag::None)
        EndDrag();
    ClearSelection();
}

void PictureView::SetPointer(bool over, const wxPoint& pixel)
{
    if (over == pointerOver && (!over || pixel == pointerPixel))
        return;
    pointerOver = over;
    pointerPixel = pixel;
    Notify(EVT_PICTURE_POINTER);
}

void PictureView::ShowCursor(wxStockCursor cursor)
{
    if (cursor == cursorShown)
        return;
    cursorShown = cursor;
    SetCursor(wxCursor(cursor));
}

void PictureView::ShowCursor(const wxCursor& cursor, int kind)
{
    if (kind == cursorShown)
        return;
    cursorShown = kind;
    SetCursor(cursor);
}

// ---------------------------------------------------------------------------
// Painting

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

bool PictureView::ReduceMore(long long work) const
{
    if (!shown.IsOk())
        return false;
    // One copy for each step below 100 percent.
    size_t levels = 0;
    for (int z = kMinZoom; z < 100; z *= 2)
        ++levels;
    while (work > 0)
    {
        if (reduced.empty() || reducedRows == reduced.back().GetHeight())
        {
            if (reduced.size() == levels)
                return false;
            const wxImage& from = reduced.empty() ? shown : reduced.back();
            if (from.GetWidth() < 2 || from.GetHeight() < 2)
                return false;
            wxImage half(from.GetWidth() / 2, from.GetHeight() / 2, false);
            if (from.HasAlpha())
                half.SetAlpha();
            reduced.push_back(half);
            reducedRows = 0;
        }
        wxImage& half = reduced.back();
        const int rows = static_cast<int>(std::clamp<long long>(work / (4LL * half.GetWidth()), 1, half.GetHeight()));
        const int y0 = reducedRows, y1 = std::min(half.GetHeight(), y0 + rows);
        if (reduced.size() > 1)
            HalveRows(reduced[reduced.size() - 2], 0, half, y0, y1);
        else if (!markNotInPalette)
            HalveRows(shown, 0, half, y0, y1);
        else
        {
            // The marks are made before the averaging, as a paint at 100
            // percent would show them.
            wxImage band = shown.GetSubImage(wxRect(0, 2 * y0, shown.GetWidth(), 2 * (y1 - y0)));
            HighlightInvalid(band, notInPalette);
            HalveRows(band, 2 * y0, half, y0, y1);
        }
        reducedRows = y1;
        work -= 4LL * half.GetWidth() * (y1 - y0);
    }
    return true;
}

const wxImage& PictureView::Reduced() const
{
    size_t level = 0;
    for (int z = zoom; z < 100; z *= 2)
        ++level;
    // What idle moments have not made yet is made now.
    while ((reduced.size() < level || (reduced.size() == level && reducedRows < reduced.back().GetHeight())) &&
           ReduceMore(std::numeric_limits<long long>::max()))
    {
    }
    return reduced[level - 1];
}

void PictureView::OnIdle(wxIdleEvent& event)
{
    // Made ahead, so that the first step below 100 percent is quick too.
    if (ReduceMore(kIdleWork))
        event.RequestMore();
    event.Skip();
}

wxBitmap PictureView::Render(const wxRect& area, wxPoint* at) const
{
    if (zoom < 100)
    {
        // Below 100 percent each screen pixel is a pixel of the reduced copy.
        const wxImage& small = Reduced();
        const wxRect part = wxRect(area).Intersect(wxRect(small.GetSize()));
        if (part.IsEmpty())
            return wxBitmap();
        if (at)
            *at = part.GetPosition();
        return wxBitmap(small.GetSubImage(part));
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
