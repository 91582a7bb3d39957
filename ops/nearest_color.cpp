#include "ops/nearest_color.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "ops/large_buffer.h"

namespace {

constexpr uint32_t kUnbuiltLarge = 0xFFFFFFFF;

// Lists are found by a 24-bit offset; past it cells share the list of every
// entry.
constexpr size_t kListsLimit = size_t{1} << 24;

} // namespace

const PaletteGrid::Keys PaletteGrid::kKeys = PaletteGrid::MakeKeys();

PaletteGrid::PaletteGrid(const unsigned char* rgb, const LuvColor* luv, int count, bool answerCells,
                         const LabColor* lab)
    : rgb(rgb), luv(lab ? nullptr : luv), lab(lab), count(std::min(std::max(count, 1), 256)),
      cells(static_cast<std::atomic<uint32_t>*>(NewLargeBuffer(sizeof(std::atomic<uint32_t>) << 18))),
      answers(static_cast<unsigned char*>(NewLargeBuffer(size_t{64} * (256 + (answerCells ? size_t{1} << 18 : 0))))),
      answerCells(answerCells), levels{{4, std::vector<uint32_t>(size_t{1} << 12, kUnbuiltLarge), {}},
                                       {3, std::vector<uint32_t>(size_t{1} << 15, kUnbuiltLarge), {}}}
{
    if (!cells || !answers)
        throw std::bad_alloc();
    for (int i = 0; i < 256; ++i)
        std::memset(answers.get() + 64 * i, i, 64);
    for (size_t cell = 0; cell < size_t{1} << 18; ++cell)
        new (&cells[cell]) std::atomic<uint32_t>(kUnbuilt);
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

uint32_t PaletteGrid::Select(int r0, int g0, int b0, int size, const unsigned char* from, uint32_t n,
                             unsigned char* to) const
{
    const int r1 = r0 + size - 1, g1 = g0 + size - 1, b1 = b0 + size - 1;
    // Each entry's smallest distance to the cell, and the smallest of their
    // largest, which only an entry whose smallest is below it can lower.
    double bounds[256];
    double bestUpper = 1e300;
    if (lab)
    {
        // X, Y and Z grow with each component, and so does the L*a*b*
        // function of each: the cell's darkest and brightest corners bound
        // them, L* = 116 fy - 16, a* = 500 (fx - fy) and b* = 200 (fy - fz).
        XyzColor lo, hi;
        RgbToXyz(static_cast<unsigned char>(r0), static_cast<unsigned char>(g0), static_cast<unsigned char>(b0), lo);
        RgbToXyz(static_cast<unsigned char>(r1), static_cast<unsigned char>(g1), static_cast<unsigned char>(b1), hi);
        // Each extreme of L*, a* and b* takes the extremes of X, Y and Z
        // that make it: two conversions give all six.
        LabColor top, bottom;
        XyzToLab({lo.X, hi.Y, lo.Z}, top);    // L* and b* at their largest, a* at its smallest
        XyzToLab({hi.X, lo.Y, hi.Z}, bottom); // the other way round
        double lLo = bottom.L, lHi = top.L, aLo = top.a, aHi = bottom.a, bLo = bottom.b, bHi = top.b;
        Widen(lLo, lHi);
        Widen(aLo, aHi);
        Widen(bLo, bHi);
        for (uint32_t k = 0; k < n; ++k)
        {
            const LabColor& p = lab[from[k]];
            const double dL = Below(p.L, lLo, lHi), da = Below(p.a, aLo, aHi), db = Below(p.b, bLo, bHi);
            bounds[k] = kLabLightnessWeight * (dL * dL) + da * da + db * db;
            if (bounds[k] >= bestUpper)
                continue;
            const double eL = Beyond(p.L, lLo, lHi), ea = Beyond(p.a, aLo, aHi), eb = Beyond(p.b, bLo, bHi);
            bestUpper = std::min(bestUpper, kLabLightnessWeight * (eL * eL) + ea * ea + eb * eb);
        }
    }
    else if (luv)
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
        double upLo = 0, upHi = 4, vpLo = 0, vpHi = 0.6; // the whole range, for a cell holding black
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
                continue; // its largest distance is no smaller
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
            bestUpper =
                std::min(bestUpper, RgbDistance(beyond(e[0], r0, r1), beyond(e[1], g0, g1), beyond(e[2], b0, b1)));
        }
    }
    // Every entry that might be nearest, or tie with the nearest, somewhere
    // in the cell (with a little room for the rounding of the bounds).
    const double limit = bestUpper * (1 + 1e-9) + 1e-12;
    uint32_t selected = 0;
    for (uint32_t k = 0; k < n; ++k)
        if (bounds[k] <= limit)
            to[selected++] = from[k];
    return selected;
}

