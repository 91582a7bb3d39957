// libFuzzer target: the game palette file, from its bytes to its entries.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include <wx/init.h>

#include "ops/game_palette.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static wxInitializer toolkit;
    if (size > kMaxPaletteFileBytes)
        return 0;
    const wxArrayString lines = SplitPaletteText(reinterpret_cast<const char*>(data), size);
    GamePaletteEntries entries;
    if (ParseGamePalette(lines, entries) && (entries.count < 1 || entries.count > kMaxPaletteEntries))
    {
        std::fprintf(stderr, "palette of %d entries accepted\n", entries.count);
        std::abort();
    }
    return 0;
}
