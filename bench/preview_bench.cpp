// The preview beside the view, as the window paints it: run under a display,
// e.g. xvfb-run -a -s "-screen 0 1280x1024x24" pictorn_bench_preview.
#include <cstdio>
#include <cstdlib>

#include <benchmark/benchmark.h>
#include <wx/app.h>
#include <wx/dcmemory.h>
#include <wx/fileconf.h>
#include <wx/filename.h>
#include <wx/init.h>
#include <wx/menu.h>

#include "app/main_window.h"
#include "app/pictorn_app.h"
#include "picture_files/handlers.h"

wxIMPLEMENT_APP_NO_MAIN(PictornApp);

namespace {

Pictorn* frame = nullptr;

wxImage MakePicture(int w, int h)
{
    wxImage image(w, h);
    unsigned char* data = image.GetData();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x, data += 3)
        {
            data[0] = static_cast<unsigned char>(x * 255 / w);
            data[1] = static_cast<unsigned char>(y * 255 / h);
            data[2] = static_cast<unsigned char>((x ^ y) & 255);
        }
    return image;
}

// The paint that follows a change of the picture (a point of a pencil
// stroke, a step): the copies are made again from the picture.
void BM_PreviewAfterChange(benchmark::State& state)
{
    const wxImage picture = MakePicture(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    PictureView* view = frame->GetView();
    view->OpenPicture(picture);
    PreviewPanel* preview = frame->GetPreview();
    wxBitmap target(preview->GetClientSize());
    wxMemoryDC dc(target);
    for (auto _ : state)
    {
        state.PauseTiming();
        view->ShowPicture(picture);
        state.ResumeTiming();
        preview->Draw(dc);
    }
}
BENCHMARK(BM_PreviewAfterChange)
    ->Args({160, 80})
    ->Args({4000, 3000})
    ->Args({8192, 8192})
    ->Unit(benchmark::kMillisecond);

// A paint with the picture as it was (the view scrolled: the outline moved).
void BM_PreviewPaint(benchmark::State& state)
{
    const wxImage picture = MakePicture(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    PictureView* view = frame->GetView();
    view->OpenPicture(picture);
    PreviewPanel* preview = frame->GetPreview();
    wxBitmap target(preview->GetClientSize());
    wxMemoryDC dc(target);
    for (auto _ : state)
        preview->Draw(dc);
}
BENCHMARK(BM_PreviewPaint)->Args({160, 80})->Args({8192, 8192})->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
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

    frame = new Pictorn(nullptr);
    frame->SetSize(1300, 1100);
    frame->Show();
    // View > Preview on.
    frame->GetMenuBar()->Check(ID_MENU_PREVIEW, true);
    wxCommandEvent show(wxEVT_MENU, ID_MENU_PREVIEW);
    frame->ProcessWindowEvent(show);
    wxYield();
    benchmark::RunSpecifiedBenchmarks();
    frame->Destroy();
    wxTheApp->ProcessIdle();

    delete wxConfigBase::Set(nullptr);
    wxRemoveFile(configFile);
    wxEntryCleanup();
    return 0;
}
