// Loading pictures of the toolkit's formats as the program does (checked
// first), from memory: a one-row XPM picture, whose pixels the toolkit's
// reader looked up in time of the width squared, and an icon directory of
// 65535 entries that all point at one PNG picture, which was checked once
// per entry. Both should take time in proportion to the file's size.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include <wx/image.h>
#include <wx/init.h>
#include <wx/log.h>
#include <wx/mstream.h>

#include "picture_files/handlers.h"

namespace {

using Bytes = std::vector<unsigned char>;

void Load(benchmark::State& state, const Bytes& file)
{
    static const bool ready = [] {
        static wxInitializer toolkit;
        AddStartupImageHandlers();
        RegisterAllImageHandlers();
        return true;
    }();
    (void)ready;
    wxLogNull quiet;
    for (auto _ : state)
    {
        wxMemoryInputStream in(file.data(), file.size());
        wxImage picture;
        if (!picture.LoadFile(in, wxBITMAP_TYPE_ANY))
            state.SkipWithError("the picture did not load");
        benchmark::DoNotOptimize(picture.GetData());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(file.size()));
}

void OneRowXpm(benchmark::State& state)
{
    const long width = state.range(0);
    std::string text = "/* XPM */\nstatic char *x[] = {\n\"" + std::to_string(width) +
                       " 1 2 1\",\n\"a c #102030\",\n"
                       "\"b c None\",\n\"";
    for (long x = 0; x < width; ++x)
        text += x % 3 ? 'a' : 'b';
    text += "\"\n};\n";
    Load(state, Bytes(text.begin(), text.end()));
}
BENCHMARK(OneRowXpm)->Arg(1 << 16)->Arg(1 << 20)->Arg(1 << 22)->Unit(benchmark::kMillisecond);

void IconOfManyEntries(benchmark::State& state)
{
    wxImage picture(32, 32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            picture.SetRGB(x, y, static_cast<unsigned char>(x * 8), static_cast<unsigned char>(y * 8), 40);
    wxMemoryOutputStream out;
    picture.SaveFile(out, wxBITMAP_TYPE_PNG);
    Bytes png(out.GetLength());
    out.CopyTo(png.data(), png.size());
    const size_t count = size_t(state.range(0)), start = 6 + 16 * count;
    Bytes file = {0, 0, 1, 0, static_cast<unsigned char>(count), static_cast<unsigned char>(count >> 8)};
    for (size_t i = 0; i < count; ++i)
    {
        const unsigned char entry[16] = {32,
                                         32,
                                         0,
                                         0,
                                         1,
                                         0,
                                         32,
                                         0,
                                         static_cast<unsigned char>(png.size()),
                                         static_cast<unsigned char>(png.size() >> 8),
                                         0,
                                         0,
                                         static_cast<unsigned char>(start),
                                         static_cast<unsigned char>(start >> 8),
                                         static_cast<unsigned char>(start >> 16),
                                         0};
        file.insert(file.end(), entry, entry + 16);
    }
    file.insert(file.end(), png.begin(), png.end());
    Load(state, file);
}
BENCHMARK(IconOfManyEntries)->Arg(1)->Arg(4096)->Arg(65535)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
