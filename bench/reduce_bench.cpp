// Colour reduction speed: three kinds of 4000 x 3000 picture and a unit
// picture reduced to the 256-colour sample palette, the nearest-entry
// searches on their own, and what two threads gain on this machine at best.
#include <benchmark/benchmark.h>

#include <wx/image.h>
#include <wx/imagpng.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <thread>
#include <vector>

#include "bench_pictures.h"
#include "ops/game_palette.h"
#include "ops/large_buffer.h"
#include "ops/nearest_color.h"
#include "ops/reduce.h"

namespace {

using bench::PhotographLike;
using bench::SamplePalette;

// Random colours, each component on its own: film grain or scanner noise at
// its worst, where nearly every pixel has a colour of its own.
wxImage UniformNoise(int w, int h)
{
    wxImage image(w, h, false);
    unsigned char* p = image.GetData();
    uint32_t seed = 777;
    for (size_t k = 0; k < static_cast<size_t>(w) * h * 3; ++k)
    {
        seed = seed * 1664525u + 1013904223u;
        p[k] = static_cast<unsigned char>(seed >> 24);
    }
    return image;
}

// The photograph-like picture with strong noise on every component.
wxImage Grainy(int w, int h)
{
    wxImage image = PhotographLike(w, h);
    unsigned char* p = image.GetData();
    uint32_t seed = 4242;
    for (size_t k = 0; k < static_cast<size_t>(w) * h * 3; ++k)
    {
        seed = seed * 1664525u + 1013904223u;
        const int noise = static_cast<int>((seed >> 24) % 61) - 30;
        p[k] = ClampToByte(p[k] + noise);
    }
    return image;
}

// The three kinds of picture: 0 a photograph, 1 a grainy photograph, 2
// uniform random colours; 4000 x 3000 pictures made here, or the PNG files
// photo.png, grainy.png and uniform.png of the folder named by
// PICTORN_BENCH_PICTURES (as in the README's figures).
const wxImage& Picture(int kind)
{
    static wxImage pictures[3];
    wxImage& picture = pictures[kind];
    if (picture.IsOk())
        return picture;
    wxString file;
    if (const char* folder = std::getenv("PICTORN_BENCH_PICTURES"))
        file = wxString(folder) + "/" + (kind == 0 ? "photo.png" : kind == 1 ? "grainy.png" : "uniform.png");
    if (file.empty())
        picture = kind == 0 ? PhotographLike(4000, 3000) : kind == 1 ? Grainy(4000, 3000) : UniformNoise(4000, 3000);
    else
    {
        if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
            wxImage::AddHandler(new wxPNGHandler);
        picture.LoadFile(file);
        if (!picture.IsOk())
            std::fprintf(stderr, "cannot read %s\n", static_cast<const char*>(file.utf8_str()));
    }
    return picture;
}

// The reduction alone, with its time per pixel, on one thread and on two;
// the CPU time is that of all threads, so that on a busy machine, where the
// second thread seldom finds a free core, the cost of sharing the work out
// still shows.
void BM_Reduce(benchmark::State& state)
{
    const GamePalette& p = SamplePalette();
    const wxImage& picture = Picture(static_cast<int>(state.range(0)));
    const auto matching = static_cast<ColorMatching>(state.range(1));
    const auto dither = static_cast<DitherMethod>(state.range(2));
    SetReductionThreads(static_cast<unsigned>(state.range(3)));
    for (auto _ : state)
    {
        wxImage out = ReduceColors(picture, p, ReduceSettings{matching, dither}, 0, 0);
        benchmark::DoNotOptimize(out.GetData());
    }
    SetReductionThreads(0);
    const double pixels = static_cast<double>(picture.GetWidth()) * picture.GetHeight();
    state.counters["per_pixel"] = benchmark::Counter(pixels * static_cast<double>(state.iterations()),
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_Reduce)
    ->ArgNames({"picture", "luv", "dither", "threads"})
    ->ArgsProduct({{0, 1, 2}, {kMatchLuv, kMatchRgb}, {kDitherStucki, kDitherFloydSteinberg, kDitherNone}, {1, 2}})
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

// Fine diffusion in linear light against the Floyd-Steinberg above: one
// chain of pixels, whatever the threads (they build the grid's cells first).
BENCHMARK(BM_Reduce)
    ->Name("BM_ReduceFine")
    ->ArgNames({"picture", "match", "dither", "threads"})
    ->ArgsProduct({{0, 1, 2}, {kMatchLab, kMatchLuv}, {kDitherFine}, {1, 2}})
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

// Two threads against one, pair by pair: each iteration runs run(1) and
// then run(2), so that a change in the machine's speed (other work on it, a
// neighbour in a shared cache) moves both halves of a pair alike. The ratio
// is the median of the pairs'; the times per pixel are the medians of each
// half.
template <typename Run>
void TwoThreadsAgainstOne(benchmark::State& state, double pixels, const Run& run)
{
    std::vector<double> one, two, ratio;
    for (auto _ : state)
    {
        double seconds[2];
        for (unsigned threads : {1u, 2u})
        {
            const auto start = std::chrono::steady_clock::now();
            run(threads);
            seconds[threads - 1] = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        }
        one.push_back(seconds[0]);
        two.push_back(seconds[1]);
        ratio.push_back(seconds[1] / seconds[0]);
    }
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v.empty() ? 0.0 : v[v.size() / 2];
    };
    state.counters["one_ns"] = median(one) * 1e9 / pixels;
    state.counters["two_ns"] = median(two) * 1e9 / pixels;
    state.counters["two_over_one"] = median(ratio);
}

void BM_ReduceTwoThreadsAgainstOne(benchmark::State& state)
{
    const GamePalette& p = SamplePalette();
    const wxImage& picture = Picture(static_cast<int>(state.range(0)));
    const ReduceSettings settings{static_cast<ColorMatching>(state.range(1)),
                                  static_cast<DitherMethod>(state.range(2))};
    TwoThreadsAgainstOne(state, static_cast<double>(picture.GetWidth()) * picture.GetHeight(), [&](unsigned threads) {
        SetReductionThreads(threads);
        wxImage out = ReduceColors(picture, p, settings, 0, 0);
        benchmark::DoNotOptimize(out.GetData());
    });
    SetReductionThreads(0);
}
BENCHMARK(BM_ReduceTwoThreadsAgainstOne)
    ->ArgNames({"picture", "luv", "dither"})
    ->ArgsProduct({{0, 1, 2}, {kMatchLuv, kMatchRgb}, {kDitherStucki, kDitherFloydSteinberg, kDitherNone}})
    ->Iterations(7)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// What this machine gives two threads at best, to read the figures above
// by: a loop with nothing shared but a table that is only read, and no
// waits, each thread taking blocks of rows as the reduction does. Per pixel
// it copies the photograph's pixel into a new buffer, looks its colour up
// in a table of 2^18 words (1 MB) and stirs the word a little: about the
// time a reduction without diffusion takes for a pixel.
void BM_PlainLoopTwoThreadsAgainstOne(benchmark::State& state)
{
    const wxImage& picture = Picture(0);
    const int w = picture.GetWidth();
    const int h = picture.GetHeight();
    const size_t rowBytes = static_cast<size_t>(w) * 3;
    std::vector<uint32_t> table(size_t{1} << 18);
    uint32_t seed = 5;
    for (uint32_t& word : table)
        word = seed = seed * 1664525u + 1013904223u;
    auto loop = [&](unsigned threads) {
        unsigned char* out = static_cast<unsigned char*>(NewLargeBuffer(rowBytes * h));
        if (!out)
            throw std::bad_alloc();
        std::atomic<int> next{0};
        auto rows = [&] {
            const int block = std::max(1, 16384 / w);
            for (int y0 = next.fetch_add(block); y0 < h; y0 = next.fetch_add(block))
                for (int y = y0; y < std::min(h, y0 + block); ++y)
                {
                    unsigned char* row = out + rowBytes * y;
                    std::memcpy(row, picture.GetData() + rowBytes * y, rowBytes);
                    for (unsigned char* q = row; q < row + rowBytes; q += 3)
                    {
                        uint32_t word = table[PaletteGrid::Cell(q[0], q[1], q[2])];
                        for (int k = 0; k < 12; ++k)
                            word = word * 1664525u + 1013904223u;
                        q[0] = static_cast<unsigned char>(word);
                        q[1] = static_cast<unsigned char>(word >> 8);
                        q[2] = static_cast<unsigned char>(word >> 16);
                    }
                }
        };
        std::vector<std::thread> helpers;
        for (unsigned t = 1; t < threads; ++t)
            helpers.emplace_back(rows);
        rows();
        for (std::thread& t : helpers)
            t.join();
        benchmark::DoNotOptimize(out);
        std::free(out);
    };
    TwoThreadsAgainstOne(state, static_cast<double>(w) * h, loop);
}
BENCHMARK(BM_PlainLoopTwoThreadsAgainstOne)->Iterations(7)->Unit(benchmark::kMillisecond)->UseRealTime();

// The photograph with the artist's choices that cost something: entries
// reserved (the first and the last sixteen, as game palettes often have)
// and exact colours kept; against BM_Reduce/picture:0 on one thread.
void BM_ReduceReservedKeepExact(benchmark::State& state)
{
    GamePalette p = SamplePalette();
    p.reserved.set(0);
    for (int i = 240; i < 256; ++i)
        p.reserved.set(i);
    const wxImage& picture = Picture(0);
    ReduceSettings settings{static_cast<ColorMatching>(state.range(0)), static_cast<DitherMethod>(state.range(1))};
    settings.keepExact = true;
    SetReductionThreads(1);
    for (auto _ : state)
    {
        wxImage out = ReduceColors(picture, p, settings, 0, 0);
        benchmark::DoNotOptimize(out.GetData());
    }
    SetReductionThreads(0);
    const double pixels = static_cast<double>(picture.GetWidth()) * picture.GetHeight();
    state.counters["per_pixel"] = benchmark::Counter(pixels * static_cast<double>(state.iterations()),
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ReduceReservedKeepExact)
    ->ArgNames({"luv", "dither"})
    ->ArgsProduct({{kMatchLuv, kMatchRgb}, {kDitherStucki, kDitherFloydSteinberg, kDitherNone}})
    ->Unit(benchmark::kMillisecond)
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
        wxImage out = ReduceColors(unit, p, ReduceSettings{matching, kDitherStucki}, 0, 0);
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
