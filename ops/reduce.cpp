#include "ops/reduce.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <numeric>
#include <memory>
#include <new>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__linux__)
#include <sys/mman.h>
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

namespace {

constexpr uint32_t kUnbuiltLarge = 0xFFFFFFFF;

// Lists are found by a 24-bit offset; past it cells share the list of every
// entry.
constexpr size_t kListsLimit = size_t{1} << 24;

} // namespace

void* NewLargeBuffer(size_t bytes)
{
#if defined(__linux__)
    constexpr size_t kHugePage = size_t{2} << 20;
    if (bytes >= kHugePage / 2)
    {
        bytes = (bytes + kHugePage - 1) & ~(kHugePage - 1);  // whole huge pages
        void* p = nullptr;
        if (posix_memalign(&p, kHugePage, bytes) != 0)
            return nullptr;
        madvise(p, bytes, MADV_HUGEPAGE);  // only advice; all works without it
        return p;
    }
#endif
    return std::malloc(bytes);
}

const PaletteGrid::Keys PaletteGrid::kKeys = PaletteGrid::MakeKeys();

PaletteGrid::PaletteGrid(const unsigned char* rgb, const LuvColor* luv, int count, bool answerCells)
    : rgb(rgb), luv(luv), count(std::min(std::max(count, 1), 256)),
      cells(static_cast<uint32_t*>(NewLargeBuffer(sizeof(uint32_t) << 18))),
      answers(static_cast<unsigned char*>(NewLargeBuffer(size_t{64} * (256 + (answerCells ? size_t{1} << 18 : 0))))),
      answerCells(answerCells),
      levels{{4, std::vector<uint32_t>(size_t{1} << 12, kUnbuiltLarge), {}},
             {3, std::vector<uint32_t>(size_t{1} << 15, kUnbuiltLarge), {}}}
{
    if (!cells || !answers)
        throw std::bad_alloc();
    for (int i = 0; i < 256; ++i)
        std::memset(answers.get() + 64 * i, i, 64);
    std::fill(cells.get(), cells.get() + (size_t{1} << 18), kUnbuilt);
    // Every entry, the list of last resort.
    lists.push_back(static_cast<unsigned char>(this->count - 1));
    for (int i = 0; i < this->count; ++i)
        lists.push_back(static_cast<unsigned char>(i));
}

namespace {

// The distance between a value and an interval, the smallest and the largest.
inline double Below(double p, double lo, double hi)
{
    // Without branches: at most one of the two is above 0.
    return std::max(lo - p, 0.0) + std::max(p - hi, 0.0);
}
inline double Beyond(double p, double lo, double hi)
{
    return std::max(std::abs(p - lo), std::abs(p - hi));
}

// Widens an interval by far more than any rounding of the conversions, and
// far less than the distances between colours.
inline void Widen(double& lo, double& hi)
{
    lo -= 1e-6 * (1 + std::abs(lo));
    hi += 1e-6 * (1 + std::abs(hi));
}

// The interval of products of a non-negative interval and any interval.
inline void Multiply(double aLo, double aHi, double bLo, double bHi, double& lo, double& hi)
{
    const double p[4] = {aLo * bLo, aLo * bHi, aHi * bLo, aHi * bHi};
    lo = *std::min_element(p, p + 4);
    hi = *std::max_element(p, p + 4);
}

} // namespace

