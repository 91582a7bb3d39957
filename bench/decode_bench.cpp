// Decoding speed of the IFF reader on large pictures held in memory, in
// megapixels per second.
//
//   pictorn_bench_decode [benchmark flags]
//   pictorn_bench_decode --write-sample=FILE   writes the 2048 x 2048
//       8-plane ByteRun1 picture to FILE (for timing whole programs on it)
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "iff_builder.h"
#include "lbm/ilbm_reader.h"

namespace {

using iff::Bytes;

// A picture with some of everything ByteRun1 meets: flat areas (runs),
// gradients and noise (literals).
uint64_t pattern(unsigned x, unsigned y)
{
    if (y < 256)
        return 17;
    uint32_t v = x * 2654435761u ^ y * 40503u;
    if ((x / 64 + y / 64) % 3 == 0)
        return (x / 8 + y / 16) & 0xFF;
    return (x % 128 < 64) ? v >> 13 : (x + y) & 0xFF;
}

iff::Header header(unsigned w, unsigned h, unsigned planes)
{
    iff::Header hd;
    hd.w = w;
    hd.h = h;
    hd.nPlanes = planes;
    hd.compression = 1;
    return hd;
}

Bytes palette(unsigned n)
{
    iff::Data d;
    for (unsigned i = 0; i < n; ++i)
        d.u8(i).u8(255 - i).u8(i * 7);
    return iff::chunk("CMAP", d);
}

const Bytes& indexed8()
{
    static const Bytes file = iff::form(
        "ILBM", {iff::bmhd(header(2048, 2048, 8)), palette(256),
                 iff::chunk("BODY", iff::planar_body(2048, 2048, 8, pattern, true))});
    return file;
}

const Bytes& deep24()
{
    static const Bytes file = iff::form(
        "ILBM", {iff::bmhd(header(1024, 1024, 24)),
                 iff::chunk("BODY", iff::planar_body(1024, 1024, 24, [](unsigned x, unsigned y) {
                     return pattern(x, y) | pattern(y, x) << 8 | uint64_t((x ^ y) & 0xFF) << 16;
                 }, true))});
    return file;
}

const Bytes& ham8()
{
    static const Bytes file = iff::form(
        "ILBM", {iff::bmhd(header(1024, 1024, 8)), palette(64), iff::chunk("CAMG", iff::be32(0x800)),
                 iff::chunk("BODY", iff::planar_body(1024, 1024, 8, pattern, true))});
    return file;
}

void decode(benchmark::State& state, const Bytes& file)
{
    int64_t pixels = 0;
    for (auto _ : state)
    {
        lbm::DecodeResult r = lbm::decode_lbm(file.data(), file.size());
        if (!r.ok)
        {
            state.SkipWithError("decode failed");
            return;
        }
        pixels += int64_t(r.picture.width) * r.picture.height;
        benchmark::DoNotOptimize(r.picture.pixels);
    }
    state.counters["MPixels"] = benchmark::Counter(double(pixels) / 1e6, benchmark::Counter::kIsRate);
    state.counters["file_KiB"] = double(file.size()) / 1024;
}

void BM_Indexed8ByteRun1_2048(benchmark::State& s) { decode(s, indexed8()); }
void BM_Deep24ByteRun1_1024(benchmark::State& s) { decode(s, deep24()); }
void BM_Ham8ByteRun1_1024(benchmark::State& s) { decode(s, ham8()); }

BENCHMARK(BM_Indexed8ByteRun1_2048)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Deep24ByteRun1_1024)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Ham8ByteRun1_1024)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    const char* flag = "--write-sample=";
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], flag, std::strlen(flag)) == 0)
        {
            const Bytes& file = indexed8();
            FILE* out = std::fopen(argv[i] + std::strlen(flag), "wb");
            if (!out || std::fwrite(file.data(), 1, file.size(), out) != file.size() || std::fclose(out) != 0)
            {
                std::perror("write-sample");
                return 1;
            }
            return 0;
        }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
