// The scrolled view that shows the picture at the chosen zoom, and the
// rectangle the user selects on it.
#pragma once

#include <wx/bitmap.h>
#include <wx/dc.h>
#include <wx/event.h>
#include <wx/image.h>
#include <wx/scrolwin.h>

// Sent (as command events, so they reach the main window) when the selection
// changes, also at every step of a drag, and when the pointer moves onto,
// over or off the picture.
wxDECLARE_EVENT(EVT_PICTURE_SELECTION, wxCommandEvent);
wxDECLARE_EVENT(EVT_PICTURE_POINTER, wxCommandEvent);

class PictureView : public wxScrolledWindow
{
    wxDECLARE_EVENT_TABLE();

public:
    explicit PictureView(wxWindow* parent);
    ~PictureView() override;

    // Shows the picture at the given zoom in percent. The display bitmap is
    // always scaled from the picture itself, never from the previous bitmap.
    // A picture of another size clears the selection.
    void ShowPicture(const wxImage& picture, int newZoom);
    void ShowPicture(const wxImage& picture) { ShowPicture(picture, zoom); }

    // The zoom steps are 25, 50, 100, 200, 400 and 800 percent. Each of these
    // returns false, changing nothing, at a limit or without a picture.
    bool ZoomIn();
    bool ZoomOut();
    bool CanZoomIn() const;
    bool CanZoomOut() const;

    // A line shown in the middle of the view while it has no picture.
    void SetHint(const wxString& text) { hint = text; }

    int GetZoom() const { return zoom; }
    // The size of the picture at the zoom; empty when nothing is shown.
    wxSize GetDisplaySize() const { return displaySize; }
    // The whole picture at the zoom, as Copy puts it on the clipboard; the
    // null bitmap when nothing is shown or the bitmap would be too large for
    // the display system (32,767 pixels a side, 2^26 pixels in all).
    wxBitmap RenderDisplayBitmap() const;

    // The selection in picture pixels; empty when there is none.
    const wxRect& GetSelection() const { return selection; }
    bool HasSelection() const { return !selection.IsEmpty(); }
    bool IsSelecting() const { return drag != Drag::None; }
    void SetSelection(const wxRect& area);
    void SelectAll();
    void ClearSelection() { SetSelection(wxRect()); }

    // The picture pixel under the pointer; false when the pointer is not
    // over the picture.
    bool GetPointerPixel(wxPoint& pixel) const;

    // The window position (client coordinates) of a corner of picture
    // pixels: (0, 0) is the picture's top-left corner, (w, h) its
    // bottom-right one.
    wxPoint PictureToWindow(const wxPoint& corner) const;

    // Draws the picture and the selection on a device context whose origin
    // is the view's unscrolled top-left corner: the part of the picture
    // inside needed (in those coordinates), or all of the client area.
    void Draw(wxDC& dc, const wxRect& needed) const;
    void Draw(wxDC& dc) const { Draw(dc, wxRect(CalcUnscrolledPosition(wxPoint(0, 0)), GetClientSize())); }

    void OnPaintView(wxPaintEvent& event);

private:
    enum class Drag
    {
        None,
        Create, // a new rectangle from the anchor to the pointer
        Resize, // a corner follows the pointer, the opposite corner stays
        Move,
    };

    // Top-left corner of the display bitmap in the unscrolled window.
    wxPoint BitmapOrigin() const;
    bool IsShowing() const { return displaySize.x > 0 && displaySize.y > 0; }
    // The part of the picture at the zoom that covers area (relative to the
    // picture's top-left corner at the zoom), starting on a picture pixel;
    // at, when given, is where that pixel lands.
    wxBitmap Render(const wxRect& area, wxPoint* at = nullptr) const;
    // The picture pixel under a window position, and the corner between
    // pixels nearest to it; neither is limited to the picture.
    wxPoint PixelAt(const wxPoint& position) const;
    wxPoint CornerNearest(const wxPoint& position) const;
    void ShowCursor(wxStockCursor cursor);
    // Which corner of the selection is near the window position: 0 to 3
    // (top-left, top-right, bottom-right, bottom-left), or -1.
    int CornerAt(const wxPoint& position) const;
    // The rectangle from the anchor to the point, kept inside the picture,
    // with the unit's 2:1 proportion unless free.
    wxRect SpanFromAnchor(const wxPoint& point, bool free) const;
    void SetPointer(bool over, const wxPoint& pixel);
    void Notify(const wxEventType& type);

    void OnLeftDown(wxMouseEvent& event);
    void OnLeftUp(wxMouseEvent& event);
    void OnMotion(wxMouseEvent& event);
    void OnLeave(wxMouseEvent& event);
    void OnCaptureLost(wxMouseCaptureLostEvent& event);
    void OnKeyDown(wxKeyEvent& event);
    void EndDrag();

    // The picture on show: a shared, never altered reference to the pixels.
    wxImage shown;
    // The picture's size at the zoom; empty before the first picture or when
    // the zoom would make it empty. Only the part of it that a paint needs is
    // ever made into a bitmap.
    wxSize displaySize;
    int zoom = 100;

    wxRect selection;
    Drag drag = Drag::None;
    // The fixed corner of a new or resized rectangle, in picture pixels.
    wxPoint anchor;
    // Where a move started, and the selection at that moment.
    wxPoint moveStart;
    wxRect moveFrom;
    // The picture pixel under the pointer, for the readout.
    bool pointerOver = false;
    wxPoint pointerPixel;
    wxStockCursor cursorShown = wxCURSOR_NONE;
    wxString hint;
};
