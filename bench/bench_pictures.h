// The pictures and the palette the colour benchmarks share: the sample game
// palette and a picture that looks like a photograph.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdio>

#include <wx/image.h>

#include "game/palette_file.h"
#include "ops/game_palette.h"

namespace bench {

inline const GamePalette& SamplePalette()
{
    static GamePalette p;
    static const bool loaded = LoadGamePalette(PICTORN_SOURCE_DIR "/examples/warbrace", p);
    if (!loaded)
        std::fprintf(stderr, "cannot load the sample palette\n");
    return p;
}

// Smooth value noise: what a photograph's large areas look like.
class ValueNoise
{
public:
    explicit ValueNoise(uint32_t seed)
    {
        for (float& v : grid)
            v = static_cast<float>((seed = seed * 1664525u + 1013904223u) >> 8) / 16777216.0f;
    }
    float At(float x, float y) const
    {
        const int ix = static_cast<int>(std::floor(x)), iy = static_cast<int>(std::floor(y));
        const float fx = x - ix, fy = y - iy;
        auto g = [&](int a, int b) { return grid[((b & 63) << 6) | (a & 63)]; };
        const float sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
        const float top = g(ix, iy) + (g(ix + 1, iy) - g(ix, iy)) * sx;
        const float bottom = g(ix, iy + 1) + (g(ix + 1, iy + 1) - g(ix, iy + 1)) * sx;
        return top + (bottom - top) * sy;
    }

private:
    float grid[64 * 64];
};

// Sky, distant hills and a textured field with sensor-like noise: many
// distinct colours, as in a real photograph.
inline wxImage PhotographLike(int w, int h)
{
    wxImage image(w, h, false);
    unsigned char* p = image.GetData();
    const ValueNoise coarse(1), fine(2), tint(3);
    uint32_t seed = 12345;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x, p += 3)
        {
            const float u = static_cast<float>(x) / w, v = static_cast<float>(y) / h;
            float r, g, b;
            const float hill = 0.45f + 0.08f * coarse.At(u * 6, 0.5f);
            if (v < hill)
            {
                const float cloud = coarse.At(u * 8, v * 12) * fine.At(u * 30, v * 40);
                r = 90 + 120 * v + 90 * cloud;
                g = 140 + 90 * v + 80 * cloud;
                b = 210 + 30 * v + 20 * cloud;
            }
            else
            {
                const float t = coarse.At(u * 10, v * 10) * 0.6f + fine.At(u * 80, v * 80) * 0.4f;
                const float warm = tint.At(u * 4, v * 4);
                r = 40 + 120 * t + 60 * warm;
                g = 60 + 110 * t + 20 * warm;
                b = 20 + 60 * t;
            }
            seed = seed * 1664525u + 1013904223u;
            const float noise = static_cast<float>((seed >> 24) % 13) - 6;
            auto byte = [](float c) { return static_cast<unsigned char>(c < 0 ? 0 : c > 255 ? 255 : c); };
            p[0] = byte(r + noise);
            p[1] = byte(g + noise * 0.8f);
            p[2] = byte(b + noise * 1.2f);
        }
    return image;
}

} // namespace bench
