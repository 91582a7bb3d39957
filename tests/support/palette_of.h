// A game palette of the given colours (anything with r, g and b members),
// for the tests of what works with one.
#pragma once

#include "ops/game_palette.h"

template <class Colors>
GamePalette PaletteOf(const Colors& colors)
{
    GamePaletteEntries entries;
    for (const auto& c : colors)
    {
        entries.red[entries.count] = static_cast<unsigned char>(c.r);
        entries.green[entries.count] = static_cast<unsigned char>(c.g);
        entries.blue[entries.count] = static_cast<unsigned char>(c.b);
        ++entries.count;
    }
    return GamePalette(entries);
}
