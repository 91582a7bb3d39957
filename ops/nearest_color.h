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
