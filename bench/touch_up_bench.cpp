// Fill and replace speed. The goals: under 5 ms on a unit, and a fill of a
// 4000 x 3000 photograph under 100 ms.
//
// The pictures: 0 one plain colour, where the fill covers all of it; 1 a
// comb of one-pixel teeth joined at the top, the most runs a line can have,
// each one a seed for the lines beside it; 2 a photograph reduced to the
// sample palette, as a unit is before its touch-up.
#include <benchmark/benchmark.h>

#include <wx/image.h>

#include "bench_pictures.h"
#include "ops/reduce.h"
#include "ops/touch_up.h"

namespace {

wxImage Picture(int kind, int w, int h)
{
    wxImage picture(w, h, false);
    picture.SetRGB(wxRect(0, 0, w, h), 40, 80, 120);
    if (kind == 1)
    {
        for (int x = 1; x < w; x += 2)
            picture.SetRGB(wxRect(x, 1, 1, h - 1), 200, 10, 10);
    }
    else if (kind == 2)
    {
        const GamePalette& palette = bench::SamplePalette();
        picture = ReduceColors(bench::PhotographLike(w, h), palette, ReduceSettings(), 0, 0);
    }
    return picture;
}

const wxImage& Cached(int kind, bool unit)
{
    static wxImage pictures[2][3];
    wxImage& picture = pictures[unit][kind];
    if (!picture.IsOk())
        picture = unit ? Picture(kind, 160, 80) : Picture(kind, 4000, 3000);
    return picture;
}

void BM_Fill(benchmark::State& state)
{
    const wxImage& picture = Cached(static_cast<int>(state.range(0)), state.range(1) != 0);
    long long changed = 0;
    for (auto _ : state)
    {
        const TouchUpResult result = FillArea(picture, wxPoint(0, 0), PixelColor{1, 2, 3});
        changed = result.changed;
        benchmark::DoNotOptimize(result.picture.GetData());
    }
    state.counters["pixels"] = static_cast<double>(changed);
}
BENCHMARK(BM_Fill)
    ->ArgNames({"picture", "unit"})
    ->ArgsProduct({{0, 1, 2}, {1, 0}})
    ->Unit(benchmark::kMillisecond);

void BM_Replace(benchmark::State& state)
{
    const wxImage& picture = Cached(static_cast<int>(state.range(0)), state.range(1) != 0);
    const PixelColor from = ColorAt(picture, wxPoint(0, 0));
    for (auto _ : state)
    {
        const TouchUpResult result = ReplaceColor(picture, from, PixelColor{1, 2, 3});
        benchmark::DoNotOptimize(result.picture.GetData());
    }
}
BENCHMARK(BM_Replace)
    ->ArgNames({"picture", "unit"})
    ->ArgsProduct({{0, 2}, {1, 0}})
    ->Unit(benchmark::kMillisecond);

} // namespace
