#include "ops/linear_dither.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>

#if defined(__SSE2__)
#include <xmmintrin.h>
#endif
#include <vector>

#include "ops/color_space.h"

LinearLight::LinearLight()
{
    for (int c = 0; c < 256; ++c)
        linear[c] = static_cast<float>(SrgbToLinear(c / 255.0));
    midpoint[0] = 0;
    for (int k = 1; k < 256; ++k)
        midpoint[k] = static_cast<float>(SrgbToLinear((k - 0.5) / 255.0));
    midpoint[256] = 2;
    for (int step = 0; step <= kSteps; ++step)
    {
        const float v = static_cast<float>(step) / kSteps; // exact: a power of two apart
        int k = 0;
        while (k < 255 && v >= midpoint[k + 1])
            ++k;
        start[step] = static_cast<unsigned char>(k);
    }
    for (int step = 0; step <= kLabSteps + 1; ++step)
    {
        const double t = static_cast<double>(step) / kLabSteps;
        constexpr double d = 6.0 / 29;
        labF[step] = static_cast<float>(t > d * d * d ? std::cbrt(t) : t / (3 * d * d) + 4.0 / 29);
    }
}

const LinearLight& LinearLight::Get()
{
    static const LinearLight light;
    return light;
}

FineMixes::FineMixes(const unsigned char* rgb, int count)
    : count(count), linear(static_cast<size_t>(count) * 3), lab(static_cast<size_t>(count))
{
    for (int i = 0; i < count; ++i)
    {
        for (int c = 0; c < 3; ++c)
            linear[static_cast<size_t>(i) * 3 + c] = SrgbToLinear(rgb[i * 3 + c] / 255.0);
        RgbToLab(rgb[i * 3], rgb[i * 3 + 1], rgb[i * 3 + 2], lab[static_cast<size_t>(i)]);
    }
    constexpr size_t kCells = size_t{1} << 18;
    void* memory = std::calloc(kCells, sizeof(std::atomic<uint64_t>));
    if (!memory)
        throw std::bad_alloc();
    cells.reset(static_cast<std::atomic<uint64_t>*>(memory)); // zero: a lock-free atomic's bits
}

