/*
 * Walks the line in whole-pixel steps with integer arithmetic and stores the colour's three bytes
 * wherever the walk is inside the picture.
 */
#include "ops/paint.h"

#include <cstdlib>

void PaintLine(wxImage& picture, const wxPoint& a, const wxPoint& b, const wxColour& colour)
{
    const int dx = std::abs(b.x - a.x), dy = -std::abs(b.y - a.y);
    const int sx = a.x < b.x ? 1 : -1, sy = a.y < b.y ? 1 : -1;
    int error = dx + dy;
    wxPoint p = a;
    const wxRect inside(picture.GetSize());
    unsigned char* data = picture.GetData();
    for (;;)
    {
        if (inside.Contains(p))
        {
            unsigned char* at = data + (static_cast<size_t>(p.y) * picture.GetWidth() + p.x) * 3;
            at[0] = colour.Red();
            at[1] = colour.Green();
            at[2] = colour.Blue();
        }
        if (p == b)
            break;
        // Both tests use the value from before either step, so one pass can move diagonally: (0,0)
        // to (3,1) visits (1,0), (2,1), (3,1).
        const int twice = 2 * error;
        if (twice >= dy)
        {
            error += dy;
            p.x += sx;
        }
        if (twice <= dx)
        {
            error += dx;
            p.y += sy;
        }
    }
}
