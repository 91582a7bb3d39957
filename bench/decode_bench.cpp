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
#include <vector>

#include "iff_builder.h"
#include "iff/ilbm_reader.h"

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
    static const Bytes file = iff::form("ILBM", {iff::bmhd(header(2048, 2048, 8)), palette(256),
                                                 iff::chunk("BODY", iff::planar_body(2048, 2048, 8, pattern, true))});
    return file;
}

const Bytes& deep24()
{
    static const Bytes file = iff::form("ILBM", {iff::bmhd(header(1024, 1024, 24)),
                                                 iff::chunk("BODY", iff::planar_body(
                                                                        1024, 1024, 24,
                                                                        [](unsigned x, unsigned y) {
                                                                            return pattern(x, y) | pattern(y, x) << 8 |
                                                                                   uint64_t((x ^ y) & 0xFF) << 16;
                                                                        },
                                                                        true))});
    return file;
}

const Bytes& ham8()
{
    static const Bytes file =
        iff::form("ILBM", {iff::bmhd(header(1024, 1024, 8)), palette(64), iff::chunk("CAMG", iff::be32(0x800)),
                           iff::chunk("BODY", iff::planar_body(1024, 1024, 8, pattern, true))});
    return file;
}

// 24 planes of colour and 8 of alpha, as deep-picture programs write them.
const Bytes& rgba32()
{
    static const Bytes file = iff::form("ILBM", {iff::bmhd(header(1024, 1024, 32)),
                                                 iff::chunk("BODY", iff::planar_body(
                                                                        1024, 1024, 32,
                                                                        [](unsigned x, unsigned y) {
                                                                            return pattern(x, y) | pattern(y, x) << 8 |
                                                                                   uint64_t((x ^ y) & 0xFF) << 16 |
                                                                                   uint64_t(255) << 24;
                                                                        },
                                                                        true))});
    return file;
}

const Bytes& acbm8()
{
    iff::Header hd = header(1024, 1024, 8);
    hd.compression = 0;
    static const Bytes file = iff::form(
        "ACBM", {iff::bmhd(hd), palette(256), iff::chunk("ABIT", iff::contiguous_planes(1024, 1024, 8, pattern))});
    return file;
}

// One plane in the vertical word code: repeats for runs of equal words,
// copies for the rest, 127 words at most a command.
Bytes vdat(unsigned w, unsigned h, unsigned plane)
{
    std::vector<uint16_t> words;
    for (unsigned column = 0; column < (w + 15) / 16; ++column)
        for (unsigned y = 0; y < h; ++y)
        {
            uint16_t word = 0;
            for (unsigned bit = 0; bit < 16; ++bit)
                if (column * 16 + bit < w && ((pattern(column * 16 + bit, y) >> plane) & 1))
                    word |= uint16_t(0x8000 >> bit);
            words.push_back(word);
        }
    Bytes commands;
    iff::Data data;
    for (size_t i = 0; i < words.size();)
    {
        size_t run = 1;
        while (i + run < words.size() && run < 127 && words[i + run] == words[i])
            ++run;
        if (run >= 2)
        {
            commands.push_back(uint8_t(run));
            data.be16(words[i]);
            i += run;
            continue;
        }
        size_t n = 0;
        while (i + n < words.size() && n < 127 && !(i + n + 1 < words.size() && words[i + n + 1] == words[i + n]))
            ++n;
        n = n ? n : 1;
        commands.push_back(uint8_t(-int(n)));
        for (size_t k = 0; k < n; ++k)
            data.be16(words[i + k]);
        i += n;
    }
    return iff::chunk("VDAT", iff::Data().be16(unsigned(commands.size() + 2)).bytes(commands).bytes(data.b));
}