namespace {

// The least mix among some of the entries: the simplex method on the
// tableau of four rows (the three components and the weights' sum, each
// with a right side of at least 0) with an artificial variable each, and
// the row of reduced costs: first the artificial variables' sum is brought
// to least, then, if it is 0, the cost. With the mix, the dual values of
// the rows, which tell whether another entry would lower the cost (or, when
// no mix of these entries makes the colour, the sum of the artificial
// variables).
struct Simplex
{
    bool feasible = false;
    std::vector<int> mix;
    double dual[4] = {0, 0, 0, 0};
};
Simplex SolveMix(const std::vector<double>& linear, const std::vector<double>& costs, double tolerance,
                 const std::vector<int>& columns, const double* target)
{
    const int n = static_cast<int>(columns.size());
    constexpr int m = 4;
    const int cols = n + m + 1;
    std::vector<double> t(static_cast<size_t>((m + 1) * cols), 0.0);
    auto at = [&](int row, int col) -> double& { return t[static_cast<size_t>(row * cols + col)]; };
    const double rhs[m] = {target[0], target[1], target[2], 1.0};
    for (int row = 0; row < m; ++row)
    {
        for (int j = 0; j < n; ++j)
            at(row, j) = row < 3 ? linear[static_cast<size_t>(columns[static_cast<size_t>(j)]) * 3 + row] : 1.0;
        at(row, n + row) = 1;
        at(row, cols - 1) = rhs[row];
    }
    int basis[m];
    for (int row = 0; row < m; ++row)
        basis[row] = n + row;
    auto pivot = [&](int row, int col) {
        const double p = at(row, col);
        for (int j = 0; j < cols; ++j)
            at(row, j) /= p;
        for (int other = 0; other <= m; ++other)
        {
            const double f = at(other, col);
            if (other != row && f != 0)
                for (int j = 0; j < cols; ++j)
                    at(other, j) -= f * at(row, j);
        }
        basis[row] = col;
    };
    // Dantzig's rule (the lowest column among equal reduced costs), among
    // the first columns only; the reduced costs from c.
    auto solve = [&](const std::vector<double>& c, int columnsIn, double least) {
        for (int j = 0; j < cols; ++j)
            at(m, j) = j < cols - 1 ? c[static_cast<size_t>(j)] : 0;
        for (int row = 0; row < m; ++row)
        {
            const double cb = c[static_cast<size_t>(basis[row])];
            if (cb != 0)
                for (int j = 0; j < cols; ++j)
                    at(m, j) -= cb * at(row, j);
        }
        for (int iteration = 0; iteration < 100; ++iteration)
        {
            int enter = -1;
            double best = -least;
            for (int j = 0; j < columnsIn; ++j)
                if (at(m, j) < best)
                {
                    best = at(m, j);
                    enter = j;
                }
            if (enter < 0)
                return;
            int leave = -1;
            double ratio = 0;
            for (int row = 0; row < m; ++row)
                if (at(row, enter) > 1e-12 && (leave < 0 || at(row, cols - 1) / at(row, enter) < ratio))
                {
                    ratio = at(row, cols - 1) / at(row, enter);
                    leave = row;
                }
            if (leave < 0)
                return;
            pivot(leave, enter);
        }
    };
    std::vector<double> c(static_cast<size_t>(n + m), 0.0);
    for (int row = 0; row < m; ++row)
        c[static_cast<size_t>(n + row)] = 1;
    solve(c, n + m, 1e-12);
    double left = 0;
    for (int row = 0; row < m; ++row)
        if (basis[row] >= n)
            left += at(row, cols - 1);
    Simplex result;
    if (left > 1e-9)
    {
        for (int row = 0; row < m; ++row)
            result.dual[row] = 1 - at(m, n + row);
        return result;
    }
    result.feasible = true;
    // An artificial variable still in the basis (at 0) makes way for an
    // entry, unless its row is 0 for every entry (the entries lie in a
    // plane): then it stays, and no pivot changes it.
    for (int row = 0; row < m; ++row)
        if (basis[row] >= n)
            for (int j = 0; j < n; ++j)
                if (std::fabs(at(row, j)) > 1e-9)
                {
                    pivot(row, j);
                    break;
                }
    for (int j = 0; j < n; ++j)
        c[static_cast<size_t>(j)] = costs[static_cast<size_t>(columns[static_cast<size_t>(j)])];
    for (int row = 0; row < m; ++row)
        c[static_cast<size_t>(n + row)] = 0;
    solve(c, n, tolerance);
    for (int row = 0; row < m; ++row)
    {
        result.dual[row] = -at(m, n + row);
        if (basis[row] < n && at(row, cols - 1) > 1e-12)
            result.mix.push_back(columns[static_cast<size_t>(basis[row])]);
    }
    std::sort(result.mix.begin(), result.mix.end());
    return result;
}

} // namespace