void PaletteGrid::Select(int r0, int g0, int b0, int size, const unsigned char* from, uint32_t n,
                         std::vector<unsigned char>& to)
{
    const int r1 = r0 + size - 1, g1 = g0 + size - 1, b1 = b0 + size - 1;
    // Each entry's smallest distance to the cell, and the smallest of their
    // largest, which only an entry whose smallest is below it can lower.
    bounds.resize(n);
    double bestUpper = 1e300;
    if (luv)
    {
        // X, Y and Z grow with each component, so the cell's darkest and
        // brightest corners bound L*, which grows with Y. u' = 4X / d and
        // v' = 9Y / d are quotients of linear functions of the linear
        // components, with d > 0, so their extremes over the cell lie at its
        // corners.
        XyzColor lo, hi;
        RgbToXyz(static_cast<unsigned char>(r0), static_cast<unsigned char>(g0), static_cast<unsigned char>(b0), lo);
        RgbToXyz(static_cast<unsigned char>(r1), static_cast<unsigned char>(g1), static_cast<unsigned char>(b1), hi);
        // The quick conversion will do: its error is far inside the widening.
        static_assert(kApproximateLightnessError <= 1e-8, "Widen covers this error");
        LuvColor darkest, brightest;
        XyzToApproximateLuv(lo, darkest);
        XyzToApproximateLuv(hi, brightest);
        double lLo = std::min(darkest.L, brightest.L), lHi = std::max(darkest.L, brightest.L);
        double upLo = 0, upHi = 4, vpLo = 0, vpHi = 0.6;  // the whole range, for a cell holding black
        if (r0 + g0 + b0 > 0)
        {
            upLo = vpLo = 1e300;
            upHi = vpHi = -1e300;
            for (int corner = 0; corner < 8; ++corner)
            {
                XyzColor c;
                RgbToXyz(static_cast<unsigned char>(corner & 1 ? r1 : r0),
                         static_cast<unsigned char>(corner & 2 ? g1 : g0),
                         static_cast<unsigned char>(corner & 4 ? b1 : b0), c);
                const double d = c.X + 15 * c.Y + 3 * c.Z;
                const double up = 4 * c.X / d, vp = 9 * c.Y / d;
                upLo = std::min(upLo, up);
                upHi = std::max(upHi, up);
                vpLo = std::min(vpLo, vp);
                vpHi = std::max(vpHi, vp);
            }
            Widen(upLo, upHi);
            Widen(vpLo, vpHi);
        }
        Widen(lLo, lHi);
        double uLo, uHi, vLo, vHi;
        Multiply(13 * std::max(lLo, 0.0), 13 * lHi, upLo - 0.19782944951777845, upHi - 0.19782944951777845, uLo, uHi);
        Multiply(13 * std::max(lLo, 0.0), 13 * lHi, vpLo - 0.4683321682413859, vpHi - 0.4683321682413859, vLo, vHi);
        Widen(uLo, uHi);
        Widen(vLo, vHi);
        for (uint32_t k = 0; k < n; ++k)
        {
            const LuvColor& p = luv[from[k]];
            const double dL = Below(p.L, lLo, lHi), du = Below(p.u, uLo, uHi), dv = Below(p.v, vLo, vHi);
            bounds[k] = dL * dL + (du * du + dv * dv) / 169;
            if (bounds[k] >= bestUpper)
                continue;  // its largest distance is no smaller
            const double eL = Beyond(p.L, lLo, lHi), eu = Beyond(p.u, uLo, uHi), ev = Beyond(p.v, vLo, vHi);
            bestUpper = std::min(bestUpper, eL * eL + (eu * eu + ev * ev) / 169);
        }
    }
    else
    {
        auto below = [](int p, int lo, int hi) { return p < lo ? lo - p : p > hi ? p - hi : 0; };
        auto beyond = [](int p, int lo, int hi) { return std::max(std::abs(p - lo), std::abs(p - hi)); };
        for (uint32_t k = 0; k < n; ++k)
        {
            const unsigned char* e = rgb + size_t{from[k]} * 3;
            bounds[k] = RgbDistance(below(e[0], r0, r1), below(e[1], g0, g1), below(e[2], b0, b1));
            if (bounds[k] >= bestUpper)
                continue;
            bestUpper = std::min(bestUpper,
                                 RgbDistance(beyond(e[0], r0, r1), beyond(e[1], g0, g1), beyond(e[2], b0, b1)));
        }
    }
    // Every entry that might be nearest, or tie with the nearest, somewhere
    // in the cell (with a little room for the rounding of the bounds).
    const double limit = bestUpper * (1 + 1e-9) + 1e-12;
    for (uint32_t k = 0; k < n; ++k)
        if (bounds[k] <= limit)
            to.push_back(from[k]);
}

