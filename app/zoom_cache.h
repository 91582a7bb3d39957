// The picture at 50 and 25 percent, for the zooms below 100: each pixel the
// average of two by two of the size above, made a block of rows at a time
// in idle moments, or at once when a paint needs a copy first. A third of
// the picture's memory, and quick to draw from. Needs no display.
#pragma once

#include <cstddef>
#include <vector>

#include <wx/gdicmn.h>
#include <wx/image.h>

#include "ops/game_palette.h"

class ZoomCache
{
public:
    // How many copies there are: one for each zoom step below 100 percent.
    explicit ZoomCache(size_t levels) : levels(levels) {}

    // The picture, or the marks on it, changed: the copies are made again.
    void Clear()
    {
        copies.clear();
        rows = 0;
    }
    // Makes more of the copies of picture, about work picture pixels'
    // worth; marks, when given, are the not-in-palette marks, made before
    // the averaging as a paint at 100 percent would show them. Returns false
    // when the copies are complete.
    bool MakeMore(const wxImage& picture, const GamePalette* marks, long long work);
    // The copy of a level (1: 50 percent, 2: 25 percent), made now as far as
    // idle moments have not made it.
    const wxImage& Copy(const wxImage& picture, const GamePalette* marks, size_t level);

    // The part of the picture at a zoom below 100 percent that covers area
    // (relative to the picture's top-left corner at the zoom); at, when
    // given, is where it lands. Below the smallest step the smallest copy is
    // scaled down. Empty when nothing of the picture is there.
    wxImage Part(const wxImage& picture, const GamePalette* marks, int zoom, const wxRect& area, wxPoint* at);

private:
    // The copy a zoom is drawn from: 1 for 50 percent, 2 for 25 and below.
    size_t Level(int zoom) const;

    size_t levels;
    // All but the last are complete; rows of the last are.
    std::vector<wxImage> copies;
    int rows = 0;
};
