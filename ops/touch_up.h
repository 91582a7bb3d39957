// The touch-up work of a drawing session: fill an area, replace a colour,
// paste a picture in, move pixels. Each leaves the picture it is given as
// it is and returns the new one, for the window to make one step of.
#pragma once

#include <wx/gdicmn.h>
#include <wx/image.h>

struct PixelColor
{
    unsigned char r = 0, g = 0, b = 0;

    bool operator==(const PixelColor& o) const { return r == o.r && g == o.g && b == o.b; }
    bool operator!=(const PixelColor& o) const { return !(*this == o); }
};

PixelColor ColorAt(const wxImage& picture, const wxPoint& at);

struct TouchUpResult
{
    // The new picture; the one given, sharing its pixels, when nothing
    // changed.
    wxImage picture;
    // How many pixels changed; 0 means no step to make.
    long long changed = 0;
};

// Paints the area of at's exact colour that is 4-connected to at (through
// the pixels above, below, left and right). Nothing changes when at lies
// outside the picture or already has the colour.
TouchUpResult FillArea(const wxImage& picture, const wxPoint& at, PixelColor color);

// Paints every pixel of colour from with colour to; inside area only when
// it is not empty (it is clipped to the picture).
TouchUpResult ReplaceColor(const wxImage& picture, PixelColor from, PixelColor to, const wxRect& area = wxRect());

// Puts pasted into the picture with its top-left corner at at; what falls
// outside the picture is left out. Pixels of pasted that are masked or less
// than half opaque let the picture show through; the others are taken as
// they are, without blending, so that palette colours stay palette colours.
TouchUpResult PastePicture(const wxImage& picture, const wxImage& pasted, const wxPoint& at);

// Moves the pixels of area (clipped to the picture) by offset, painting
// where they were with behind; what lands outside the picture is lost.
TouchUpResult MovePixels(const wxImage& picture, const wxRect& area, const wxPoint& offset, PixelColor behind);
