#include "ops/reduction_figures.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <exception>
#include <mutex>
#include <new>
#include <functional>
#include <system_error>
#include <thread>
#include <unordered_set>
#include <vector>

#include "ops/color_space.h"
#include "ops/perceived_error.h"
#include "ops/reduce.h"
#include "ops/run_on_threads.h"

namespace {

std::vector<ReductionSetting> EveryPair()
{
    std::vector<ReductionSetting> pairs;
    for (size_t m = 0; m < kMatchingModeCount; ++m)
        for (size_t d = 0; d < kDitherModeCount; ++d)
            pairs.push_back({kMatchingModes[m].value, kDitherModes[d].value});
    return pairs;
}

// The tables of modes are constants, set before this runs.
const std::vector<ReductionSetting> kEveryPair = EveryPair();

} // namespace

const ReductionSetting* const kReductionSettings = kEveryPair.data();
const size_t kReductionSettingCount = kEveryPair.size();

namespace {

// From this many pixels on, the figures are worked out on the reduction's
// threads, in blocks of rows whose sums are added in order, so that the
// figures do not depend on the number of threads.
constexpr size_t kLargeMinPixels = 65536;
constexpr int kBlockRows = 16;

// What one thread works with. A result holds few colours (the palette's), so
// their L*u*v* values are kept; the original's are worked out a row at a
// time. The quick conversion is off by far less than the one decimal the
// figures are shown with.
struct Measurer
{
    struct Cached
    {
        uint32_t colour = ~0u;
        LuvColor luv;
    };

    explicit Measurer(size_t width) : xyz(width), before(width), cache(1024) {}

    // A colour not in its slot may still have been seen: the set is asked
    // only then, which is seldom.
    const LuvColor& ResultLuv(uint32_t colour, const unsigned char* rgb)
    {
        Cached& slot = cache[(colour * 2654435761u) >> 22];
        if (slot.colour != colour)
        {
            seen.insert(colour);
            XyzColor at;
            RgbToXyz(rgb[0], rgb[1], rgb[2], at);
            XyzToApproximateLuv(at, slot.luv);
            slot.colour = colour;
        }
        return slot.luv;
    }

    // Rows y0 to y1 - 1 of the reduced part; the sum of their errors.
    double Rows(const unsigned char* from, size_t fromStride, const unsigned char* to, size_t toStride, int w, int y0,
                int y1)
    {
        double sum = 0;
        for (int y = y0; y < y1; ++y)
        {
            const unsigned char* a = from + fromStride * static_cast<size_t>(y);
            const unsigned char* b = to + toStride * static_cast<size_t>(y);
            for (int x = 0; x < w; ++x)
                RgbToXyz(a[3 * x], a[3 * x + 1], a[3 * x + 2], xyz[static_cast<size_t>(x)]);
            XyzToApproximateLuv(xyz.data(), before.data(), w);
            for (int x = 0; x < w; ++x, b += 3)
            {
                const uint32_t colour = static_cast<uint32_t>(b[0]) << 16 | static_cast<uint32_t>(b[1]) << 8 | b[2];
                const LuvColor& p = before[static_cast<size_t>(x)];
                const LuvColor& q = ResultLuv(colour, b);
                const double dL = p.L - q.L, du = p.u - q.u, dv = p.v - q.v;
                const double d = std::sqrt(dL * dL + du * du + dv * dv);
                sum += d;
                largest = std::max(largest, d);
            }
        }
        return sum;
    }

    std::vector<XyzColor> xyz;
    std::vector<LuvColor> before;
    std::vector<Cached> cache;
    std::unordered_set<uint32_t> seen; // the colours of the result
    double largest = 0;
};

} // namespace