std::vector<int> FineMixes::LeastMix(const double* target) const
{
    XyzColor xyz;
    LinearToXyz(target[0], target[1], target[2], xyz);
    LabColor centre;
    XyzToLab(xyz, centre);
    std::vector<double> costs(static_cast<size_t>(count));
    double largest = 0;
    for (size_t j = 0; j < costs.size(); ++j)
    {
        const double d = LabDistance(centre, lab[j]);
        costs[j] = d * d;
        largest = std::max(largest, costs[j]);
    }
    const double tolerance = 1e-12 * largest;
    // First among the entries of least cost, then with those whose reduced
    // cost (of the artificial variables' sum while no mix makes the colour,
    // else of the mix's) is below 0, the most negative first, until none is.
    std::vector<char> taken(static_cast<size_t>(count), 0);
    std::vector<int> columns(static_cast<size_t>(count));
    for (int j = 0; j < count; ++j)
        columns[static_cast<size_t>(j)] = j;
    constexpr int kFirst = 24;
    if (count > kFirst)
    {
        std::nth_element(columns.begin(), columns.begin() + kFirst, columns.end(), [&](int a, int b) {
            return costs[static_cast<size_t>(a)] < costs[static_cast<size_t>(b)] ||
                   (costs[static_cast<size_t>(a)] == costs[static_cast<size_t>(b)] && a < b);
        });
        columns.resize(kFirst);
    }
    for (;;)
    {
        std::sort(columns.begin(), columns.end());
        for (const int j : columns)
            taken[static_cast<size_t>(j)] = 1;
        const Simplex mix = SolveMix(linear, costs, tolerance, columns, target);
        // The entries of the most negative reduced costs, a few at a time.
        constexpr size_t kAdded = 8;
        std::pair<double, int> added[kAdded];
        size_t n = 0;
        for (int j = 0; j < count; ++j)
        {
            if (taken[static_cast<size_t>(j)])
                continue;
            const double* p = &linear[static_cast<size_t>(j) * 3];
            const double price = mix.dual[0] * p[0] + mix.dual[1] * p[1] + mix.dual[2] * p[2] + mix.dual[3];
            const double reduced = mix.feasible ? costs[static_cast<size_t>(j)] - price : -price;
            if (reduced >= (mix.feasible ? -tolerance * 1e3 : -1e-9))
                continue;
            if (n < kAdded)
                added[n++] = {reduced, j};
            else
            {
                std::pair<double, int>* worst = std::max_element(added, added + kAdded);
                if (std::make_pair(reduced, j) < *worst)
                    *worst = {reduced, j};
            }
        }
        if (n == 0)
            return mix.feasible ? mix.mix : std::vector<int>{};
        for (size_t k = 0; k < n; ++k)
            columns.push_back(added[k].second);
    }
}

uint64_t FineMixes::Build(unsigned char r, unsigned char g, unsigned char b)
{
    // The linear light of the middle of each cell's range of a component.
    static const struct Middles
    {
        Middles()
        {
            for (int k = 0; k < 64; ++k)
                of[k] = SrgbToLinear((4 * k + 1.5) / 255);
        }
        double of[64];
    } middle;
    const double centre[3] = {middle.of[r >> 2], middle.of[g >> 2], middle.of[b >> 2]};
    const std::vector<int> mix = LeastMix(centre);
    uint64_t record = kOutside;
    if (!mix.empty())
    {
        record = kBuilt;
        for (size_t k = 0; k < 4; ++k)
            record |= uint64_t(static_cast<unsigned>(mix[std::min(k, mix.size() - 1)])) << (8 * k);
    }
    cells[PaletteGrid::Cell(r, g, b)].store(record, std::memory_order_release);
    return record;
}

namespace {

// Four floats, of which the reduction uses three (red, green, blue): one
// pixel's colour or error, added and multiplied lane by lane, each lane
// exactly as the same float operation on its own.
struct alignas(16) Lanes
{
    float v[4];
};
#if defined(__SSE2__)
PICTORN_ALWAYS_INLINE inline __m128 Load(const float* p)
{
    return _mm_load_ps(p);
}
PICTORN_ALWAYS_INLINE inline void Store(float* p, __m128 v)
{
    _mm_store_ps(p, v);
}
#endif

// The pass over one band, a pixel at a time. The errors of this row and the
// next are kept with four floats a pixel and a pixel more on each side for
// what falls outside.
class FineBand
{
public:
    FineBand(const LinearReduction& r, const Lanes* entries, const FineMixes::Score* scores, FineMixes* mixes, int y0,
             int y1)
        : r(r), entries(entries), scores(scores), mixes(mixes), scale(r.amount / 100.0f), y(y0), y1(y1),
          rows(static_cast<size_t>(r.w + 2) * 2), chosen(static_cast<size_t>(r.w))
    {
        here = rows.data();
        below = here + (r.w + 2);
        std::fill(rows.begin(), rows.end(), Lanes{{0, 0, 0, 0}});
    }
    bool Done() const { return y >= y1; }

