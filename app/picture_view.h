// The scrolled view that shows the picture at the chosen zoom, and the
// rectangle the user selects on it.
#pragma once

#include <memory>
#include <vector>

#include <wx/bitmap.h>
#include <wx/dc.h>
#include <wx/event.h>
#include <wx/image.h>
#include <wx/scrolwin.h>
#include <wx/timer.h>

#include "app/tool_kind.h"
#include "app/tools.h"
#include "app/zoom_cache.h"
#include "ops/game_palette.h"

// Sent (as command events, so they reach the main window) when the selection
// changes, also at every step of a drag, and when the pointer moves onto,
// over or off the picture.
wxDECLARE_EVENT(EVT_PICTURE_SELECTION, wxCommandEvent);
wxDECLARE_EVENT(EVT_PICTURE_POINTER, wxCommandEvent);
// Sent when a pencil stroke ends (the stroked picture is StrokePicture()),
// and when the picker (or Alt with the pencil) is clicked on a pixel: the
// event's int is its x, its extra long its y.
wxDECLARE_EVENT(EVT_PICTURE_STROKE, wxCommandEvent);
wxDECLARE_EVENT(EVT_PICTURE_PICK, wxCommandEvent);
// Sent when the fill tool is clicked on a pixel (FillPoint(); with Shift,
// FillEverywhere()).
wxDECLARE_EVENT(EVT_PICTURE_FILL, wxCommandEvent);
// Sent when a Ctrl+drag of the selection ends that moved it: its pixels go
// from MovedFrom() to the selection, the drawing colour left behind.
wxDECLARE_EVENT(EVT_PICTURE_MOVE, wxCommandEvent);

class PictureView : public wxScrolledWindow
{
    wxDECLARE_EVENT_TABLE();

public:
    explicit PictureView(wxWindow* parent);
    ~PictureView() override;

    // A newly opened picture: at 100 percent, its top-left corner in view,
    // without a selection.
    void OpenPicture(const wxImage& picture);
    // The picture after a change, at the same zoom. A picture of the same size
    // keeps the scroll position and the selection; one of another size
    // (cropped, turned, resized) starts at its top-left, without a selection.
    void ShowPicture(const wxImage& picture);

    // The zoom steps in percent: 25 to 800 for every picture, and 1600 and
    // 3200 for a small one.
    static const int kZoomSteps[];
    static const size_t kZoomStepCount;
    // A picture no longer than this on either side is small: a unit (160 by
    // 80) and sheets of a few units zoom to 3200 percent, where a unit fills
    // the screen.
    static constexpr int kSmallPictureSide = 512;
    int MaxZoom() const;
    // Zooming by keys, menu or toolbar keeps the picture pixel at the centre
    // of the view where it is; the second form keeps the one under the given
    // point of the view (the pointer's, for the wheel). Each returns false,
    // changing nothing, at a limit or without a picture.
    bool ZoomIn();
    bool ZoomOut();
    bool ZoomInAt(const wxPoint& fixed);
    bool ZoomOutAt(const wxPoint& fixed);
    // Any of the zoom steps, keeping the centre; false when it is already
    // shown, out of range or there is no picture.
    bool SetZoom(int newZoom);
    bool CanZoomIn() const;
    bool CanZoomOut() const;
    // The largest step at which the whole picture fits in the view; when
    // none does, the largest percent below the steps that fits (at least 1).
    // Zooming in from there goes to the first step.
    int FitZoom() const;

    // A line of a picture pixel's edges, drawn from 400 percent up.
    static constexpr int kGridMinZoom = 400;
    void ShowGrid(bool show);
    bool IsGridShown() const { return grid; }
    // Marks the pixels whose colour is not in the palette (null: none), on
    // the screen only; the picture stays as it is.
    void ShowNotInPalette(const GamePalette* palette);

    // What a press on the picture does: select a rectangle, paint with the
    // drawing colour, pick the colour under the pointer, or fill an area
    // with the drawing colour (app/tools.h). Ctrl or Alt with the pencil or
    // the fill picks.
    using Tool = ToolKind;
    void SetTool(Tool tool);
    Tool GetTool() const { return tool; }
    void SetDrawingColour(const wxColour& colour) { drawingColour = colour; }
    const wxColour& DrawingColour() const { return drawingColour; }
    // The pixel the fill was clicked on, and whether Shift asked for every
    // pixel of its colour; AskFill (for the fill tool) sets them and tells
    // the window.
    const wxPoint& FillPoint() const { return fillPoint; }
    bool FillEverywhere() const { return fillEverywhere; }
    void AskFill(const wxPoint& pixel, bool everywhere);
    // The picture as the last stroke left it, for the window to make a step of.
    const wxImage& StrokePicture() const { return shown; }
    // Where the pixels of the last Ctrl+drag came from; AskMove (for the
    // selection tool) sets it and tells the window.
    const wxRect& MovedFrom() const { return movedFrom; }
    void AskMove(const wxRect& from);
    // Outlines the pixels of this colour for a moment.
    void ShowUses(const wxColour& colour);
    bool IsShowingUses() const { return usesTimer.IsRunning(); }