int PaletteGrid::FindElsewhere(unsigned char r, unsigned char g, unsigned char b)
{
    const uint32_t key = Key(r, g, b);
    uint32_t record = cells[key & kCellBits];
    if (record == kUnbuilt)
        record = Build(key & kCellBits, r & ~3, g & ~3, b & ~3);
    if ((record & 0xFF) == kAnswered)
        return Answered(record, key);
    const unsigned char* list = lists.data() + (record >> 8);
    return Nearest(list + 1, uint32_t{*list} + 1, r, g, b);
}

PaletteGrid::Candidates PaletteGrid::Around(int level, int r, int g, int b)
{
    if (level < 0)
        return {lists.data() + 1, static_cast<uint32_t>(count)};
    Level& l = levels[level];
    const int bits = 8 - l.shift;
    const uint32_t at = static_cast<uint32_t>((r >> l.shift) << (2 * bits) | (g >> l.shift) << bits | (b >> l.shift));
    if (l.cells[at] == kUnbuiltLarge)
    {
        const Candidates above = Around(level - 1, r, g, b);
        const size_t offset = l.candidates.size();
        const int corner = ~((1 << l.shift) - 1);
        Select(r & corner, g & corner, b & corner, 1 << l.shift, above.list, above.n, l.candidates);
        l.cells[at] = static_cast<uint32_t>(offset) << 9 | static_cast<uint32_t>(l.candidates.size() - offset);
    }
    return {l.candidates.data() + (l.cells[at] >> 9), l.cells[at] & 0x1FF};
}

uint32_t PaletteGrid::Build(uint32_t cell, int r, int g, int b)
{
    // From the candidates of the cell of 8^3 colours around it.
    const Candidates around = Around(1, r, g, b);
    scratch.clear();
    Select(r, g, b, 4, around.list, around.n, scratch);
    const size_t n = scratch.size();
    uint32_t record = 0;
    if (n == 1)
        record = uint32_t{scratch[0]} << 8 | kAnswered;
    else if (answerCells)
    {
        Answer(r, g, b, scratch.data(), static_cast<uint32_t>(n), answers.get() + (size_t{answeredCount} << 6));
        record = answeredCount++ << 8 | kAnswered;
    }
    else
    {
        record = kSeveral;  // every entry, at offset 0
        if (n < static_cast<size_t>(count) && lists.size() + n + 1 <= kListsLimit)
        {
            record |= static_cast<uint32_t>(lists.size()) << 8;
            lists.push_back(static_cast<unsigned char>(n - 1));
            lists.insert(lists.end(), scratch.begin(), scratch.end());
        }
    }
    cells[cell] = record;
    return record;
}

// The margin for the quick comparison, relative to 1 + the two distances.
// With L* off by at most e, u* and v* are off by at most 13 * 4 e and
// 13 * 0.6 e (u' < 4, v' < 0.6), and each of L*, u* / 13 and v* / 13 differs
// from an entry's by at most the square root of the distance d; so d is off
// by at most about 11.2 e sqrt(d) <= 5.6 e (1 + d), besides a few units in
// the last place of rounding. Two distances are then off by at most
// 1.2e-7 (1 + d1 + d2) together: 1e-6 leaves eight times that room.
static_assert(kApproximateLightnessError <= 1e-8, "the margin below is for this error");
constexpr double kCloseCall = 1e-6;

int PaletteGrid::NearestLuv(const unsigned char* list, uint32_t n, unsigned char r, unsigned char g,
                            unsigned char b) const
{
    XyzColor xyz;
    RgbToXyz(r, g, b, xyz);
    LuvColor quick;
    XyzToApproximateLuv(xyz, quick);
    return NearestLuv(list, n, xyz, quick);
}