    // The n-th pixel of the current row, in its direction.
    PICTORN_ALWAYS_INLINE void Pixel(const LinearLight& light, PaletteGrid& grid, int n)
    {
        const int step = y % 2 == 0 ? 1 : -1;
        const int x = step > 0 ? n : r.w - 1 - n;
        const unsigned char* s = r.source + r.sourceStride * static_cast<size_t>(y) + static_cast<size_t>(x) * 3;
        if (r.exact && IsExactColour(r.exact, s))
        {
            chosen[static_cast<size_t>(x)] = kOwnColour;
            return;
        }
        // Soon met: the cell of a colour a few pixels on.
        if (n + 8 < r.w)
        {
            const unsigned char* later = s + 8 * 3 * step;
            if (mixes)
                mixes->Prefetch(later[0], later[1], later[2]);
            else
                grid.PrefetchRecord(later[0], later[1], later[2]);
        }
        Lanes* e = here + (x + 1);
        Lanes* under = below + (x + 1);
        const FineKernel& k = kFineKernel;
#if defined(__SSE2__)
        const __m128 source = _mm_setr_ps(light.Linear(s[0]), light.Linear(s[1]), light.Linear(s[2]), 0.0f);
        const __m128 v = _mm_min_ps(_mm_max_ps(_mm_add_ps(source, Load(e->v)), _mm_setzero_ps()), _mm_set1_ps(1.0f));
        alignas(16) float c[4];
        _mm_store_ps(c, v);
#else
        float c[4];
        for (int i = 0; i < 3; ++i)
            c[i] = ClampUnit(light.Linear(s[i]) + e->v[i]);
#endif
        const uint64_t mix = mixes ? mixes->Mix(s[0], s[1], s[2]) : FineMixes::kOutside;
#if defined(__SSE2__)
        const auto& colour = v;
#else
        const float* colour = c;
#endif
        int index = mix != FineMixes::kOutside ? NearestOfMix(light, colour, mix)
                                               : grid.Find(light.Encode(c[0]), light.Encode(c[1]), light.Encode(c[2]));
        if (index < 0 || index >= r.count)
            index = 0;
        chosen[static_cast<size_t>(x)] = static_cast<uint16_t>(index);
#if defined(__SSE2__)
        const __m128 error = _mm_mul_ps(_mm_sub_ps(v, Load(entries[index].v)), _mm_set1_ps(scale));
        Store(e[step].v, _mm_add_ps(Load(e[step].v), _mm_mul_ps(error, _mm_set1_ps(k.ahead))));
        Store(under[-step].v, _mm_add_ps(Load(under[-step].v), _mm_mul_ps(error, _mm_set1_ps(k.belowBehind))));
        Store(under->v, _mm_add_ps(Load(under->v), _mm_mul_ps(error, _mm_set1_ps(k.below))));
#else
        for (int i = 0; i < 3; ++i)
        {
            const float error = (c[i] - entries[index].v[i]) * scale;
            e[step].v[i] += error * k.ahead;
            under[-step].v[i] += error * k.belowBehind;
            under->v[i] += error * k.below;
        }
#endif
    }

