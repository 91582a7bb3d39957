// The figures of a reduction: mean and largest CIE L*u*v* error over the
// reduced part and the palette colours used, checked against a computation
// of their own.
#include <gtest/gtest.h>

#ifdef __linux__
#include <sched.h>
#endif

#include <algorithm>
#include <cmath>
#include <mutex>
#include <set>
#include <thread>
#include <tuple>
#include <vector>

#include "ops/perceived_error.h"
#include "ops/reduce.h"
#include "ops/reduction_figures.h"
#include "ops/unit_size.h"
#include "tests/support/palette_of.h"

namespace {

// Channels are int, so brace lists need no casts. Pixels narrows them to bytes, so keep them
// within 0 to 255.
struct Rgb
{
    int r, g, b;
};

// CIE L*u*v* straight from the formulas (sRGB curve, the D65 matrix, the
// cube root of Y), without the program's tables or quick cube root.
void PlainLuv(const unsigned char* rgb, double luv[3])
{
    // Undo the sRGB curve first, because the matrix below holds only for linear light. Up to
    // 0.04045 the curve is a straight line, so a channel of 10 (0.0392) is divided by 12.92 while
    // 11 (0.0431) takes the power.
    double linear[3];
    for (int i = 0; i < 3; ++i)
    {
        const double c = rgb[i] / 255.0;
        linear[i] = c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    }
    const double X = 0.4124564 * linear[0] + 0.3575761 * linear[1] + 0.1804375 * linear[2];
    const double Y = 0.2126729 * linear[0] + 0.7151522 * linear[1] + 0.072175 * linear[2];
    const double Z = 0.0193339 * linear[0] + 0.119192 * linear[1] + 0.9503041 * linear[2];
    const double d = X + 15 * Y + 3 * Z;
    // Black has X, Y and Z all 0, so the guard avoids 0/0. The value chosen for u1 and v1 there
    // does not matter, since L is also 0 and cancels both products below.
    const double u1 = d > 0 ? 4 * X / d : 0, v1 = d > 0 ? 9 * Y / d : 0;
    // Both branches meet at L = 8: the cube root of 216/24389 is 6/29, and 116 * 6/29 - 16 = 8,
    // the same as 24389/27 * 216/24389.
    const double L = Y > 216.0 / 24389 ? 116 * std::cbrt(Y) - 16 : 24389.0 / 27 * Y;
    luv[0] = L;
    // The subtracted constants are u' and v' of the D65 white, so white and the greys come out
    // with u and v close to 0.
    luv[1] = 13 * L * (u1 - 0.19782944951777845);
    luv[2] = 13 * L * (v1 - 0.4683321682413859);
}

// The figures pixel by pixel over the rectangle of the original at `from`
// and of the result at `to`.
ReductionFigures PlainFigures(const wxImage& original, const wxImage& reduced, const wxRect& from, wxPoint to)
{
    // `from` must not be empty, as its area is the divisor of the mean, and the rectangle must fit
    // in both images at its two positions.
    double sum = 0, largest = 0;
    std::set<std::tuple<int, int, int>> colours;
    for (int y = 0; y < from.height; ++y)
        for (int x = 0; x < from.width; ++x)
        {
            const unsigned char a[3] = {original.GetRed(from.x + x, from.y + y),
                                        original.GetGreen(from.x + x, from.y + y),
                                        original.GetBlue(from.x + x, from.y + y)};
            const unsigned char b[3] = {reduced.GetRed(to.x + x, to.y + y), reduced.GetGreen(to.x + x, to.y + y),
                                        reduced.GetBlue(to.x + x, to.y + y)};
            double p[3], q[3];
            PlainLuv(a, p);
            PlainLuv(b, q);
            const double d = std::sqrt((p[0] - q[0]) * (p[0] - q[0]) + (p[1] - q[1]) * (p[1] - q[1]) +
                                       (p[2] - q[2]) * (p[2] - q[2]));
            sum += d;
            largest = std::max(largest, d);
            // Colours are counted by their RGB value in the result, so two palette entries of the
            // same colour would count once here.
            colours.insert(std::make_tuple(b[0], b[1], b[2]));
        }
    ReductionFigures figures;
    figures.meanError = sum / (from.width * from.height);
    figures.largestError = largest;
    figures.entriesUsed = static_cast<int>(colours.size());
    return figures;
}

wxImage Pixels(int w, int h, const std::vector<Rgb>& colours)
{
    // The list runs row by row and needs at least w * h colours. In a 2 by 2 image, index 2 lands
    // at x = 0, y = 1.
    wxImage image(w, h);
    for (int i = 0; i < w * h; ++i)
        image.SetRGB(i % w, i / w, colours[i].r, colours[i].g, colours[i].b);
    return image;
}

wxImage Gradient(int w, int h)
{
    wxImage image(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.SetRGB(x, y, x * 255 / w, y * 255 / h, (x * y) % 256);
    return image;
}

void ExpectNear(const ReductionFigures& actual, const ReductionFigures& expected)
{
    // The errors get a small tolerance because the program's tables and quick cube root round
    // differently from the plain formulas. The number of entries is a whole number and must match
    // exactly.
    EXPECT_NEAR(actual.meanError, expected.meanError, 1e-5);
    EXPECT_NEAR(actual.largestError, expected.largestError, 1e-5);
    EXPECT_EQ(actual.entriesUsed, expected.entriesUsed);
}

} // namespace

TEST(ReductionFigures, KnownSmallCase)
{
    // Red becomes black and blue white; the two greens stay. With the
    // primaries' L*u*v* values of the colour-space tables: red is 186.79
    // from black, blue 147.22 from white.
    const wxImage original = Pixels(2, 2, {{255, 0, 0}, {0, 0, 255}, {0, 255, 0}, {0, 255, 0}});
    const wxImage reduced = Pixels(2, 2, {{0, 0, 0}, {255, 255, 255}, {0, 255, 0}, {0, 255, 0}});
    const double red = std::sqrt(53.24079 * 53.24079 + 175.02221 * 175.02221 + 37.75929 * 37.75929);
    const double blue =
        std::sqrt((100.0000039 - 32.29701) * (100.0000039 - 32.29701) + (0.0134678 + 9.40105) * (0.0134678 + 9.40105) +
                  (0.0053885 + 130.34061) * (0.0053885 + 130.34061));
    ReductionFigures figures;
    ASSERT_TRUE(MeasureReduction(original, reduced, 0, 0, figures));
    EXPECT_NEAR(figures.largestError, red, 1e-3);
    EXPECT_NEAR(figures.meanError, (red + blue) / 4, 1e-3);
    EXPECT_EQ(figures.entriesUsed, 3);
    ExpectNear(figures, PlainFigures(original, reduced, wxRect(0, 0, 2, 2), wxPoint()));
    // The perceived error as the reference implementation of the eye model
    // gives it for these two pictures.
    EXPECT_NEAR(figures.perceivedError, 13.585032715885891, 1e-7);
    EXPECT_EQ(DescribeFigures(figures), "mean error 83.5, largest 186.8, perceived 13.59, 3 entries used");
}

TEST(ReductionFigures, OnlyTheReducedPartCounts)
{
    // A standard-size picture keeps its border; another is cut down to the
    // reduced part. The border's colours are in neither figure.
    const wxImage unit = Gradient(kStandardWidth, kStandardHeight);
    wxImage bordered = unit.Copy();
    bordered.SetRGB(wxRect(0, 0, kStandardWidth, 15), 255, 0, 0);
    ReductionFigures figures;
    ASSERT_TRUE(MeasureReduction(unit, bordered, 30, 15, figures));
    EXPECT_EQ(figures.meanError, 0);
    EXPECT_EQ(figures.largestError, 0);
    EXPECT_EQ(figures.perceivedError, 0);
    EXPECT_EQ(figures.entriesUsed, PlainFigures(unit, unit, wxRect(30, 15, 100, 50), wxPoint(30, 15)).entriesUsed);

    const wxImage wide = Gradient(40, 20);
    const wxImage inner = Gradient(30, 12);
    ASSERT_TRUE(MeasureReduction(wide, inner, 5, 4, figures));
    ExpectNear(figures, PlainFigures(wide, inner, wxRect(5, 4, 30, 12), wxPoint()));
    const wxImage cut = wide.GetSubImage(wxRect(5, 4, 30, 12));
    EXPECT_EQ(figures.perceivedError, PerceivedError(cut.GetData(), 90, inner.GetData(), 90, 30, 12, 1));
    EXPECT_GT(figures.perceivedError, 0);

    // Nothing inside the margins, or a result of neither size.
    EXPECT_FALSE(MeasureReduction(wide, inner, 20, 4, figures));
    EXPECT_FALSE(MeasureReduction(wide, Gradient(31, 12), 5, 4, figures));
    EXPECT_FALSE(MeasureReduction(wxImage(), inner, 0, 0, figures));
}

TEST(ReductionFigures, EverySettingReducesAsTheCommandAndMeasuresItsResult)
{
    const std::vector<Rgb> colours = {{0, 0, 0},     {255, 255, 255}, {200, 40, 40},
                                      {40, 160, 60}, {30, 60, 200},   {128, 128, 128}};
    const GamePalette palette = PaletteOf(colours);
    const wxImage picture = Gradient(kStandardWidth, kStandardHeight);
    CommandContext context;
    context.palette = &palette;
    ASSERT_EQ(kReductionSettingCount, 6u);
    // Collects the matching and dither pairs, so that a setting listed twice would leave fewer
    // than six at the end.
    std::set<std::pair<int, int>> settings;
    for (size_t i = 0; i < kReductionSettingCount; ++i)
    {
        const ReductionSetting& setting = kReductionSettings[i];
        settings.insert(std::make_pair(setting.matching, setting.dither));
        SCOPED_TRACE(SettingName(setting.matching) + std::string(" ") + SettingName(setting.dither));
        // `context` is passed without the setting filled in. The comparison below with `own`,
        // where both fields are set by hand, therefore shows that ReduceAndMeasure applies them
        // itself.
        const ComparedReduction compared = ReduceAndMeasure(picture, 20, 10, context, setting);
        ASSERT_EQ(compared.result.outcome, CommandOutcome::Changed);

        CommandContext own = context;
        own.reduce.matching = setting.matching;
        own.reduce.dither = setting.dither;
        const CommandResult expected = ApplyPictureCommand(PictureCommand::Reduce, picture, 20, 10, own);
        // The sizes must agree before the bytes are compared, as std::equal checks no bounds on
        // the second buffer.
        ASSERT_EQ(compared.result.picture.GetSize(), expected.picture.GetSize());
        EXPECT_TRUE(std::equal(compared.result.picture.GetData(),
                               compared.result.picture.GetData() + kStandardWidth * kStandardHeight * 3,
                               expected.picture.GetData()));
        ExpectNear(compared.figures, PlainFigures(picture, expected.picture, wxRect(20, 10, 120, 60), wxPoint(20, 10)));
        // Six colours cannot reproduce the gradient, so a mean of 0 would mean that nothing was
        // really measured.
        EXPECT_GT(compared.figures.meanError, 0);
    }
    EXPECT_EQ(settings.size(), 6u);

    // Nothing to reduce inside margins left over from an undone picture.
    const ComparedReduction none = ReduceAndMeasure(Gradient(30, 20), 20, 10, context, kReductionSettings[0]);
    EXPECT_EQ(none.result.outcome, CommandOutcome::Unchanged);
    EXPECT_EQ(none.figures.entriesUsed, 0);
}

TEST(ReductionFigures, CompareReductionsGivesEachResultOnceWhateverTheWorkers)
{
    const std::vector<Rgb> colours = {{0, 0, 0}, {255, 255, 255}, {200, 40, 40}, {40, 160, 60}, {30, 60, 200}};
    const GamePalette palette = PaletteOf(colours);
    // Large enough for a reduction's own threads, which the workers give up.
    const wxImage picture = Gradient(300, 240);
    CommandContext context;
    context.palette = &palette;
    for (unsigned workers : {1u, 3u})
    {
        SCOPED_TRACE(workers);
        std::vector<int> calls(kReductionSettingCount, 0);
        std::vector<ComparedReduction> results(kReductionSettingCount);
        std::mutex lock;
        const std::atomic<bool> stop{false};
        CompareReductions(picture, 10, 20, context, workers, stop, [&](size_t i, ComparedReduction& compared) {
            std::lock_guard<std::mutex> hold(lock);
            ++calls[i];
            results[i] = compared;
        });
        for (size_t i = 0; i < kReductionSettingCount; ++i)
        {
            EXPECT_EQ(calls[i], 1) << i;
            const ComparedReduction alone = ReduceAndMeasure(picture, 10, 20, context, kReductionSettings[i]);
            ASSERT_EQ(results[i].result.outcome, CommandOutcome::Changed);
            EXPECT_TRUE(std::equal(alone.result.picture.GetData(), alone.result.picture.GetData() + 280 * 200 * 3,
                                   results[i].result.picture.GetData()))
                << i;
            EXPECT_EQ(results[i].figures.meanError, alone.figures.meanError) << i;
            EXPECT_EQ(results[i].figures.perceivedError, alone.figures.perceivedError) << i;
            EXPECT_EQ(results[i].figures.entriesUsed, alone.figures.entriesUsed) << i;
        }
    }

    // Once stop is set no reduction starts.
    std::atomic<bool> stop{false};
    int calls = 0;
    CompareReductions(picture, 0, 0, context, 1, stop, [&](size_t, ComparedReduction&) {
        ++calls;
        stop = true;
    });
    EXPECT_EQ(calls, 1);
}

#ifdef __linux__
// The threads are counted by the cores the process may run on (as taskset or
// a container limits them), not by the machine's: on one allowed core the
// comparison makes its results one after another on one thread, and a
// reduction works on one thread.
TEST(ReductionFigures, ThreadsFollowTheCoresTheProcessMayUse)
{
    cpu_set_t all;
    ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
    EXPECT_EQ(UsableCores(), static_cast<unsigned>(CPU_COUNT(&all)));
    int first = 0;
    while (!CPU_ISSET(first, &all))
        ++first;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
    EXPECT_EQ(UsableCores(), 1u);
    SetReductionThreads(0);
    EXPECT_EQ(ReductionThreads(), 1u);

    const GamePalette palette = PaletteOf(std::vector<Rgb>{{0, 0, 0}, {255, 255, 255}, {200, 40, 40}});
    const wxImage picture = Gradient(300, 240);
    CommandContext context;
    context.palette = &palette;
    std::set<std::thread::id> threads;
    std::mutex lock;
    const std::atomic<bool> stop{false};
    CompareReductions(picture, 0, 0, context, 0, stop, [&](size_t, ComparedReduction&) {
        std::lock_guard<std::mutex> hold(lock);
        threads.insert(std::this_thread::get_id());
    });
    ASSERT_EQ(sched_setaffinity(0, sizeof all, &all), 0);
    EXPECT_EQ(threads.size(), 1u);
}
#endif

// A stop also ends the reductions under way, and none of them is handed on:
// the first result stops the other worker half-way through its own.
TEST(ReductionFigures, AStopEndsTheReductionsUnderWay)
{
    const std::vector<Rgb> colours = {{0, 0, 0}, {255, 255, 255}, {200, 40, 40}, {40, 160, 60}, {30, 60, 200}};
    const GamePalette palette = PaletteOf(colours);
    const wxImage picture = Gradient(1600, 1200);
    CommandContext context;
    context.palette = &palette;
    std::atomic<bool> stop{false};
    std::atomic<int> calls{0};
    CompareReductions(picture, 0, 0, context, 2, stop, [&](size_t, ComparedReduction& compared) {
        EXPECT_EQ(compared.result.outcome, CommandOutcome::Changed);
        ++calls;
        stop = true;
    });
    EXPECT_EQ(calls, 1);
}
