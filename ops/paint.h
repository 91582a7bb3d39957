// Painting on a picture's pixels, as the window's drawing tools do it.
#pragma once

#include <wx/colour.h>
#include <wx/gdicmn.h>
#include <wx/image.h>

// Paints the pixels of the line from a to b, both included, in colour: each
// step goes to one of the eight neighbours (Bresenham's line), and the
// points outside the picture are left out. The picture is written in place:
// the caller unshares it first.
void PaintLine(wxImage& picture, const wxPoint& a, const wxPoint& b, const wxColour& colour);