    // The entry of mix nearest to the linear colour v.
#if defined(__SSE2__)
    PICTORN_ALWAYS_INLINE int NearestOfMix(const LinearLight& light, __m128 v, uint64_t mix) const
    {
        // LinearLight::LabRoots, lane by lane: X, Y and Z side by side, then
        // f of each from the table.
        const auto& rows = LinearLight::kLabRows;
        const __m128 red = _mm_setr_ps(rows[0][0], rows[1][0], rows[2][0], 0.0f);
        const __m128 green = _mm_setr_ps(rows[0][1], rows[1][1], rows[2][1], 0.0f);
        const __m128 blue = _mm_setr_ps(rows[0][2], rows[1][2], rows[2][2], 0.0f);
        const __m128 xyz = _mm_add_ps(_mm_add_ps(_mm_mul_ps(red, _mm_shuffle_ps(v, v, _MM_SHUFFLE(0, 0, 0, 0))),
                                                 _mm_mul_ps(green, _mm_shuffle_ps(v, v, _MM_SHUFFLE(1, 1, 1, 1)))),
                                      _mm_mul_ps(blue, _mm_shuffle_ps(v, v, _MM_SHUFFLE(2, 2, 2, 2))));
        const __m128 at = _mm_mul_ps(xyz, _mm_set1_ps(static_cast<float>(LinearLight::kLabSteps)));
        const __m128i step = _mm_cvttps_epi32(at);
        const float* table = light.LabTable();
        const int k0 = _mm_cvtsi128_si32(step),
                  k1 = _mm_cvtsi128_si32(_mm_shuffle_epi32(step, _MM_SHUFFLE(1, 1, 1, 1))),
                  k2 = _mm_cvtsi128_si32(_mm_shuffle_epi32(step, _MM_SHUFFLE(2, 2, 2, 2)));
        const __m128 low = _mm_setr_ps(table[k0], table[k1], table[k2], 0.0f);
        const __m128 high = _mm_setr_ps(table[k0 + 1], table[k1 + 1], table[k2 + 1], 0.0f);
        const __m128 f =
            _mm_add_ps(low, _mm_mul_ps(_mm_sub_ps(at, _mm_cvtepi32_ps(step)), _mm_sub_ps(high, low))); // fx fy fz 0
        // The four entries' scores side by side, without a branch to
        // mispredict: the lanes of the least, the first of them.
        __m128 sa = Load(&scores[mix & 0xFF].a), sb = Load(&scores[mix >> 8 & 0xFF].a);
        __m128 sc = Load(&scores[mix >> 16 & 0xFF].a), sd = Load(&scores[mix >> 24 & 0xFF].a);
        _MM_TRANSPOSE4_PS(sa, sb, sc, sd);
        const __m128 d = _mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_shuffle_ps(f, f, _MM_SHUFFLE(0, 0, 0, 0)), sa),
                                               _mm_mul_ps(_mm_shuffle_ps(f, f, _MM_SHUFFLE(1, 1, 1, 1)), sb)),
                                    _mm_add_ps(_mm_mul_ps(_mm_shuffle_ps(f, f, _MM_SHUFFLE(2, 2, 2, 2)), sc), sd));
        __m128 least = _mm_min_ps(d, _mm_shuffle_ps(d, d, _MM_SHUFFLE(2, 3, 0, 1)));
        least = _mm_min_ps(least, _mm_shuffle_ps(least, least, _MM_SHUFFLE(1, 0, 3, 2)));
        const int lane = __builtin_ctz(static_cast<unsigned>(_mm_movemask_ps(_mm_cmpeq_ps(d, least))));
        return static_cast<int>(mix >> (8 * lane) & 0xFF);
    }
#else
    int NearestOfMix(const LinearLight& light, const float* v, uint64_t mix) const
    {
        float f[3];
        light.LabRoots(v, f);
        int best = 0;
        float least = 0;
        for (int k = 0; k < 4; ++k)
        {
            const int i = static_cast<int>(mix >> (8 * k) & 0xFF);
            const FineMixes::Score& s = scores[i];
            const float d = (f[0] * s.a + f[1] * s.b) + (f[2] * s.c + s.d);
            if (k == 0 || d < least)
            {
                least = d;
                best = i;
            }
        }
        return best;
    }
#endif

    void EndRow()
    {
        const unsigned char* s = r.source + r.sourceStride * static_cast<size_t>(y);
        unsigned char* o = r.out + static_cast<size_t>(y) * r.w * 3;
        for (int x = 0; x < r.w; ++x, s += 3, o += 3)
        {
            const uint16_t index = chosen[static_cast<size_t>(x)];
            const unsigned char* colour = index == kOwnColour ? s : r.entries + static_cast<size_t>(index) * 3;
            o[0] = colour[0];
            o[1] = colour[1];
            o[2] = colour[2];
        }
        std::swap(here, below);
        std::fill(below, below + (r.w + 2), Lanes{{0, 0, 0, 0}});
        ++y;
    }

private:
    const LinearReduction r; // a copy: one read less for each of its fields
    const Lanes* entries;
    const FineMixes::Score* scores;
    FineMixes* mixes;
    float scale;
    int y, y1;
    std::vector<Lanes> rows;
    Lanes* here;
    Lanes* below;
    // The entries the row's pixels took, written out when it ends: no byte
    // is stored while the row runs, which would make the compiler read
    // every member again after it.
    static constexpr uint16_t kOwnColour = 0xFFFF; // kept exact
    std::vector<uint16_t> chosen;
};

} // namespace

