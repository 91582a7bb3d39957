#include "ops/touch_up.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

unsigned char* PixelIn(unsigned char* data, int width, int x, int y)
{
    return data + (static_cast<size_t>(y) * width + x) * 3;
}

const unsigned char* PixelIn(const unsigned char* data, int width, int x, int y)
{
    return data + (static_cast<size_t>(y) * width + x) * 3;
}

bool Is(const unsigned char* p, PixelColor c)
{
    return p[0] == c.r && p[1] == c.g && p[2] == c.b;
}

void Put(unsigned char* p, PixelColor c)
{
    p[0] = c.r;
    p[1] = c.g;
    p[2] = c.b;
}

// How many pixels of area differ between two pictures of the same size.
long long CountDifferences(const wxImage& a, const wxImage& b, const wxRect& area)
{
    const int width = a.GetWidth();
    long long count = 0;
    for (int y = area.y; y < area.GetBottom() + 1; ++y)
    {
        const unsigned char* p = PixelIn(a.GetData(), width, area.x, y);
        const unsigned char* q = PixelIn(b.GetData(), width, area.x, y);
        for (int x = 0; x < area.width; ++x, p += 3, q += 3)
            count += p[0] != q[0] || p[1] != q[1] || p[2] != q[2];
    }
    return count;
}

// The result of a change made on a copy: the copy when it differs from the
// picture inside touched, else the picture itself.
TouchUpResult Outcome(const wxImage& picture, const wxImage& changed, const wxRect& touched)
{
    TouchUpResult result;
    result.changed = CountDifferences(picture, changed, touched);
    result.picture = result.changed > 0 ? changed : picture;
    return result;
}

// Whether a pixel of a pasted picture lets the one below show through.
bool IsClear(const wxImage& image, int x, int y)
{
    if (image.HasAlpha() && image.GetAlpha(x, y) < 128)
        return true;
    if (image.HasMask())
    {
        const unsigned char* p = PixelIn(image.GetData(), image.GetWidth(), x, y);
        return p[0] == image.GetMaskRed() && p[1] == image.GetMaskGreen() && p[2] == image.GetMaskBlue();
    }
    return false;
}

// Copies the pixels of source inside from (a rectangle of source) into
// target with from's top-left corner at at, leaving out what falls outside
// target; returns the rectangle of target written to.
wxRect CopyPixels(wxImage& target, const wxImage& source, const wxRect& from, const wxPoint& at, bool seeThrough)
{
    const wxRect to = wxRect(at, from.GetSize()).Intersect(wxRect(target.GetSize()));
    if (to.IsEmpty())
        return wxRect();
    const int dx = from.x - at.x, dy = from.y - at.y;
    unsigned char* data = target.GetData();
    const unsigned char* src = source.GetData();
    const bool anyClear = seeThrough && (source.HasAlpha() || source.HasMask());
    for (int y = to.y; y <= to.GetBottom(); ++y)
    {
        unsigned char* row = PixelIn(data, target.GetWidth(), to.x, y);
        const unsigned char* srcRow = PixelIn(src, source.GetWidth(), to.x + dx, y + dy);
        if (!anyClear)
        {
            std::memmove(row, srcRow, static_cast<size_t>(to.width) * 3);
            continue;
        }
        for (int x = 0; x < to.width; ++x)
            if (!IsClear(source, to.x + dx + x, y + dy))
                std::memcpy(row + x * 3, srcRow + x * 3, 3);
    }
    return to;
}

} // namespace

PixelColor ColorAt(const wxImage& picture, const wxPoint& at)
{
    const unsigned char* p = PixelIn(picture.GetData(), picture.GetWidth(), at.x, at.y);
    return PixelColor{p[0], p[1], p[2]};
}