int PaletteGrid::NearestLuv(const unsigned char* list, uint32_t n, const XyzColor& xyz, const LuvColor& quick) const
{
    double best = 1e300, second = 1e300;
    uint32_t at = 0;
    for (uint32_t k = 0; k < n; ++k)
    {
        const LuvColor& p = luv[list[k]];
        const double dL = p.L - quick.L, du = p.u - quick.u, dv = p.v - quick.v;
        const double d = dL * dL + (du * du + dv * dv) * (1.0 / 169);
        // Without branches, which the processor could not foresee.
        second = std::min(second, std::max(best, d));
        at = d < best ? k : at;
        best = std::min(best, d);
    }
    if (second - best > kCloseCall * (1 + best + second))
        return list[at];

    // A close call or a tie: the exact conversion and distances, in index
    // order, as in the plain scan.
    LuvColor c;
    XyzToLuv(xyz, c);
    best = 1e30;
    int index = -1;
    for (uint32_t k = 0; k < n; ++k)
    {
        const double d = LuvDistance(luv[list[k]], c);
        if (d < best)
        {
            best = d;
            index = list[k];
        }
    }
    return index;
}

void PaletteGrid::Answer(int r, int g, int b, const unsigned char* list, uint32_t n, unsigned char* answer) const
{
    if (luv)
    {
        XyzColor xyz[64];
        LuvColor quick[64];
        RgbCellToXyz(static_cast<unsigned char>(r), static_cast<unsigned char>(g), static_cast<unsigned char>(b), xyz);
        XyzToApproximateLuv(xyz, quick, 64);
        for (int colour = 0; colour < 64; ++colour)
            answer[colour] = static_cast<unsigned char>(NearestLuv(list, n, xyz[colour], quick[colour]));
        return;
    }
    for (int colour = 0; colour < 64; ++colour)
        answer[colour] = static_cast<unsigned char>(NearestRgb(list, n, static_cast<unsigned char>(r + (colour >> 4)),
                                                               static_cast<unsigned char>(g + (colour >> 2 & 3)),
                                                               static_cast<unsigned char>(b + (colour & 3))));
}

int PaletteGrid::NearestRgb(const unsigned char* list, uint32_t n, unsigned char r, unsigned char g,
                            unsigned char b) const
{
    double best = 1000.0;
    int index = 0;
    for (uint32_t k = 0; k < n; ++k)
    {
        const unsigned char* e = rgb + size_t{list[k]} * 3;
        const double d = RgbDistance(r - e[0], g - e[1], b - e[2]);
        index = d < best ? list[k] : index;  // without a branch, as above
        best = std::min(best, d);
    }
    return index;
}


ColorIndexMemo::ColorIndexMemo(bool enabled)
    : slots(enabled ? static_cast<uint16_t*>(std::calloc(size_t{1} << 24, sizeof(uint16_t))) : nullptr)
{
}

namespace {

// From this many pixels on a picture is large: the nearest entries found are
// kept (the grid's answered cells, or the memo of colours) rather than
// computed for each pixel, which would cost more than it saves below.
constexpr size_t kLargeMinPixels = 65536;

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
// The kernels for a pixel far enough from the picture's edges: each kernel
// row is one run of 5 pixels (15 bytes), so one saturating add or subtract
// per row does what 15 clamped additions do. The shares of a component all
// have the error's sign, so adding the magnitude where the error is
// positive and subtracting it where it is negative, each saturating at 0
// and 255, is exactly ClampToByte(old + share). The 16th byte of a run gets
// 0 and is written back unchanged; the buffer has padding after the last
// pixel for it.
//
// The shares of a row come from a table: for each magnitude 0-255 of an
// error component, the row's shares |e| * weight / divisor, each in the
// first byte of its pixel; the green and blue shares are the same moved by
// one and two bytes.
class ShareRuns
{
public:
    // weights: for each row of the kernel the weights of its 5 pixels.
    ShareRuns(const int (*weights)[5], int rows, int divisor)
    {
        for (int k = 0; k < rows; ++k)
            for (int e = 0; e < 256; ++e)
            {
                alignas(16) unsigned char bytes[16] = {};
                for (int i = 0; i < 5; ++i)
                    bytes[3 * i] = static_cast<unsigned char>(e * weights[k][i] / divisor);
                table[k][e] = _mm_load_si128(reinterpret_cast<const __m128i*>(bytes));
            }
        for (int signs = 0; signs < 8; ++signs)
        {
            alignas(16) unsigned char bytes[16] = {};
            for (int i = 0; i < 15; ++i)
                bytes[i] = signs >> (i % 3) & 1 ? 255 : 0;
            negative[signs] = _mm_load_si128(reinterpret_cast<const __m128i*>(bytes));
        }
    }

