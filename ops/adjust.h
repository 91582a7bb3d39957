// Picture adjustments that need no display.
#pragma once

#include <wx/image.h>
#include <wx/palette.h>

#include "ops/game_palette.h"

wxImage FlipPicture(const wxImage& picture, bool horizontally);
// The picture turned a quarter turn; an attached palette is kept.
wxImage RotatePicture(const wxImage& picture, bool clockwise);
wxImage GrayscalePicture(const wxImage& picture);

// The part of the picture inside the rectangle, which must lie wholly within
// it and be at least one pixel wide and high; an invalid image otherwise (or
// when memory runs out). Cropping changes no colour, so an attached palette
// is kept.
wxImage CropPicture(const wxImage& picture, const wxRect& area);

struct ResizeResult
{
    wxImage picture;
    bool bordered = false; // a border was added; the margins below are new
    int marginX = 0;
    int marginY = 0;
};
// Fits the picture into the standard size and pads it with a plain border.
ResizeResult ResizeToStandard(const wxImage& picture);
// The size a width x height picture is scaled to before its border: the
// standard size's scale on the side that limits, the other side truncated
// (a picture of exactly the standard shape fills it); a smaller picture
// keeps its size, and no side is less than 1.
wxSize FittedSize(int width, int height);

// Stretches the luminance to the full range, in place. Returns false, with
// the picture unchanged, when the working buffer cannot be allocated.
bool IncreaseContrast(wxImage& picture);

// The pixels that a unit picture may not have: those whose colour is not in
// the palette, and those whose colour stands only at reserved entries.
struct InvalidPixels
{
    int notInPalette = 0;
    int onReserved = 0;
    int Total() const { return notInPalette + onReserved; }
};

// Marks every invalid pixel; returns how many of each kind there are.
InvalidPixels HighlightInvalid(wxImage& picture, const GamePalette& palette);
// Counts them without changing anything.
InvalidPixels CountInvalid(const wxImage& picture, const GamePalette& palette);
