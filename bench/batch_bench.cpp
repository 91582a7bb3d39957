// Batch mode as the artist uses it: a folder of 1000 LBM unit pictures of
// 160 x 80, checked against the game palette and converted, each time as a
// whole pictorn-convert process (start-up included). The pictures are the
// sample unit picture shifted by a different amount each, so no two are
// alike; they are written once into a temporary folder. The environment
// variable PICTORN_BENCH_CONVERT names another pictorn-convert to measure
// (an older build, for a before and after).
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include <wx/image.h>
#include <wx/init.h>

#include "picture_files/handlers.h"

namespace fs = std::filesystem;

namespace {

const std::string& Folder()
{
    static std::string folder;
    if (!folder.empty())
        return folder;
    std::string pattern = (fs::temp_directory_path() / "pictorn-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        return folder;
    wxImage unit(PICTORN_SOURCE_DIR "/examples/warbrace/PIC/tank-unit.png");
    fs::create_directories(pattern + "/PIC");
    for (int i = 0; i < 1000; ++i)
    {
        // Rows rolled by i, so every file is different but as compressible.
        wxImage picture(unit.GetWidth(), unit.GetHeight(), false);
        const int w = unit.GetWidth(), h = unit.GetHeight();
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
            {
                const int sx = (x + i) % w;
                picture.SetRGB(x, y, unit.GetRed(sx, y), unit.GetGreen(sx, y), unit.GetBlue(sx, y));
            }
        char name[64];
        std::snprintf(name, sizeof name, "/PIC/unit%04d.lbm", i);
        picture.SaveFile(pattern + name, wxBITMAP_TYPE_IFF);
    }
    folder = pattern;
    return folder;
}

void Run(benchmark::State& state, const std::string& arguments)
{
    const std::string& folder = Folder();
    if (folder.empty())
    {
        state.SkipWithError("cannot make the picture folder");
        return;
    }
    const char* other = std::getenv("PICTORN_BENCH_CONVERT");
    const std::string convert = other && *other ? other : PICTORN_CONVERT;
    const std::string command = "cd '" + folder + "' && '" + convert +
                                "' --game-folder '" PICTORN_SOURCE_DIR "/examples/warbrace' " + arguments +
                                " PIC/*.lbm >/dev/null";
    for (auto _ : state)
    {
        const int status = std::system(command.c_str());
        if (status == -1 || !WIFEXITED(status) || WEXITSTATUS(status) > 3)
            state.SkipWithError("pictorn-convert failed");
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}

void BM_CheckFolder(benchmark::State& state)
{
    Run(state, "--check --jobs " + std::to_string(state.range(0)));
}
BENCHMARK(BM_CheckFolder)->ArgName("jobs")->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ConvertFolder(benchmark::State& state)
{
    Run(state, "--reduce --match rgb --dither floyd-steinberg --format lbm --output-dir out --jobs " +
                   std::to_string(state.range(0)));
}
BENCHMARK(BM_ConvertFolder)->ArgName("jobs")->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

// Converting without the reduction: what is left is reading, writing and
// putting the files safely in place, to be set against BM_CheckFolder.
void BM_FlipFolder(benchmark::State& state)
{
    Run(state, "--flip-horizontal --format lbm --output-dir out --jobs " + std::to_string(state.range(0)));
}
BENCHMARK(BM_FlipFolder)->ArgName("jobs")->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    wxInitializer init;
    AddStartupImageHandlers();
    RegisterAllImageHandlers();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (!Folder().empty())
        fs::remove_all(Folder());
    return 0;
}
