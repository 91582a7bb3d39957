/*
 * Checks fill, colour replacement, paste and move on small pictures written as rows of letters.
 * Drawn turns the rows into an image, an operation returns a picture with a count of changed
 * pixels, and Text turns the picture back into rows, so a failure prints as a readable drawing.
 * Fill is also held against a simple breadth-first walk on random pictures and run on one very
 * long path. Further tests look at what must survive an operation: the shared pixel data when
 * nothing changes, and the palette when something does.
 */
#include <gtest/gtest.h>

#include <deque>
#include <random>
#include <string>
#include <vector>

#include <wx/palette.h>

#include "ops/touch_up.h"

namespace {

// Small pictures drawn as text: each letter is one colour, '.' another.
PixelColor Letter(char c)
{
    // Red holds the character itself, which is what lets Text read it back. Green wraps at 256:
    // 'a' is 97, so its colour is 97, 291 - 256 = 35, 7.
    return PixelColor{static_cast<unsigned char>(c), static_cast<unsigned char>(c * 3), 7};
}

wxImage Drawn(const std::vector<std::string>& rows)
{
    // The first row sets the width, so there must be at least one row and the others must be no
    // shorter. The image starts with its pixels unset, and the loops below write every one.
    wxImage image(static_cast<int>(rows[0].size()), static_cast<int>(rows.size()), false);
    for (int y = 0; y < image.GetHeight(); ++y)
        for (int x = 0; x < image.GetWidth(); ++x)
        {
            const PixelColor c = Letter(rows[y][x]);
            image.SetRGB(x, y, c.r, c.g, c.b);
        }
    return image;
}

std::vector<std::string> Text(const wxImage& image)
{
    std::vector<std::string> rows;
    for (int y = 0; y < image.GetHeight(); ++y)
    {
        std::string row;
        for (int x = 0; x < image.GetWidth(); ++x)
        {
            const PixelColor c = ColorAt(image, wxPoint(x, y));
            // Red alone proposes the letter, then the whole colour must match it. A blended or
            // half-written pixel therefore shows as '?' instead of passing for a letter.
            row += Letter(static_cast<char>(c.r)) == c ? static_cast<char>(c.r) : '?';
        }
        rows.push_back(row);
    }
    return rows;
}

// The plain way: a breadth-first walk of the neighbours, one pixel at a time.
wxImage ReferenceFill(const wxImage& picture, wxPoint at, PixelColor color)
{
    wxImage filled = picture.Copy();
    const PixelColor old = ColorAt(picture, at);
    // Without this return a painted pixel would still count as the old colour and be queued again,
    // and the walk would never end.
    if (old == color)
        return filled;
    std::deque<wxPoint> queue{at};
    filled.SetRGB(at.x, at.y, color.r, color.g, color.b);
    while (!queue.empty())
    {
        const wxPoint p = queue.front();
        queue.pop_front();
        for (const wxPoint d : {wxPoint(1, 0), wxPoint(-1, 0), wxPoint(0, 1), wxPoint(0, -1)})
        {
            const wxPoint q = p + d;
            // The bounds test comes first, so ColorAt is not asked about a point outside the
            // picture.
            if (wxRect(filled.GetSize()).Contains(q) && ColorAt(filled, q) == old)
            {
                // Painting on entry to the queue, not on leaving it, means a pixel reached from
                // two sides is queued once.
                filled.SetRGB(q.x, q.y, color.r, color.g, color.b);
                queue.push_back(q);
            }
        }
    }
    return filled;
}

TEST(Fill, PaintsTheFourConnectedAreaOfThePixelsColour)
{
    const struct
    {
        const char* what;
        std::vector<std::string> before;
        wxPoint at;
        std::vector<std::string> after;
        // Pixels whose colour differs afterwards. The winding area has 4 + 3 + 4 + 1 + 5 = 17.
        long long changed;
    } cases[] = {
        {"diagonal neighbours are not joined", {"a.", ".a"}, {0, 0}, {"z.", ".a"}, 1},
        {"the area winds up and down again",
         {"a.aaa", "a.a.a", "aaa.a", "....a", "aaaaa"},
         {0, 0},
         {"z.zzz", "z.z.z", "zzz.z", "....z", "zzzzz"},
         17},
        {"a ring's inside stays", {"aaaa", "a..a", "aaaa"}, {3, 2}, {"zzzz", "z..z", "zzzz"}, 10},
        {"the inside alone", {"aaaa", "a..a", "aaaa"}, {1, 1}, {"aaaa", "azza", "aaaa"}, 2},
        {"the drawing colour already there", {"zz", "z."}, {0, 0}, {"zz", "z."}, 0},
        {"outside the picture", {"aa"}, {2, 0}, {"aa"}, 0},
        {"left of it", {"aa"}, {-1, 0}, {"aa"}, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const wxImage before = Drawn(c.before);
        const TouchUpResult result = FillArea(before, c.at, Letter('z'));
        EXPECT_EQ(Text(result.picture), c.after);
        EXPECT_EQ(result.changed, c.changed);
        EXPECT_EQ(Text(before), c.before) << "the picture given is left as it was";
    }
}

TEST(Fill, EqualsTheNeighbourWalkOnRandomPictures)
{
    // The fixed seed repeats the same number sequence on each run, so a failing round can be run
    // again.
    std::mt19937 random(99);
    for (int round = 0; round < 40; ++round)
    {
        const int w = 1 + static_cast<int>(random() % 70), h = 1 + static_cast<int>(random() % 50);
        const int colours = 2 + round % 3;
        wxImage picture(w, h, false);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
            {
                // Two to four letters from 'a' to 'd' are used, never 'z', so each fill has
                // something to paint. Few colours make for larger, more tangled areas.
                const PixelColor c = Letter(static_cast<char>('a' + random() % colours));
                picture.SetRGB(x, y, c.r, c.g, c.b);
            }
        const wxPoint at(static_cast<int>(random() % w), static_cast<int>(random() % h));
        const TouchUpResult result = FillArea(picture, at, Letter('z'));
        ASSERT_EQ(Text(result.picture), Text(ReferenceFill(picture, at, Letter('z')))) << "round " << round;
    }
}

TEST(Fill, ReachesTheEndOfALongWindingPath)
{
    // A path that turns at every other row: a recursive fill would go as
    // deep as it is long.
    const int w = 600, h = 600;
    wxImage picture(w, h, false);
    // The constructor left the pixels unset, so the black ground has to be painted before the
    // path.
    picture.SetRGB(wxRect(0, 0, w, h), 0, 0, 0);
    for (int y = 0; y < h; y += 2)
    {
        picture.SetRGB(wxRect(0, y, w, 1), 255, 255, 255);
        // Gaps alternate between the right and left ends: row 0 leads down at x = 599, row 2 at x
        // = 0. Each full row must be crossed to reach the next.
        const int gap = (y / 2) % 2 == 0 ? w - 1 : 0;
        if (y + 1 < h)
            picture.SetRGB(gap, y + 1, 255, 255, 255);
    }
    const TouchUpResult result = FillArea(picture, wxPoint(0, 0), PixelColor{9, 9, 9});
    EXPECT_EQ(ColorAt(result.picture, wxPoint(w - 1, h - 2)), (PixelColor{9, 9, 9}));
    EXPECT_EQ(ColorAt(result.picture, wxPoint(1, 1)), (PixelColor{0, 0, 0}));
    // 300 full rows of 600 pixels plus 300 single-pixel gaps make 180300, so missing even the last
    // gap, at the bottom left, would show.
    EXPECT_EQ(result.changed, (h / 2) * w + h / 2);
}

TEST(TouchUp, NoChangeSharesThePicture)
{
    const wxImage picture = Drawn({"ab", "ba"});
    // IsSameAs compares the shared data, not the pixels, so an equal copy would fail here.
    EXPECT_TRUE(FillArea(picture, {0, 0}, Letter('a')).picture.IsSameAs(picture));
    EXPECT_TRUE(ReplaceColor(picture, Letter('c'), Letter('z')).picture.IsSameAs(picture));
    EXPECT_TRUE(PastePicture(picture, Drawn({"ab"}), {0, 0}).picture.IsSameAs(picture));
    // The pixel at (1, 1) is already 'a', and the one left behind is painted 'a' too, so this move
    // alters nothing.
    EXPECT_TRUE(MovePixels(picture, wxRect(0, 0, 1, 1), {1, 1}, Letter('a')).picture.IsSameAs(picture));
}

TEST(TouchUp, AnAttachedPaletteStays)
{
    wxImage picture = Drawn({"ab", "ba"});
    const PixelColor a = Letter('a'), b = Letter('b');
    unsigned char reds[] = {a.r, b.r}, greens[] = {a.g, b.g}, blues[] = {a.b, b.b};
    picture.SetPalette(wxPalette(2, reds, greens, blues));
    // Each of these four calls changes at least one pixel, so none passes merely by handing back
    // the picture it was given.
    EXPECT_TRUE(FillArea(picture, {0, 0}, Letter('b')).picture.HasPalette());
    EXPECT_TRUE(ReplaceColor(picture, Letter('a'), Letter('b')).picture.HasPalette());
    EXPECT_TRUE(PastePicture(picture, Drawn({"bb"}), {0, 0}).picture.HasPalette());
    EXPECT_TRUE(MovePixels(picture, wxRect(0, 0, 1, 2), {1, 0}, Letter('b')).picture.HasPalette());
}

TEST(Replace, EveryPixelOfTheColourOrThoseInsideTheArea)
{
    const std::vector<std::string> before = {"a.a.", ".aa.", "a..a"};
    const struct
    {
        const char* what;
        wxRect area;
        std::vector<std::string> after;
        long long changed;
    } cases[] = {
        {"the whole picture", wxRect(), {"z.z.", ".zz.", "z..z"}, 6},
        {"inside the area", wxRect(1, 0, 2, 2), {"a.z.", ".zz.", "a..a"}, 3},
        {"an area partly outside", wxRect(2, 1, 10, 10), {"a.a.", ".az.", "a..z"}, 2},
        {"an area wholly outside", wxRect(4, 0, 2, 2), before, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const TouchUpResult result = ReplaceColor(Drawn(before), Letter('a'), Letter('z'), c.area);
        EXPECT_EQ(Text(result.picture), c.after);
        EXPECT_EQ(result.changed, c.changed);
    }
    EXPECT_EQ(ReplaceColor(Drawn(before), Letter('a'), Letter('a')).changed, 0);
}

TEST(Paste, PutsThePictureInClippedToThePicture)
{
    const std::vector<std::string> before = {"....", "....", "...."};
    const wxImage pasted = Drawn({"ab", "cd"});
    const struct
    {
        const char* what;
        wxPoint at;
        std::vector<std::string> after;
        long long changed;
    } cases[] = {
        {"inside", {1, 1}, {"....", ".ab.", ".cd."}, 4},
        {"over the right and bottom edges", {3, 2}, {"....", "....", "...a"}, 1},
        {"over the top-left corner", {-1, -1}, {"d...", "....", "...."}, 1},
        {"wholly outside", {4, 0}, before, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const TouchUpResult result = PastePicture(Drawn(before), pasted, c.at);
        EXPECT_EQ(Text(result.picture), c.after);
        EXPECT_EQ(result.changed, c.changed);
    }
}

TEST(Paste, ClearPixelsLetThePictureShowThrough)
{
    wxImage withAlpha = Drawn({"abc"});
    // This gives the image an alpha channel, and the next three calls set a value for each of its
    // pixels.
    withAlpha.SetAlpha();
    withAlpha.SetAlpha(0, 0, 0);
    withAlpha.SetAlpha(1, 0, 127);
    withAlpha.SetAlpha(2, 0, 128);
    // Alpha 127 is skipped and 128 is pasted. The 'c' reads back as its exact colour, so it is put
    // in whole rather than blended.
    EXPECT_EQ(Text(PastePicture(Drawn({"...."}), withAlpha, {1, 0}).picture), (std::vector<std::string>{"...c"}));

    wxImage masked = Drawn({"abc"});
    const PixelColor b = Letter('b');
    // Pixels of the mask colour count as clear, so the '.' under 'b' stays.
    masked.SetMaskColour(b.r, b.g, b.b);
    EXPECT_EQ(Text(PastePicture(Drawn({"..."}), masked, {0, 0}).picture), (std::vector<std::string>{"a.c"}));
}

TEST(Move, MovesThePixelsAndLeavesTheDrawingColourBehind)
{
    const std::vector<std::string> before = {"ab..", "cd..", "...."};
    const struct
    {
        const char* what;
        wxRect area;
        wxPoint offset;
        std::vector<std::string> after;
        // In the overlapping case the two 2 by 2 squares cover three columns of two rows, hence 6
        // and not 8. There 'a' lands where 'b' stood and 'b' must still arrive intact, so the
        // pixels have to be read before they are overwritten.
        long long changed;
    } cases[] = {
        {"apart from where they were", wxRect(0, 0, 2, 2), {2, 1}, {"zz..", "zzab", "..cd"}, 8},
        {"overlapping where they were", wxRect(0, 0, 2, 2), {1, 0}, {"zab.", "zcd.", "...."}, 6},
        {"partly off the picture", wxRect(0, 0, 2, 2), {-1, -1}, {"dz..", "zz..", "...."}, 4},
        {"an area partly outside", wxRect(-1, -1, 2, 2), {1, 1}, {"zb..", "ca..", "...."}, 2},
        {"not moved", wxRect(0, 0, 2, 2), {0, 0}, before, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const TouchUpResult result = MovePixels(Drawn(before), c.area, c.offset, Letter('z'));
        EXPECT_EQ(Text(result.picture), c.after);
        EXPECT_EQ(result.changed, c.changed);
    }
}

} // namespace
