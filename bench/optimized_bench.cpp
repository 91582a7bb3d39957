// The diffusion "optimized" on a unit picture (160 x 80) on one core, the
// figure to hold under half a second; and the perceived error's own cost.
#include <benchmark/benchmark.h>

#include <wx/image.h>

#include "bench_pictures.h"
#include "ops/perceived_error.h"
#include "ops/reduce.h"

namespace {

using bench::PhotographLike;
using bench::SamplePalette;

void BM_OptimizedUnit(benchmark::State& state)
{
    SetReductionThreads(1);
    static const wxImage unit = PhotographLike(160, 80);
    ReduceSettings settings;
    settings.matching = static_cast<ColorMatching>(state.range(0));
    settings.dither = kDitherOptimized;
    for (auto _ : state)
    {
        wxImage reduced = ReduceColors(unit, SamplePalette(), settings, 0, 0);
        benchmark::DoNotOptimize(reduced.GetData());
    }
    SetReductionThreads(0);
}
BENCHMARK(BM_OptimizedUnit)->ArgName("luv")->Arg(kMatchLuv)->Arg(kMatchRgb)->Unit(benchmark::kMillisecond);

void BM_PerceivedErrorUnit(benchmark::State& state)
{
    static const wxImage unit = PhotographLike(160, 80);
    static const wxImage reduced = ReduceColors(unit, SamplePalette(), ReduceSettings(), 0, 0);
    for (auto _ : state)
        benchmark::DoNotOptimize(PerceivedError(unit.GetData(), 480, reduced.GetData(), 480, 160, 80, 1));
}
BENCHMARK(BM_PerceivedErrorUnit)->Unit(benchmark::kMillisecond);

} // namespace
