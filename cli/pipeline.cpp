#include "cli/pipeline.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <new>

#include <sys/stat.h>

#include <wx/filename.h>

#include "cli/report.h"
#include "picture_files/handlers.h"
#include "picture_files/image_files.h"
#include "picture_files/lbm_handler.h"
#include "ops/adjust.h"
#include "game/game_folder.h"
#include "game/palette_file.h"
#include "ops/dither_search.h"
#include "ops/reduce.h"
#include "ops/unit_size.h"

namespace {

// The diffusion "optimized" takes some 0.3 s for a unit and grows with the
// picture: for a larger picture the converter says how long it will be.
void SayHowLong(const wxString& input, const wxSize& size)
{
    const size_t pixels = static_cast<size_t>(size.x) * size.y;
    const double seconds = SearchSeconds(size.x, size.y, pixels >= 65536 ? ReductionThreads() : 1);
    if (pixels > static_cast<size_t>(kStandardWidth) * kStandardHeight && seconds >= 2)
    {
        fprintf(stderr, "pictorn-convert: %s: the optimized diffusion of a %d x %d picture takes about %.0f seconds\n",
                Utf8(input).c_str(), size.x, size.y, seconds);
        fflush(stderr);
    }
}

// What the reader warned of about the picture goes to warnings, to be printed
// with the picture's result (a batch prints its files in order, whichever
// thread did them).
Result ConvertSteps(const Options& options, const wxString& input, Target target, const NeedPalette& needPalette,
                    std::vector<wxString>& warnings)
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
        const int index = options.frame > 0 ? static_cast<int>(options.frame - 1) : -1;
        OpenedPicture opened = OpenPicture(input, index);
        switch (opened.problem)
        {
        case OpenProblem::NotFound: return fail(kExitFailed, input + " not found");
        case OpenProblem::Folder: return fail(kExitFailed, input + ": is a folder");
        case OpenProblem::NotRegular: return fail(kExitFailed, input + ": is not a regular file");
        case OpenProblem::CannotOpen: return fail(kExitFailed, input + ": cannot open the file");
        case OpenProblem::UnknownFormat: return fail(kExitFailed, input + ": not a picture format I can read");
        case OpenProblem::None:
        case OpenProblem::NoSuchFrame:
        case OpenProblem::Unreadable: break;
        }
        if (!target.path.empty() && target.type == wxBITMAP_TYPE_ANY)
        {
            if (!FormatForType(opened.kind))
                return fail(kExitFailed,
                            wxString::Format("%s: this format cannot be written; choose one with --format", input));
            target.type = opened.kind;
        }
        if (opened.problem == OpenProblem::NoSuchFrame)
            return fail(kExitFailed, wxString::Format("%s: there is no frame %ld; the picture has %d", input,
                                                      options.frame, opened.frames));
        warnings.insert(warnings.end(), opened.warnings.begin(), opened.warnings.end());
        if (opened.problem == OpenProblem::Unreadable)
            return fail(kExitFailed, input + ": " + opened.reason);
        // The readers go on after an error and keep what they could read: a
        // result from that is not a clean success.
        if (!opened.damage.empty())
        {
            result.status = kExitLoadedWithErrors;
            result.reason = input + ": loaded with errors: " + opened.damage;
        }
        wxImage picture = Take(opened.picture);