int PaletteGrid::FindElsewhere(unsigned char r, unsigned char g, unsigned char b)
{
    const uint32_t key = Key(r, g, b);
    uint32_t record = cells[key & kCellBits].load(std::memory_order_acquire);
    if (record == kUnbuilt)
        record = Build(key & kCellBits, r & ~3, g & ~3, b & ~3);
    if ((record & 0xFF) == kAnswered)
        return Answered(record, key);
    if (record == kBuilding) // by another thread just now: every entry is asked
        return Nearest(lists.data() + 1, static_cast<uint32_t>(count), r, g, b);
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
        const int corner = ~((1 << l.shift) - 1);
        unsigned char selected[256];
        const uint32_t n = Select(r & corner, g & corner, b & corner, 1 << l.shift, above.list, above.n, selected);
        l.cells[at] = static_cast<uint32_t>(l.candidates.size()) << 9 | n;
        l.candidates.insert(l.candidates.end(), selected, selected + n);
    }
    return {l.candidates.data() + (l.cells[at] >> 9), l.cells[at] & 0x1FF};
}

uint32_t PaletteGrid::Build(uint32_t cell, int r, int g, int b)
{
    if (answerCells)
    {
        uint32_t unbuilt = kUnbuilt;
        if (!cells[cell].compare_exchange_strong(unbuilt, kBuilding, std::memory_order_acquire))
            return unbuilt; // built, or being built
    }
    // From the candidates of the cell of 8^3 colours around it, copied out
    // while the levels are held, since another thread may add to them.
    unsigned char around[256], scratch[256];
    uint32_t candidates = 0;
    {
        std::unique_lock<std::mutex> hold(levelsLock, std::defer_lock);
        if (answerCells)
            hold.lock();
        const Candidates level = Around(1, r, g, b);
        candidates = level.n;
        std::memcpy(around, level.list, level.n);
    }
    const uint32_t record = Record(r, g, b, scratch, Select(r, g, b, 4, around, candidates, scratch));
    cells[cell].store(record, std::memory_order_release);
    return record;
}

uint32_t PaletteGrid::Record(int r, int g, int b, const unsigned char* list, uint32_t n)
{
    if (n == 1)
        return uint32_t{list[0]} << 8 | kAnswered;
    if (answerCells)
    {
        const uint32_t slot = answeredCount++; // one for each cell at most: enough
        Answer(r, g, b, list, n, answers.get() + (size_t{slot} << 6));
        return slot << 8 | kAnswered;
    }
    uint32_t record = kSeveral; // every entry, at offset 0
    if (n < static_cast<uint32_t>(count) && lists.size() + n + 1 <= kListsLimit)
    {
        record |= static_cast<uint32_t>(lists.size()) << 8;
        lists.push_back(static_cast<unsigned char>(n - 1));
        lists.insert(lists.end(), list, list + n);
    }
    return record;
}

void PaletteGrid::Corner(uint32_t cell, int& r, int& g, int& b)
{
    // The cell's bits 3i + 2, 3i + 1 and 3i are bit i of r >> 2, g >> 2 and
    // b >> 2.
    r = g = b = 0;
    for (int bit = 0; bit < 6; ++bit)
    {
        r |= static_cast<int>(cell >> (3 * bit + 2) & 1) << (bit + 2);
        g |= static_cast<int>(cell >> (3 * bit + 1) & 1) << (bit + 2);
        b |= static_cast<int>(cell >> (3 * bit) & 1) << (bit + 2);
    }
}

