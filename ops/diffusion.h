// The error-diffusion kernels of the reduction, each described once: the
// plain pixel-by-pixel additions, the wide additions inside the picture and
// how far one row must run ahead of the next all come from the description.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdlib>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "ops/nearest_color.h"

// The weights of the neighbours that get a share of a pixel's error: by row,
// the pixel's own and then the rows below it; by column, from x - 2 to x + 2.
// Each share is the integer quotient error * weight / divisor, truncated
// toward zero; what falls outside the picture is lost.
struct DiffusionKernel
{
    int rows;
    int weights[3][5];
    int divisor;
};

constexpr DiffusionKernel kFloydSteinbergKernel{2, {{0, 0, 0, 7, 0}, {0, 3, 5, 1, 0}, {}}, 16};
constexpr DiffusionKernel kStuckiKernel{3, {{0, 0, 0, 8, 4}, {2, 4, 8, 4, 2}, {1, 2, 4, 2, 1}}, 42};

// How many pixels the next row's pixel x must wait behind pixel x of a row
// so that every addition to every pixel comes in the order of the plain
// row-by-row pass (which matters, since each addition is clamped). When the
// lower row takes pixel x, it reads it and adds to the pixels up to
// right(d) columns further on in the rows d below it; the upper row adds to
// those from its pixels up to left(d + 1) columns further on still. So the
// upper row must be done up to x + right(d) + left(d + 1), for each d.
constexpr int RowLag(const DiffusionKernel& k)
{
    int lag = 0;
    for (int d = 0; d + 1 < k.rows; ++d)
    {
        int right = 0, left = 0;
        for (int i = 0; i < 5; ++i)
        {
            if (k.weights[d][i] != 0)
                right = std::max(right, i - 2);
            if (k.weights[d + 1][i] != 0)
                left = std::max(left, 2 - i);
        }
        lag = std::max(lag, right + left);
    }
    return lag;
}
static_assert(RowLag(kFloydSteinbergKernel) == 2 && RowLag(kStuckiKernel) == 4, "the kernels' reach");

inline unsigned char ClampedByte(int value)
{
    return static_cast<unsigned char>(value < 0 ? 0 : value > 255 ? 255 : value);
}

inline int LargestMagnitude(int er, int eg, int eb)
{
    return std::max(std::abs(er), std::max(std::abs(eg), std::abs(eb)));
}

// The error of pixel (x, y) of a w x h RGB buffer spread with kernel k, one
// neighbour at a time. A weight whose shares are all 0 for this error
// changes nothing, so it is skipped: most errors are small, and the far
// neighbours' shares are then 0.
template <const DiffusionKernel& k>
PICTORN_ALWAYS_INLINE inline void DiffuseAt(unsigned char* data, int w, int h, int y, int x, int er, int eg, int eb)
{
    const int m = LargestMagnitude(er, eg, eb);
    for (int d = 0; d < k.rows && y + d < h; ++d)
    {
        unsigned char* row = data + static_cast<size_t>(y + d) * w * 3;
        for (int i = 0; i < 5; ++i)
        {
            const int weight = k.weights[d][i], nx = x + i - 2;
            if (weight == 0 || m * weight < k.divisor || nx < 0 || nx >= w)
                continue;
            unsigned char* p = row + static_cast<size_t>(nx) * 3;
            p[0] = ClampedByte(p[0] + er * weight / k.divisor);
            p[1] = ClampedByte(p[1] + eg * weight / k.divisor);
            p[2] = ClampedByte(p[2] + eb * weight / k.divisor);
        }
    }
}

#if defined(__SSE2__)
// Inside the picture each kernel row is one run of 5 pixels (15 bytes), so
// one saturating add or subtract per row does what 15 clamped additions do.
// The shares of a component all have the error's sign, so adding the
// magnitude where the error is positive and subtracting it where it is
// negative, each saturating at 0 and 255, is exactly the clamped addition.
// The 16th byte of a run gets 0 and is written back unchanged.
//
// The shares of a row come from a table: for each magnitude 0-255 of an
// error component, the row's shares |e| * weight / divisor, each in the
// first byte of its pixel; the green and blue shares are the same moved by
// one and two bytes.
class ShareRuns
{
public:
    explicit ShareRuns(const DiffusionKernel& k)
    {
        for (int d = 0; d < k.rows; ++d)
            for (int e = 0; e < 256; ++e)
            {
                alignas(16) unsigned char bytes[16] = {};
                for (int i = 0; i < 5; ++i)
                    bytes[3 * i] = static_cast<unsigned char>(e * k.weights[d][i] / k.divisor);
                table[d][e] = _mm_load_si128(reinterpret_cast<const __m128i*>(bytes));
            }
        for (int signs = 0; signs < 8; ++signs)
        {
            alignas(16) unsigned char bytes[16] = {};
            for (int i = 0; i < 15; ++i)
                bytes[i] = signs >> (i % 3) & 1 ? 255 : 0;
            negative[signs] = _mm_load_si128(reinterpret_cast<const __m128i*>(bytes));
        }
    }

    // Adds the shares of kernel row d of the error to the run at `at`.
    PICTORN_ALWAYS_INLINE void Add(unsigned char* at, int d, int er, int eg, int eb) const
    {
        const __m128i* row = table[d];
        const __m128i magnitude = _mm_or_si128(_mm_or_si128(row[std::abs(er)], _mm_slli_si128(row[std::abs(eg)], 1)),
                                               _mm_slli_si128(row[std::abs(eb)], 2));
        const __m128i sign = negative[(er < 0) | (eg < 0) << 1 | (eb < 0) << 2];
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
        v = _mm_adds_epu8(v, _mm_andnot_si128(sign, magnitude));
        v = _mm_subs_epu8(v, _mm_and_si128(sign, magnitude));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(at), v);
    }

private:
    __m128i table[3][256];
    __m128i negative[8]; // by the signs of red, green, blue: 255 where negative
};
#endif

// The error of pixel (x, y) spread with kernel k: in runs where every run
// lies inside its row (from x - 2 to the first byte of x + 3), so that no
// write reaches beyond the pixels the kernel names in its rows; pixel by
// pixel near the edges.
template <const DiffusionKernel& k>
PICTORN_ALWAYS_INLINE inline void Diffuse(unsigned char* data, int w, int h, int y, int x, int er, int eg, int eb)
{
#if defined(__SSE2__)
    if (x >= 2 && x < w - 3 && y < h - (k.rows - 1))
    {
        static const ShareRuns runs(k);
        const size_t row = static_cast<size_t>(w) * 3;
        unsigned char* at = data + static_cast<size_t>(y) * row + static_cast<size_t>(x - 2) * 3;
        for (int d = 0; d < k.rows; ++d)
            runs.Add(at + d * row, d, er, eg, eb);
        return;
    }
#endif
    DiffuseAt<k>(data, w, h, y, x, er, eg, eb);
}
