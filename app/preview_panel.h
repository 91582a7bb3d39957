// The preview beside the view: the whole picture, at the size the game
// shows a unit, or fitted with the view's part outlined.
#pragma once

#include <wx/bitmap.h>
#include <wx/dc.h>
#include <wx/window.h>

#include "app/picture_view.h"

class PreviewPanel : public wxWindow
{
public:
    PreviewPanel(wxWindow* parent, PictureView* view);

    // A picture no larger than a unit shows at 100 and 200 percent, as the
    // game shows it; a larger one is fitted into the panel, never enlarged.
    bool ShowsUnit() const;
    // Where a copy of the picture is drawn in the panel: copy 0 is the
    // 100 percent or fitted one, copy 1 the 200 percent one of a unit.
    // Empty without a picture or such a copy.
    wxRect PictureRect(int copy) const;
    // The view's part of a larger picture on the fitted copy; empty for a
    // unit, which shows whole anyway.
    wxRect ViewOutline() const;
    // Draws the panel as a paint does: the picture as the view has it now,
    // a pencil stroke under way included.
    void Draw(wxDC& dc) const;

private:
    // Called by every paint of the view: a change of its picture or of its
    // place repaints the preview too.
    void Follow();
    // The copies, made again only when the picture or the room changed.
    void MakeCopies() const;
    // Moves the view so that the picture point under the panel's point is
    // in its middle.
    void MoveViewTo(const wxPoint& position);
    void OnPaint(wxPaintEvent& event);
    void OnLeftDown(wxMouseEvent& event);
    void OnMotion(wxMouseEvent& event);
    void OnLeftUp(wxMouseEvent& event);

    PictureView* view;
    // What the copies were made of: the view's change count and picture
    // size, and the panel's size.
    mutable unsigned long madeOf = ~0ul;
    mutable wxSize madeFor, madeIn;
    mutable wxBitmap copies[2];
    // What the last paint showed, so that a paint of the view that changed
    // neither repaints nothing here.
    unsigned long shownChanges = ~0ul;
    wxRect shownOutline;
};
