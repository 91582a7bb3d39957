#include "ops/linear_dither.h"

#include <algorithm>
#include <vector>

#include "ops/color_space.h"

LinearLight::LinearLight()
{
    for (int c = 0; c < 256; ++c)
        linear[c] = static_cast<float>(SrgbToLinear(c / 255.0));
    midpoint[0] = 0;
    for (int k = 1; k < 256; ++k)
        midpoint[k] = static_cast<float>(SrgbToLinear((k - 0.5) / 255.0));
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

void DiffuseFine(const LinearReduction& r, PaletteGrid& grid)
{
    const LinearLight& light = LinearLight::Get();
    const int w = r.w;
    std::vector<float> entries(static_cast<size_t>(r.count) * 3);
    for (size_t i = 0; i < entries.size(); ++i)
        entries[i] = light.Linear(r.entries[i]);
    const float scale = r.amount / 100.0f;
    // The error each pixel of this row and the next has been given, with a
    // pixel more on each side for what falls outside.
    std::vector<float> rows(static_cast<size_t>(w + 2) * 6, 0.0f);
    float* here = rows.data();
    float* below = here + static_cast<size_t>(w + 2) * 3;
    const FineKernel k = kFineKernel;
    for (int y = 0; y < r.h; ++y)
    {
        const unsigned char* source = r.source + r.sourceStride * static_cast<size_t>(y);
        unsigned char* out = r.out + static_cast<size_t>(y) * w * 3;
        const int step = y % 2 == 0 ? 1 : -1;
        for (int n = 0, x = step > 0 ? 0 : w - 1; n < w; ++n, x += step)
        {
            const unsigned char* s = source + static_cast<size_t>(x) * 3;
            unsigned char* o = out + static_cast<size_t>(x) * 3;
            if (r.exact && IsExactColour(r.exact, s))
            {
                o[0] = s[0];
                o[1] = s[1];
                o[2] = s[2];
                continue;
            }
            // Soon met: the cell of a colour a few pixels on.
            if (n + 8 < w)
            {
                const unsigned char* later = s + 8 * 3 * step;
                grid.PrefetchRecord(later[0], later[1], later[2]);
            }
            float* e = here + static_cast<size_t>(x + 1) * 3;
            const float v0 = ClampUnit(light.Linear(s[0]) + e[0]);
            const float v1 = ClampUnit(light.Linear(s[1]) + e[1]);
            const float v2 = ClampUnit(light.Linear(s[2]) + e[2]);
            int index = grid.Find(light.Encode(v0), light.Encode(v1), light.Encode(v2));
            if (index < 0 || index >= r.count)
                index = 0;
            const unsigned char* chosen = r.entries + static_cast<size_t>(index) * 3;
            o[0] = chosen[0];
            o[1] = chosen[1];
            o[2] = chosen[2];
            const float* p = entries.data() + static_cast<size_t>(index) * 3;
            const float error[3] = {(v0 - p[0]) * scale, (v1 - p[1]) * scale, (v2 - p[2]) * scale};
            float* ahead = e + 3 * step;
            float* under = below + static_cast<size_t>(x + 1) * 3;
            for (int c = 0; c < 3; ++c)
            {
                ahead[c] += error[c] * k.ahead;
                under[c - 3 * step] += error[c] * k.belowBehind;
                under[c] += error[c] * k.below;
                under[c + 3 * step] += error[c] * k.belowAhead;
            }
        }
        std::swap(here, below);
        std::fill(below, below + static_cast<size_t>(w + 2) * 3, 0.0f);
    }
}

const unsigned char kBayer8[8][8] = {
    {0, 32, 8, 40, 2, 34, 10, 42},  {48, 16, 56, 24, 50, 18, 58, 26}, {12, 44, 4, 36, 14, 46, 6, 38},
    {60, 28, 52, 20, 62, 30, 54, 22}, {3, 35, 11, 43, 1, 33, 9, 41},  {51, 19, 59, 27, 49, 17, 57, 25},
    {15, 47, 7, 39, 13, 45, 5, 37},  {63, 31, 55, 23, 61, 29, 53, 21},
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
