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

wxDEFINE_EVENT(EVT_PICTURE_SELECTION, wxCommandEvent);
wxDEFINE_EVENT(EVT_PICTURE_POINTER, wxCommandEvent);
wxDEFINE_EVENT(EVT_PICTURE_STROKE, wxCommandEvent);
wxDEFINE_EVENT(EVT_PICTURE_PICK, wxCommandEvent);
wxDEFINE_EVENT(EVT_PICTURE_FILL, wxCommandEvent);
wxDEFINE_EVENT(EVT_PICTURE_MOVE, wxCommandEvent);

namespace {

constexpr int kMinZoom = 25;
// Fit to window goes below the steps, down to this.
constexpr int kMinFitZoom = 1;
// One reduced copy for each step below 100 percent.
constexpr size_t ReducedLevels()
{
    size_t levels = 0;
    for (int z = kMinZoom; z < 100; z *= 2)
        ++levels;
    return levels;
}
constexpr int kMaxLargePictureZoom = 800;

// How far one notch of the wheel or an arrow key scrolls, in window pixels:
// the scroll unit is one pixel, so that a zoom can keep a picture pixel
// exactly where it was.
constexpr int kScrollLine = 20;

// How far, in window pixels, the pointer may be from a corner of the
// selection to take hold of it.
constexpr int kCornerReach = 5;

// How long the pixels of a palette entry stay outlined.
constexpr int kUsesMilliseconds = 1500;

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
                       wxSUNKEN_BORDER | wxHSCROLL | wxVSCROLL | wxTAB_TRAVERSAL | wxFULL_REPAINT_ON_RESIZE, "panel"),
      reduced(ReducedLevels())
{
    // No scroll range until a picture is shown.
    SetScrollbars(1, 1, 0, 0);
    for (const ToolInfo& info : kToolInfo)
        tools.push_back(info.make());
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
    ++changes;
    reduced.Clear();
    ForgetInTools();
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
        ForgetInTools();
    }
    shown = picture;
    ++changes;
    reduced.Clear();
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
    // The room without scroll bars, which go once the picture fits.
    const wxSize room = GetSize() - GetWindowBorderSize();
    const auto fits = [&](int z) {
        return static_cast<long long>(shown.GetWidth()) * z / 100 <= room.x &&
               static_cast<long long>(shown.GetHeight()) * z / 100 <= room.y;
    };
    for (size_t i = kZoomStepCount; i-- > 0;)
        if (kZoomSteps[i] <= MaxZoom() && fits(kZoomSteps[i]))
            return kZoomSteps[i];
    // Below the steps any percent will do, so that a large photograph is
    // seen whole in any window.
    int fit = kMinZoom - 1;
    while (fit > kMinFitZoom && !fits(fit))
        --fit;
    return fit;
}