void DiffuseFineBands(const LinearReduction& r, PaletteGrid& grid, FineMixes* mixes, int bandRows, int first, int count)
{
    const LinearLight& light = LinearLight::Get();
    std::vector<Lanes> entries(static_cast<size_t>(r.count));
    std::vector<FineMixes::Score> scores(static_cast<size_t>(r.count));
    for (size_t i = 0; i < entries.size(); ++i)
    {
        entries[i] = {{light.Linear(r.entries[i * 3]), light.Linear(r.entries[i * 3 + 1]),
                       light.Linear(r.entries[i * 3 + 2]), 0.0f}};
        float f[3];
        light.LabRoots(entries[i].v, f);
        scores[i] = FineMixes::ScoreOf(f);
    }
    std::vector<FineBand> bands;
    bands.reserve(static_cast<size_t>(count));
    for (int b = first; b < first + count && b * bandRows < r.h; ++b)
        bands.emplace_back(r, entries.data(), scores.data(), mixes, b * bandRows, std::min(r.h, (b + 1) * bandRows));
    // The bands but the last have as many rows; the last may have fewer.
    while (!bands.empty())
    {
        for (int n = 0; n < r.w; ++n)
            for (FineBand& band : bands)
                band.Pixel(light, grid, n);
        for (FineBand& band : bands)
            band.EndRow();
        while (!bands.empty() && bands.back().Done())
            bands.pop_back();
    }
}

const unsigned char kBayer8[8][8] = {
    {0, 32, 8, 40, 2, 34, 10, 42},    {48, 16, 56, 24, 50, 18, 58, 26}, {12, 44, 4, 36, 14, 46, 6, 38},
    {60, 28, 52, 20, 62, 30, 54, 22}, {3, 35, 11, 43, 1, 33, 9, 41},    {51, 19, 59, 27, 49, 17, 57, 25},
    {15, 47, 7, 39, 13, 45, 5, 37},   {63, 31, 55, 23, 61, 29, 53, 21},
};

OrderedDither::OrderedDither(const LinearReduction& reduction) : r(reduction)
{
    const LinearLight& light = LinearLight::Get();
    for (int i = 0; i < r.count && i < 256; ++i)
    {
        for (int c = 0; c < 3; ++c)
            linear[i][c] = light.Linear(r.entries[i * 3 + c]);
        luminance[i] = 0.2126729f * linear[i][0] + 0.7151522f * linear[i][1] + 0.072175f * linear[i][2];
    }
}

void OrderedDither::Pixel(PaletteGrid& grid, int y, int x) const
{
    const LinearLight& light = LinearLight::Get();
    const unsigned char* s = r.source + r.sourceStride * static_cast<size_t>(y) + static_cast<size_t>(x) * 3;
    unsigned char* o = r.out + (static_cast<size_t>(y) * r.w + x) * 3;
    if (r.exact && IsExactColour(r.exact, s))
    {
        o[0] = s[0];
        o[1] = s[1];
        o[2] = s[2];
        return;
    }
    const float scale = r.amount / 100.0f;
    const float target[3] = {light.Linear(s[0]), light.Linear(s[1]), light.Linear(s[2])};
    float error[3] = {0, 0, 0};
    unsigned char plan[64];
    for (int k = 0; k < 64; ++k)
    {
        const unsigned char q0 = light.Encode(ClampUnit(target[0] + error[0] * scale));
        const unsigned char q1 = light.Encode(ClampUnit(target[1] + error[1] * scale));
        const unsigned char q2 = light.Encode(ClampUnit(target[2] + error[2] * scale));
        int index = grid.Find(q0, q1, q2);
        if (index < 0 || index >= r.count)
            index = 0;
        plan[k] = static_cast<unsigned char>(index);
        for (int c = 0; c < 3; ++c)
            error[c] += target[c] - linear[index][c];
    }
    const int rank = kBayer8[y & 7][x & 7];
    std::nth_element(plan, plan + rank, plan + 64, [this](unsigned char a, unsigned char b) {
        return luminance[a] < luminance[b] || (luminance[a] == luminance[b] && a < b);
    });
    const unsigned char* chosen = r.entries + static_cast<size_t>(plan[rank]) * 3;
    o[0] = chosen[0];
    o[1] = chosen[1];
    o[2] = chosen[2];
}