    // A line shown in the middle of the view while it has no picture.
    void SetHint(const wxString& text) { hint = text; }

    int GetZoom() const { return zoom; }
    // Counts the changes of the picture on show, each point of a pencil
    // stroke included, for what follows it (the preview).
    unsigned long GetChanges() const { return changes; }
    // The picture pixels the view shows, whole or in part; empty when it
    // shows none.
    wxRect GetVisiblePixels() const;
    // Scrolls so that the picture pixel is in the middle of the view, as far
    // as the picture lets it.
    void ShowAround(const wxPoint& pixel);
    // The size of the picture at the zoom; empty when nothing is shown.
    wxSize GetDisplaySize() const { return displaySize; }

    // The selection in picture pixels; empty when there is none.
    const wxRect& GetSelection() const { return selection; }
    bool HasSelection() const { return !selection.IsEmpty(); }
    // Whether a tool's drag is on (a selection drawn or a stroke painted).
    bool IsSelecting() const { return dragTool != nullptr; }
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

    // What the tools work with. The picture pixel under a window position,
    // and the corner between pixels nearest to it; neither is limited to the
    // picture.
    wxPoint PixelAt(const wxPoint& position) const;
    wxPoint CornerNearest(const wxPoint& position) const;
    // Which corner of the selection is near the window position: 0 to 3
    // (top-left, top-right, bottom-right, bottom-left), or -1.
    int CornerAt(const wxPoint& position) const;
    const wxImage& Picture() const { return shown; }
    // A stroke paints a copy of the picture of its own, PaintedPicture();
    // ShowPainted shows the pixels it has changed.
    void BeginPainting();
    wxImage& PaintedPicture() { return shown; }
    void ShowPainted(const wxRect& pixels);
    void ShowCursor(wxStockCursor cursor);
    void ShowCursor(const wxCursor& cursor, int kind);
    void SetPointer(bool over, const wxPoint& pixel);
    void Notify(const wxEventType& type);

private:
    void DrawUses(wxDC& dc, const wxPoint& origin, const wxRect& visible) const;

    // Shows the picture at the zoom with the given scroll position (in window
    // pixels, kept within the range).
    void Place(int newZoom, wxPoint scroll);
    // Zooms keeping the picture point under fixed (a point of the view).
    bool ZoomAt(int newZoom, const wxPoint& fixed);
    // The readout follows a change of picture or zoom, the pointer where it
    // is now, over the view or not.
    void UpdatePointer();
    // Top-left corner of the picture at the zoom in the unscrolled window.
    wxPoint BitmapOrigin() const;
    bool IsShowing() const { return displaySize.x > 0 && displaySize.y > 0; }
    // The part of the picture at the zoom that covers area (relative to the
    // picture's top-left corner at the zoom), starting on a picture pixel
    // (below 100 percent, on a pixel of the reduced copy); at, when given, is
    // where that pixel lands.
    wxBitmap Render(const wxRect& area, wxPoint* at = nullptr) const;
    // The not-in-palette marks to show; null for none.
    const GamePalette* Marks() const { return markNotInPalette ? &notInPalette : nullptr; }
    void OnIdle(wxIdleEvent& event);
    // Ends the drag of the tool that has one; Escape cancels it.
    void FinishDrag(bool cancelled = false);
    // A picture of another size: the tools forget the last one.
    void ForgetInTools();

    void OnLeftDown(wxMouseEvent& event);
    void OnLeftUp(wxMouseEvent& event);
    void OnMotion(wxMouseEvent& event);
    void OnLeave(wxMouseEvent& event);
    void OnCaptureLost(wxMouseCaptureLostEvent& event);
    void OnKeyDown(wxKeyEvent& event);
    void OnWheel(wxMouseEvent& event);

    // The picture on show: a shared, never altered reference to the pixels.
    wxImage shown;
    // The picture at the zooms below 100 percent.
    mutable ZoomCache reduced;
    // The picture's size at the zoom; empty before the first picture or when
    // the zoom would make it empty. Only the part of it that a paint needs is
    // ever made into a bitmap.
    wxSize displaySize;
    int zoom = 100;
    unsigned long changes = 0;

    wxRect selection;
    // One of each tool, in the order of ToolKind; the one in use, and the
    // one whose drag is on.
    std::vector<std::unique_ptr<PictureTool>> tools;
    Tool tool = Tool::Select;
    PictureTool* dragTool = nullptr;
    // The picture pixel under the pointer, for the readout.
    bool pointerOver = false;
    wxPoint pointerPixel;
    int cursorShown = wxCURSOR_NONE;
    wxColour drawingColour;
    wxPoint fillPoint;
    bool fillEverywhere = false;
    wxRect movedFrom;
    // The colour whose pixels are outlined until the timer ends it.
    wxColour usesColour;
    wxTimer usesTimer;
    wxString hint;
    bool grid = false;
    // What the wheel has turned that is not yet a whole notch.
    int wheelRotation = 0;
    // A copy: the window's palette may be replaced while it is shown.
    GamePalette notInPalette;
    bool markNotInPalette = false;
};
