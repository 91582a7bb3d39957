#include "cli/batch.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <cstdio>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include <wx/filename.h>

#include "cli/pipeline.h"
#include "cli/report.h"
#include "picture_files/image_files.h"
#include "ops/reduce.h"

namespace {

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

// An output that is one of the inputs (the same file, by whatever name)
// would replace a picture the user may still need: each is said, and
// nothing is done.
bool ReplacesAnInput(const std::vector<wxString>& inputs, const std::vector<Target>& targets)
{
    std::set<FileKey> inputFiles;
    FileKey key;
    for (const wxString& input : inputs)
        if (KeyOf(input, key))
            inputFiles.insert(key);
    bool found = false;
    for (size_t i = 0; i < targets.size(); ++i)
        if (KeyOf(targets[i].path, key) && inputFiles.count(key))
        {
            Fail(wxString::Format("%s: the output %s is an input file and would be replaced by a converted picture; "
                                  "add --overwrite to replace it",
                                  inputs[i], targets[i].path));
            found = true;
        }
    return found;
}

} // namespace

// Every input worked on by its own thread's code path, the same as a single
// run's; the results are reported in the order of the command line.
int RunBatch(const Options& options)
{
    const std::vector<wxString>& inputs = options.inputs;
    const wxString& outputDir = options.outputDir;
    const Format* format = options.format;
    // Every thread reads the one palette; nothing in it changes.
    GamePalette palette;
    if (options.NeedsPalette() && !LoadPalette(options, palette))
        return kExitFailed;
    if (!outputDir.empty() && !wxFileName::DirExists(outputDir) &&
        !wxFileName::Mkdir(outputDir, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL))
    {
        Fail(wxString::Format("%s: cannot create the folder", outputDir));
        return kExitFailed;
    }

    if (!outputDir.empty())
    {
        // Said once here, not once for every picture.
        const wxString cause = FolderWriteProblem(outputDir);
        if (!cause.empty())
        {
            Fail("Cannot save any picture: " + cause);
            return kExitFailed;
        }
    }

    // Output names: DIR/NAME.EXT of the format, or the input's own name.
    SaveBatch saves;
    std::vector<Target> targets(inputs.size());
    for (size_t i = 0; i < inputs.size() && !outputDir.empty(); ++i)
    {
        wxFileName name(inputs[i]);
        name.SetPath(outputDir);
        if (format)
            name.SetExt(format->name);
        targets[i].path = name.GetFullPath();
        targets[i].type = format ? format->type : wxBITMAP_TYPE_ANY;
        targets[i].batch = &saves;
        targets[i].key = i;
    }
    if (!options.overwrite && ReplacesAnInput(inputs, targets))
        return kExitUsage;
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

    // A file named twice (by the same name or another spelling of its path)
    // is done once, where it is named first.
    std::vector<bool> again(inputs.size(), false);
    {
        std::map<wxString, size_t> seen;
        for (size_t i = 0; i < inputs.size(); ++i)
        {
            wxFileName name(inputs[i]);
            name.MakeAbsolute();
            again[i] = !seen.emplace(name.GetFullPath(), i).second;
        }
    }

    std::vector<Result> results(inputs.size());
    std::vector<bool> ready(inputs.size(), false);
    std::atomic<size_t> next{0};
    std::mutex lock;
    std::condition_variable finished;

    const NeedPalette needPalette = [&]() -> const GamePalette* { return palette.IsOk() ? &palette : nullptr; };
    auto worker = [&]() {
        for (size_t i = next++; i < inputs.size(); i = next++)
        {
            // A file named again is said where the results are printed.
            Result result;
            if (again[i])
                result.done = false;
            else if (!clash[i].empty())
            {
                result.status = kExitFailed;
                result.reason =
                    wxString::Format("%s: %s is the output of %s already", inputs[i], targets[i].path, clash[i]);
            }
            else
                result = ConvertOne(options, inputs[i], targets[i], needPalette);
            std::lock_guard<std::mutex> hold(lock);
            results[i] = std::move(result);
            ready[i] = true;
            finished.notify_one();
        }
    };
    // More threads than cores or pictures only wait for each other.
    const unsigned cores = UsableCores();
    const unsigned threads =
        std::max(1u, std::min({options.jobs, cores, static_cast<unsigned>(std::min<size_t>(inputs.size(), cores))}));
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
        if (again[i])
        {
            progress.Wipe();
            Fail(inputs[i] + ": listed twice; done once");
            progress.Update(i + 1);
            continue;
        }
        const bool invalid = result.invalid + result.onReserved > 0;
        if (!result.messages.empty() || !result.reason.empty() || invalid)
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
            if (result.measured)
            {
                progress.Wipe();
                printf("%s: %s\n", Utf8(inputs[i]).c_str(), Utf8(DescribeFigures(result.figures)).c_str());
            }
            if (result.invalid >= 0)
                ++checked;
            if (invalid)
            {
                ++offPalette;
                printf("%s: %s\n", Utf8(inputs[i]).c_str(), Utf8(InvalidSummary(result)).c_str());
                status = Worse(status, kExitInvalidPixels);
            }
        }
        progress.Update(i + 1);
    }
    for (std::thread& t : pool)
        t.join();
    progress.Wipe();
    // Every picture written is flushed at once, and only then put in place.
    for (const auto& [i, reason] : saves.Commit())
    {
        Fail(inputs[i] + ": " + reason);
        --converted;
        ++failed;
        status = Worse(status, kExitFailed);
    }

    if (!outputDir.empty())
        printf("%zu converted, %zu failed\n", converted, failed);
    if (options.check)
    {
        printf("%zu pictures, %zu with pixels off the palette\n", checked, offPalette);
        if (outputDir.empty() && failed > 0)
            printf("%zu failed\n", failed);
    }
    fflush(stdout);
    return status;
}
