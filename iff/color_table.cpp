/*
 * Builds the colour table for a picture and maps pixels to indices in it. A given palette is
 * copied as it is; otherwise ColorTableBuilder walks the rows from the top and numbers colours as
 * they first appear. Both it and ColorLookup try the small memo first and then the hash, but on a
 * miss the builder appends a colour while the lookup searches for the nearest entry. Builder rows
 * must be added in order, since the table carries over from one row to the next.
 */
#include "iff/color_table.h"

#include <cstdio>
#include <memory>
#include <new>

namespace lbm_writer {

// Links are positions in entries, not pointers, so chains stay valid when that vector grows and
// moves.
ColorHash::ColorHash(size_t reserveEntries) : heads(kBuckets, -1)
{
    entries.reserve(reserveEntries);
}

int32_t ColorHash::lookup(RgbColor c) const
{
    // Different colours can share a bucket, so the colour itself is compared, not just the bucket.
    for (int32_t e = heads[static_cast<size_t>(bucket_of(c))]; e >= 0; e = entries[static_cast<size_t>(e)].next)
        if (entries[static_cast<size_t>(e)].color == c)
            return entries[static_cast<size_t>(e)].index;
    return -1;
}

int ColorHash::add(RgbColor c, int32_t index)
{
    int32_t& head = heads[static_cast<size_t>(bucket_of(c))];
    try
    {
        // The old head becomes the new entry's next link. If push_back throws, neither the head
        // nor the chain has changed.
        entries.push_back(Entry{c, index, head});
    }
    catch (const std::bad_alloc&)
    {
        return -1;
    }
    // The first entry gets position 0 and next -1; a second in the same bucket gets position 1 and
    // next 0.
    head = static_cast<int32_t>(entries.size() - 1);
    return 0;
}

bool build_color_table(const RgbPicture& picture, const ColorTable* palette, int maxCount, ColorTable& table,
                       Messages& messages)
{
    if (palette)
    {
        table = *palette;
        return true;
    }

    // Held by pointer so that construction can sit inside the try while the builder outlives it.
    std::unique_ptr<ColorTableBuilder> builder;
    try
    {
        builder = std::make_unique<ColorTableBuilder>(maxCount);
    }
    catch (const std::bad_alloc&)
    {
        messages.emplace_back("out of memory allocating hash table");
        return false;
    }
    // Scratch space that add_row has to fill; only the table is kept here.
    std::vector<uint16_t> indices(static_cast<size_t>(picture.width));
    for (int y = 0; y < picture.height; ++y)
    {
        if (!builder->add_row(picture, y, indices.data()))
        {
            char text[64];
            std::snprintf(text, sizeof text, "too many colors (maximum is %d)", maxCount);
            messages.emplace_back(text);
            // Drops what the caller's table held before; the partial colours are in the builder's
            // own table.
            table.clear();
            return false;
        }
    }
    table = std::move(builder->table);
    return true;
}

ColorTableBuilder::ColorTableBuilder(int maxCount)
    : maxCount(static_cast<size_t>(maxCount)), hash(static_cast<size_t>(maxCount))
{
    table.reserve(this->maxCount);
}

bool ColorTableBuilder::add_row(const RgbPicture& picture, int y, uint16_t* indices)
{
    // Widening before multiplying avoids int overflow. With width 640, row 2 starts at byte 3840.
    const uint8_t* p = picture.rgb + static_cast<size_t>(y) * static_cast<size_t>(picture.width) * 3;
    // Most pixels repeat the previous colour or one met shortly before; the
    // memo answers those without a probe.
    uint32_t previous = 0; // no colour's key
    int32_t previousIndex = 0;
    for (int x = 0; x < picture.width; ++x, p += 3)
    {
        const uint32_t key = RecentColors::key_of(p);
        if (key != previous)
        {
            if (!recent.find(key, previousIndex))
            {
                const RgbColor c = RecentColors::color_of(key);
                previousIndex = hash.lookup(c);
                if (previousIndex < 0)
                {
                    // With maxCount 256, indices 0 to 255 are given out and the 257th colour stops
                    // here, before the hash or table changes.
                    if (table.size() >= maxCount)
                        return false;
                    previousIndex = static_cast<int32_t>(table.size());
                    hash.add(c, previousIndex); // cannot fail: the room was taken
                    table.push_back(c);
                }
                recent.remember(key, previousIndex);
            }
            previous = key;
        }
        indices[x] = static_cast<uint16_t>(previousIndex);
    }
    return true;
}

int nearest_color_index(const RgbColor* table, int n, RgbColor c)
{
    // The largest real distance is 3 * 255 * 255 = 195075, so the first entry always replaces this
    // start value.
    uint32_t bestDistance = UINT32_MAX;
    int best = -1;
    for (int i = 0; i < n && bestDistance != 0; ++i)
    {
        const int dr = c.r - table[i].r;
        const int dg = c.g - table[i].g;
        const int db = c.b - table[i].b;
        const uint32_t distance = static_cast<uint32_t>(dr * dr + dg * dg + db * db);
        // Strictly less keeps the lowest index on a tie: for red 5 between reds 0 and 10, both
        // distances are 25 and the first wins.
        if (distance < bestDistance)
        {
            bestDistance = distance;
            best = i;
        }
    }
    return best;
}

ColorLookup::ColorLookup(const ColorTable& colors, Messages& messages, const std::vector<bool>* reserved)
    : table(colors)
{
    auto isReserved = [reserved](size_t i) { return reserved && i < reserved->size() && (*reserved)[i]; };
    // A colour listed twice keeps its lowest index, a free one first.
    for (const bool pass : {false, true})
        for (size_t i = 0; i < table.size(); ++i)
        {
            // The first pass adds free entries, the second reserved ones. If a colour is at
            // reserved index 1 and free index 3, it gets 3, and the second pass skips 1.
            if (isReserved(i) != pass || hash.lookup(table[i]) >= 0)
                continue;
            if (hash.add(table[i], static_cast<int32_t>(i)) != 0)
                messages.emplace_back("out of memory adding to hash table");
        }
    for (size_t i = 0; i < table.size(); ++i)
        if (!isReserved(i))
        {
            nearestTable.push_back(table[i]);
            nearestIndex.push_back(static_cast<int32_t>(i));
        }
    // With no free entry the whole table is searched; an empty nearestIndex then means that
    // positions already are table indices.
    if (nearestTable.empty())
    {
        nearestTable = table;
        nearestIndex.clear();
    }
}

int ColorLookup::index_of_slow(uint32_t key)
{
    const RgbColor c = RecentColors::color_of(key);
    int32_t index = hash.lookup(c);
    if (index < 0)
    {
        // The result is a position in nearestTable. If only entry 0 is reserved, position 0
        // translates to table index 1.
        index = nearest_color_index(nearestTable.data(), static_cast<int>(nearestTable.size()), c);
        if (index >= 0 && !nearestIndex.empty())
            index = nearestIndex[static_cast<size_t>(index)];
        // Cache the search so it runs once per distinct colour; without
        // memory for that, just go on searching.
        if (caching && hash.add(c, index) != 0)
            caching = false;
    }
    // The memo's slots are allocated beforehand, so this works even after caching has stopped.
    recent.remember(key, index);
    return index;
}

void map_row_to_indices(const RgbPicture& picture, int y, ColorLookup& lookup, uint16_t* indices)
{
    const uint8_t* p = picture.rgb + static_cast<size_t>(y) * static_cast<size_t>(picture.width) * 3;
    // Runs of one colour are common; they need one lookup.
    uint32_t previous = 0; // no colour's key
    uint16_t previousIndex = 0;
    for (int x = 0; x < picture.width; ++x, p += 3)
    {
        const uint32_t key = RecentColors::key_of(p);
        if (key != previous)
        {
            previous = key;
            // An empty table gives -1, which is stored as 65535.
            previousIndex = static_cast<uint16_t>(lookup.index_of_key(key));
        }
        indices[x] = previousIndex;
    }
}

} // namespace lbm_writer