        int marginX = 0, marginY = 0;
        for (const Operation& op : options.operations)
        {
            const PictureCommandInfo& info = CommandInfo(op.command);
            step = info.step;
            CommandContext context;
            context.reduce = options.reduce;
            context.area = op.area;
            if (info.needsPalette && !(context.palette = needPalette()))
                return fail(kExitFailed, wxString());
            const wxSize size = picture.GetSize();
            if (op.command == PictureCommand::Reduce && context.reduce.dither == kDitherOptimized &&
                context.reduce.ditherAmount > 0)
                SayHowLong(input, size);
            // The figures compare the reduction with the picture before it.
            const wxImage before = options.stats && op.command == PictureCommand::Reduce ? picture : wxImage();
            // The picture is handed over, so that a command may work in place.
            const CommandResult changed = ApplyPictureCommand(op.command, Take(picture), marginX, marginY, context);
            if (before.IsOk() && changed.outcome == CommandOutcome::Changed)
                result.measured = MeasureReduction(before, changed.picture, marginX, marginY, result.figures);
            switch (changed.outcome)
            {
            case CommandOutcome::Changed:
            case CommandOutcome::Unchanged:
                picture = changed.picture;
                marginX = changed.marginX;
                marginY = changed.marginY;
                break;
            case CommandOutcome::AreaOutside:
            case CommandOutcome::NoArea:
                return fail(kExitUsage, wxString::Format("%s: --%s %d,%d,%d,%d lies outside the %d x %d picture", input,
                                                         info.key, op.area.x, op.area.y, op.area.width, op.area.height,
                                                         size.GetWidth(), size.GetHeight()));
            case CommandOutcome::NoFreeEntry:
                return fail(kExitUsage, wxString::Format("%s: --%s has no palette entry to use: --reserve "
                                                         "reserves every one",
                                                         input, info.key));
            case CommandOutcome::NoPicture:
            case CommandOutcome::NoPalette:
            case CommandOutcome::Cancelled: // nothing here stops a reduction
            case CommandOutcome::OutOfMemory: throw std::bad_alloc();
            }
        }

        if (options.check)
        {
            step = "checking";
            const GamePalette* palette = needPalette();
            if (!palette)
                return fail(kExitFailed, wxString());
            const InvalidPixels invalid = CountInvalid(picture, *palette);
            result.invalid = invalid.notInPalette;
            result.onReserved = invalid.onReserved;
        }

        if (!options.comparePrefix.empty())
        {
            step = "comparing the reductions";
            CommandContext context;
            context.reduce = options.reduce;
            if (!(context.palette = needPalette()))
                return fail(kExitFailed, wxString());
            if (context.palette->FreeCount() == 0)
                return fail(kExitUsage, wxString::Format("%s: --compare has no palette entry to use: --reserve "
                                                         "reserves every one",
                                                         input));
            // All of them side by side; each is written as soon as it is ready.
            const size_t count = kReductionSettingCount;
            std::vector<CommandOutcome> outcomes(count, CommandOutcome::Unchanged);
            std::vector<wxString> failures(count);
            result.compared.resize(count);
            std::atomic<bool> stop{false};
            CompareReductions(picture, marginX, marginY, context, 0, stop, [&](size_t i, ComparedReduction& compared) {
                outcomes[i] = compared.result.outcome;
                if (outcomes[i] != CommandOutcome::Changed)
                {
                    stop = true;
                    return;
                }
                const ReductionSetting& setting = kReductionSettings[i];
                const wxString path = ComparePath(options.comparePrefix, setting);
                wxString why;
                if (!SafeSaveImage(compared.result.picture, path, wxBITMAP_TYPE_PNG, &why))
                {
                    failures[i] = why.empty() ? path + ": unable to save file" : why;
                    stop = true;
                }
                result.compared[i] = {setting, path, compared.figures};
            });
            if (std::count(outcomes.begin(), outcomes.end(), CommandOutcome::OutOfMemory) > 0)
                throw std::bad_alloc();
            for (const wxString& why : failures)
                if (!why.empty())
                    return fail(kExitFailed, why);
            if (std::count(outcomes.begin(), outcomes.end(), CommandOutcome::Changed) < static_cast<long>(count))
                return fail(kExitFailed, input + ": nothing to reduce inside the border");
        }

        if (!target.path.empty())
        {
            step = "saving";
            SetReservedEntries(picture, options.reserved);
            if (target.type == wxBITMAP_TYPE_JPEG)
                picture.SetOption(wxIMAGE_OPTION_QUALITY, static_cast<int>(options.quality));
            wxString why;
            const bool saved = target.batch ? target.batch->Write(picture, target.path, target.type, target.key, why)
                                            : SafeSaveImage(picture, target.path, target.type, &why);
            if (!saved)
                return fail(kExitFailed, why);
        }
        result.done = true;
    }
    catch (const std::bad_alloc&)
    {
        fail(kExitFailed, wxString::Format("%s: out of memory while %s", input, step));
    }
    return result;
}

} // namespace

