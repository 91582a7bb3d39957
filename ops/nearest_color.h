// Nearest-palette-entry searches that give exactly the answers of the plain
// scans they replace, only faster.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <vector>

#include "ops/color_space.h"

// For the few functions of the reduction's inner loop where the compiler's
// choice to inline them or not costs much time either way.
#if defined(__GNUC__)
#define PICTORN_ALWAYS_INLINE __attribute__((always_inline))
#define PICTORN_NOINLINE __attribute__((noinline))
#else
#define PICTORN_ALWAYS_INLINE
#define PICTORN_NOINLINE
#endif

// The distance of FindNearestLuv: lightness weighs 13 times as much as u*, v*.
inline double LuvDistance(const LuvColor& p, const LuvColor& c)
{
    return (p.L - c.L) * (p.L - c.L) + ((p.u - c.u) * (p.u - c.u) + (p.v - c.v) * (p.v - c.v)) / 169;
}

// The nearest palette entry of a 24-bit colour, found among a few candidates:
// the colour cube is cut into cells of 4 x 4 x 4 colours, and each cell keeps
// the entries that can be nearest to some colour in it. A cell's list holds
// every entry whose smallest possible distance to the cell is not more than
// the smallest largest possible distance of any entry, so the true nearest
// entry, and any entry tied with it, is always in it; the list is in index
// order and scanned with the full distance, so ties keep the lower index as
// the plain scan does. A cell with one candidate needs no distance at all.
//
// In L*a*b* it is LabDistance, with the exact conversion of each colour.
//
// In L*u*v* the distance is FindNearestLuv's. The candidates are first
// compared with a quicker conversion whose error is bounded; only when two of
// them come within that bound of each other (a close call, or a tie) do the
// exact conversion and distances decide. In RGB it is the toolkit palette's
// own (the generic wxPalette::GetPixel): a weighted sum of the components'
// absolute differences, first smallest wins.
//
// Up to 256 entries.
class PaletteGrid
{
public:
    // rgb: count entries of 3 bytes. luv: the same entries in L*u*v* to
    // match in L*u*v*, or null to match in RGB; lab, the same in L*a*b* to
    // match there instead.
    //
    // With answerCells, a cell with several candidates has the nearest entry
    // of each of its 64 colours found when it is built, and a colour then
    // costs two lookups as with one candidate: for large pictures, which come
    // back to the same cells again and again. Without, the candidates are
    // compared for each colour looked up.
    //
    // A grid that answers cells may be asked from several threads at once:
    // a cell is built by the first thread that needs it, and another that
    // needs it meanwhile compares every entry for its colour. Without
    // answerCells it belongs to one thread.
    PaletteGrid(const unsigned char* rgb, const LuvColor* luv, int count, bool answerCells,
                const LabColor* lab = nullptr);
    PICTORN_ALWAYS_INLINE int Find(unsigned char r, unsigned char g, unsigned char b)
    {
        const uint32_t key = Key(r, g, b);
        const uint32_t record = cells[key & kCellBits].load(std::memory_order_acquire);
        if ((record & 0xFF) != kAnswered)
            return FindElsewhere(r, g, b);
        return Answered(record, key);
    }
    // The cell of a colour, 0 to 2^18 - 1: a 16 x 16 x 16 block of colours
    // holds the 64 cells numbered from (cell >> 6) << 6, an 8 x 8 x 8 one
    // the 8 from (cell >> 3) << 3.
    static uint32_t Cell(unsigned char r, unsigned char g, unsigned char b) { return Key(r, g, b) & kCellBits; }
    // Builds, in a grid that answers cells, the cells of the block of
    // 16 x 16 x 16 colours numbered block (a cell >> 6) whose bits (cell & 63)
    // are set in needed, and leaves those built already. It takes no lock:
    // threads building separate blocks do not wait for one another, and a
    // cell that Find meets meanwhile is built once, by one of them.
    void BuildBlock(uint32_t block, uint64_t needed);
    // Ask the memory for what Find will read for a colour to be looked up
    // later: the record of its cell, and when that has come (the colour's
    // answer, if its cell is answered by then). On a grainy picture nearly
    // every pixel's cell is a new place in a table larger than the cache,
    // and the pixel would otherwise wait for two reads in turn.
    PICTORN_ALWAYS_INLINE void PrefetchRecord(unsigned char r, unsigned char g, unsigned char b) const
    {
#if defined(__GNUC__)
        __builtin_prefetch(&cells[Key(r, g, b) & kCellBits]);
#endif
    }
    PICTORN_ALWAYS_INLINE void PrefetchAnswer(unsigned char r, unsigned char g, unsigned char b) const
    {
#if defined(__GNUC__)
        const uint32_t key = Key(r, g, b);
        const uint32_t record = cells[key & kCellBits].load(std::memory_order_relaxed);
        if ((record & 0xFF) == kAnswered)
            __builtin_prefetch(answers.get() + (size_t{record >> 8} << 6 | key >> 24));
#endif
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
    // A cell's record: 0 before it is built; then its kind in the low byte,
    // and above it the number of its 64 answers (kAnswered) or the offset in
    // lists of its candidates' count - 1 followed by them (kSeveral). A cell
    // with one candidate has the answers numbered by it, all of them it; a
    // cell with several, when answered, its own, numbered from 256.
    static constexpr uint32_t kUnbuilt = 0;
    static constexpr uint32_t kAnswered = 1;
    static constexpr uint32_t kSeveral = 2;
    static constexpr uint32_t kBuilding = 3;
    // A colour's key: its cell in the low 18 bits, its place in the cell
    // ((r & 3) << 4 | (g & 3) << 2 | (b & 3)) from bit 24. The cells are in
    // Morton order (the bits of their three coordinates interleaved): cells
    // near each other in the colour cube, as a photograph's neighbouring
    // pixels are, are near in memory. The key is the sum of one table entry
    // for each component.
    struct Keys
    {
        uint32_t part[3][256];
    };
    static constexpr Keys MakeKeys()
    {
        Keys keys{};
        for (uint32_t v = 0; v < 256; ++v)
        {
            uint32_t spread = 0; // the six bits of v >> 2 spread to every third bit
            for (uint32_t bit = 0; bit < 6; ++bit)
                spread |= (v >> (2 + bit) & 1) << (3 * bit);
            for (uint32_t c = 0; c < 3; ++c)
                keys.part[c][v] = spread << (2 - c) | (v & 3) << (24 + 2 * (2 - c));
        }
        return keys;
    }
    static constexpr uint32_t kCellBits = (1u << 18) - 1;
    static const Keys kKeys;
    static uint32_t Key(unsigned char r, unsigned char g, unsigned char b)
    {
        return kKeys.part[0][r] | kKeys.part[1][g] | kKeys.part[2][b];
    }
    // The answer of an answered cell's record for the colour of key.
    int Answered(uint32_t record, uint32_t key) const
    {
        return answers.get()[size_t{record >> 8} << 6 | key >> 24];
    }
    // Find for a cell not yet built, or whose candidates are compared for
    // each colour: out of the way of the quick path.
    PICTORN_NOINLINE int FindElsewhere(unsigned char r, unsigned char g, unsigned char b);
    uint32_t Build(uint32_t cell, int r, int g, int b);
    // The record of the cell at (r, g, b) with the n candidates of list.
    uint32_t Record(int r, int g, int b, const unsigned char* list, uint32_t n);
    // The first colour of a cell, or of the block a cell number starts.
    static void Corner(uint32_t cell, int& r, int& g, int& b);
    struct Candidates
    {
        const unsigned char* list;
        uint32_t n;
    };
    // The candidates of the cell of levels[level] around (r, g, b).
    Candidates Around(int level, int r, int g, int b);
    // Appends to to the entries of from (n of them) that can be nearest in
    // the cell of size^3 colours from (r0, g0, b0).
    // The number of them, at most n.
    uint32_t Select(int r0, int g0, int b0, int size, const unsigned char* from, uint32_t n, unsigned char* to) const;
    int Nearest(const unsigned char* list, uint32_t n, unsigned char r, unsigned char g, unsigned char b) const
    {
        return lab ? NearestLab(list, n, r, g, b) : luv ? NearestLuv(list, n, r, g, b) : NearestRgb(list, n, r, g, b);
    }
    int NearestLab(const unsigned char* list, uint32_t n, unsigned char r, unsigned char g, unsigned char b) const;
    int NearestLab(const unsigned char* list, uint32_t n, const LabColor& c) const;
    int NearestLuv(const unsigned char* list, uint32_t n, unsigned char r, unsigned char g, unsigned char b) const;
    // From the colour's XYZ and its quick L*u*v*.
    int NearestLuv(const unsigned char* list, uint32_t n, const XyzColor& xyz, const LuvColor& quick) const;
    // The nearest entries among the n candidates of the 64 colours of the
    // cell at (r, g, b), by their place in it.
    void Answer(int r, int g, int b, const unsigned char* list, uint32_t n, unsigned char* answer) const;
    int NearestRgb(const unsigned char* list, uint32_t n, unsigned char r, unsigned char g, unsigned char b) const;

    const unsigned char* rgb;
    const LuvColor* luv;
    const LabColor* lab;
    int count;
    struct Free
    {
        void operator()(void* p) const { std::free(p); }
    };
    std::unique_ptr<std::atomic<uint32_t>[], Free> cells; // 4^3 colours each, the records
    std::unique_ptr<unsigned char[], Free> answers;       // 64 for each answered cell
    std::atomic<uint32_t> answeredCount{256};
    bool answerCells;
    std::vector<unsigned char> lists; // candidate lists; at 0 every entry
    // Larger cells, whose candidates the cells' are selected from: 16^3
    // colours each, then 8^3, each from the one above (the first from the
    // whole palette).
    struct Level
    {
        int shift;                   // 2^shift colours a side
        std::vector<uint32_t> cells; // offset << 9 | count, or kUnbuiltLarge
        std::vector<unsigned char> candidates;
    };
    Level levels[2];
    std::mutex levelsLock; // taken to build or read levels when answering cells
};
