// Writing a 2048 x 2048 picture as ILBM, with a 256-colour palette and with
// its own colours, and reading each written file back, in megapixels per
// second. Writing should take no longer than reading back.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "iff/ilbm_reader.h"
#include "iff/ilbm_writer.h"

namespace {

constexpr int kSide = 2048;

// 256 colours in flat areas, gradients and noise, as a reduced picture has.
const lbm_writer::ColorTable& Palette()
{
    static const lbm_writer::ColorTable palette = [] {
        lbm_writer::ColorTable p;
        for (int i = 0; i < 256; ++i)
            p.push_back({uint8_t(i), uint8_t(255 - i), uint8_t(i * 7)});
        return p;
    }();
    return palette;
}

const std::vector<uint8_t>& Pixels()
{
    static const std::vector<uint8_t> rgb = [] {
        std::vector<uint8_t> out(size_t(kSide) * kSide * 3);
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x)
            {
                const uint32_t v = uint32_t(x) * 2654435761u ^ uint32_t(y) * 40503u;
                int index = (x / 64 + y / 64) % 3 == 0 ? (x / 8 + y / 16) & 0xFF : y < 256 ? 17 : int(v >> 13) & 0xFF;
                const lbm_writer::RgbColor c = Palette()[size_t(index)];
                uint8_t* p = &out[(size_t(y) * kSide + size_t(x)) * 3];
                p[0] = c.r;
                p[1] = c.g;
                p[2] = c.b;
            }
        return out;
    }();
    return rgb;
}

std::vector<uint8_t> Encode(bool withPalette)
{
    const lbm_writer::RgbPicture picture{Pixels().data(), kSide, kSide};
    std::vector<uint8_t> file;
    lbm_writer::Messages messages;
    lbm_writer::encode_ilbm(picture, withPalette ? &Palette() : nullptr, file, messages);
    return file;
}

void BM_Encode(benchmark::State& state)
{
    const bool withPalette = state.range(0) != 0;
    for (auto _ : state)
    {
        std::vector<uint8_t> file = Encode(withPalette);
        if (file.empty())
            state.SkipWithError("the picture was refused");
        benchmark::DoNotOptimize(file.data());
    }
    state.counters["MP/s"] =
        benchmark::Counter(double(kSide) * kSide * 1e-6 * double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_ReadBack(benchmark::State& state)
{
    const std::vector<uint8_t> file = Encode(state.range(0) != 0);
    for (auto _ : state)
    {
        lbm::DecodeResult result = lbm::decode_lbm(file.data(), file.size());
        if (!result.ok)
            state.SkipWithError("the written file did not read back");
        benchmark::DoNotOptimize(result);
    }
    state.counters["MP/s"] =
        benchmark::Counter(double(kSide) * kSide * 1e-6 * double(state.iterations()), benchmark::Counter::kIsRate);
}

BENCHMARK(BM_Encode)->ArgName("palette")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadBack)->ArgName("palette")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
