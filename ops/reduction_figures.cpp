#include "ops/reduction_figures.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "ops/color_space.h"

const ReductionSetting kReductionSettings[] = {
    {kMatchRgb, kDitherNone}, {kMatchRgb, kDitherFloydSteinberg}, {kMatchRgb, kDitherStucki},
    {kMatchLuv, kDitherNone}, {kMatchLuv, kDitherFloydSteinberg}, {kMatchLuv, kDitherStucki},
};
const size_t kReductionSettingCount = sizeof kReductionSettings / sizeof kReductionSettings[0];

namespace {

// One row's colours in L*u*v*. The quick conversion is off by far less than
// the one decimal the figures are shown with, and it makes the figures of a
// large photograph cost a fraction of its reduction.
void RowToLuv(const unsigned char* rgb, int count, std::vector<XyzColor>& xyz, std::vector<LuvColor>& luv)
{
    for (int i = 0; i < count; ++i, rgb += 3)
        RgbToXyz(rgb[0], rgb[1], rgb[2], xyz[static_cast<size_t>(i)]);
    XyzToApproximateLuv(xyz.data(), luv.data(), count);
}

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

    const size_t width = static_cast<size_t>(w);
    std::vector<XyzColor> xyz(width);
    std::vector<LuvColor> before(width), after(width);
    // Which colours the result holds: one bit for each of the 2^24.
    std::vector<bool> seen(size_t(1) << 24, false);
    int used = 0;
    double sum = 0, largest = 0;
    for (int y = 0; y < h; ++y)
    {
        const unsigned char* from =
            original.GetData() + (static_cast<size_t>(y + marginY) * original.GetWidth() + marginX) * 3;
        const unsigned char* to = reduced.GetData() + (static_cast<size_t>(y + at.y) * reduced.GetWidth() + at.x) * 3;
        RowToLuv(from, w, xyz, before);
        RowToLuv(to, w, xyz, after);
        double rowSum = 0;
        for (size_t x = 0; x < width; ++x)
        {
            const double dL = before[x].L - after[x].L, du = before[x].u - after[x].u, dv = before[x].v - after[x].v;
            const double d = std::sqrt(dL * dL + du * du + dv * dv);
            rowSum += d;
            largest = std::max(largest, d);
            const size_t colour = static_cast<size_t>(to[3 * x]) << 16 | static_cast<size_t>(to[3 * x + 1]) << 8 |
                                  to[3 * x + 2];
            if (!seen[colour])
            {
                seen[colour] = true;
                ++used;
            }
        }
        sum += rowSum;
    }
    figures.meanError = sum / (static_cast<double>(w) * h);
    figures.largestError = largest;
    figures.entriesUsed = used;
    return true;
}

wxString DescribeFigures(const ReductionFigures& figures)
{
    return wxString::Format("mean error %.1f, largest %.1f, %d entries used", figures.meanError, figures.largestError,
                            figures.entriesUsed);
}

ComparedReduction ReduceAndMeasure(const wxImage& picture, int marginX, int marginY, CommandContext context,
                                   const ReductionSetting& setting)
{
    context.matching = setting.matching;
    context.dither = setting.dither;
    ComparedReduction compared;
    compared.result = ApplyPictureCommand(PictureCommand::Reduce, picture, marginX, marginY, context);
    if (compared.result.outcome == CommandOutcome::Changed)
        MeasureReduction(picture, compared.result.picture, marginX, marginY, compared.figures);
    return compared;
}
