// The comparison of reductions: all six results with their figures, two at
// a time as the window and the converter make them on two cores. Goals: a 160 x 80 unit within 30 ms in all, a
// 1600 x 1200 photograph within 1 s on two cores. The figures alone are
// measured too, to show their share.
#include <benchmark/benchmark.h>

#include "bench_pictures.h"
#include "ops/reduce.h"
#include "ops/reduction_figures.h"

namespace {

const wxImage& Picture(bool unit)
{
    static const wxImage small = bench::PhotographLike(160, 80);
    static const wxImage large = bench::PhotographLike(1600, 1200);
    return unit ? small : large;
}

void BM_CompareSix(benchmark::State& state)
{
    const wxImage& picture = Picture(state.range(0) == 1);
    CommandContext context;
    context.palette = &bench::SamplePalette();
    const std::atomic<bool> stop{false};
    for (auto _ : state)
        CompareReductions(picture, 0, 0, context, 2, stop, [](size_t, ComparedReduction& compared) {
            benchmark::DoNotOptimize(compared.figures.meanError);
        });
    state.counters["goal_ms"] = state.range(0) == 1 ? 30 : 1000;
}
BENCHMARK(BM_CompareSix)
    ->ArgName("unit")
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

// The figures of one result on their own.
void BM_Figures(benchmark::State& state)
{
    const wxImage& picture = Picture(state.range(0) == 1);
    const wxImage reduced = ReduceColors(picture, bench::SamplePalette(), ReduceSettings{kMatchLuv, kDitherStucki}, 0, 0);
    for (auto _ : state)
    {
        ReductionFigures figures;
        MeasureReduction(picture, reduced, 0, 0, figures);
        benchmark::DoNotOptimize(figures.meanError);
    }
}
BENCHMARK(BM_Figures)->ArgName("unit")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

} // namespace
