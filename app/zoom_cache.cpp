#include "app/zoom_cache.h"

#include <algorithm>
#include <limits>

#include "ops/adjust.h"

namespace {

// Rows y0 to y1 of the picture at half its size, each pixel the average of
// two by two of from, whose row 0 is row firstRow of the whole picture. An
// odd last row or column is left out, as the zoom's size leaves it out. The
// toolkit's box averaging does the same for any ratio, several times slower.
void HalveRows(const wxImage& from, int firstRow, wxImage& half, int y0, int y1)
{
    const int w = half.GetWidth();
    const size_t stride = static_cast<size_t>(from.GetWidth());
    for (int y = y0; y < y1; ++y)
    {
        const size_t row = static_cast<size_t>(2 * y - firstRow);
        const unsigned char* top = from.GetData() + row * stride * 3;
        const unsigned char* bottom = top + stride * 3;
        unsigned char* out = half.GetData() + static_cast<size_t>(y) * w * 3;
        for (int x = 0; x < w * 3; x += 3)
            for (int c = 0; c < 3; ++c)
            {
                const int k = 2 * x + c;
                out[x + c] = static_cast<unsigned char>((top[k] + top[k + 3] + bottom[k] + bottom[k + 3] + 2) / 4);
            }
        if (!half.HasAlpha())
            continue;
        const unsigned char* alpha = from.GetAlpha() + row * stride;
        unsigned char* outAlpha = half.GetAlpha() + static_cast<size_t>(y) * w;
        for (int x = 0; x < w; ++x)
            outAlpha[x] = static_cast<unsigned char>(
                (alpha[2 * x] + alpha[2 * x + 1] + alpha[stride + 2 * x] + alpha[stride + 2 * x + 1] + 2) / 4);
    }
}

} // namespace

bool ZoomCache::MakeMore(const wxImage& picture, const GamePalette* marks, long long work)
{
    if (!picture.IsOk())
        return false;
    while (work > 0)
    {
        if (copies.empty() || rows == copies.back().GetHeight())
        {
            if (copies.size() == levels)
                return false;
            const wxImage& from = copies.empty() ? picture : copies.back();
            if (from.GetWidth() < 2 || from.GetHeight() < 2)
                return false;
            wxImage half(from.GetWidth() / 2, from.GetHeight() / 2, false);
            if (from.HasAlpha())
                half.SetAlpha();
            copies.push_back(half);
            rows = 0;
        }
        wxImage& half = copies.back();
        const int step = static_cast<int>(std::clamp<long long>(work / (4LL * half.GetWidth()), 1, half.GetHeight()));
        const int y0 = rows, y1 = std::min(half.GetHeight(), y0 + step);
        if (copies.size() > 1)
            HalveRows(copies[copies.size() - 2], 0, half, y0, y1);
        else if (!marks)
            HalveRows(picture, 0, half, y0, y1);
        else
        {
            // The marks are made before the averaging, as a paint at 100
            // percent would show them.
            wxImage band = picture.GetSubImage(wxRect(0, 2 * y0, picture.GetWidth(), 2 * (y1 - y0)));
            HighlightInvalid(band, *marks);
            HalveRows(band, 2 * y0, half, y0, y1);
        }
        rows = y1;
        work -= 4LL * half.GetWidth() * (y1 - y0);
    }
    return true;
}

const wxImage& ZoomCache::Copy(const wxImage& picture, const GamePalette* marks, size_t level)
{
    // What idle moments have not made yet is made now.
    while ((copies.size() < level || (copies.size() == level && rows < copies.back().GetHeight())) &&
           MakeMore(picture, marks, std::numeric_limits<long long>::max()))
    {
    }
    return copies[level - 1];
}

size_t ZoomCache::Level(int zoom) const
{
    // A fitted zoom below the steps is drawn from the smallest copy.
    const int minZoom = 100 >> levels;
    size_t level = 0;
    for (int z = std::max(zoom, minZoom); z < 100; z *= 2)
        ++level;
    return level;
}

wxImage ZoomCache::Part(const wxImage& picture, const GamePalette* marks, int zoom, const wxRect& area, wxPoint* at)
{
    const int minZoom = 100 >> levels;
    if (zoom < minZoom)
    {
        // Below the steps the smallest copy is scaled down to the zoom.
        const wxImage& small = Copy(picture, marks, Level(zoom));
        const auto toSmall = [&](int at, bool up) {
            const long long p = static_cast<long long>(at) * minZoom;
            return static_cast<int>(up ? (p + zoom - 1) / zoom : p / zoom);
        };
        const int x0 = toSmall(area.x, false), y0 = toSmall(area.y, false);
        const int x1 = std::min(toSmall(area.GetRight() + 1, true), small.GetWidth());
        const int y1 = std::min(toSmall(area.GetBottom() + 1, true), small.GetHeight());
        const int w = static_cast<int>(static_cast<long long>(x1 - x0) * zoom / minZoom);
        const int h = static_cast<int>(static_cast<long long>(y1 - y0) * zoom / minZoom);
        if (x1 <= x0 || y1 <= y0 || w <= 0 || h <= 0)
            return wxImage();
        if (at)
            *at = wxPoint(static_cast<int>(static_cast<long long>(x0) * zoom / minZoom),
                          static_cast<int>(static_cast<long long>(y0) * zoom / minZoom));
        return small.GetSubImage(wxRect(x0, y0, x1 - x0, y1 - y0)).Scale(w, h, wxIMAGE_QUALITY_BOX_AVERAGE);
    }
    // From the smallest step to 100 percent each screen pixel is a pixel of
    // the reduced copy.
    const wxImage& small = Copy(picture, marks, Level(zoom));
    const wxRect part = wxRect(area).Intersect(wxRect(small.GetSize()));
    if (part.IsEmpty())
        return wxImage();
    if (at)
        *at = part.GetPosition();
    return small.GetSubImage(part);
}