    // Adds the shares of kernel row k of the error to the run at `at`.
    PICTORN_ALWAYS_INLINE void Add(unsigned char* at, int k, int er, int eg, int eb) const
    {
        const __m128i* row = table[k];
        const __m128i magnitude =
            _mm_or_si128(_mm_or_si128(row[std::abs(er)], _mm_slli_si128(row[std::abs(eg)], 1)),
                         _mm_slli_si128(row[std::abs(eb)], 2));
        const __m128i sign = negative[(er < 0) | (eg < 0) << 1 | (eb < 0) << 2];
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
        v = _mm_adds_epu8(v, _mm_andnot_si128(sign, magnitude));
        v = _mm_subs_epu8(v, _mm_and_si128(sign, magnitude));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(at), v);
    }

private:
    __m128i table[3][256];
    __m128i negative[8];  // by the signs of red, green, blue: 255 where negative
};

// Stucki, for a pixel at least two columns from either side and two rows
// from the bottom: the current row from x + 1 (weights 8, 4), the next two
// from x - 2.
PICTORN_ALWAYS_INLINE inline void StuckiInside(unsigned char* p, size_t row, int er, int eg, int eb)
{
    static const int weights[3][5] = {{8, 4, 0, 0, 0}, {2, 4, 8, 4, 2}, {1, 2, 4, 2, 1}};
    static const ShareRuns runs(weights, 3, 42);
    runs.Add(p + 3, 0, er, eg, eb);
    runs.Add(p + row - 6, 1, er, eg, eb);
    runs.Add(p + 2 * row - 6, 2, er, eg, eb);
}

