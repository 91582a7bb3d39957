// The reductions that work in linear light: "fine" error diffusion, which
// passes every pixel's whole error on, and "ordered" dithering, which mixes
// palette colours in a fixed 8 x 8 pattern. Both choose each palette entry
// through a PaletteGrid, for the 24-bit colour nearest (in sRGB) to the
// linear colour they aim at (but fine diffusion matched in L*a*b*, which
// chooses among the entries of a mix, FineMixes); the error they pass on or
// mix with is that of the linear colour itself.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "ops/nearest_color.h"

// Linear light of the 8-bit sRGB components, and the way back.
class LinearLight
{
public:
    static const LinearLight& Get();
    float Linear(unsigned char c) const { return linear[c]; }
    // The component whose sRGB value (k / 255) is nearest to the sRGB value
    // of v, for 0 <= v <= 1: the number of the midpoints between
    // neighbouring components, taken to linear light, that are at most v.
    PICTORN_ALWAYS_INLINE unsigned char Encode(float v) const
    {
        // A step holds at most one midpoint (they are more than 1 / 4000
        // apart), so one comparison is left; midpoint[256] is above 1.
        const int k = start[static_cast<int>(v * kSteps)];
        return static_cast<unsigned char>(k + (v >= midpoint[k + 1]));
    }
    // midpoint[k], 1 <= k <= 255: the linear light of sRGB (k - 0.5) / 255.
    float Midpoint(int k) const { return midpoint[k]; }
    // The function f of CIE L*a*b* (as XyzToLab) of X / Xw, Y / Yw and
    // Z / Zw of a linear colour whose components are 0-1, in single
    // precision, from which L* = 116 fy - 16, a* = 500 (fx - fy) and
    // b* = 200 (fy - fz): read off a table of kLabSteps steps between its
    // values, within 1e-4 of its own.
    PICTORN_ALWAYS_INLINE void LabRoots(const float* v, float* f) const
    {
        f[0] = LabF(kLabRows[0][0] * v[0] + kLabRows[0][1] * v[1] + kLabRows[0][2] * v[2]);
        f[1] = LabF(kLabRows[1][0] * v[0] + kLabRows[1][1] * v[1] + kLabRows[1][2] * v[2]);
        f[2] = LabF(kLabRows[2][0] * v[0] + kLabRows[2][1] * v[1] + kLabRows[2][2] * v[2]);
    }
    static constexpr int kLabSteps = 4096;
    // The rows of RgbToXyz, each divided by its sum (the white's X, Y or Z).
    static constexpr float kLabRows[3][3] = {{static_cast<float>(0.4124564 / (0.4124564 + 0.3575761 + 0.1804375)),
                                              static_cast<float>(0.3575761 / (0.4124564 + 0.3575761 + 0.1804375)),
                                              static_cast<float>(0.1804375 / (0.4124564 + 0.3575761 + 0.1804375))},
                                             {static_cast<float>(0.2126729 / (0.2126729 + 0.7151522 + 0.072175)),
                                              static_cast<float>(0.7151522 / (0.2126729 + 0.7151522 + 0.072175)),
                                              static_cast<float>(0.072175 / (0.2126729 + 0.7151522 + 0.072175))},
                                             {static_cast<float>(0.0193339 / (0.0193339 + 0.119192 + 0.9503041)),
                                              static_cast<float>(0.119192 / (0.0193339 + 0.119192 + 0.9503041)),
                                              static_cast<float>(0.9503041 / (0.0193339 + 0.119192 + 0.9503041))}};
    // The table of f: f(k / kLabSteps) for k from 0 to kLabSteps + 1 (one
    // step more than 1, for a sum that rounds a little above it).
    const float* LabTable() const { return labF; }

private:
    LinearLight();
    PICTORN_ALWAYS_INLINE float LabF(float t) const
    {
        const float at = t * kLabSteps;
        const int k = static_cast<int>(at);
        return labF[k] + (at - static_cast<float>(k)) * (labF[k + 1] - labF[k]);
    }
    static constexpr int kSteps = 65536;
    float labF[kLabSteps + 2];
    float linear[256];
    float midpoint[257];
    unsigned char start[kSteps + 1]; // the count for v = step / kSteps
};

