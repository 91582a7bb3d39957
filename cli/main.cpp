// pictorn-convert: the program's picture road on the command line.
//
//   pictorn-convert [options] INPUT [OUTPUT]
//   pictorn-convert [options] --output-dir DIR INPUT...
//   pictorn-convert [options] --check INPUT...
//
// Picture operations run in the order they are given; the output format
// follows OUTPUT's extension (or --format in batch mode).

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <exception>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include <wx/cmdline.h>
#include <wx/filename.h>
#include <wx/image.h>
#include <wx/init.h>
#include <wx/log.h>
#include <wx/thread.h>
#include <wx/stream.h>
#include <wx/wfstream.h>

#include "lbm/handlers.h"
#include "lbm/image_files.h"
#include "ops/adjust.h"
#include "ops/game_folder.h"
#include "ops/game_palette.h"
#include "ops/reduce.h"
#include "prefs/settings.h"

namespace {

enum ExitStatus
{
    kExitOk = 0,
    kExitFailed = 1,
    kExitUsage = 2,
    kExitInvalidPixels = 3,
    kExitLoadedWithErrors = 4,
};

std::string Utf8(const wxString& text)
{
    return std::string(text.utf8_str());
}

void Fail(const wxString& message)
{
    fprintf(stderr, "pictorn-convert: %s\n", Utf8(message).c_str());
}

// Everything the toolkit and our handlers log goes to standard error,
// without time stamps.
class StderrLog : public wxLog
{
protected:
    void DoLogRecord(wxLogLevel level, const wxString& msg, const wxLogRecordInfo&) override
    {
        if (level <= wxLOG_Warning)
            Fail(msg);
    }
};

// What one picture's work logs, kept to be printed with the picture's result
// (a batch prints its files in order, whichever thread did them), and counted:
// a reader that goes on after an error has left something out.
class CollectingLog : public wxLog
{
public:
    std::vector<wxString> lines;
    int problems = 0;

protected:
    void DoLogRecord(wxLogLevel level, const wxString& msg, const wxLogRecordInfo&) override
    {
        if (level <= wxLOG_Warning)
        {
            lines.push_back(msg);
            ++problems;
        }
    }
};

// Installs a log sink for the calling thread while it lives. The toolkit
// keeps per-thread sinks for the other threads only; the main thread's is the
// process-wide one, which no worker uses.
class ThreadLog
{
public:
    explicit ThreadLog(wxLog* sink)
        : main(wxThread::IsMain()), old(main ? wxLog::SetActiveTarget(sink) : wxLog::SetThreadActiveTarget(sink))
    {
    }
    ~ThreadLog() { main ? wxLog::SetActiveTarget(old) : wxLog::SetThreadActiveTarget(old); }
    ThreadLog(const ThreadLog&) = delete;
    ThreadLog& operator=(const ThreadLog&) = delete;

private:
    bool main;
    wxLog* old;
};

struct Format
{
    const char* name;  // also the extension written in batch mode
    wxBitmapType type;
};

const Format kFormats[] = {
    {"lbm", wxBITMAP_TYPE_IFF}, {"bmp", wxBITMAP_TYPE_BMP}, {"png", wxBITMAP_TYPE_PNG},
    {"jpg", wxBITMAP_TYPE_JPEG}, {"tif", wxBITMAP_TYPE_TIF},
};

bool TypeForExtension(const wxString& path, wxBitmapType& type)
{
    wxString ext = wxFileName(path).GetExt().Lower();
    if (ext == "jpeg")
        ext = "jpg";
    else if (ext == "tiff")
        ext = "tif";
    for (const Format& f : kFormats)
        if (ext == f.name)
        {
            type = f.type;
            return true;
        }
    return false;
}

const Format* FormatForType(wxBitmapType type)
{
    for (const Format& f : kFormats)
        if (f.type == type)
            return &f;
    return nullptr;
}

struct Operation
{
    enum Kind { kFlipHorizontal, kFlipVertical, kGrayscale, kContrast, kResize, kReduce, kHighlight, kCrop } kind;
    wxRect area;  // kCrop only
};

const struct
{
    const char* option;
    Operation::Kind kind;
} kOperationOptions[] = {
    {"flip-horizontal", Operation::kFlipHorizontal}, {"flip-vertical", Operation::kFlipVertical},
    {"grayscale", Operation::kGrayscale},            {"contrast", Operation::kContrast},
    {"resize", Operation::kResize},                  {"reduce", Operation::kReduce},
    {"highlight-invalid", Operation::kHighlight},    {"crop", Operation::kCrop},
};

// "X,Y,W,H" with X, Y at least 0 and W, H at least 1.
bool ParseArea(const wxString& text, wxRect& area)
{
    long v[4];
    const wxArrayString parts = wxSplit(text, ',', '\0');
    if (parts.size() != 4)
        return false;
    for (size_t i = 0; i < 4; ++i)
        if (!parts[i].ToLong(&v[i]) || v[i] < 0 || v[i] > 1000000000)
            return false;
    if (v[2] < 1 || v[3] < 1)
        return false;
    area = wxRect(static_cast<int>(v[0]), static_cast<int>(v[1]), static_cast<int>(v[2]), static_cast<int>(v[3]));
    return true;
}

struct Settings
{
    long quality = kDefaultJpegQuality;
    int colorMatching = kDefaultColorMatching;
    int ditherMethod = kDefaultDitherMethod;
    bool check = false;
    std::vector<Operation> operations;
    bool folderGiven = false;
    wxString gameFolder;
    bool NeedsPalette() const
    {
        if (check)
            return true;
        for (const Operation& op : operations)
            if (op.kind == Operation::kReduce || op.kind == Operation::kHighlight)
                return true;
        return false;
    }
};

// The game palette of one thread: wxPalette counts its references without
// atomics, so every worker gets a copy built from the plain entries.
struct GamePalette
{
    wxPalette palette;
    LuvColor luv[kMaxPaletteEntries];
    int count = 0;