const Bytes& vertical8()
{
    static const Bytes file = [] {
        iff::Header hd = header(512, 512, 8);
        hd.compression = 2;
        Bytes body;
        for (unsigned p = 0; p < 8; ++p)
        {
            const Bytes plane = vdat(512, 512, p);
            body.insert(body.end(), plane.begin(), plane.end());
        }
        return iff::form("ILBM", {iff::bmhd(hd), palette(256), iff::chunk("BODY", body)});
    }();
    return file;
}

const Bytes& deepRgba()
{
    static const Bytes file = [] {
        iff::Data dpel;
        dpel.be32(4);
        for (unsigned type = 1; type <= 4; ++type)
            dpel.be16(type).be16(8);
        Bytes body;
        for (unsigned y = 0; y < 1024; ++y)
        {
            Bytes row;
            for (unsigned x = 0; x < 1024; ++x)
                row.insert(row.end(), {uint8_t(pattern(x, y)), uint8_t(pattern(y, x)), uint8_t(x ^ y), 255});
            const Bytes packed = iff::byterun1(row, 4);
            body.insert(body.end(), packed.begin(), packed.end());
        }
        return iff::form("DEEP", {iff::chunk("DGBL", iff::Data().be16(1024).be16(1024).be16(1).u8(1).u8(1)),
                                  iff::chunk("DPEL", dpel), iff::chunk("DBOD", body)});
    }();
    return file;
}

// 512 x 512, 8 planes: the first frame and 10 deltas (method 5), each
// copying a band of 64 rows into 16 byte columns of every plane.
const Bytes& anim8()
{
    static const Bytes file = [] {
        iff::Header hd = header(512, 512, 8);
        Bytes frames = iff::form(
            "ILBM", {iff::bmhd(hd), palette(256), iff::chunk("BODY", iff::planar_body(512, 512, 8, pattern, true))});
        for (unsigned f = 1; f <= 10; ++f)
        {
            iff::Data anhd;
            anhd.u8(5).u8(0).be16(512).be16(512).be16(0).be16(0).be32(0).be32(1).u8(0).u8(0).be32(0).bytes(
                Bytes(16, 0));
            iff::Data dlta;
            Bytes planes;
            for (unsigned p = 0; p < 8; ++p)
            {
                dlta.be32(uint32_t(64 + planes.size()));
                for (unsigned column = 0; column < 64; ++column)
                {
                    if (column < 16 * (f % 4) || column >= 16 * (f % 4) + 16)
                    {
                        planes.push_back(0);
                        continue;
                    }
                    planes.insert(planes.end(), {2, uint8_t(f * 10), 0x80 | 64});
                    for (unsigned r = 0; r < 64; ++r)
                        planes.push_back(uint8_t(pattern(column * 8 + r, f)));
                }
            }
            for (unsigned p = 8; p < 16; ++p)
                dlta.be32(0);
            dlta.bytes(planes);
            const Bytes frame = iff::form("ILBM", {iff::chunk("ANHD", anhd), iff::chunk("DLTA", dlta)});
            frames.insert(frames.end(), frame.begin(), frame.end());
        }
        iff::Data d;
        d.id("FORM").be32(uint32_t(frames.size() + 4)).id("ANIM").bytes(frames);
        return Bytes(d);
    }();
    return file;
}

// 1024 x 1024, 8 planes: the first frame and 200 deltas with interleave 1
// (each on the frame before), each copying one byte into plane 0: a frame
// should cost its delta, not the 1 MiB of planes.
const Bytes& animInterleave1()
{
    static const Bytes file = [] {
        const unsigned size = 1024, columns = size / 8;
        Bytes frames = iff::form("ILBM", {iff::bmhd(header(size, size, 8)), palette(256),
                                          iff::chunk("BODY", iff::planar_body(size, size, 8, pattern, true))});
        for (unsigned f = 1; f <= 200; ++f)
        {
            Bytes plane0(columns, 0); // no operation in most columns
            plane0.insert(plane0.begin() + long(f % columns) + 1, {0x81, uint8_t(f)});
            plane0[f % columns] = 1;
            const Bytes frame =
                iff::form("ILBM", {iff::anhd(5, 1, 0, size, size), iff::dlta({plane0})});
            frames.insert(frames.end(), frame.begin(), frame.end());
        }
        return Bytes(iff::Data().id("FORM").be32(uint32_t(frames.size() + 4)).id("ANIM").bytes(frames));
    }();
    return file;
}

