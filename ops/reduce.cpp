#include "ops/reduce.h"

#include <algorithm>
#include <numeric>
#include <vector>

#include "ops/nearest_color.h"

unsigned char ClampToByte(int value)
{
    if (value < 0)
        return 0;
    if (value > 255)
        return 255;
    return static_cast<unsigned char>(value);
}

int FindNearestLuv(unsigned char red, unsigned char green, unsigned char blue,
                   const LuvColor* paletteLuv, int paletteLuvCount)
{
    LuvColor c;
    RgbToLuv(red, green, blue, c);
    double best = 1e30;
    int index = -1;
    for (int i = 0; i < paletteLuvCount; ++i)
    {
        const double d = LuvDistance(paletteLuv[i], c);
        if (d < best)
        {
            best = d;
            index = i;
        }
    }
    return index;
}

LuvNearest::LuvNearest(const LuvColor* paletteLuv, int paletteLuvCount) : luv(paletteLuv)
{
    const int n = std::max(paletteLuvCount, 0);
    order.resize(static_cast<size_t>(n));
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [this](int a, int b) { return luv[a].L < luv[b].L; });
    sortedL.reserve(order.size());
    for (int i : order)
        sortedL.push_back(luv[i].L);
}

int LuvNearest::Find(const LuvColor& c) const
{
    double best = 1e30;
    int index = -1;
    const int n = static_cast<int>(order.size());
    const int start = static_cast<int>(std::lower_bound(sortedL.begin(), sortedL.end(), c.L) - sortedL.begin());
    auto consider = [&](int j) {
        const int i = order[static_cast<size_t>(j)];
        const double d = LuvDistance(luv[i], c);
        if (d < best || (d == best && i < index))
        {
            best = d;
            index = i;
        }
    };
    // The lightness term is computed exactly as inside LuvDistance, and a sum
    // of it and a non-negative term is never smaller, so an entry is skipped
    // only when it cannot be nearer nor tie.
    for (int j = start; j < n; ++j)
    {
        const double dL = sortedL[static_cast<size_t>(j)] - c.L;
        if (dL * dL > best)
            break;
        consider(j);
    }
    for (int j = start - 1; j >= 0; --j)
    {
        const double dL = sortedL[static_cast<size_t>(j)] - c.L;
        if (dL * dL > best)
            break;
        consider(j);
    }
    return index;
}

ColorIndexMemo::ColorIndexMemo(bool enabled)
    : slots(enabled ? static_cast<uint16_t*>(std::calloc(size_t{1} << 24, sizeof(uint16_t))) : nullptr)
{
}

namespace {

// Below this many pixels the nearest entries are simply computed.
constexpr size_t kMemoMinPixels = 65536;

inline void AddError(unsigned char* pixel, int shareRed, int shareGreen, int shareBlue)
{
    pixel[0] = ClampToByte(pixel[0] + shareRed);
    pixel[1] = ClampToByte(pixel[1] + shareGreen);
    pixel[2] = ClampToByte(pixel[2] + shareBlue);
}

// The kernels on a raw RGB buffer of w x h pixels. Each share is the integer
// quotient e * weight / divisor, truncated toward zero; what falls outside the
// picture is lost.
inline void FloydSteinbergAt(unsigned char* data, int w, int h, int y, int x, int er, int eg, int eb)
{
    unsigned char* p = data + (static_cast<size_t>(y) * w + x) * 3;
    const size_t row = static_cast<size_t>(w) * 3;
    if (x < w - 1)
        AddError(p + 3, er * 7 / 16, eg * 7 / 16, eb * 7 / 16);
    if (y < h - 1)
    {
        unsigned char* below = p + row;
        if (x > 0)
            AddError(below - 3, er * 3 / 16, eg * 3 / 16, eb * 3 / 16);
        AddError(below, er * 5 / 16, eg * 5 / 16, eb * 5 / 16);
        if (x < w - 1)
            AddError(below + 3, er / 16, eg / 16, eb / 16);
    }
}

inline void StuckiAt(unsigned char* data, int w, int h, int y, int x, int er, int eg, int eb)
{
    unsigned char* p = data + (static_cast<size_t>(y) * w + x) * 3;
    const size_t row = static_cast<size_t>(w) * 3;
    const int r8 = er * 8 / 42, g8 = eg * 8 / 42, b8 = eb * 8 / 42;
    const int r4 = er * 4 / 42, g4 = eg * 4 / 42, b4 = eb * 4 / 42;
    const int r2 = er * 2 / 42, g2 = eg * 2 / 42, b2 = eb * 2 / 42;
    const int r1 = er / 42, g1 = eg / 42, b1 = eb / 42;
    if (x < w - 1)
        AddError(p + 3, r8, g8, b8);
    if (x < w - 2)
        AddError(p + 6, r4, g4, b4);
    if (y < h - 1)
    {
        unsigned char* q = p + row;
        if (x > 1)
            AddError(q - 6, r2, g2, b2);
        if (x > 0)
            AddError(q - 3, r4, g4, b4);
        AddError(q, r8, g8, b8);
        if (x < w - 1)
            AddError(q + 3, r4, g4, b4);
        if (x < w - 2)
            AddError(q + 6, r2, g2, b2);
    }
    if (y < h - 2)
    {
        unsigned char* q = p + 2 * row;
        if (x > 1)
            AddError(q - 6, r1, g1, b1);
        if (x > 0)
            AddError(q - 3, r2, g2, b2);
        AddError(q, r4, g4, b4);
        if (x < w - 1)
            AddError(q + 3, r2, g2, b2);
        if (x < w - 2)
            AddError(q + 6, r1, g1, b1);
    }
}

} // namespace

