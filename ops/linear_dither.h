// The reductions that work in linear light: "fine" error diffusion, which
// passes every pixel's whole error on, and "ordered" dithering, which mixes
// palette colours in a fixed 8 x 8 pattern. Both choose each palette entry
// through a PaletteGrid, for the 24-bit colour nearest (in sRGB) to the
// linear colour they aim at; the error they pass on or mix with is that of
// the linear colour itself.
#pragma once

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>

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

private:
    LinearLight();
    static constexpr int kSteps = 65536;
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
// the original as seen, on each palette, with each matching.)
struct FineKernel
{
    float ahead, belowBehind, below;
};
constexpr FineKernel kFineKernel{8.0f / 16, 3.0f / 16, 5.0f / 16};

// Matched in CIE L*a*b*, a pixel's colour plus its error may run past the
// colour cube by kFineOvershoot of linear light in each component before it
// is clamped. A green leaf that the palette can only mix from dull greens
// and a pure green needs less red and blue than its dull greens give; the
// clamp at 0 would throw away what is owed, pixel after pixel, and the leaf
// would come out dull. Past the cube, the colour to match is the L*a*b* of
// the nearest colour in the cube carried on along the L*a*b* function's
// slope there (its first-order extension); OvershootAnswers finds the
// entry nearest to it. (Measured on photographs: a margin of 0.03 gave the
// least perceived error; wider ones let the owed error come out in bursts.)
constexpr float kFineOvershoot = 0.03f;

// The entry nearest (LabDistance, the lowest index of a tie) to the colour
// to match of a linear colour past the cube, for the colours of each
// component cut into steps: within 0-1, kInside steps of its square root
// (about as even to the eye as sRGB's); past 0 or 1, kOvershootSteps of the
// margin each side. Each step's answer is found when first asked for, from
// its middle, on whichever thread; any thread finds the same. (Measured on
// photographs, finer steps gave the same perceived error, and took longer.)
class OvershootAnswers
{
public:
    static constexpr int kOvershootSteps = 8;
    static constexpr int kInside = 32;
    static constexpr int kCodes = 2 * kOvershootSteps + kInside;
    static constexpr float kPerStep = kOvershootSteps / kFineOvershoot;

    // The entries in L*a*b*, count of them, kept by the caller.
    OvershootAnswers(const LabColor* lab, int count);

    // The step of a component v, 0 to kCodes - 1, none further past 0-1
    // than the margin.
    static int Code(float v)
    {
        if (v < 0)
            return kOvershootSteps - 1 - std::min(kOvershootSteps - 1, static_cast<int>(-v * kPerStep));
        if (v > 1)
            return kOvershootSteps + kInside + std::min(kOvershootSteps - 1, static_cast<int>((v - 1) * kPerStep));
        return kOvershootSteps + std::min(kInside - 1, static_cast<int>(std::sqrt(v) * kInside));
    }
    static int Key(int red, int green, int blue) { return (red * kCodes + green) * kCodes + blue; }
    // The linear value a step stands for: its middle.
    static double Middle(int code);
    // The colour to match for the linear colour v (each component within
    // the margin): the L*a*b* of c, v clamped to 0-1, plus the L*a*b*
    // function's derivative at c times v - c.
    static LabColor Target(const double* v);

    // The answer of a key, or -1 when it is not found yet.
    PICTORN_ALWAYS_INLINE int Known(int key) const
    {
        return answers[static_cast<size_t>(key)].load(std::memory_order_relaxed) - 1;
    }
    PICTORN_NOINLINE int Build(int key);

private:
    int count;
    const LabColor* lab;
    // The answer + 1 of each key, 0 before it is found.
    std::unique_ptr<std::atomic<uint16_t>[]> answers;
};

// Error diffusion that loses nothing: rows alternate direction (even rows
// left to right), each pixel's linear colour plus the error it was given is
// matched (clamped to 0-1, or with overshoot, to the margin around it), and
// its error against the entry's linear colour is scaled by the amount and
// shared out by kFineKernel in single precision; only what would fall
// outside the picture, or past the clamp, is lost.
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
// overshoot: null but for the L*a*b* matching.
void DiffuseFineBands(const LinearReduction& reduction, PaletteGrid& grid, OvershootAnswers* overshoot, int bandRows,
                      int first, int count);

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
