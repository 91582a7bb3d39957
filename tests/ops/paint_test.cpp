#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ops/paint.h"

namespace {

// The picture's painted pixels as rows of '#' and '.'.
std::vector<std::string> Painted(const wxImage& picture)
{
    std::vector<std::string> rows;
    for (int y = 0; y < picture.GetHeight(); ++y)
    {
        std::string row;
        for (int x = 0; x < picture.GetWidth(); ++x)
            row +=
                picture.GetRed(x, y) == 200 && picture.GetGreen(x, y) == 10 && picture.GetBlue(x, y) == 30 ? '#' : '.';
        rows.push_back(row);
    }
    return rows;
}

wxImage Blank(int w, int h)
{
    wxImage picture(w, h);
    picture.SetRGB(wxRect(0, 0, w, h), 0, 0, 0);
    return picture;
}

const wxColour kInk(200, 10, 30);

TEST(PaintLine, EveryStepGoesToANeighbourAndBothEndsArePainted)
{
    struct Case
    {
        const char* name;
        wxPoint a, b;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"one point", {2, 1}, {2, 1}, {".....", "..#..", "....."}},
        {"across", {0, 1}, {4, 1}, {".....", "#####", "....."}},
        {"down", {1, 0}, {1, 2}, {".#...", ".#...", ".#..."}},
        {"diagonal", {0, 0}, {2, 2}, {"#....", ".#...", "..#.."}},
        // One pixel a column, the steps down where the error says.
        {"shallow", {0, 0}, {4, 2}, {"#....", ".##..", "...##"}},
        {"shallow, from the other end", {4, 2}, {0, 0}, {"##...", "..##.", "....#"}},
    };
    for (const Case& c : cases)
    {
        wxImage picture = Blank(5, 3);
        PaintLine(picture, c.a, c.b, kInk);
        EXPECT_EQ(Painted(picture), c.expected) << c.name;
    }
}

TEST(PaintLine, PointsOutsideThePictureAreLeftOut)
{
    wxImage picture = Blank(4, 2);
    PaintLine(picture, wxPoint(-3, 0), wxPoint(6, 0), kInk);
    PaintLine(picture, wxPoint(-5, -5), wxPoint(-1, 9), kInk); // wholly outside
    EXPECT_EQ(Painted(picture), (std::vector<std::string>{"####", "...."}));
}

} // namespace
