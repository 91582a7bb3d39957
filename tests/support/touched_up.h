// A noisy gradient with flat patches of palette colours, as a picture that
// has been touched up by hand has: for the tests of the reduction.
#pragma once

#include <random>

#include <wx/image.h>

#include "ops/reduce.h"

// colors: anything with r, g and b members, as PaletteOf takes.
template <class Colors>
wxImage TouchedUp(int w, int h, const Colors& colors, std::mt19937& random)
{
    std::uniform_int_distribution<int> byte(0, 255);
    wxImage picture(w, h, false);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            const auto& entry = colors[static_cast<size_t>((x / 9 + y / 4) % static_cast<int>(colors.size()))];
            if ((x / 5 + y / 3) % 3 == 0)
                picture.SetRGB(x, y, entry.r, entry.g, entry.b);
            else
                picture.SetRGB(x, y, ClampToByte(x * 255 / w + byte(random) % 50 - 25),
                               ClampToByte(y * 255 / h + byte(random) % 50 - 25), ClampToByte(byte(random) % 256));
        }
    return picture;
}
