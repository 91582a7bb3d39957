// The scrolled view that shows the picture at the chosen zoom.
#pragma once

#include <wx/bitmap.h>
#include <wx/image.h>
#include <wx/scrolwin.h>

class PictureView : public wxScrolledWindow
{
    wxDECLARE_EVENT_TABLE();

public:
    explicit PictureView(wxWindow* parent);

    // Shows the picture at the given zoom in percent. The display bitmap is
    // always scaled from the picture itself, never from the previous bitmap.
    void ShowPicture(const wxImage& picture, int newZoom);
    void ShowPicture(const wxImage& picture) { ShowPicture(picture, zoom); }

    // The zoom steps are 25, 50, 100, 200, 400 and 800 percent. Each of these
    // returns false, changing nothing, at a limit or without a picture.
    bool ZoomIn();
    bool ZoomOut();
    bool CanZoomIn() const;
    bool CanZoomOut() const;

    int GetZoom() const { return zoom; }
    const wxBitmap& GetDisplayBitmap() const { return displayBitmap; }

    void OnPaintView(wxPaintEvent& event);

private:
    // The picture on show: a shared, never altered reference to the pixels.
    wxImage shown;
    // The picture scaled to the zoom; not valid before the first picture or
    // when the zoom would make it empty.
    wxBitmap displayBitmap;
    int zoom = 100;
};