void DiffuseFloydSteinberg(wxImage& work, int y, int x, int er, int eg, int eb)
{
    work.UnShare();  // the buffer is written directly
    FloydSteinbergAt(work.GetData(), work.GetWidth(), work.GetHeight(), y, x, er, eg, eb);
}

void DiffuseStucki(wxImage& work, int y, int x, int er, int eg, int eb)
{
    work.UnShare();
    StuckiAt(work.GetData(), work.GetWidth(), work.GetHeight(), y, x, er, eg, eb);
}

wxImage ReduceColors(const wxImage& picture, const wxPalette& palette,
                     const LuvColor* paletteLuv, int paletteLuvCount,
                     int colorMatching, int ditherMethod, int marginX, int marginY)
{
    if (!palette.IsOk() || !picture.IsOk())
        return wxImage();
    const bool matchLuv = colorMatching == kMatchLuv;
    if (matchLuv && (paletteLuv == nullptr || paletteLuvCount <= 0))
        return wxImage();

    const int pictureWidth = picture.GetWidth();
    const int pictureHeight = picture.GetHeight();
    const int w = pictureWidth - 2 * marginX;
    const int h = pictureHeight - 2 * marginY;
    // Margins left over from a picture that has since been undone can leave
    // nothing inside; there is then nothing to reduce.
    if (marginX < 0 || marginY < 0 || w <= 0 || h <= 0)
        return wxImage();

    wxImage work = picture.GetSubImage(wxRect(marginX, marginY, w, h));
    if (!work.IsOk())
        return wxImage();
    work.UnShare();
    wxImage result(w, h, true);
    if (!result.IsOk())
        return wxImage();

    // Entry colours, as GetRGB gives them; an index it refuses reads as black.
    const int entryCount = std::max(palette.GetColoursCount(), matchLuv ? paletteLuvCount : 0);
    std::vector<unsigned char> entries(static_cast<size_t>(std::max(entryCount, 1)) * 3, 0);
    for (int i = 0; i < entryCount; ++i)
    {
        unsigned char r = 0, g = 0, b = 0;
        if (palette.GetRGB(i, &r, &g, &b))
        {
            entries[static_cast<size_t>(i) * 3] = r;
            entries[static_cast<size_t>(i) * 3 + 1] = g;
            entries[static_cast<size_t>(i) * 3 + 2] = b;
        }
    }

    LuvNearest nearest(paletteLuv, matchLuv ? paletteLuvCount : 0);
    ColorIndexMemo memo(static_cast<size_t>(w) * static_cast<size_t>(h) >= kMemoMinPixels);
    unsigned char* in = work.GetData();
    unsigned char* out = result.GetData();

    for (int y = 0; y < h; ++y)
    {
        for (int x = 0; x < w; ++x)
        {
            const size_t at = (static_cast<size_t>(y) * w + x) * 3;
            const unsigned char r = in[at], g = in[at + 1], b = in[at + 2];
            const int index = memo.Get(r, g, b, [&]() {
                if (matchLuv)
                {
                    LuvColor c;
                    RgbToLuv(r, g, b, c);
                    return nearest.Find(c);
                }
                return palette.GetPixel(r, g, b);
            });
            unsigned char pr = 0, pg = 0, pb = 0;
            if (index >= 0 && index < entryCount)
            {
                pr = entries[static_cast<size_t>(index) * 3];
                pg = entries[static_cast<size_t>(index) * 3 + 1];
                pb = entries[static_cast<size_t>(index) * 3 + 2];
            }
            out[at] = pr;
            out[at + 1] = pg;
            out[at + 2] = pb;
            const int er = r - pr, eg = g - pg, eb = b - pb;
            if ((er | eg | eb) == 0)
                continue;  // nothing to spread
            if (ditherMethod == kDitherFloydSteinberg)
                FloydSteinbergAt(in, w, h, y, x, er, eg, eb);
            else if (ditherMethod == kDitherStucki)
                StuckiAt(in, w, h, y, x, er, eg, eb);
        }
    }

    if (pictureWidth == kStandardWidth && pictureHeight == kStandardHeight)
    {
        auto white = [&](int x, int y) {
            return result.GetRed(x, y) == 255 && result.GetGreen(x, y) == 255 && result.GetBlue(x, y) == 255;
        };
        const unsigned char border =
            white(0, 0) && white(w - 1, 0) && white(0, h - 1) && white(w - 1, h - 1) ? 255 : 0;
        result.Resize(wxSize(kStandardWidth, kStandardHeight), wxPoint(marginX, marginY), border, border, border);
    }
    result.SetPalette(palette);
    return result;
}