TouchUpResult FillArea(const wxImage& picture, const wxPoint& at, PixelColor color)
{
    TouchUpResult result{picture, 0};
    if (!picture.IsOk() || !wxRect(picture.GetSize()).Contains(at))
        return result;
    const PixelColor old = ColorAt(picture, at);
    if (old == color)
        return result;

    // Line by line: a run of the old colour is painted whole, and each run
    // of it touching the run above or below is a seed for later. Painting
    // marks what is done, since the new colour differs from the old.
    wxImage filled = picture.Copy();
    const int width = filled.GetWidth(), height = filled.GetHeight();
    unsigned char* data = filled.GetData();
    struct Seed
    {
        int x, y;
    };
    std::vector<Seed> seeds{{at.x, at.y}};
    long long changed = 0;
    while (!seeds.empty())
    {
        const Seed seed = seeds.back();
        seeds.pop_back();
        unsigned char* row = PixelIn(data, width, 0, seed.y);
        if (!Is(row + seed.x * 3, old))
            continue;
        int left = seed.x, right = seed.x;
        while (left > 0 && Is(row + (left - 1) * 3, old))
            --left;
        while (right < width - 1 && Is(row + (right + 1) * 3, old))
            ++right;
        for (int x = left; x <= right; ++x)
            Put(row + x * 3, color);
        changed += right - left + 1;
        for (const int y : {seed.y - 1, seed.y + 1})
        {
            if (y < 0 || y >= height)
                continue;
            const unsigned char* next = PixelIn(data, width, 0, y);
            bool inRun = false;
            for (int x = left; x <= right; ++x)
            {
                const bool match = Is(next + x * 3, old);
                if (match && !inRun)
                    seeds.push_back({x, y});
                inRun = match;
            }
        }
    }
    result.picture = filled;
    result.changed = changed;
    return result;
}

TouchUpResult ReplaceColor(const wxImage& picture, PixelColor from, PixelColor to, const wxRect& area)
{
    TouchUpResult result{picture, 0};
    if (!picture.IsOk() || from == to)
        return result;
    const wxRect whole(picture.GetSize());
    const wxRect inside = area.IsEmpty() ? whole : area.Intersect(whole);
    if (inside.IsEmpty())
        return result;
    // Counted first, so that a picture without the colour is not copied.
    const int width = picture.GetWidth();
    long long count = 0;
    for (int y = inside.y; y <= inside.GetBottom(); ++y)
    {
        const unsigned char* p = PixelIn(picture.GetData(), width, inside.x, y);
        for (int x = 0; x < inside.width; ++x, p += 3)
            count += Is(p, from);
    }
    if (count == 0)
        return result;
    wxImage replaced = picture.Copy();
    for (int y = inside.y; y <= inside.GetBottom(); ++y)
    {
        unsigned char* p = PixelIn(replaced.GetData(), width, inside.x, y);
        for (int x = 0; x < inside.width; ++x, p += 3)
            if (Is(p, from))
                Put(p, to);
    }
    result.picture = replaced;
    result.changed = count;
    return result;
}

TouchUpResult PastePicture(const wxImage& picture, const wxImage& pasted, const wxPoint& at)
{
    if (!picture.IsOk() || !pasted.IsOk() || wxRect(at, pasted.GetSize()).Intersect(wxRect(picture.GetSize())).IsEmpty())
        return TouchUpResult{picture, 0};
    wxImage changed = picture.Copy();
    const wxRect touched = CopyPixels(changed, pasted, wxRect(pasted.GetSize()), at, true);
    return Outcome(picture, changed, touched);
}

TouchUpResult MovePixels(const wxImage& picture, const wxRect& area, const wxPoint& offset, PixelColor behind)
{
    if (!picture.IsOk())
        return TouchUpResult{picture, 0};
    const wxRect from = area.Intersect(wxRect(picture.GetSize()));
    if (from.IsEmpty() || offset == wxPoint(0, 0))
        return TouchUpResult{picture, 0};
    wxImage changed = picture.Copy();
    changed.SetRGB(from, behind.r, behind.g, behind.b);
    const wxRect to = CopyPixels(changed, picture, from, from.GetTopLeft() + offset, false);
    return Outcome(picture, changed, to.IsEmpty() ? from : from.Union(to));
}