    GamePalette() = default;
    GamePalette(const GamePalette& other) : count(other.count)
    {
        std::copy(std::begin(other.luv), std::end(other.luv), std::begin(luv));
        if (other.palette.IsOk())
        {
            const int n = other.palette.GetColoursCount();
            std::vector<unsigned char> r(n), g(n), b(n);
            for (int i = 0; i < n; ++i)
                other.palette.GetRGB(i, &r[i], &g[i], &b[i]);
            palette.Create(n, r.data(), g.data(), b.data());
        }
    }
    GamePalette& operator=(const GamePalette&) = delete;
};

bool LoadPalette(const Settings& settings, GamePalette& game)
{
    const wxString folder = settings.folderGiven ? settings.gameFolder : FindGameFolder();
    if (!LoadGamePalette(folder, game.palette, game.luv, game.count))
    {
        Fail(wxString::Format("no game palette: cannot read warbrace.pal in \"%s\"", folder));
        return false;
    }
    return true;
}

// The outcome of one picture.
struct Result
{
    int status = kExitOk;
    wxString reason;                // why it failed, or a note on a damaged input
    std::vector<wxString> messages; // what the reader and writer logged
    int invalid = -1;               // pixels off the palette, when checked
    bool done = false;
};

// Where one picture goes: no path when it is only checked. In batch mode
// without --format the type is the input's own, known once it is read.
struct Target
{
    wxString path;
    wxBitmapType type = wxBITMAP_TYPE_INVALID;
};

// The input's format, by its contents, as the toolkit's loading would find it.
wxBitmapType DetectType(wxInputStream& stream)
{
    wxLogNull quiet;  // probing every handler; only the real load may speak
    for (wxList::compatibility_iterator node = wxImage::GetHandlers().GetFirst(); node; node = node->GetNext())
    {
        wxImageHandler* handler = static_cast<wxImageHandler*>(node->GetData());
        if (handler->CanRead(stream))
            return handler->GetType();
    }
    return wxBITMAP_TYPE_INVALID;
}

// Loads INPUT, applies the operations, checks and saves it. needPalette()
// gives the game palette or null; the single-file form looks for it only
// when something needs it. Every step that runs out of memory ends here as
// a failure that names the step: the picture is then not saved.
template <typename NeedPalette>
Result ConvertSteps(const Settings& settings, const wxString& input, Target target, NeedPalette needPalette,
                    CollectingLog& log)
{
    Result result;
    const char* step = "loading";
    auto fail = [&](int status, const wxString& reason) {
        result.status = status;
        result.reason = reason;
        return result;
    };
    try
    {
        if (!wxFileName::FileExists(input))
            return fail(kExitFailed, wxString::Format("%s not found", input));
        wxFileInputStream file(input);
        if (!file.IsOk())
            return fail(kExitFailed, wxString::Format("%s: cannot open the file", input));
        // Some readers (BMP) read a few bytes at a time: unbuffered, a large
        // picture would take a system call per pixel.
        wxBufferedInputStream stream(file);
        const wxBitmapType inputType = DetectType(stream);
        if (inputType == wxBITMAP_TYPE_INVALID)
            return fail(kExitFailed, wxString::Format("%s: not a picture format I can read", input));
        if (!target.path.empty() && target.type == wxBITMAP_TYPE_ANY)
        {
            if (!FormatForType(inputType))
                return fail(kExitFailed,
                            wxString::Format("%s: this format cannot be written; choose one with --format", input));
            target.type = inputType;
        }

        wxImage picture;
        {
            ThreadLog sink(&log);
            const bool loaded = picture.LoadFile(stream, inputType) && picture.IsOk();
            if (!loaded)
            {
                // A failure is said once: the first reason the reader gave
                // (one line when a file is refused before decoding), without
                // what the toolkit adds after it.
                const wxString why = log.lines.empty() ? wxString("cannot load the picture") : log.lines.front();
                log.lines.clear();
                return fail(kExitFailed, input + ": " + why);
            }
        }
        // The readers go on after an error and keep what they could read: a
        // result from that is not a clean success.
        if (log.problems > 0)
        {
            result.status = kExitLoadedWithErrors;
            result.reason = wxString::Format("%s: loaded with errors; the result holds only what could be read",
                                             input);
        }

        int marginX = 0, marginY = 0;
        for (const Operation& op : settings.operations)
        {
            switch (op.kind)
            {
            case Operation::kFlipHorizontal:
            case Operation::kFlipVertical:
                step = "flipping";
                picture = FlipPicture(picture, op.kind == Operation::kFlipHorizontal);
                break;
            case Operation::kGrayscale:
                step = "converting to grayscale";
                picture = GrayscalePicture(picture);
                break;
            case Operation::kContrast:
                step = "increasing the contrast";
                if (!IncreaseContrast(picture))
                    throw std::bad_alloc();
                break;
            case Operation::kCrop:
                step = "cropping";
                if (!wxRect(picture.GetSize()).Contains(op.area))
                    return fail(kExitUsage,
                                wxString::Format("%s: --crop %d,%d,%d,%d lies outside the %d x %d picture", input,
                                                 op.area.x, op.area.y, op.area.width, op.area.height,
                                                 picture.GetWidth(), picture.GetHeight()));
                picture = CropPicture(picture, op.area);
                // What is cut out has no border of an earlier --resize left.
                marginX = marginY = 0;
                break;
            case Operation::kResize:
            {
                step = "resizing";
                // A picture of the standard size comes back as it is, unbordered.
                ResizeResult resized = ResizeToStandard(picture);
                picture = resized.picture;
                if (resized.bordered)
                {
                    marginX = resized.marginX;
                    marginY = resized.marginY;
                }
                break;
            }
            case Operation::kReduce:
            {
                step = "reducing the colours";
                const GamePalette* game = needPalette();
                if (!game)
                    return fail(kExitFailed, wxString());
                // The margins come from --resize and always leave an inner
                // picture, so no result means that memory ran out.
                picture = ReduceColors(picture, game->palette, game->luv, game->count, settings.colorMatching,
                                       settings.ditherMethod, marginX, marginY);
                break;
            }
            case Operation::kHighlight:
            {
                step = "highlighting the invalid pixels";
                const GamePalette* game = needPalette();
                if (!game)
                    return fail(kExitFailed, wxString());
                HighlightInvalid(picture, game->palette);
                break;
            }
            }
            // An operation gives no picture only when its memory ran out.
            if (!picture.IsOk())
                throw std::bad_alloc();
        }

        if (settings.check)
        {
            step = "checking";
            const GamePalette* game = needPalette();
            if (!game)
                return fail(kExitFailed, wxString());
            result.invalid = CountInvalid(picture, game->palette);
        }

        if (!target.path.empty())
        {
            step = "saving";
            if (target.type == wxBITMAP_TYPE_JPEG)
                picture.SetOption(wxIMAGE_OPTION_QUALITY, static_cast<int>(settings.quality));
            ThreadLog sink(&log);
            if (!SafeSaveImage(picture, target.path, target.type))
                return fail(kExitFailed, wxString::Format("%s: unable to save file", target.path));
        }
        result.done = true;
    }
    catch (const std::bad_alloc&)
    {
        fail(kExitFailed, wxString::Format("%s: out of memory while %s", input, step));
    }
    return result;
}

template <typename NeedPalette>
Result ConvertOne(const Settings& settings, const wxString& input, const Target& target, NeedPalette needPalette)
{
    CollectingLog log;
    Result result = ConvertSteps(settings, input, target, needPalette, log);
    result.messages = std::move(log.lines);
    return result;
}

// The status of a run: a failure outweighs a damaged input, which outweighs
// pixels off the palette.
int Worse(int a, int b)
{
    static const int rank[] = {0, 4, 5, 1, 2};  // by status 0 to 4
    return rank[b] > rank[a] ? b : a;
}

// What the readers and writers said about a picture; in a batch each line
// names its file.
void PrintLog(const Result& result, const wxString& file = wxString())
{
    for (const wxString& line : result.messages)
        Fail(file.empty() ? line : file + ": " + line);
}

int RunSingle(const Settings& settings, const wxString& input, const Target& target)
{
    GamePalette game;
    bool tried = false, ok = false;
    auto needPalette = [&]() -> const GamePalette* {
        if (!tried)
        {
            tried = true;
            ok = LoadPalette(settings, game);
        }
        return ok ? &game : nullptr;
    };
    const Result result = ConvertOne(settings, input, target, needPalette);
    PrintLog(result);
    if (!result.reason.empty())
        Fail(result.reason);
    if (!result.done)
        return result.status;
    if (result.invalid >= 0)
    {
        printf("%d pixels not in the game palette\n", result.invalid);
        fflush(stdout);
    }
    return Worse(result.status, result.invalid > 0 ? kExitInvalidPixels : kExitOk);
}

// The progress line of a batch on a terminal, redrawn at most ten times a
// second; it is wiped before any other line is written.
class Progress
{
public:
    Progress(size_t total) : total(total), shown(total >= 20 && isatty(fileno(stderr)) && isatty(fileno(stdout))) {}
    void Update(size_t done)
    {
        if (!shown)
            return;
        const auto now = std::chrono::steady_clock::now();
        if (done < total && now - last < std::chrono::milliseconds(100))
            return;
        last = now;
        fprintf(stderr, "\r%zu/%zu", done, total);
        fflush(stderr);
        drawn = true;
    }
    void Wipe()
    {
        if (drawn)
            fprintf(stderr, "\r\033[K");
        drawn = false;
    }

private:
    size_t total;
    bool shown;
    bool drawn = false;
    std::chrono::steady_clock::time_point last{};
};

// Every input worked on by its own thread's code path, the same as a single
// run's; the results are reported in the order of the command line.
int RunBatch(const Settings& settings, const std::vector<wxString>& inputs, const wxString& outputDir,
             const Format* format, unsigned jobs)
{
    GamePalette game;
    if (settings.NeedsPalette() && !LoadPalette(settings, game))
        return kExitFailed;
    if (!outputDir.empty() && !wxFileName::DirExists(outputDir) &&
        !wxFileName::Mkdir(outputDir, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL))
    {
        Fail(wxString::Format("%s: cannot create the folder", outputDir));
        return kExitFailed;
    }

    // Output names: DIR/NAME.EXT of the format, or the input's own name.
    std::vector<Target> targets(inputs.size());
    for (size_t i = 0; i < inputs.size() && !outputDir.empty(); ++i)
    {
        wxFileName name(inputs[i]);
        name.SetPath(outputDir);
        if (format)
            name.SetExt(format->name);
        targets[i].path = name.GetFullPath();
        targets[i].type = format ? format->type : wxBITMAP_TYPE_ANY;
    }
    // Two inputs with one output name would replace each other in an order
    // that depends on the threads: the later one on the command line fails.
    std::vector<wxString> clash(inputs.size());
    {
        std::vector<size_t> order(inputs.size());
        for (size_t i = 0; i < order.size(); ++i)
            order[i] = i;
        std::stable_sort(order.begin(), order.end(),
                         [&](size_t a, size_t b) { return targets[a].path < targets[b].path; });
        for (size_t k = 1; k < order.size(); ++k)
        {
            const size_t first = order[k - 1], later = order[k];
            if (!targets[later].path.empty() && targets[later].path == targets[first].path)
                clash[later] = clash[first].empty() ? inputs[first] : clash[first];
        }
    }

    std::vector<Result> results(inputs.size());
    std::vector<bool> ready(inputs.size(), false);
    std::atomic<size_t> next{0};
    std::mutex lock;
    std::condition_variable finished;

    auto worker = [&]() {
        const GamePalette own(game);  // this thread's own copy
        auto needPalette = [&]() -> const GamePalette* { return own.palette.IsOk() ? &own : nullptr; };
        for (size_t i = next++; i < inputs.size(); i = next++)
        {
            Result result;
            if (!clash[i].empty())
            {
                result.status = kExitFailed;
                result.reason = wxString::Format("%s: %s is the output of %s already", inputs[i],
                                                 targets[i].path, clash[i]);
            }
            else
                result = ConvertOne(settings, inputs[i], targets[i], needPalette);
            std::lock_guard<std::mutex> hold(lock);
            results[i] = std::move(result);
            ready[i] = true;
            finished.notify_one();
        }
    };
    const unsigned threads = std::max(1u, std::min<unsigned>(jobs, static_cast<unsigned>(inputs.size())));
    // Pictures worked on side by side each reduce on one thread, so that the
    // threads are not multiplied beyond the cores.
    if (threads > 1)
        SetReductionThreads(1);
    std::vector<std::thread> pool;
    for (unsigned t = 0; t < threads; ++t)
        pool.emplace_back(worker);

    Progress progress(inputs.size());
    int status = kExitOk;
    size_t converted = 0, failed = 0, checked = 0, offPalette = 0;
    for (size_t i = 0; i < inputs.size(); ++i)
    {
        Result result;
        {
            std::unique_lock<std::mutex> hold(lock);
            finished.wait(hold, [&] { return ready[i]; });
            result = std::move(results[i]);
        }
        if (!result.messages.empty() || !result.reason.empty() || result.invalid > 0)
            progress.Wipe();
        PrintLog(result, inputs[i]);
        if (!result.reason.empty())
            Fail(result.reason);
        // In a batch a rectangle outside one picture fails that picture.
        status = Worse(status, result.status == kExitUsage ? kExitFailed : result.status);
        if (!result.done)
            ++failed;
        else
        {
            ++converted;
            if (result.invalid >= 0)
                ++checked;
            if (result.invalid > 0)
            {
                ++offPalette;
                printf("%s: %d pixels not in the game palette\n", Utf8(inputs[i]).c_str(), result.invalid);
                status = Worse(status, kExitInvalidPixels);
            }
        }
        progress.Update(i + 1);
    }
    for (std::thread& t : pool)
        t.join();
    progress.Wipe();

    if (!outputDir.empty())
        printf("%zu converted, %zu failed\n", converted, failed);
    if (settings.check)
    {
        printf("%zu pictures, %zu with pixels off the palette\n", checked, offPalette);
        if (outputDir.empty() && failed > 0)
            printf("%zu failed\n", failed);
    }
    fflush(stdout);
    return status;
}

// The arguments as the toolkit's file functions will spell them again. A
// file name that is not valid in the current encoding (Latin-1 bytes under
// a UTF-8 locale) goes through the file name conversion, which keeps such
// bytes; if an argument still does not come back byte for byte, it is
// refused rather than taken for another name.
bool ConvertArguments(int argc, char** argv, std::vector<wxString>& args)
{
    for (int i = 0; i < argc; ++i)
    {
        wxString arg(argv[i], *wxConvFileName);
        const wxCharBuffer back = arg.mb_str(*wxConvFileName);  // fn_str() is wide on Windows
        if (!back.data() || std::strcmp(back.data(), argv[i]) != 0)
        {
            wxString escaped;
            for (const unsigned char* p = reinterpret_cast<const unsigned char*>(argv[i]); *p; ++p)
                escaped += *p >= 0x20 && *p < 0x7f ? wxString(static_cast<char>(*p))
                                                   : wxString::Format("\\x%02X", *p);
            Fail(wxString::Format("the argument \"%s\" cannot be spelled in the current character encoding; "
                                  "rename the file or run under a locale that can spell it",
                                  escaped));
            return false;
        }
        args.push_back(arg);
    }
    return true;
}

int Run(int argc, char** argv)
{
    std::vector<wxString> args;
    if (!ConvertArguments(argc, argv, args))
        return kExitUsage;
    std::vector<std::wstring> wide;
    for (const wxString& arg : args)
        wide.push_back(arg.ToStdWstring());
    std::vector<wxChar*> wideArgv;
    for (std::wstring& arg : wide)
        wideArgv.push_back(&arg[0]);

    static const wxCmdLineEntryDesc options[] = {
        {wxCMD_LINE_SWITCH, "h", "help", "show this help", wxCMD_LINE_VAL_NONE, wxCMD_LINE_OPTION_HELP},
        {wxCMD_LINE_OPTION, nullptr, "quality", "JPEG quality, 0 to 100 (default 85)", wxCMD_LINE_VAL_NUMBER, 0},
        {wxCMD_LINE_OPTION, nullptr, "match", "colour matching: rgb or luv (default luv)", wxCMD_LINE_VAL_STRING, 0},
        {wxCMD_LINE_OPTION, nullptr, "dither", "error diffusion: none, floyd-steinberg or stucki (default stucki)",
         wxCMD_LINE_VAL_STRING, 0},
        {wxCMD_LINE_OPTION, nullptr, "game-folder", "the folder holding warbrace.pal (default: the game's folder)",
         wxCMD_LINE_VAL_STRING, 0},
        {wxCMD_LINE_SWITCH, nullptr, "flip-horizontal", "mirror left to right", wxCMD_LINE_VAL_NONE, 0},
        {wxCMD_LINE_SWITCH, nullptr, "flip-vertical", "mirror top to bottom", wxCMD_LINE_VAL_NONE, 0},
        {wxCMD_LINE_SWITCH, nullptr, "grayscale", "convert to grayscale", wxCMD_LINE_VAL_NONE, 0},
        {wxCMD_LINE_SWITCH, nullptr, "contrast", "increase the contrast", wxCMD_LINE_VAL_NONE, 0},
        {wxCMD_LINE_OPTION, nullptr, "crop", "keep only the rectangle X,Y,W,H (left, top, width, height in pixels)",
         wxCMD_LINE_VAL_STRING, 0},
        {wxCMD_LINE_SWITCH, nullptr, "resize", "fit into 160 x 80 on a plain border", wxCMD_LINE_VAL_NONE, 0},
        {wxCMD_LINE_SWITCH, nullptr, "reduce", "reduce the colours to the game palette", wxCMD_LINE_VAL_NONE, 0},
        {wxCMD_LINE_SWITCH, nullptr, "highlight-invalid", "mark pixels whose colour is not in the game palette",
         wxCMD_LINE_VAL_NONE, 0},
        {wxCMD_LINE_SWITCH, nullptr, "check",
         "count the pixels not in the game palette after all operations; exit 3 if there are any; "
         "with several INPUTs and no --output-dir, check each of them",
         wxCMD_LINE_VAL_NONE, 0},
        {wxCMD_LINE_OPTION, nullptr, "output-dir",
         "batch mode: every INPUT, changed alike, is written to DIR under its own name", wxCMD_LINE_VAL_STRING, 0},
        {wxCMD_LINE_OPTION, nullptr, "format",
         "batch mode: write lbm, bmp, png, jpg or tif, as DIR/NAME.EXT (default: the input's own format)",
         wxCMD_LINE_VAL_STRING, 0},
        {wxCMD_LINE_OPTION, nullptr, "jobs", "batch mode: pictures worked on at once (default: one per core)",
         wxCMD_LINE_VAL_NUMBER, 0},
        {wxCMD_LINE_PARAM, nullptr, nullptr, "FILE", wxCMD_LINE_VAL_STRING,
         wxCMD_LINE_PARAM_MULTIPLE},
        {wxCMD_LINE_NONE, nullptr, nullptr, nullptr, wxCMD_LINE_VAL_NONE, 0},
    };

    wxCmdLineParser parser(options);
    parser.SetCmdLine(static_cast<int>(wideArgv.size()), wideArgv.data());
    parser.SetLogo(
        "pictorn-convert: open a picture, change it and save it; operations run in the order given.\n"
        "  pictorn-convert [OPTIONS] INPUT OUTPUT           one picture\n"
        "  pictorn-convert [OPTIONS] --output-dir DIR INPUT...  many pictures, in parallel\n"
        "  pictorn-convert [OPTIONS] --check INPUT...        check many pictures\n"
        "Exit status: 0 success, 1 loading or saving failed, 2 usage error, 3 --check found pixels "
        "outside the game palette, 4 a picture loaded with errors (damaged file).");
    switch (parser.Parse(true))
    {
    case -1:
        return kExitOk;
    case 0:
        break;
    default:
        return kExitUsage;
    }

    Settings settings;
    if (parser.Found("quality", &settings.quality) && (settings.quality < 0 || settings.quality > 100))
    {
        Fail("--quality takes a number from 0 to 100");
        return kExitUsage;
    }
    wxString value;
    if (parser.Found("match", &value))
    {
        if (value == "rgb")
            settings.colorMatching = kMatchRgb;
        else if (value == "luv")
            settings.colorMatching = kMatchLuv;
        else
        {
            Fail("--match takes rgb or luv");
            return kExitUsage;
        }
    }
    if (parser.Found("dither", &value))
    {
        if (value == "none")
            settings.ditherMethod = kDitherNone;
        else if (value == "floyd-steinberg")
            settings.ditherMethod = kDitherFloydSteinberg;
        else if (value == "stucki")
            settings.ditherMethod = kDitherStucki;
        else
        {
            Fail("--dither takes none, floyd-steinberg or stucki");
            return kExitUsage;
        }
    }
    settings.check = parser.Found("check");
    settings.folderGiven = parser.Found("game-folder", &settings.gameFolder);

    // The operations in the order the parser met them (a switch given twice
    // runs twice); an option's value is never taken for an operation.
    for (const wxCmdLineArg& arg : parser.GetArguments())
    {
        if (arg.GetKind() != wxCMD_LINE_SWITCH && arg.GetKind() != wxCMD_LINE_OPTION)
            continue;
        for (const auto& known : kOperationOptions)
            if (arg.GetLongName() == known.option)
            {
                Operation op{known.kind, wxRect()};
                if (op.kind == Operation::kCrop && !ParseArea(arg.GetStrVal(), op.area))
                {
                    Fail(wxString::Format("--crop takes X,Y,W,H: four whole numbers, width and height at least 1 "
                                          "(not \"%s\")",
                                          arg.GetStrVal()));
                    return kExitUsage;
                }
                settings.operations.push_back(op);
            }
    }

    std::vector<wxString> params;
    for (size_t i = 0; i < parser.GetParamCount(); ++i)
        params.push_back(parser.GetParam(i));

    wxString outputDir;
    const bool batchConvert = parser.Found("output-dir", &outputDir);
    const Format* format = nullptr;
    if (parser.Found("format", &value))
    {
        wxBitmapType type;
        if (!batchConvert || !TypeForExtension("x." + value, type))
        {
            Fail(batchConvert ? "--format takes lbm, bmp, png, jpg or tif" : "--format needs --output-dir");
            return kExitUsage;
        }
        format = FormatForType(type);
    }
    long jobs = static_cast<long>(std::max(1u, std::thread::hardware_concurrency()));
    if (parser.Found("jobs", &jobs) && (jobs < 1 || jobs > 1024))
    {
        Fail("--jobs takes a number from 1 to 1024");
        return kExitUsage;
    }

    // With --check, two names are INPUT and OUTPUT as ever, unless the second
    // exists already: then both are checked, and no picture is overwritten by
    // a check of another (as "--check PIC/*.lbm" on two files would).
    const bool batchCheck = !batchConvert && settings.check &&
                            (params.size() > 2 || (params.size() == 2 && wxFileName::Exists(params[1])));
    if (batchConvert || batchCheck)
        return RunBatch(settings, params, outputDir, format, static_cast<unsigned>(jobs));

    if (params.size() > 2)
    {
        Fail("one INPUT and one OUTPUT; for more pictures use --output-dir DIR (or --check)");
        return kExitUsage;
    }
    Target target;
    if (params.size() > 1)
        target.path = params[1];
    if (target.path.empty() && !settings.check)
    {
        Fail("an OUTPUT file is needed (or --check)");
        return kExitUsage;
    }
    if (!target.path.empty() && !TypeForExtension(target.path, target.type))
    {
        Fail("OUTPUT must end in .lbm, .bmp, .png, .jpg, .jpeg, .tif or .tiff");
        return kExitUsage;
    }
    return RunSingle(settings, params[0], target);
}
} // namespace

int main(int argc, char** argv)
{
    // The arguments are converted below, where a name that does not convert
    // can be refused with a clear message.
    wxInitializer init;
    if (!init.IsOk())
    {
        fprintf(stderr, "pictorn-convert: cannot initialise the toolkit\n");
        return kExitFailed;
    }
    delete wxLog::SetActiveTarget(new StderrLog);
    QuietToolkitAssertsInRelease();
    AddStartupImageHandlers();
    RegisterAllImageHandlers();
    return Run(argc, argv);
}
