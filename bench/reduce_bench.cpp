// Colour reduction speed: a 4000 x 3000 photograph-like picture and a unit
// picture reduced to the 256-colour sample palette, and the nearest-entry
// searches on their own.
#include <benchmark/benchmark.h>

#include <wx/image.h>
#include <wx/imagpng.h>
#include <wx/init.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "ops/game_palette.h"
#include "ops/nearest_color.h"
#include "ops/reduce.h"

namespace {

const GamePalette& SamplePalette()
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
wxImage PhotographLike(int w, int h)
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

// The photograph-like picture, or the picture named by PICTORN_BENCH_PHOTO
// (for instance a real noisy photograph, as in the README's figures).
const wxImage& Photo()
{
    static const wxImage photo = [] {
        const char* file = std::getenv("PICTORN_BENCH_PHOTO");
        if (!file)
            return PhotographLike(4000, 3000);
        wxImage::AddHandler(new wxPNGHandler);
        wxImage image(file);
        if (!image.IsOk())
            std::fprintf(stderr, "cannot read %s\n", file);
        return image;
    }();
    return photo;
}

void BM_ReducePhoto(benchmark::State& state)
{
    const GamePalette& p = SamplePalette();
    const wxImage& photo = Photo();
    const auto matching = static_cast<ColorMatching>(state.range(0));
    const auto dither = static_cast<DitherMethod>(state.range(1));
    for (auto _ : state)
    {
        wxImage out = ReduceColors(photo, p, matching, dither, 0, 0);
        benchmark::DoNotOptimize(out.GetData());
    }
    state.SetItemsProcessed(state.iterations() * photo.GetWidth() * photo.GetHeight());
}
BENCHMARK(BM_ReducePhoto)
    ->ArgNames({"luv", "dither"})
    ->Args({kMatchLuv, kDitherStucki})
    ->Args({kMatchLuv, kDitherFloydSteinberg})
    ->Args({kMatchLuv, kDitherNone})
    ->Args({kMatchRgb, kDitherStucki})
    ->Args({kMatchRgb, kDitherFloydSteinberg})
    ->Args({kMatchRgb, kDitherNone})
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

// A unit picture's worth: 160 x 80, where setting up the search must not
// cost more than it saves.
void BM_ReduceUnit(benchmark::State& state)
{
    const GamePalette& p = SamplePalette();
    static const wxImage unit = PhotographLike(160, 80);
    const auto matching = static_cast<ColorMatching>(state.range(0));
    for (auto _ : state)
    {
        wxImage out = ReduceColors(unit, p, matching, kDitherStucki, 0, 0);
        benchmark::DoNotOptimize(out.GetData());
    }
    state.SetItemsProcessed(state.iterations() * 160 * 80);
}
BENCHMARK(BM_ReduceUnit)->ArgName("luv")->Arg(kMatchLuv)->Arg(kMatchRgb)->Unit(benchmark::kMicrosecond);

// One nearest-entry search per colour, the full scan against the pruned one.
std::vector<LuvColor> SomeColours()
{
    std::vector<LuvColor> colours;
    uint32_t seed = 99;
    for (int i = 0; i < 4096; ++i)
    {
        seed = seed * 1664525u + 1013904223u;
        LuvColor c;
        RgbToLuv(static_cast<unsigned char>(seed >> 24), static_cast<unsigned char>(seed >> 16),
                 static_cast<unsigned char>(seed >> 8), c);
        colours.push_back(c);
    }
    return colours;
}

void BM_NearestFullScan(benchmark::State& state)
{
    const GamePalette& p = SamplePalette();
    const std::vector<LuvColor> colours = SomeColours();
    for (auto _ : state)
        for (const LuvColor& c : colours)
        {
            double best = 1e30;
            int index = -1;
            for (int i = 0; i < p.Count(); ++i)
            {
                const double d = LuvDistance(p.luv[i], c);
                if (d < best)
                {
                    best = d;
                    index = i;
                }
            }
            benchmark::DoNotOptimize(index);
        }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(colours.size()));
}
BENCHMARK(BM_NearestFullScan);

void BM_NearestPruned(benchmark::State& state)
{
    const GamePalette& p = SamplePalette();
    const std::vector<LuvColor> colours = SomeColours();
    const LuvNearest nearest(p.luv, p.Count());
    for (auto _ : state)
        for (const LuvColor& c : colours)
            benchmark::DoNotOptimize(nearest.Find(c));
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(colours.size()));
}
BENCHMARK(BM_NearestPruned);

void BM_NearestGrid(benchmark::State& state)
{
    const GamePalette& p = SamplePalette();
    const std::vector<LuvColor> colours = SomeColours();
    std::vector<unsigned char> rgb;
    for (int i = 0; i < p.Count(); ++i)
        rgb.insert(rgb.end(), {p.colors.red[i], p.colors.green[i], p.colors.blue[i]});
    PaletteGrid grid(rgb.data(), state.range(0) ? p.luv : nullptr, p.Count(), true);
    uint32_t seed = 99;
    for (auto _ : state)
        for (size_t k = 0; k < colours.size(); ++k)
        {
            seed = seed * 1664525u + 1013904223u;
            benchmark::DoNotOptimize(grid.Find(static_cast<unsigned char>(seed >> 24),
                                               static_cast<unsigned char>(seed >> 16),
                                               static_cast<unsigned char>(seed >> 8)));
        }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(colours.size()));
}
BENCHMARK(BM_NearestGrid)->ArgName("luv")->Arg(1)->Arg(0);

} // namespace

int main(int argc, char** argv)
{
    wxInitializer init;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
