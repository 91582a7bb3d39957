// The working view on large pictures, as the window does it: run under a
// display, e.g. xvfb-run -a -s "-screen 0 1280x1024x24" pictorn_bench_view.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>

#include <benchmark/benchmark.h>
#include <wx/app.h>
#include <wx/clipbrd.h>
#include <wx/dcmemory.h>
#include <wx/fileconf.h>
#include <wx/filename.h>
#include <wx/init.h>

#include "app/main_window.h"
#include "app/pictorn_app.h"
#include "picture_files/handlers.h"

wxIMPLEMENT_APP_NO_MAIN(PictornApp);

namespace {

// A full screen of the view.
const wxSize kScreen(1280, 1024);

Pictorn* frame = nullptr;
wxString scratch;
// The process with its window and no picture.
long baselineKilobytes = 0;

// A photograph-like picture: smooth gradients with some noise, so that PNG
// has work to do.
wxImage MakePhoto(int w, int h)
{
    wxImage image(w, h);
    unsigned char* data = image.GetData();
    unsigned int noise = 12345;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            noise = noise * 1103515245u + 12345u;
            const size_t k = (static_cast<size_t>(y) * w + x) * 3;
            data[k] = static_cast<unsigned char>((x * 255 / w + (noise >> 28)) & 255);
            data[k + 1] = static_cast<unsigned char>((y * 255 / h + (noise >> 24 & 15)) & 255);
            data[k + 2] = static_cast<unsigned char>(((x + y) / 16) & 255);
        }
    return image;
}

// The picture file of a size, written once.
wxString PictureFile(int w, int h)
{
    static std::map<std::pair<int, int>, wxString> files;
    wxString& path = files[{w, h}];
    if (path.empty())
    {
        path = wxString::Format("%s/photo-%dx%d.png", scratch, w, h);
        MakePhoto(w, h).SaveFile(path, wxBITMAP_TYPE_PNG);
    }
    return path;
}

void Open(int w, int h)
{
    static wxString open;
    const wxString path = PictureFile(w, h);
    if (open != path)
    {
        frame->Files().LoadPicture(path);
        open = path;
    }
}

// Paints a full screen of the view around the middle of the picture, as a
// paint of the whole window does.
void PaintScreen(wxMemoryDC& dc)
{
    PictureView* view = frame->GetView();
    const wxSize display = view->GetDisplaySize();
    const wxPoint start(std::max(0, (display.x - kScreen.x) / 2), std::max(0, (display.y - kScreen.y) / 2));
    dc.SetDeviceOrigin(-start.x, -start.y);
    view->Draw(dc, wxRect(start, kScreen));
}

long ResidentKilobytes()
{
    std::ifstream status("/proc/self/status");
    std::string word;
    while (status >> word)
        if (word == "VmRSS:")
        {
            long kb = 0;
            status >> kb;
            return kb;
        }
    return 0;
}

void BM_PaintScreen(benchmark::State& state)
{
    const int w = static_cast<int>(state.range(0));
    const int h = static_cast<int>(state.range(1));
    const int zoom = static_cast<int>(state.range(2));
    Open(w, h);
    frame->GetView()->SetZoom(zoom);
    wxBitmap target(kScreen);
    wxMemoryDC dc(target);
    for (auto _ : state)
        PaintScreen(dc);
    frame->GetView()->SetZoom(100);
}
BENCHMARK(BM_PaintScreen)
    ->ArgsProduct({{4000}, {3000}, {25, 100, 800}})
    ->ArgsProduct({{8192}, {8192}, {25, 100, 800}})
    ->Unit(benchmark::kMillisecond);

