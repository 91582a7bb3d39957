// Nearest-palette-entry searches that give exactly the answers of the plain
// scans they replace, only faster.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "ops/color_space.h"

// The distance of FindNearestLuv: lightness weighs 13 times as much as u*, v*.
inline double LuvDistance(const LuvColor& p, const LuvColor& c)
{
    return (p.L - c.L) * (p.L - c.L) + ((p.u - c.u) * (p.u - c.u) + (p.v - c.v) * (p.v - c.v)) / 169;
}

// FindNearestLuv without scanning every entry: the entries are sorted by L*,
// and since a distance is never below its lightness term, the search walks
// outward from the colour's L* and stops on each side once that term alone
// exceeds the best distance so far. Equal distances keep the lower index, as
// in the full scan.
class LuvNearest
{
public:
    LuvNearest(const LuvColor* paletteLuv, int paletteLuvCount);
    int Find(const LuvColor& c) const;

private:
    const LuvColor* luv;
    std::vector<double> sortedL;
    std::vector<int> order;
};

// The palette index found for each 24-bit colour, filled in as colours turn
// up: a photograph has far fewer distinct colours than pixels. Without
// memory for the table every lookup is simply computed.
class ColorIndexMemo
{
public:
    // Without enabled (a small picture, where filling the table would cost
    // more than it saves) every lookup is computed.
    explicit ColorIndexMemo(bool enabled = true);

    template <typename Compute>
    int Get(unsigned char r, unsigned char g, unsigned char b, Compute compute)
    {
        if (!slots)
            return compute();
        uint16_t& slot = slots.get()[Key(r, g, b)];
        if (slot == 0)
        {
            const int index = compute();
            // Only indices that fit are kept; others are recomputed each time.
            if (index < 0 || index >= 0xFFFF)
                return index;
            slot = static_cast<uint16_t>(index + 1);
        }
        return slot - 1;
    }

private:
    // Colours that differ only in their low three bits share one 1 KB block,
    // so the similar colours of neighbouring pixels stay in the cache.
    static uint32_t Key(uint32_t r, uint32_t g, uint32_t b)
    {
        return ((r >> 3) << 19) | ((g >> 3) << 14) | ((b >> 3) << 9) | ((r & 7) << 6) | ((g & 7) << 3) | (b & 7);
    }
    struct Free
    {
        void operator()(uint16_t* p) const { std::free(p); }
    };
    // calloc: the pages are zeroed lazily, so a small picture touches little.
    std::unique_ptr<uint16_t, Free> slots;
};

// The nearest palette entry of a 24-bit colour, found among a few candidates:
// the colour cube is cut into cells of 4 x 4 x 4 colours, and each cell keeps
// the entries that can be nearest to some colour in it. A cell's list holds
// every entry whose smallest possible distance to the cell is not more than
// the smallest largest possible distance of any entry, so the true nearest
// entry, and any entry tied with it, is always in it; the list is in index
// order and scanned with the full distance, so ties keep the lower index as
// the plain scan does. A cell with one candidate needs no distance at all.
//
// In L*u*v* the distance is FindNearestLuv's. In RGB it is the toolkit
// palette's own (the generic wxPalette::GetPixel): a weighted sum of the
// components' absolute differences, first smallest wins.
class PaletteGrid
{
public:
    // rgb: count entries of 3 bytes. luv: the same entries in L*u*v* to
    // match in L*u*v*, or null to match in RGB.
    PaletteGrid(const unsigned char* rgb, const LuvColor* luv, int count);
    int Find(unsigned char r, unsigned char g, unsigned char b)
    {
        const uint32_t cell = (uint32_t{r} >> 2) << 12 | (uint32_t{g} >> 2) << 6 | (uint32_t{b} >> 2);
        uint32_t info = cells[cell];
        if (info == kUnbuilt)
            info = Build(cell);
        const uint32_t n = info & 0x1FF;
        if (n == 1)
            return candidates[info >> 9];
        const uint16_t* list = candidates.data() + (info >> 9);
        return luv ? NearestLuv(list, n, r, g, b) : NearestRgb(list, n, r, g, b);
    }

    // The RGB distance of the toolkit's palette lookup, in its order of
    // operations.
    static double RgbDistance(int dr, int dg, int db)
    {
        return 0.299 * std::abs(dr) + 0.587 * std::abs(dg) + 0.114 * std::abs(db);
    }

    // The toolkit's generic palette lookup, entry by entry: what the grid
    // answers in RGB, on every platform (Windows' own palette lookup finds
    // other entries, so the toolkit's is not asked there).
    static int ScanRgb(const unsigned char* rgb, int count, unsigned char r, unsigned char g, unsigned char b)
    {
        double best = 1000.0;
        int index = 0;
        for (int i = 0; i < count; ++i)
        {
            const unsigned char* e = rgb + static_cast<size_t>(i) * 3;
            const double d = RgbDistance(r - e[0], g - e[1], b - e[2]);
            if (d < best)
            {
                best = d;
                index = i;
            }
        }
        return index;
    }

private:
    static constexpr uint32_t kUnbuilt = 0xFFFFFFFF;
    uint32_t Build(uint32_t cell);
    // Appends to to the entries of from (n of them) that can be nearest in
    // the cell of size^3 colours from (r0, g0, b0).
    void Select(int r0, int g0, int b0, int size, const uint16_t* from, uint32_t n, std::vector<uint16_t>& to);
    int NearestLuv(const uint16_t* list, uint32_t n, unsigned char r, unsigned char g, unsigned char b) const;
    int NearestRgb(const uint16_t* list, uint32_t n, unsigned char r, unsigned char g, unsigned char b) const;

    const unsigned char* rgb;
    const LuvColor* luv;
    std::vector<uint16_t> all;         // every entry
    std::vector<uint32_t> cells;       // 4^3 colours each: offset << 9 | count, or kUnbuilt
    std::vector<uint32_t> largeCells;  // 8^3 colours each, from which the small ones are filled
    std::vector<uint16_t> largeCandidates;
    std::vector<uint16_t> candidates;  // the lists, one after the other
    std::vector<double> bounds;        // scratch for Build
};
