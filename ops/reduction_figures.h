// How far a reduction is from the picture it was made from, and the six
// ways of reducing that the comparison shows side by side.
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>

#include <wx/image.h>
#include <wx/string.h>

#include "ops/picture_commands.h"
#include "ops/reduce_settings.h"

struct ReductionFigures
{
    double meanError = 0;    // mean CIE L*u*v* distance of a pixel to its result
    double largestError = 0; // the largest such distance
    double perceivedError = 0; // the error seen at the unit's viewing (ops/perceived_error.h)
    int entriesUsed = 0;     // the palette colours the reduced part holds
};

// The figures of reduced, the result of reducing original with the margins
// marginX, marginY: over the part that was reduced (the border that a
// standard-size picture gets back is left out). The distance is the plain
// Euclidean one in CIE L*u*v*, not the weighted one of the matching; the
// perceived error is the eye model's at 19 pixels a degree. False
// when reduced is not a reduction of that part (another size, or nothing
// inside the margins).
bool MeasureReduction(const wxImage& original, const wxImage& reduced, int marginX, int marginY,
                      ReductionFigures& figures);

// The figures of a Reduce colors made with area as its context's (see
// CommandContext): over that part when it reduced one, else as above.
bool MeasureReductionIn(const wxImage& original, const wxImage& reduced, int marginX, int marginY,
                        const wxRect& area, ReductionFigures& figures);

// "mean error 3.2, largest 17.5, perceived 1.42, 96 entries used"
wxString DescribeFigures(const ReductionFigures& figures);

struct ReductionSetting
{
    ColorMatching matching;
    DitherMethod dither;
};

// Every matching with every diffusion, matching first: the comparison's
// results in the order it shows and writes them.
extern const ReductionSetting kReductionSettings[];
extern const size_t kReductionSettingCount;

// Reduce colors with the setting in place of the context's own matching and
// diffusion (everything else of the context, as the window or the command
// line has it), and the figures of the result when it changed the picture.
struct ComparedReduction
{
    CommandResult result;
    ReductionFigures figures;
};
ComparedReduction ReduceAndMeasure(const wxImage& picture, int marginX, int marginY, CommandContext context,
                                   const ReductionSetting& setting);

// All six, each on a thread of its own, as many at once as there are
// workers (0: one for each core): six reductions side by side keep the
// cores busier than the threads of one reduction with diffusion can. done
// is called on the worker's thread with the index in kReductionSettings
// of each result as it is ready; once stop is set no reduction starts, the
// ones under way give up between rows, and done is not called again.
// Returns when all workers have ended. Neither picture nor its pixels may
// change meanwhile; the workers read them through images of their own,
// since the toolkit counts an image's references without atomics.
void CompareReductions(const wxImage& picture, int marginX, int marginY, const CommandContext& context,
                       unsigned workers, const std::atomic<bool>& stop,
                       const std::function<void(size_t index, ComparedReduction& compared)>& done);