bool PictureView::ZoomAt(int newZoom, const wxPoint& fixed)
{
    if (!shown.IsOk() || newZoom == zoom || newZoom < kMinFitZoom || newZoom > MaxZoom())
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
    // From a fitted zoom below the steps, the first step.
    return CanZoomIn() && ZoomAt(zoom < kMinZoom ? kMinZoom : zoom * 2, fixed);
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
    reduced.Clear();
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

wxRect PictureView::GetVisiblePixels() const
{
    if (!IsShowing())
        return wxRect();
    const wxPoint from = CalcUnscrolledPosition(wxPoint(0, 0)) - BitmapOrigin();
    const wxPoint to = from + GetClientSize();
    const auto pixel = [&](int at, bool up) {
        const long long p = static_cast<long long>(std::max(0, at)) * 100;
        return static_cast<int>(up ? (p + zoom - 1) / zoom : p / zoom);
    };
    const wxRect part(wxPoint(pixel(from.x, false), pixel(from.y, false)),
                      wxPoint(pixel(to.x, true) - 1, pixel(to.y, true) - 1));
    return part.Intersect(wxRect(shown.GetSize()));
}

void PictureView::ShowAround(const wxPoint& pixel)
{
    if (!IsShowing())
        return;
    const wxSize client = GetClientSize();
    // Scroll keeps the position below the end of the range (and takes -1
    // for "as it is").
    Scroll(std::max(0, static_cast<int>((2LL * pixel.x + 1) * zoom / 200 - client.x / 2)),
           std::max(0, static_cast<int>((2LL * pixel.y + 1) * zoom / 200 - client.y / 2)));
    UpdatePointer();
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
    if (!IsShowing() || dragTool)
        return;
    PictureTool& active = *tools[static_cast<size_t>(tool)];
    if (!active.Press(*this, event))
        return;
    dragTool = &active;
    CaptureMouse();
}

void PictureView::OnMotion(wxMouseEvent& event)
{
    if (dragTool)
    {
        dragTool->Drag(*this, event);
        return;
    }
    const wxPoint position = event.GetPosition();
    const wxPoint pixel = PixelAt(position);
    const bool over = IsShowing() && wxRect(shown.GetSize()).Contains(pixel);
    SetPointer(over, pixel);
    tools[static_cast<size_t>(tool)]->ShowCursor(*this, over, pixel, position);
}

void PictureView::OnLeftUp(wxMouseEvent&)
{
    if (dragTool)
        FinishDrag();
}

void PictureView::FinishDrag(bool cancelled)
{
    PictureTool* ended = dragTool;
    dragTool = nullptr;
    if (HasCapture())
        ReleaseMouse();
    if (cancelled)
        ended->Cancel(*this);
    else
        ended->Release(*this);
}

void PictureView::SetTool(Tool newTool)
{
    if (dragTool && dragTool->EndsOnToolChange())
        FinishDrag();
    tool = newTool;
    const wxPoint at = ScreenToClient(wxGetMousePosition());
    const wxPoint pixel = PixelAt(at);
    const bool over = IsShowing() && wxRect(GetClientSize()).Contains(at) && wxRect(shown.GetSize()).Contains(pixel);
    tools[static_cast<size_t>(tool)]->ShowCursor(*this, over, pixel, at);
}

void PictureView::ForgetInTools()
{
    for (const std::unique_ptr<PictureTool>& each : tools)
        each->Forget();
}

void PictureView::AskFill(const wxPoint& pixel, bool everywhere)
{
    fillPoint = pixel;
    fillEverywhere = everywhere;
    Notify(EVT_PICTURE_FILL);
}

void PictureView::AskMove(const wxRect& from)
{
    movedFrom = from;
    Notify(EVT_PICTURE_MOVE);
}

void PictureView::BeginPainting()
{
    shown = shown.Copy();
}

void PictureView::ShowPainted(const wxRect& pixels)
{
    // The reduced copies below 100 percent are made again from the strokes.
    reduced.Clear();
    ++changes;
    const wxPoint topLeft = PictureToWindow(pixels.GetTopLeft());
    const wxPoint bottomRight = PictureToWindow(pixels.GetBottomRight() + wxPoint(1, 1));
    RefreshRect(wxRect(topLeft, bottomRight).Inflate(1), false);
}

void PictureView::ShowUses(const wxColour& colour)
{
    usesColour = colour;
    usesTimer.StartOnce(kUsesMilliseconds);
    Refresh(false);
}

void PictureView::OnLeave(wxMouseEvent& event)
{
    if (!dragTool)
        SetPointer(false, pointerPixel);
    event.Skip();
}

void PictureView::OnCaptureLost(wxMouseCaptureLostEvent&)
{
    // The capture is already gone: the drag ends with what it has made (a
    // stroke so far is kept as its step).
    if (dragTool)
        FinishDrag();
    else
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
    if (event.GetKeyCode() != WXK_ESCAPE || (!HasSelection() && !dragTool))
    {
        event.Skip();
        return;
    }
    if (dragTool)
    {
        if (!dragTool->EndsOnEscape())
            return;
        FinishDrag(true);
    }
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

void PictureView::OnIdle(wxIdleEvent& event)
{
    // Made ahead, so that the first step below 100 percent is quick too.
    if (reduced.MakeMore(shown, Marks(), kIdleWork))
        event.RequestMore();
    event.Skip();
}