void PaletteGrid::BuildBlock(uint32_t block, uint64_t needed)
{
    if (!answerCells || needed == 0)
        return;
    // The candidates chosen as Build chooses them, through the same two
    // larger cells, but kept here rather than in the shared levels.
    int r, g, b;
    Corner(block << 6, r, g, b);
    unsigned char inBlock[256], inEighth[256], scratch[256];
    const uint32_t blockCount = Select(r, g, b, 16, lists.data() + 1, static_cast<uint32_t>(count), inBlock);
    for (uint32_t eighth = 0; eighth < 8; ++eighth)
    {
        const uint32_t cellsNeeded = needed >> (8 * eighth) & 0xFF;
        if (cellsNeeded == 0)
            continue;
        const uint32_t first = block << 6 | eighth << 3;
        Corner(first, r, g, b);
        const uint32_t eighthCount = Select(r, g, b, 8, inBlock, blockCount, inEighth);
        for (uint32_t k = 0; k < 8; ++k)
        {
            uint32_t unbuilt = kUnbuilt;
            if (!(cellsNeeded >> k & 1) ||
                !cells[first + k].compare_exchange_strong(unbuilt, kBuilding, std::memory_order_acquire))
                continue;
            Corner(first + k, r, g, b);
            const uint32_t n = Select(r, g, b, 4, inEighth, eighthCount, scratch);
            cells[first + k].store(Record(r, g, b, scratch, n), std::memory_order_release);
        }
    }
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

int PaletteGrid::NearestLab(const unsigned char* list, uint32_t n, unsigned char r, unsigned char g,
                            unsigned char b) const
{
    LabColor c;
    RgbToLab(r, g, b, c);
    return NearestLab(list, n, c);
}

int PaletteGrid::NearestLab(const unsigned char* list, uint32_t n, const LabColor& c) const
{
    // In index order, the first smallest winning, as in the plain scan.
    double best = 1e300;
    int index = list[0];
    for (uint32_t k = 0; k < n; ++k)
    {
        const double d = LabDistance(lab[list[k]], c);
        index = d < best ? list[k] : index;
        best = std::min(best, d);
    }
    return index;
}

void PaletteGrid::Answer(int r, int g, int b, const unsigned char* list, uint32_t n, unsigned char* answer) const
{
    if (lab)
    {
        // The candidates were chosen for a box that holds the cell's
        // colours loosely; the box of their own 64 values, worked out here
        // anyway, leaves fewer (chosen as Select chooses).
        XyzColor xyz[64];
        LabColor c[64];
        RgbCellToXyz(static_cast<unsigned char>(r), static_cast<unsigned char>(g), static_cast<unsigned char>(b), xyz);
        LabColor lo{1e300, 1e300, 1e300}, hi{-1e300, -1e300, -1e300};
        for (int colour = 0; colour < 64; ++colour)
        {
            XyzToLab(xyz[colour], c[colour]);
            lo = {std::min(lo.L, c[colour].L), std::min(lo.a, c[colour].a), std::min(lo.b, c[colour].b)};
            hi = {std::max(hi.L, c[colour].L), std::max(hi.a, c[colour].a), std::max(hi.b, c[colour].b)};
        }
        double bounds[256];
        double bestUpper = 1e300;
        for (uint32_t k = 0; k < n; ++k)
        {
            const LabColor& p = lab[list[k]];
            const double dL = Below(p.L, lo.L, hi.L), da = Below(p.a, lo.a, hi.a), db = Below(p.b, lo.b, hi.b);
            bounds[k] = kLabLightnessWeight * (dL * dL) + da * da + db * db;
            const double eL = Beyond(p.L, lo.L, hi.L), ea = Beyond(p.a, lo.a, hi.a), eb = Beyond(p.b, lo.b, hi.b);
            bestUpper = std::min(bestUpper, kLabLightnessWeight * (eL * eL) + ea * ea + eb * eb);
        }
        const double limit = bestUpper * (1 + 1e-9) + 1e-12;
        unsigned char near[256];
        uint32_t kept = 0;
        for (uint32_t k = 0; k < n; ++k)
            if (bounds[k] <= limit)
                near[kept++] = list[k];
        for (int colour = 0; colour < 64; ++colour)
            answer[colour] = static_cast<unsigned char>(NearestLab(near, kept, c[colour]));
        return;
    }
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
    // A distance is a sum of one term for each component, and in a cell each
    // component has four values: an entry's twelve terms are computed once,
    // and added in RgbDistance's order, which gives its very sums. NearestRgb
    // for each colour, with the loops the other way round.
    double best[64];
    std::fill(best, best + 64, 1000.0);
    std::fill(answer, answer + 64, static_cast<unsigned char>(0));
    for (uint32_t k = 0; k < n; ++k)
    {
        const unsigned char* e = rgb + size_t{list[k]} * 3;
        double red[4], green[4], blue[4];
        for (int i = 0; i < 4; ++i)
        {
            red[i] = 0.299 * std::abs(r + i - e[0]);
            green[i] = 0.587 * std::abs(g + i - e[1]);
            blue[i] = 0.114 * std::abs(b + i - e[2]);
        }
        for (int colour = 0; colour < 64; ++colour)
        {
            const double d = red[colour >> 4] + green[colour >> 2 & 3] + blue[colour & 3];
            answer[colour] = d < best[colour] ? list[k] : answer[colour];
            best[colour] = std::min(best[colour], d);
        }
    }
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
        index = d < best ? list[k] : index; // without a branch, as above
        best = std::min(best, d);
    }
    return index;
}