bool LoadPalette(const Options& options, GamePalette& palette)
{
    const wxString folder = options.folderGiven ? options.gameFolder : FindGameFolder();
    wxString reason;
    if (!LoadGamePalette(folder, palette, &reason))
    {
        Fail(reason.empty() ? wxString("no game palette: no game folder is known; give one with --game-folder")
                            : "no game palette: " + reason);
        return false;
    }
    palette.reserved = options.reserved;
    return true;
}

Result ConvertOne(const Options& options, const wxString& input, const Target& target, const NeedPalette& needPalette)
{
    std::vector<wxString> warnings;
    Result result = ConvertSteps(options, input, target, needPalette, warnings);
    result.messages = std::move(warnings);
    return result;
}

wxString InvalidSummary(const Result& result)
{
    wxString text = wxString::Format("%d pixels not in the game palette", result.invalid);
    if (result.onReserved > 0)
        text += wxString::Format(", %d on reserved entries", result.onReserved);
    return text;
}

void PrintLog(const Result& result, const wxString& file)
{
    for (const wxString& line : result.messages)
        Fail(file.empty() ? line : file + ": " + line);
}

wxString ComparePath(const wxString& prefix, const ReductionSetting& setting)
{
    return wxString::Format("%s-%s-%s.png", prefix, SettingName(setting.matching), SettingName(setting.dither));
}

#ifdef __WINDOWS__
bool KeyOf(const wxString& path, FileKey& key)
{
    wxFileName name(path);
    if (!name.FileExists() || !name.Normalize(wxPATH_NORM_DOTS | wxPATH_NORM_ABSOLUTE | wxPATH_NORM_LONG))
        return false;
    key = name.GetFullPath().Lower();
    return true;
}
#else
bool KeyOf(const wxString& path, FileKey& key)
{
    struct stat st;
    if (stat(path.fn_str(), &st) != 0)
        return false;
    key = {st.st_dev, st.st_ino};
    return true;
}
#endif

int RunSingle(const Options& options)
{
    // A reduction written over the picture it compares would lose it.
    FileKey input, output;
    if (!options.comparePrefix.empty() && KeyOf(options.inputs[0], input))
        for (size_t i = 0; i < kReductionSettingCount; ++i)
        {
            const wxString path = ComparePath(options.comparePrefix, kReductionSettings[i]);
            if (KeyOf(path, output) && output == input)
            {
                Fail(wxString::Format("%s: the output %s of --compare is the input and would be replaced by a "
                                      "reduction; choose another PREFIX",
                                      options.inputs[0], path));
                return kExitUsage;
            }
        }

    GamePalette palette;
    bool tried = false, ok = false;
    const NeedPalette needPalette = [&]() -> const GamePalette* {
        if (!tried)
        {
            tried = true;
            ok = LoadPalette(options, palette);
        }
        return ok ? &palette : nullptr;
    };
    const Target target{options.output, options.outputType};
    const Result result = ConvertOne(options, options.inputs[0], target, needPalette);
    PrintLog(result);
    if (!result.reason.empty())
        Fail(result.reason);
    if (!result.done)
        return result.status;
    if (result.measured)
        printf("%s\n", Utf8(DescribeFigures(result.figures)).c_str());
    if (!result.compared.empty())
    {
        printf("%-5s %-15s %10s %8s %9s %8s  %s\n", "match", "dither", "mean error", "largest", "perceived", "entries",
               "file");
        for (const Result::Compared& c : result.compared)
            printf("%-5s %-15s %10.1f %8.1f %9.2f %8d  %s\n", SettingName(c.setting.matching),
                   SettingName(c.setting.dither), c.figures.meanError, c.figures.largestError, c.figures.perceivedError,
                   c.figures.entriesUsed, Utf8(c.path).c_str());
    }
    if (result.invalid >= 0)
        printf("%s\n", Utf8(InvalidSummary(result)).c_str());
    fflush(stdout);
    return Worse(result.status, result.invalid + result.onReserved > 0 ? kExitInvalidPixels : kExitOk);
}