inline float ClampUnit(float v)
{
    return v < 0 ? 0.0f : v > 1 ? 1.0f : v;
}

// Whether a colour is one of the free entries', in the bit set of every
// 24-bit colour that the reduction builds for keeping exact colours.
inline bool IsExactColour(const uint64_t* exact, const unsigned char* c)
{
    const uint32_t key = uint32_t{c[0]} << 16 | uint32_t{c[1]} << 8 | c[2];
    return exact[key >> 6] >> (key & 63) & 1;
}

// What both reductions work on: the inner rectangle of the picture (w x h
// pixels, rows sourceStride bytes apart), the result's w x h pixels, the
// free entries' colours and the options.
struct LinearReduction
{
    const unsigned char* source;
    size_t sourceStride;
    int w, h;
    unsigned char* out;
    const unsigned char* entries; // count entries of 3 bytes
    int count;
    const uint64_t* exact; // null unless exact colours are kept
    int amount;            // 1-100 percent of each error passed on
};

// The weights of fine diffusion, in sixteenths of the error: the next pixel
// of the row, and below, the pixels behind and under it. On a row taken
// from right to left, ahead and behind swap sides. (Measured on photographs
// against Floyd-Steinberg's 7, 3, 5, 1, these come out a little nearer to
// the original as seen, on each palette, L*a*b* matching or other.)
struct FineKernel
{
    float ahead, belowBehind, below;
};
constexpr FineKernel kFineKernel{8.0f / 16, 3.0f / 16, 5.0f / 16};

// For fine diffusion matched in L*a*b*, the entries each colour is made of.
// Error diffusion that picks the entry nearest to the colour plus its error
// keeps the mean of a region right only when entries near the colour can
// mix to it; a saturated colour that only far entries can reach (pure green
// and a dark one, where the near ones are dull greens with too much blue)
// comes out dull, its error clamped away pixel after pixel. So each pixel
// is matched among the entries of its own colour's mix only: for each of
// PaletteGrid's cells of 4 x 4 x 4 colours, the entries (at most four) of
// the mix, in linear light, of the cell's central colour whose weights w_i
// give the least sum of w_i * LabDistance(centre, entry i)^2 (a linear
// programme: of the mixes that make the colour, the one of least noise in
// that sense). A cell whose centre no mix of entries makes (outside the
// palette's hull in linear light) is outside: its colours are matched
// among all entries. Measured on photographs seen 2x, this lowers the
// perceived error of L*a*b* fine diffusion by a tenth on the sample palette
// and a twentieth on one of earthy ramps, and leaves it within 2 % on an RGB
// cube, whose near entries mix to nearly every colour.
//
// The linear programme is solved among the 24 entries of least cost, then
// again with up to 8 more at a time of those whose reduced cost is below 0
// (that of the artificial variables' sum while no mix of the entries taken
// makes the colour), until none is: some microseconds a cell. So a picture
// of grain or noise, which meets most cells, takes longer than one of
// smooth colours.
class FineMixes
{
public:
    // The choice within a mix: the entry of least score, the LabDistance
    // between the L*a*b* of colour and entry less the part that is the
    // colour's own, the same for every entry. From f of the colour
    // (LinearLight::LabRoots), it is (fx A + fy B) + (fz C + D), where
    // from the entry's L*, a* and b* (LabRoots of its linear colour and
    // the sums after it, in single precision) A = -1000 a*,
    // B = -2 ((232 L* - 500 a*) + 200 b*), C = 400 b*,
    // D = ((2 L* L* + a* a*) + b* b*) + 64 L* (for kLabLightnessWeight 2).
    struct alignas(16) Score
    {
        float a, b, c, d;
    };
    static Score ScoreOf(const float* f)
    {
        static_assert(kLabLightnessWeight == 2, "the score's coefficients are those of lightness weighing 2");
        const float l = 116 * f[1] - 16, a = 500 * (f[0] - f[1]), b = 200 * (f[1] - f[2]);
        return {-1000 * a, -2 * ((232 * l - 500 * a) + 200 * b), 400 * b, ((2 * l * l + a * a) + b * b) + 64 * l};
    }