// A small picture after 100,000 empty PROPs and 100,000 empty LISTs in its
// LIST: the defaults must not be copied into every LIST.
const Bytes& crowdedList()
{
    static const Bytes file = [] {
        iff::Data d;
        d.id("LIST").be32(0).id("ILBM");
        const Bytes prop = iff::group("PROP", "ILBM", {iff::bmhd(header(16, 16, 8)), palette(256)});
        d.bytes(prop);
        for (int i = 0; i < 100000; ++i)
            d.id("PROP").be32(4).id("ILBM");
        for (int i = 0; i < 100000; ++i)
            d.id("LIST").be32(4).id("ILBM");
        d.bytes(iff::form("ILBM", {iff::chunk("BODY", iff::planar_body(16, 16, 8, pattern, true))}));
        Bytes out = d;
        const uint32_t size = uint32_t(out.size() - 8);
        for (int i = 0; i < 4; ++i)
            out[4 + size_t(i)] = uint8_t(size >> (24 - 8 * i));
        return out;
    }();
    return file;
}

// The 2048 x 2048 picture in a LIST whose PROP gives its header and colours.
const Bytes& listed8()
{
    static const Bytes file =
        iff::group("LIST", "ILBM",
                   {iff::group("PROP", "ILBM", {iff::bmhd(header(2048, 2048, 8)), palette(256)}),
                    iff::form("ILBM", {iff::chunk("BODY", iff::planar_body(2048, 2048, 8, pattern, true))})});
    return file;
}

void decode(benchmark::State& state, const Bytes& file, int frame = 0)
{
    int64_t pixels = 0;
    lbm::DecodeOptions options;
    options.frame = frame;
    for (auto _ : state)
    {
        lbm::DecodeResult r = lbm::decode_lbm(file.data(), file.size(), options);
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

void BM_Indexed8ByteRun1_2048(benchmark::State& s)
{
    decode(s, indexed8());
}
void BM_Deep24ByteRun1_1024(benchmark::State& s)
{
    decode(s, deep24());
}
void BM_Ham8ByteRun1_1024(benchmark::State& s)
{
    decode(s, ham8());
}

void BM_Rgba32ByteRun1_1024(benchmark::State& s)
{
    decode(s, rgba32());
}
void BM_Acbm8_1024(benchmark::State& s)
{
    decode(s, acbm8());
}
void BM_Vertical8_512(benchmark::State& s)
{
    decode(s, vertical8());
}
void BM_DeepRgbaRunLength_1024(benchmark::State& s)
{
    decode(s, deepRgba());
}
void BM_Anim8Frame11_512(benchmark::State& s)
{
    decode(s, anim8(), 10);
}
void BM_List8ByteRun1_2048(benchmark::State& s)
{
    decode(s, listed8());
}
// The last of 201 frames against the first: the difference is what the 200
// deltas cost.
void BM_AnimInterleave1Frame201_1024(benchmark::State& s)
{
    decode(s, animInterleave1(), 200);
}
void BM_AnimInterleave1Frame1_1024(benchmark::State& s)
{
    decode(s, animInterleave1(), 0);
}
void BM_ListOf100000EmptyPropsAndLists(benchmark::State& s)
{
    decode(s, crowdedList());
}

BENCHMARK(BM_Indexed8ByteRun1_2048)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Rgba32ByteRun1_1024)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Acbm8_1024)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Vertical8_512)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DeepRgbaRunLength_1024)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Anim8Frame11_512)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_List8ByteRun1_2048)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AnimInterleave1Frame1_1024)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AnimInterleave1Frame201_1024)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListOf100000EmptyPropsAndLists)->Unit(benchmark::kMillisecond);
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