// One zoom step with its repaint, in and out in turn between 100 and 200.
void BM_ZoomStep(benchmark::State& state)
{
    Open(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    wxBitmap target(kScreen);
    wxMemoryDC dc(target);
    PictureView* view = frame->GetView();
    bool in = true;
    for (auto _ : state)
    {
        in ? view->ZoomIn() : view->ZoomOut();
        in = !in;
        PaintScreen(dc);
    }
    view->SetZoom(100);
}
// The zoom step alone, without the paint that follows it: the toolkit
// repaints the scrolled part of the window itself while it scrolls.
void BM_ZoomStepAlone(benchmark::State& state)
{
    Open(4000, 3000);
    PictureView* view = frame->GetView();
    bool in = true;
    for (auto _ : state)
    {
        in ? view->ZoomIn() : view->ZoomOut();
        in = !in;
    }
    view->SetZoom(100);
}
BENCHMARK(BM_ZoomStepAlone)->Unit(benchmark::kMillisecond);

BENCHMARK(BM_ZoomStep)->Args({4000, 3000})->Args({8192, 8192})->Unit(benchmark::kMillisecond);

// The first step below 100 percent after a change: at once (the reduced
// copy the paint draws from is made then), or after the idle moments that
// make it ahead (the third argument 1).
void BM_FirstZoomTo50(benchmark::State& state)
{
    Open(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    const bool idle = state.range(2) != 0;
    wxBitmap target(kScreen);
    wxMemoryDC dc(target);
    PictureView* view = frame->GetView();
    const wxImage picture = frame->GetPicture();
    for (auto _ : state)
    {
        state.PauseTiming();
        view->SetZoom(100);
        view->ShowPicture(picture);
        while (idle && wxTheApp->ProcessIdle())
        {
        }
        state.ResumeTiming();
        view->ZoomOut();
        PaintScreen(dc);
    }
    view->SetZoom(100);
}
BENCHMARK(BM_FirstZoomTo50)->ArgsProduct({{4000}, {3000}, {0, 1}})->ArgsProduct({{8192}, {8192}, {0, 1}})->Unit(benchmark::kMillisecond);

// Decoding alone, and then the whole way from the file to the first paint.
void BM_DecodePng(benchmark::State& state)
{
    const wxString path = PictureFile(4000, 3000);
    for (auto _ : state)
    {
        wxImage image;
        benchmark::DoNotOptimize(image.LoadFile(path, wxBITMAP_TYPE_PNG));
    }
}
BENCHMARK(BM_DecodePng)->Unit(benchmark::kMillisecond);

void BM_OpenToFirstPaint(benchmark::State& state)
{
    const wxString path = PictureFile(4000, 3000);
    wxBitmap target(kScreen);
    wxMemoryDC dc(target);
    for (auto _ : state)
    {
        frame->Files().LoadPicture(path);
        PaintScreen(dc);
    }
}
BENCHMARK(BM_OpenToFirstPaint)->Unit(benchmark::kMillisecond);

// The process's memory once the photograph is open, zoomed to 800 percent
// and painted, against the picture's own size; run it alone
// (--benchmark_filter=Memory), as earlier pictures leave memory behind.
void BM_MemoryAt800(benchmark::State& state)
{
    Open(4000, 3000);
    // With the reduced copies that idle moments make.
    while (wxTheApp->ProcessIdle())
    {
    }
    wxBitmap target(kScreen);
    wxMemoryDC dc(target);
    for (auto _ : state)
    {
        frame->GetView()->SetZoom(800);
        PaintScreen(dc);
    }
    state.counters["resident_MB"] = ResidentKilobytes() / 1024.0;
    state.counters["above_empty_window_MB"] = (ResidentKilobytes() - baselineKilobytes) / 1024.0;
    state.counters["picture_MB"] = 4000.0 * 3000 * 3 / (1024 * 1024);
    frame->GetView()->SetZoom(100);
}
BENCHMARK(BM_MemoryAt800)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_Copy(benchmark::State& state)
{
    Open(1600, 1200);
    for (auto _ : state)
    {
        wxCommandEvent copy(wxEVT_MENU, wxID_COPY);
        frame->ProcessWindowEvent(copy);
    }
}
BENCHMARK(BM_Copy)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // The sample game folder: no question about a missing game.
    setenv("PICTORN_GAME_FOLDER", PICTORN_SOURCE_DIR "/examples/warbrace", 1);
    benchmark::Initialize(&argc, argv);
    if (!wxEntryStart(argc, argv))
    {
        fprintf(stderr, "cannot start the toolkit (is there a display?)\n");
        return 1;
    }
    // Settings of its own, never the user's.
    const wxString configFile = wxFileName::CreateTempFileName("pictorn-bench-config");
    wxConfigBase::Set(new wxFileConfig("pictorn", wxEmptyString, configFile, wxEmptyString, wxCONFIG_USE_LOCAL_FILE));
    AddStartupImageHandlers();
    RegisterAllImageHandlers();
    scratch = wxFileName::CreateTempFileName("pictorn-bench");
    wxRemoveFile(scratch);
    wxMkdir(scratch);

    frame = new Pictorn(nullptr);
    frame->SetSize(1300, 1100);
    frame->Show();
    wxYield();
    baselineKilobytes = ResidentKilobytes();
    benchmark::RunSpecifiedBenchmarks();
    frame->Destroy();
    wxTheApp->ProcessIdle();

    wxFileName::Rmdir(scratch, wxPATH_RMDIR_RECURSIVE);
    delete wxConfigBase::Set(nullptr);
    wxRemoveFile(configFile);
    wxEntryCleanup();
    return 0;
}