    // rgb: count entries of 3 bytes, count at most 256.
    FineMixes(const unsigned char* rgb, int count);
    // The mix of the cell of (r, g, b): the entries' indices in the four
    // bytes from the lowest, in ascending order, the last repeated when
    // there are fewer; or kOutside. Built when first asked for, from any
    // thread: threads that build one cell at once store the same record.
    PICTORN_ALWAYS_INLINE uint64_t Mix(unsigned char r, unsigned char g, unsigned char b)
    {
        const uint64_t record = cells[PaletteGrid::Cell(r, g, b)].load(std::memory_order_acquire);
        return record ? record : Build(r, g, b);
    }
    PICTORN_ALWAYS_INLINE void Prefetch(unsigned char r, unsigned char g, unsigned char b) const
    {
#if defined(__GNUC__)
        __builtin_prefetch(&cells[PaletteGrid::Cell(r, g, b)]);
#endif
    }
    static constexpr uint64_t kBuilt = uint64_t{1} << 32;
    static constexpr uint64_t kOutside = kBuilt | uint64_t{1} << 33;
    // The entries (at most four, in ascending order) of the least mix for
    // the linear colour target, or none when no mix makes it.
    std::vector<int> LeastMix(const double* target) const;

private:
    PICTORN_NOINLINE uint64_t Build(unsigned char r, unsigned char g, unsigned char b);
    int count;
    std::vector<double> linear; // 3 for each entry
    std::vector<LabColor> lab;
    struct Free
    {
        void operator()(void* p) const { std::free(p); }
    };
    std::unique_ptr<std::atomic<uint64_t>[], Free> cells; // 0 until built
};

// Error diffusion that loses nothing: rows alternate direction (even rows
// left to right), each pixel's linear colour plus the error it was given,
// clamped to 0-1, is matched, and its error against the entry's linear
// colour is scaled by the amount and shared out by kFineKernel in single
// precision; only what would fall outside the picture is lost. With mixes
// (matched in L*a*b*), the colour is matched among the entries of the mix
// of the pixel's own colour's cell by FineMixes::Score (the lower index on a
// tie); otherwise, and for a cell outside, the grid finds the entry for the
// 24-bit colour nearest (in sRGB) to the linear colour.
//
// Each pixel waits for the one before it, and since a row starts where the
// row above ended, no row can start before the one above is done. So a
// large picture is cut into bands of kFineBandRows rows, each diffused on
// its own (no error crosses from one band to the next): a thread takes
// kFineBandsTogether bands at a time and works on them side by side, which
// gives the processor independent chains to overlap. The bands depend on
// the picture's size only, so the result is the same on any number of
// threads.
constexpr int kFineBandRows = 128;
constexpr int kFineBandsTogether = 4;
// Bands first to first + count - 1 of bandRows rows each (the last one as
// many as are left), side by side, on the calling thread.
void DiffuseFineBands(const LinearReduction& reduction, PaletteGrid& grid, FineMixes* mixes, int bandRows, int first,
                      int count);

// The 8 x 8 Bayer matrix: the rank, 0-63, of each place of the pattern.
extern const unsigned char kBayer8[8][8];

// Ordered dithering: for each pixel on its own, a plan of 64 entries is
// made by matching its linear colour plus the error of the entries chosen
// so far (scaled by the amount, clamped to 0-1), which brings their mean to
// the colour; the plan is ordered by the entries' luminance (ties by
// index), and the pixel takes the entry whose rank is the Bayer matrix's at
// its place. Any order of pixels, any thread, gives the same result.
class OrderedDither
{
public:
    explicit OrderedDither(const LinearReduction& reduction);
    void Pixel(PaletteGrid& grid, int y, int x) const;

private:
    LinearReduction r;
    float linear[256][3]; // the entries in linear light
    float luminance[256];
};
