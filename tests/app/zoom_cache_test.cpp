// The reduced copies for the zooms below 100 percent, without a window.
#include <gtest/gtest.h>

#include <algorithm>

#include "app/zoom_cache.h"

#include "ops/adjust.h"

namespace {

// Checks the images ZoomCache returns against averages worked out by hand, against copies made in
// steps and against copies of a picture marked beforehand. Gradient supplies a picture whose
// channels vary with both coordinates, and SamePixels compares whole results byte by byte. Level 1
// halves the picture and level 2 halves it again.
wxImage Gradient(int w, int h)
{
    wxImage picture(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            picture.SetRGB(x, y, (x * 37 + y * 11) & 255, (x * 5 + y * 71) & 255, (x ^ y) * 3 & 255);
    return picture;
}

// The size test comes first and ends the expression on a mismatch, so std::equal, which takes its
// length from a, cannot run past the end of b.
bool SamePixels(const wxImage& a, const wxImage& b)
{
    return a.GetSize() == b.GetSize() &&
           std::equal(a.GetData(), a.GetData() + a.GetWidth() * a.GetHeight() * 3, b.GetData());
}

TEST(ZoomCache, EachPixelIsTheRoundedAverageOfTwoByTwo)
{
    const wxImage picture = Gradient(9, 7); // the odd last row and column are left out
    ZoomCache cache(2);
    const wxImage& half = cache.Copy(picture, nullptr, 1);
    ASSERT_EQ(half.GetSize(), wxSize(4, 3));
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
        {
            const int sum = picture.GetRed(2 * x, 2 * y) + picture.GetRed(2 * x + 1, 2 * y) +
                            picture.GetRed(2 * x, 2 * y + 1) + picture.GetRed(2 * x + 1, 2 * y + 1);
            EXPECT_EQ(half.GetRed(x, y), (sum + 2) / 4) << x << "," << y;
        }
    // 9 x 7 gives 4 x 3, and halving that gives 2 x 1: the leftover row is dropped again.
    EXPECT_EQ(cache.Copy(picture, nullptr, 2).GetSize(), wxSize(2, 1));
}

TEST(ZoomCache, CopiesMadeABlockAtATimeEqualThoseMadeAtOnce)
{
    const wxImage picture = Gradient(301, 203);
    ZoomCache atOnce(2);
    const wxImage quarter = atOnce.Copy(picture, nullptr, 2);
    const wxImage half = atOnce.Copy(picture, nullptr, 1);

    ZoomCache inSteps(2);
    int steps = 0;
    // Runs until MakeMore returns false; only then are both levels compared with those made at
    // once.
    while (inSteps.MakeMore(picture, nullptr, 1000))
        ++steps;
    EXPECT_GT(steps, 10) << "the work is shared out in small blocks";
    EXPECT_TRUE(SamePixels(inSteps.Copy(picture, nullptr, 1), half));
    EXPECT_TRUE(SamePixels(inSteps.Copy(picture, nullptr, 2), quarter));
}

TEST(ZoomCache, TheMarksAreMadeBeforeTheAveraging)
{
    // A palette of black only: every pixel of the gradient but black is
    // marked, so the copy shows the marks' colour where the picture had none.
    GamePaletteEntries entries;
    entries.count = 1;
    const GamePalette black(entries);
    const wxImage picture = Gradient(8, 8);
    ZoomCache marked(2), plain(2);
    const wxImage& withMarks = marked.Copy(picture, &black, 1);
    const wxImage& without = plain.Copy(picture, nullptr, 1);
    EXPECT_FALSE(SamePixels(withMarks, without));
    // Assigning a wxImage shares its pixel data; Copy gives HighlightInvalid its own to change, so
    // picture stays unmarked for the last check.
    wxImage expected = picture.Copy();
    HighlightInvalid(expected, black);
    ZoomCache ofMarked(2);
    EXPECT_TRUE(SamePixels(withMarks, ofMarked.Copy(expected, nullptr, 1)));

    marked.Clear();
    EXPECT_TRUE(SamePixels(marked.Copy(picture, nullptr, 1), without)) << "Clear makes them again";
}

} // namespace
