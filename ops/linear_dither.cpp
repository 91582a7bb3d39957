#include "ops/linear_dither.h"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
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
}

const LinearLight& LinearLight::Get()
{
    static const LinearLight light;
    return light;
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

#if defined(__SSE2__)
// OvershootAnswers::Key of v's steps, the three components at once: below
// and above are v's lanes below 0 and above 1, clamped v within 0-1.
PICTORN_ALWAYS_INLINE inline int OvershootKey(__m128 v, __m128 clamped, __m128 below, __m128 above)
{
    using O = OvershootAnswers;
    const __m128 last = _mm_set1_ps(O::kOvershootSteps - 1);
    const __m128i stepsBelow = _mm_cvttps_epi32(_mm_min_ps(_mm_mul_ps(v, _mm_set1_ps(-O::kPerStep)), last));
    const __m128i stepsAbove =
        _mm_cvttps_epi32(_mm_min_ps(_mm_mul_ps(_mm_sub_ps(v, _mm_set1_ps(1.0f)), _mm_set1_ps(O::kPerStep)), last));
    const __m128i stepsInside = _mm_cvttps_epi32(
        _mm_min_ps(_mm_mul_ps(_mm_sqrt_ps(clamped), _mm_set1_ps(O::kInside)), _mm_set1_ps(O::kInside - 1)));
    const __m128i codeBelow = _mm_sub_epi32(_mm_set1_epi32(O::kOvershootSteps - 1), stepsBelow);
    const __m128i codeAbove = _mm_add_epi32(stepsAbove, _mm_set1_epi32(O::kOvershootSteps + O::kInside));
    const __m128i codeInside = _mm_add_epi32(stepsInside, _mm_set1_epi32(O::kOvershootSteps));
    const __m128i b = _mm_castps_si128(below), a = _mm_castps_si128(above);
    const __m128i code = _mm_or_si128(_mm_or_si128(_mm_and_si128(b, codeBelow), _mm_and_si128(a, codeAbove)),
                                      _mm_andnot_si128(_mm_or_si128(a, b), codeInside));
    alignas(16) int codes[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(codes), code);
    return O::Key(codes[0], codes[1], codes[2]);
}
#endif

// The pass over one band, a pixel at a time. The errors of this row and the
// next are kept with four floats a pixel and a pixel more on each side for
// what falls outside.
class FineBand
{
public:
    FineBand(const LinearReduction& r, const Lanes* entries, OvershootAnswers* overshoot, int y0, int y1)
        : r(r), entries(entries), overshoot(overshoot), scale(r.amount / 100.0f),
          margin(overshoot ? kFineOvershoot : 0.0f), y(y0), y1(y1), rows(static_cast<size_t>(r.w + 2) * 2),
          chosen(static_cast<size_t>(r.w))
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
        // Soon met: the cell of a colour a few pixels on. (Not with
        // overshoot: then about every other pixel of a photograph takes its
        // answer elsewhere, and asking for the cell cost more time than it
        // saved.)
        if (!overshoot && n + 8 < r.w)
        {
            const unsigned char* later = s + 8 * 3 * step;
            grid.PrefetchRecord(later[0], later[1], later[2]);
        }
        Lanes* e = here + (x + 1);
        Lanes* under = below + (x + 1);
        const FineKernel& k = kFineKernel;
#if defined(__SSE2__)
        const __m128 source = _mm_setr_ps(light.Linear(s[0]), light.Linear(s[1]), light.Linear(s[2]), 0.0f);
        const __m128 v =
            _mm_min_ps(_mm_max_ps(_mm_add_ps(source, Load(e->v)), _mm_set1_ps(-margin)), _mm_set1_ps(1.0f + margin));
        const __m128 clamped = _mm_min_ps(_mm_max_ps(v, _mm_setzero_ps()), _mm_set1_ps(1.0f));
        const __m128 below = _mm_cmplt_ps(v, _mm_setzero_ps()), above = _mm_cmpgt_ps(v, _mm_set1_ps(1.0f));
        int index;
        if (_mm_movemask_ps(_mm_or_ps(below, above)) & 7)
        {
            const int key = OvershootKey(v, clamped, below, above);
            index = overshoot->Known(key);
            if (index < 0)
                index = overshoot->Build(key);
        }
        else
        {
            alignas(16) float c[4];
            _mm_store_ps(c, clamped);
            index = grid.Find(light.Encode(c[0]), light.Encode(c[1]), light.Encode(c[2]));
        }
#else
        float c[4];
        bool past = false;
        for (int i = 0; i < 3; ++i)
        {
            c[i] = std::min(1.0f + margin, std::max(-margin, light.Linear(s[i]) + e->v[i]));
            past = past || c[i] < 0 || c[i] > 1;
        }
        int index;
        if (past)
        {
            const int key = OvershootAnswers::Key(OvershootAnswers::Code(c[0]), OvershootAnswers::Code(c[1]),
                                                  OvershootAnswers::Code(c[2]));
            index = overshoot->Known(key);
            if (index < 0)
                index = overshoot->Build(key);
        }
        else
            index = grid.Find(light.Encode(c[0]), light.Encode(c[1]), light.Encode(c[2]));
#endif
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
    OvershootAnswers* overshoot;
    float scale;
    float margin; // how far past 0-1 a colour may run: kFineOvershoot with overshoot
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

OvershootAnswers::OvershootAnswers(const LabColor* lab, int count)
    : count(count), lab(lab), answers(new std::atomic<uint16_t>[static_cast<size_t>(kCodes) * kCodes * kCodes]())
{
}

double OvershootAnswers::Middle(int code)
{
    const double step = static_cast<double>(kFineOvershoot) / kOvershootSteps;
    if (code < kOvershootSteps)
        return -step * (kOvershootSteps - 1 - code + 0.5);
    if (code >= kOvershootSteps + kInside)
        return 1 + step * (code - kOvershootSteps - kInside + 0.5);
    const double root = (code - kOvershootSteps + 0.5) / kInside;
    return root * root;
}

LabColor OvershootAnswers::Target(const double* v)
{
    const auto& m = kRgbToXyz;
    double c[3];
    for (int i = 0; i < 3; ++i)
        c[i] = std::min(1.0, std::max(0.0, v[i]));
    XyzColor xyz{m[0][0] * c[0] + m[0][1] * c[1] + m[0][2] * c[2], m[1][0] * c[0] + m[1][1] * c[1] + m[1][2] * c[2],
                 m[2][0] * c[0] + m[2][1] * c[1] + m[2][2] * c[2]};
    LabColor lab;
    XyzToLab(xyz, lab);
    // The slope of f(t) = t^(1/3) (or, up to (6/29)^3, its straight part)
    // for X, Y and Z relative to the white's, f read back from L*a*b*.
    const double fy = (lab.L + 16) / 116;
    const double f[3] = {fy + lab.a / 500, fy, fy - lab.b / 200};
    const double t[3] = {xyz.X, xyz.Y, xyz.Z};
    constexpr double d = 6.0 / 29;
    double slope[3];
    for (int j = 0; j < 3; ++j)
    {
        const double white = m[j][0] + m[j][1] + m[j][2];
        slope[j] = (t[j] / white > d * d * d ? 1 / (3 * f[j] * f[j]) : 1 / (3 * d * d)) / white;
    }
    for (int i = 0; i < 3; ++i)
    {
        const double past = v[i] - c[i];
        const double dx = slope[0] * m[0][i] * past, dy = slope[1] * m[1][i] * past, dz = slope[2] * m[2][i] * past;
        lab.L += 116 * dy;
        lab.a += 500 * (dx - dy);
        lab.b += 200 * (dy - dz);
    }
    return lab;
}

int OvershootAnswers::Build(int key)
{
    const double middle[3] = {Middle(key / (kCodes * kCodes)), Middle(key / kCodes % kCodes), Middle(key % kCodes)};
    const LabColor target = Target(middle);
    int index = 0;
    double best = LabDistance(lab[0], target);
    for (int i = 1; i < count; ++i)
    {
        const double d = LabDistance(lab[i], target);
        if (d < best)
        {
            best = d;
            index = i;
        }
    }
    answers[static_cast<size_t>(key)].store(static_cast<uint16_t>(index + 1), std::memory_order_relaxed);
    return index;
}

void DiffuseFineBands(const LinearReduction& r, PaletteGrid& grid, OvershootAnswers* overshoot, int bandRows, int first,
                      int count)
{
    const LinearLight& light = LinearLight::Get();
    std::vector<Lanes> entries(static_cast<size_t>(r.count));
    for (size_t i = 0; i < entries.size(); ++i)
        entries[i] = {{light.Linear(r.entries[i * 3]), light.Linear(r.entries[i * 3 + 1]),
                       light.Linear(r.entries[i * 3 + 2]), 0.0f}};
    std::vector<FineBand> bands;
    bands.reserve(static_cast<size_t>(count));
    for (int b = first; b < first + count && b * bandRows < r.h; ++b)
        bands.emplace_back(r, entries.data(), overshoot, b * bandRows, std::min(r.h, (b + 1) * bandRows));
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
