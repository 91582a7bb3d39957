#include "lbm/color_table.h"

#include <cstdio>
#include <memory>
#include <new>

namespace lbm_writer {

ColorHash::ColorHash() : heads(kBuckets, -1) {}

int32_t ColorHash::lookup(RgbColor c) const
{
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
        entries.push_back(Entry{c, index, head});
    }
    catch (const std::bad_alloc&)
    {
        return -1;
    }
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

    std::unique_ptr<ColorHash> hash;
    try
    {
        hash = std::make_unique<ColorHash>();
    }
    catch (const std::bad_alloc&)
    {
        messages.emplace_back("out of memory allocating hash table");
        return false;
    }

    table.clear();
    table.reserve(static_cast<size_t>(maxCount));
    // Most pixels repeat the previous colour or one met shortly before; the
    // memo answers those without a probe. Both only ever name colours the
    // hash really holds: after a failed add the colour must be appended
    // again when it comes back.
    RecentColors held;
    const size_t rowBytes = static_cast<size_t>(picture.width) * 3;
    for (int y = 0; y < picture.height; ++y)
    {
        const uint8_t* p = picture.rgb + static_cast<size_t>(y) * rowBytes;
        uint32_t previous = 0; // no colour's key, until a colour is held
        for (int x = 0; x < picture.width; ++x, p += 3)
        {
            const uint32_t key = RecentColors::key_of(p);
            int32_t unused;
            if (key == previous || held.find(key, unused))
            {
                previous = key;
                continue;
            }
            previous = 0;
            const RgbColor c = RecentColors::color_of(key);
            bool inHash = hash->lookup(c) >= 0;
            if (!inHash)
            {
                if (static_cast<int>(table.size()) >= maxCount)
                {
                    char text[64];
                    std::snprintf(text, sizeof text, "too many colors (maximum is %d)", maxCount);
                    messages.emplace_back(text);
                    table.clear();
                    return false;
                }
                inHash = hash->add(c, static_cast<int32_t>(table.size())) == 0;
                if (!inHash)
                    messages.emplace_back("out of memory adding to hash table");
                table.push_back(c);
            }
            if (inHash)
            {
                held.remember(key, 0);
                previous = key;
            }
        }
    }
    return true;
}

int nearest_color_index(const RgbColor* table, int n, RgbColor c)
{
    uint32_t bestDistance = UINT32_MAX;
    int best = -1;
    for (int i = 0; i < n && bestDistance != 0; ++i)
    {
        const int dr = c.r - table[i].r;
        const int dg = c.g - table[i].g;
        const int db = c.b - table[i].b;
        const uint32_t distance = static_cast<uint32_t>(dr * dr + dg * dg + db * db);
        if (distance < bestDistance)
        {
            bestDistance = distance;
            best = i;
        }
    }
    return best;
}

ColorLookup::ColorLookup(const ColorTable& colors, Messages& messages) : table(colors)
{
    // A colour listed twice keeps its lowest index.
    for (size_t i = 0; i < table.size(); ++i)
    {
        if (hash.lookup(table[i]) >= 0)
            continue;
        if (hash.add(table[i], static_cast<int32_t>(i)) != 0)
            messages.emplace_back("out of memory adding to hash table");
    }
}

int ColorLookup::index_of_slow(uint32_t key)
{
    const RgbColor c = RecentColors::color_of(key);
    int32_t index = hash.lookup(c);
    if (index < 0)
    {
        index = nearest_color_index(table.data(), static_cast<int>(table.size()), c);
        // Cache the search so it runs once per distinct colour; without
        // memory for that, just go on searching.
        if (caching && hash.add(c, index) != 0)
            caching = false;
    }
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
            previousIndex = static_cast<uint16_t>(lookup.index_of_key(key));
        }
        indices[x] = previousIndex;
    }
}

} // namespace lbm_writer
