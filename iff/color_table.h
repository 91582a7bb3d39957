// The colour table of an ILBM file being written, and the mapping of picture
// pixels to indices into it. No toolkit types here: the picture is a plain
// buffer of RGB triples, so the writer, its tests and its fuzz target share
// this code without a toolkit image.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace lbm_writer {

struct RgbColor
{
    uint8_t r = 0, g = 0, b = 0;

    bool operator==(const RgbColor& o) const { return r == o.r && g == o.g && b == o.b; }
    bool operator!=(const RgbColor& o) const { return !(*this == o); }
};

using ColorTable = std::vector<RgbColor>;

// A picture as the toolkit's image holds it: width x height pixels, rows
// from the top, three bytes R, G, B per pixel, no padding between rows.
struct RgbPicture
{
    const uint8_t* rgb = nullptr;
    int width = 0;
    int height = 0;

    RgbColor pixel(int x, int y) const
    {
        const uint8_t* p = rgb + (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 3;
        return RgbColor{p[0], p[1], p[2]};
    }
};

// Where the writer's messages go: each entry is the exact text to show.
using Messages = std::vector<std::string>;

// Exact-match colour lookup: a prime number of buckets with chained entries,
// ample for 256 table colours plus the nearest-colour answers cached during
// a save. Adding does not look for an earlier entry and the newest entry of
// a colour is the one found, so callers look a colour up before adding it.
class ColorHash
{
public:
    static constexpr int kBuckets = 20023;

    // Empty hash with room for reserveEntries entries taken at once. Throws
    // std::bad_alloc when that memory cannot be had.
    explicit ColorHash(size_t reserveEntries = 0);

    // The index stored with the colour, or -1.
    int32_t lookup(RgbColor c) const;

    // Stores the colour with the index, in front of its bucket's chain.
    // 0 on success, -1 when no memory could be had for the entry.
    int add(RgbColor c, int32_t index);

    static int bucket_of(RgbColor c) { return (c.r * 33023 + c.g * 30013 + c.b * 27011) % kBuckets; }

private:
    struct Entry
    {
        RgbColor color;
        int32_t index;
        int32_t next; // position in entries, -1 ends a chain
    };

    std::vector<int32_t> heads;
    std::vector<Entry> entries;
};

// The colour table for a picture: the palette itself when there is one
// (every entry, in order, duplicates kept, no limit), otherwise the picture's
// distinct colours in order of first appearance. Fails, with "too many
// colors (maximum is N)" or "out of memory allocating hash table" in
// messages, when there are more than maxCount of them or no hash can be had.
bool build_color_table(const RgbPicture& picture, const ColorTable* palette, int maxCount, ColorTable& table,
                       Messages& messages);

// Index of the entry at the smallest squared RGB distance, the lowest index
// on a tie; -1 for an empty table.
int nearest_color_index(const RgbColor* table, int n, RgbColor c);

// A small direct-mapped memo of colour -> index in front of a ColorHash.
// It only remembers answers that the hash would give again, so it changes
// speed, never a result.
class RecentColors
{
public:
    RecentColors() : slots(kSlots) {}

    // A colour as one number: R, G, B and a marker bit that no empty slot has.
    static uint32_t key_of(const uint8_t* rgb)
    {
        return 0x1000000u | uint32_t(rgb[0]) << 16 | uint32_t(rgb[1]) << 8 | rgb[2];
    }
    static uint32_t key_of(RgbColor c) { return 0x1000000u | uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | c.b; }
    static RgbColor color_of(uint32_t key) { return RgbColor{uint8_t(key >> 16), uint8_t(key >> 8), uint8_t(key)}; }

    bool find(uint32_t key, int32_t& index) const
    {
        const Slot& s = slots[slot_of(key)];
        if (s.key != key)
            return false;
        index = s.index;
        return true;
    }
    void remember(uint32_t key, int32_t index)
    {
        Slot& s = slots[slot_of(key)];
        s.key = key;
        s.index = index;
    }

private:
    static constexpr int kSlotBits = 12;
    static constexpr size_t kSlots = size_t(1) << kSlotBits;
    struct Slot
    {
        uint32_t key = 0; // empty
        int32_t index = 0;
    };
    static size_t slot_of(uint32_t key)
    {
        key ^= key >> 15;
        key *= 0x2C1B3C6Du;
        key ^= key >> 12;
        key *= 0x297A2D39u;
        return key >> (32 - kSlotBits);
    }

    std::vector<Slot> slots;
};

// The exact-match lookup for one save, filled from the colour table, with
// the nearest-colour results cached as they are found. A colour gets its
// lowest free index: entries flagged in reserved (entries that the game
// changes as it runs, say) only when no free entry has the colour, and never
// as the nearest colour while there is a free entry.
class ColorLookup
{
public:
    // Throws std::bad_alloc when the hash cannot be created. A colour that
    // cannot be added is reported and left to the nearest-colour search.
    ColorLookup(const ColorTable& table, Messages& messages, const std::vector<bool>* reserved = nullptr);

    int index_of(RgbColor c) { return index_of_key(RecentColors::key_of(c)); }
    int index_of_key(uint32_t key)
    {
        int32_t index;
        return recent.find(key, index) ? index : index_of_slow(key);
    }

    const ColorTable& table;
    // The entries a nearest colour may be: the free ones, or all of them
    // when none is free.
    ColorTable nearestTable;
    std::vector<int32_t> nearestIndex;
    ColorHash hash;
    RecentColors recent;
    // The first failed add turns caching off for the rest of the save.
    bool caching = true;

private:
    int index_of_slow(uint32_t key);
};

// Gathers a picture's own colours, in order of first appearance, row by row,
// giving every pixel its table index on the way: the index that a lookup
// filled from the finished table finds, as the table has no duplicates.
class ColorTableBuilder
{
public:
    // Throws std::bad_alloc when the hash cannot be had. Room for maxCount
    // colours is taken at once, so adding one never runs out of memory.
    explicit ColorTableBuilder(int maxCount);

    // Fills indices (width entries) for row y, appending the colours met for
    // the first time. False when the row brings colour maxCount + 1.
    bool add_row(const RgbPicture& picture, int y, uint16_t* indices);

    ColorTable table;

private:
    size_t maxCount;
    ColorHash hash;
    RecentColors recent;
};

// Fills indices (one per pixel, width entries) for row y of the picture.
void map_row_to_indices(const RgbPicture& picture, int y, ColorLookup& lookup, uint16_t* indices);

} // namespace lbm_writer