bool MeasureReduction(const wxImage& original, const wxImage& reduced, int marginX, int marginY,
                      ReductionFigures& figures)
{
    if (!original.IsOk() || !reduced.IsOk() || marginX < 0 || marginY < 0)
        return false;
    const int w = original.GetWidth() - 2 * marginX;
    const int h = original.GetHeight() - 2 * marginY;
    if (w <= 0 || h <= 0)
        return false;
    // A picture of the standard size keeps its size, border and all; any
    // other is cut down to the reduced part.
    wxPoint at;
    if (reduced.GetSize() == original.GetSize())
        at = wxPoint(marginX, marginY);
    else if (reduced.GetSize() != wxSize(w, h))
        return false;

    const size_t fromStride = static_cast<size_t>(original.GetWidth()) * 3;
    const size_t toStride = static_cast<size_t>(reduced.GetWidth()) * 3;
    const unsigned char* from = original.GetData() + fromStride * marginY + static_cast<size_t>(marginX) * 3;
    const unsigned char* to = reduced.GetData() + toStride * at.y + static_cast<size_t>(at.x) * 3;

    const int blocks = (h + kBlockRows - 1) / kBlockRows;
    std::vector<double> sums(static_cast<size_t>(blocks), 0.0);
    const bool large = static_cast<size_t>(w) * static_cast<size_t>(h) >= kLargeMinPixels;
    const unsigned threads = large ? std::min<unsigned>(ReductionThreads(), static_cast<unsigned>(blocks)) : 1;
    // Everything a thread needs is there before it starts.
    std::vector<Measurer> measurers;
    measurers.reserve(threads);
    for (unsigned t = 0; t < threads; ++t)
        measurers.emplace_back(static_cast<size_t>(w));
    std::atomic<int> next{0};
    auto work = [&](Measurer& measurer) {
        for (int block = next++; block < blocks; block = next++)
            sums[static_cast<size_t>(block)] = measurer.Rows(from, fromStride, to, toStride, w, block * kBlockRows,
                                                             std::min(h, (block + 1) * kBlockRows));
    };
    std::vector<std::thread> helpers;
    for (unsigned t = 1; t < threads; ++t)
    {
        try
        {
            helpers.emplace_back(work, std::ref(measurers[t]));
        }
        catch (const std::system_error&)
        {
            break; // the blocks are shared out as they go: fewer threads will do
        }
    }
    work(measurers[0]);
    for (std::thread& helper : helpers)
        helper.join();

    double sum = 0, largest = 0;
    for (double part : sums)
        sum += part;
    for (size_t t = 1; t < measurers.size(); ++t)
        measurers[0].seen.insert(measurers[t].seen.begin(), measurers[t].seen.end());
    for (const Measurer& measurer : measurers)
        largest = std::max(largest, measurer.largest);
    figures.meanError = sum / (static_cast<double>(w) * h);
    figures.largestError = largest;
    figures.entriesUsed = static_cast<int>(measurers[0].seen.size());
    figures.perceivedError = PerceivedError(from, fromStride, to, toStride, w, h, large ? ReductionThreads() : 1);
    return true;
}

wxString DescribeFigures(const ReductionFigures& figures)
{
    return wxString::Format("mean error %.1f, largest %.1f, perceived %.2f, %d entries used", figures.meanError,
                            figures.largestError, figures.perceivedError, figures.entriesUsed);
}

bool MeasureReductionIn(const wxImage& original, const wxImage& reduced, int marginX, int marginY,
                        const wxRect& area, ReductionFigures& figures)
{
    if (!original.IsOk() || !reduced.IsOk())
        return false;
    const wxRect whole(original.GetSize());
    const wxRect part = whole.Intersect(area);
    if (area.IsEmpty() || part == whole)
        return MeasureReduction(original, reduced, marginX, marginY, figures);
    if (part.IsEmpty() || reduced.GetSize() != original.GetSize())
        return false;
    return MeasureReduction(original.GetSubImage(part), reduced.GetSubImage(part), 0, 0, figures);
}

ComparedReduction ReduceAndMeasure(const wxImage& picture, int marginX, int marginY, CommandContext context,
                                   const ReductionSetting& setting)
{
    context.reduce.matching = setting.matching;
    context.reduce.dither = setting.dither;
    ComparedReduction compared;
    compared.result = ApplyPictureCommand(PictureCommand::Reduce, picture, marginX, marginY, context);
    if (compared.result.outcome == CommandOutcome::Changed)
        MeasureReductionIn(picture, compared.result.picture, marginX, marginY, context.area, compared.figures);
    return compared;
}

void CompareReductions(const wxImage& picture, int marginX, int marginY, const CommandContext& context,
                       unsigned workers, const std::atomic<bool>& stop,
                       const std::function<void(size_t index, ComparedReduction& compared)>& done)
{
    if (workers == 0)
        workers = UsableCores();
    workers = std::min<unsigned>(workers, static_cast<unsigned>(kReductionSettingCount));
    unsigned char* const pixels = picture.GetData();
    const int w = picture.GetWidth(), h = picture.GetHeight();
    std::atomic<size_t> next{0};
    // The first exception of any worker is passed on once all have ended.
    std::atomic<bool> failed{false};
    std::exception_ptr failure;
    std::mutex failureLock;
    auto work = [&] {
        // Each reduction on one thread when several are made at once.
        SetReductionThreadsHere(workers > 1 ? 1 : 0);
        // A stop ends the reductions under way too, between rows.
        SetReductionCancelHere(&stop);
        try
        {
            const wxImage own(w, h, pixels, true);
            for (size_t i = next++; i < kReductionSettingCount && !stop && !failed; i = next++)
            {
                ComparedReduction compared;
                try
                {
                    compared = ReduceAndMeasure(own, marginX, marginY, context, kReductionSettings[i]);
                }
                catch (const std::bad_alloc&)
                {
                    compared.result.outcome = CommandOutcome::OutOfMemory;
                }
                if (stop)
                    break; // given up half-way: not a result
                done(i, compared);
            }
        }
        catch (...)
        {
            std::lock_guard<std::mutex> hold(failureLock);
            if (!failure)
                failure = std::current_exception();
            failed = true;
        }
        SetReductionThreadsHere(0);
        SetReductionCancelHere(nullptr);
    };
    RunOnThreads(workers, failed, work);
    if (failure)
        std::rethrow_exception(failure);
}
