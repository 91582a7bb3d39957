#include "ops/reduce.h"

#include <algorithm>
#include <numeric>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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
// picture is lost. A weight whose shares are all 0 for this error changes
// nothing, so it is skipped: most errors are small, and the far neighbours'
// shares are then 0 (this saves most of the work without changing a pixel).
inline int LargestMagnitude(int er, int eg, int eb)
{
    const int r = er < 0 ? -er : er, g = eg < 0 ? -eg : eg, b = eb < 0 ? -eb : eb;
    return r > g ? (r > b ? r : b) : (g > b ? g : b);
}

inline void FloydSteinbergAt(unsigned char* data, int w, int h, int y, int x, int er, int eg, int eb)
{
    unsigned char* p = data + (static_cast<size_t>(y) * w + x) * 3;
    unsigned char* below = p + static_cast<size_t>(w) * 3;
    const int m = LargestMagnitude(er, eg, eb);
    const bool right = x < w - 1, left = x > 0, down = y < h - 1;
    if (m * 7 >= 16 && right)
        AddError(p + 3, er * 7 / 16, eg * 7 / 16, eb * 7 / 16);
    if (!down)
        return;
    if (m * 3 >= 16 && left)
        AddError(below - 3, er * 3 / 16, eg * 3 / 16, eb * 3 / 16);
    if (m * 5 >= 16)
        AddError(below, er * 5 / 16, eg * 5 / 16, eb * 5 / 16);
    if (m >= 16 && right)
        AddError(below + 3, er / 16, eg / 16, eb / 16);
}

inline void StuckiAt(unsigned char* data, int w, int h, int y, int x, int er, int eg, int eb)
{
    unsigned char* p = data + (static_cast<size_t>(y) * w + x) * 3;
    const size_t row = static_cast<size_t>(w) * 3;
    unsigned char* q1 = p + row;
    unsigned char* q2 = q1 + row;
    const int m = LargestMagnitude(er, eg, eb);
    const bool r1 = x < w - 1, r2 = x < w - 2, l1 = x > 0, l2 = x > 1;
    const bool d1 = y < h - 1, d2 = y < h - 2;
    if (m * 8 >= 42)
    {
        const int sr = er * 8 / 42, sg = eg * 8 / 42, sb = eb * 8 / 42;
        if (r1)
            AddError(p + 3, sr, sg, sb);
        if (d1)
            AddError(q1, sr, sg, sb);
    }
    if (m * 4 >= 42)
    {
        const int sr = er * 4 / 42, sg = eg * 4 / 42, sb = eb * 4 / 42;
        if (r2)
            AddError(p + 6, sr, sg, sb);
        if (d1 && l1)
            AddError(q1 - 3, sr, sg, sb);
        if (d1 && r1)
            AddError(q1 + 3, sr, sg, sb);
        if (d2)
            AddError(q2, sr, sg, sb);
    }
    if (m * 2 >= 42)
    {
        const int sr = er * 2 / 42, sg = eg * 2 / 42, sb = eb * 2 / 42;
        if (d1 && l2)
            AddError(q1 - 6, sr, sg, sb);
        if (d1 && r2)
            AddError(q1 + 6, sr, sg, sb);
        if (d2 && l1)
            AddError(q2 - 3, sr, sg, sb);
        if (d2 && r1)
            AddError(q2 + 3, sr, sg, sb);
    }
    if (m >= 42)
    {
        const int sr = er / 42, sg = eg / 42, sb = eb / 42;
        if (d2 && l2)
            AddError(q2 - 6, sr, sg, sb);
        if (d2 && r2)
            AddError(q2 + 6, sr, sg, sb);
    }
}

#if defined(__SSE2__)
// Stucki for a pixel at least two columns from either side and two rows from
// the bottom: each kernel row is one run of 5 pixels (15 bytes), so one
// saturating add or subtract per row does what 15 clamped additions do. The
// shares of a component all have the error's sign, so adding the magnitude
// where the error is positive and subtracting it where it is negative, each
// saturating at 0 and 255, is exactly ClampToByte(old + share). The 16th byte
// of a run gets 0 and is written back unchanged; the buffer has padding after
// the last pixel for it.
inline uint64_t Pack3(unsigned r, unsigned g, unsigned b)
{
    return uint64_t{r} | uint64_t{g} << 8 | uint64_t{b} << 16;
}

// Five 3-byte groups (a b c b a) in 16 bytes.
inline __m128i Run5(uint64_t a, uint64_t b, uint64_t c)
{
    const uint64_t lo = a | b << 24 | c << 48;
    const uint64_t hi = c >> 16 | b << 8 | a << 32;
    return _mm_set_epi64x(static_cast<long long>(hi), static_cast<long long>(lo));
}

inline void AddRun(unsigned char* at, __m128i magnitude, __m128i negative)
{
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    v = _mm_adds_epu8(v, _mm_andnot_si128(negative, magnitude));
    v = _mm_subs_epu8(v, _mm_and_si128(negative, magnitude));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(at), v);
}

inline void StuckiInside(unsigned char* p, size_t row, int er, int eg, int eb)
{
    const unsigned ar = static_cast<unsigned>(er < 0 ? -er : er);
    const unsigned ag = static_cast<unsigned>(eg < 0 ? -eg : eg);
    const unsigned ab = static_cast<unsigned>(eb < 0 ? -eb : eb);
    const uint64_t s8 = Pack3(ar * 8 / 42, ag * 8 / 42, ab * 8 / 42);
    const uint64_t s4 = Pack3(ar * 4 / 42, ag * 4 / 42, ab * 4 / 42);
    const uint64_t s2 = Pack3(ar * 2 / 42, ag * 2 / 42, ab * 2 / 42);
    const uint64_t s1 = Pack3(ar / 42, ag / 42, ab / 42);
    const uint64_t m = Pack3(er < 0 ? 255 : 0, eg < 0 ? 255 : 0, eb < 0 ? 255 : 0);
    const __m128i negative = Run5(m, m, m);
    // The current row: (x + 1) weight 8, (x + 2) weight 4, nothing after.
    AddRun(p + 3, _mm_set_epi64x(0, static_cast<long long>(s8 | s4 << 24)), negative);
    AddRun(p + row - 6, Run5(s2, s4, s8), negative);
    AddRun(p + 2 * row - 6, Run5(s1, s2, s4), negative);
}
#endif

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

    // The working copy of the inner rectangle, with some padding after it
    // for the wide writes of the diffusion.
    const size_t rowBytes = static_cast<size_t>(w) * 3;
    std::unique_ptr<unsigned char[]> work(new (std::nothrow) unsigned char[rowBytes * h + 16]);
    if (!work)
        return wxImage();
    const unsigned char* source = picture.GetData();
    for (int y = 0; y < h; ++y)
        std::memcpy(work.get() + rowBytes * y,
                    source + (static_cast<size_t>(y + marginY) * pictureWidth + marginX) * 3, rowBytes);
    std::memset(work.get() + rowBytes * h, 0, 16);
    // Every pixel of the result is written below, so it need not start black.
    wxImage result(w, h, false);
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
    unsigned char* in = work.get();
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
            {
#if defined(__SSE2__)
                if (x >= 2 && x < w - 2 && y < h - 2)
                    StuckiInside(in + at, rowBytes, er, eg, eb);
                else
#endif
                    StuckiAt(in, w, h, y, x, er, eg, eb);
            }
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