// Floyd-Steinberg the same way, for a pixel with a column on either side and
// a row below: (x + 1) weight 7; below, (x - 1) weight 3, x weight 5,
// (x + 1) weight 1.
PICTORN_ALWAYS_INLINE inline void FloydSteinbergInside(unsigned char* p, size_t row, int er, int eg, int eb)
{
    static const int weights[2][5] = {{7, 0, 0, 0, 0}, {3, 5, 1, 0, 0}};
    static const ShareRuns runs(weights, 2, 16);
    runs.Add(p + 3, 0, er, eg, eb);
    runs.Add(p + row - 3, 1, er, eg, eb);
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

wxImage ReduceColors(const wxImage& picture, const GamePalette& palette, ColorMatching colorMatching,
                     DitherMethod ditherMethod, int marginX, int marginY)
{
    if (!palette.IsOk() || !picture.IsOk())
        return wxImage();
    const bool matchLuv = colorMatching == kMatchLuv;
    const LuvColor* const paletteLuv = palette.luv;
    const int paletteLuvCount = palette.Count();

    const int pictureWidth = picture.GetWidth();
    const int pictureHeight = picture.GetHeight();
    const int w = pictureWidth - 2 * marginX;
    const int h = pictureHeight - 2 * marginY;
    // Margins left over from a picture that has since been undone can leave
    // nothing inside; there is then nothing to reduce.
    if (marginX < 0 || marginY < 0 || w <= 0 || h <= 0)
        return wxImage();

    // The inner rectangle is copied into the result's own buffer and reduced
    // there: a pixel is read once, before its palette colour replaces it, and
    // the error goes only to pixels not yet read. Some padding after it takes
    // the wide writes of the diffusion.
    const size_t rowBytes = static_cast<size_t>(w) * 3;
    unsigned char* const pixels = static_cast<unsigned char*>(NewLargeBuffer(rowBytes * h + 16));
    if (!pixels)
        return wxImage();
    const unsigned char* source = picture.GetData();
    for (int y = 0; y < h; ++y)
        std::memcpy(pixels + rowBytes * y, source + (static_cast<size_t>(y + marginY) * pictureWidth + marginX) * 3,
                    rowBytes);
    std::memset(pixels + rowBytes * h, 0, 16);
    wxImage result;
    if (!result.Create(w, h, pixels))  // the image frees the buffer
    {
        std::free(pixels);
        return wxImage();
    }

    // The entry colours side by side, as the grid reads them.
    const int entryCount = palette.Count();
    std::vector<unsigned char> entries(static_cast<size_t>(entryCount) * 3);
    for (int i = 0; i < entryCount; ++i)
    {
        entries[static_cast<size_t>(i) * 3] = palette.colors.red[i];
        entries[static_cast<size_t>(i) * 3 + 1] = palette.colors.green[i];
        entries[static_cast<size_t>(i) * 3 + 2] = palette.colors.blue[i];
    }

    // Palettes have at most 256 entries; a larger one would not fit the
    // grid's lists, and has its entries searched one by one.
    const int gridCount = entryCount;
    const bool useGrid = gridCount <= 256;
    const bool large = static_cast<size_t>(w) * static_cast<size_t>(h) >= kLargeMinPixels;
    std::unique_ptr<PaletteGrid> grid;
    if (useGrid)
        grid.reset(new PaletteGrid(entries.data(), matchLuv ? paletteLuv : nullptr, gridCount, large));
    LuvNearest nearest(paletteLuv, matchLuv && !useGrid ? paletteLuvCount : 0);
    ColorIndexMemo memo(!useGrid && large);
    unsigned char* in = pixels;
    unsigned char* out = pixels;

    // One pixel: its palette colour replaces it, and its error goes on.
    // Inlined, as the plain loop was: a call per pixel costs much here.
    auto step = [&](int y, int x) PICTORN_ALWAYS_INLINE {
        const size_t at = (static_cast<size_t>(y) * w + x) * 3;
        const unsigned char r = in[at], g = in[at + 1], b = in[at + 2];
        const int index = grid ? grid->Find(r, g, b) : memo.Get(r, g, b, [&]() {
            if (matchLuv)
            {
                LuvColor c;
                RgbToLuv(r, g, b, c);
                return nearest.Find(c);
            }
            return PaletteGrid::ScanRgb(entries.data(), gridCount, r, g, b);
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
        // An error of 0 spreads nothing; it is not tested for, since
        // whether a pixel has one cannot be foreseen.
        const int er = r - pr, eg = g - pg, eb = b - pb;
        if (ditherMethod == kDitherFloydSteinberg)
        {
#if defined(__SSE2__)
            if (x >= 1 && x < w - 1 && y < h - 1)
                FloydSteinbergInside(in + at, rowBytes, er, eg, eb);
            else
#endif
                FloydSteinbergAt(in, w, h, y, x, er, eg, eb);
        }
        else if (ditherMethod == kDitherStucki)
        {
#if defined(__SSE2__)
            if (x >= 2 && x < w - 2 && y < h - 2)
                StuckiInside(in + at, rowBytes, er, eg, eb);
            else
#endif
                StuckiAt(in, w, h, y, x, er, eg, eb);
        }
    };

    // With diffusion each pixel waits for the error of the one before it,
    // and finding a palette entry takes long: the processor would mostly
    // wait. So two rows are worked on side by side, the lower one `lag`
    // pixels behind, which gives it two independent chains to overlap. The
    // lag keeps every addition to every pixel in the order of the plain
    // row-by-row pass (which matters, since each addition is clamped): by
    // the time pixel x of the lower row is taken, the upper row is done up
    // to x + lag, past every pixel that adds to the ones x reads or adds to
    // (x + 2 for Floyd-Steinberg, x + 4 for Stucki); the rows below both
    // come later.
    const int lag = ditherMethod == kDitherStucki ? 4 : ditherMethod == kDitherFloydSteinberg ? 2 : 0;
    for (int y = 0; y < h; ++y)
    {
        const bool pair = lag > 0 && y + 1 < h && w > lag;
        const int end = pair ? w + lag : w;
        for (int x = 0; x < end; ++x)
        {
            if (x < w)
                step(y, x);
            if (pair && x >= lag)
                step(y + 1, x - lag);
        }
        if (pair)
            ++y;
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
    result.SetPalette(palette.ToPalette());
    return result;
}
