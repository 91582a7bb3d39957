// The picture state on its own, without a window: the undo and redo history,
// its modified flags and the margins that travel with each picture.
#include <string>

#include <gtest/gtest.h>
#include <wx/image.h>

#include "app/picture_state.h"

namespace {

// Each picture of a history is one pixel whose red component names it.
wxImage Tagged(int tag)
{
    wxImage image(1, 1);
    image.SetRGB(0, 0, static_cast<unsigned char>(tag), 0, 0);
    return image;
}

int TagOf(const wxImage& image)
{
    return image.IsOk() ? image.GetRed(0, 0) : -1;
}

struct HistoryCase
{
    // L: open a picture (tag 1); C: a change to a new picture (tags 2, 3, ...),
    // B: a change that adds a 10 x 5 border; U: Undo; R: Redo; S: a save.
    const char* steps;
    int picture; // the tag of the picture at the end, -1 for none
    bool modified;
    bool canUndo;
    bool canRedo;
    int marginX;
    int marginY;
};

class PictureStateHistory : public ::testing::TestWithParam<HistoryCase>
{
};

TEST_P(PictureStateHistory, FollowsTheStateTable)
{
    const HistoryCase& c = GetParam();
    PictureState state;
    int nextTag = 2;
    for (const char* step = c.steps; *step; ++step)
    {
        switch (*step)
        {
        case 'L':
            state.Load(Tagged(1));
            nextTag = 2;
            break;
        case 'C': state.Change(Tagged(nextTag++)); break;
        case 'B': state.Change(Tagged(nextTag++), 10, 5); break;
        case 'U': state.Undo(); break;
        case 'R': state.Redo(); break;
        case 'S': state.ClearUndo(); break;
        default: FAIL() << "unknown step " << *step;
        }
    }
    EXPECT_EQ(TagOf(state.GetPicture()), c.picture);
    EXPECT_EQ(state.HasPicture(), c.picture >= 0);
    EXPECT_EQ(state.IsModified(), c.modified);
    EXPECT_EQ(state.CanUndo(), c.canUndo);
    EXPECT_EQ(state.CanRedo(), c.canRedo);
    EXPECT_EQ(state.GetMarginX(), c.marginX);
    EXPECT_EQ(state.GetMarginY(), c.marginY);
}

std::string StepsName(const ::testing::TestParamInfo<HistoryCase>& info)
{
    return info.param.steps[0] ? std::string(info.param.steps) : std::string("Nothing");
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Steps, PictureStateHistory, ::testing::Values(
    //          steps     picture modified undo   redo   mx  my
    HistoryCase{"",        -1,    false,   false, false, 0,  0},
    HistoryCase{"U",       -1,    false,   false, false, 0,  0},   // nothing to undo
    HistoryCase{"R",       -1,    false,   false, false, 0,  0},
    HistoryCase{"L",        1,    false,   false, false, 0,  0},
    HistoryCase{"LC",       2,    true,    true,  false, 0,  0},
    HistoryCase{"LCU",      1,    false,   false, true,  0,  0},   // back to the file: not modified
    HistoryCase{"LCUU",     1,    false,   false, true,  0,  0},   // one level only
    HistoryCase{"LCUR",     2,    true,    true,  false, 0,  0},
    HistoryCase{"LCURU",    1,    false,   false, true,  0,  0},
    HistoryCase{"LCC",      3,    true,    true,  false, 0,  0},
    HistoryCase{"LCCU",     2,    true,    false, true,  0,  0},   // the undo copy was itself changed
    HistoryCase{"LCUC",     3,    true,    true,  false, 0,  0},   // a new change drops the redo copy
    HistoryCase{"LCUCR",    3,    true,    true,  false, 0,  0},
    HistoryCase{"LCS",      2,    false,   false, false, 0,  0},   // a save starts a new history
    HistoryCase{"LCSC",     3,    true,    true,  false, 0,  0},
    HistoryCase{"LCSCU",    2,    false,   false, true,  0,  0},
    HistoryCase{"LCUS",     1,    false,   false, false, 0,  0},
    HistoryCase{"LB",       2,    true,    true,  false, 10, 5},
    HistoryCase{"LBC",      3,    true,    true,  false, 10, 5},   // a plain change keeps the margins
    HistoryCase{"LBU",      1,    false,   false, true,  0,  0},   // margins travel with their picture
    HistoryCase{"LBUR",     2,    true,    true,  false, 10, 5},
    HistoryCase{"LBCU",     2,    true,    false, true,  10, 5},
    HistoryCase{"LBL",      1,    false,   false, false, 0,  0}),  // a new picture has no border
    StepsName);
// clang-format on

TEST(PictureState, UndoAndRedoBringBackThePixelsExactly)
{
    wxImage loaded(3, 2);
    for (int i = 0; i < 6; ++i)
        loaded.SetRGB(i % 3, i / 3, static_cast<unsigned char>(i * 40), static_cast<unsigned char>(i), 7);
    const wxImage expected = loaded.Copy();

    PictureState state;
    state.Load(loaded);
    state.Change(loaded.Mirror(true));
    const wxImage changed = state.GetPicture().Copy();
    ASSERT_TRUE(state.Undo());
    ASSERT_EQ(state.GetPicture().GetSize(), wxSize(3, 2));
    EXPECT_EQ(memcmp(state.GetPicture().GetData(), expected.GetData(), 18), 0);
    ASSERT_TRUE(state.Redo());
    EXPECT_EQ(memcmp(state.GetPicture().GetData(), changed.GetData(), 18), 0);
    EXPECT_FALSE(state.Redo());
}

TEST(PictureState, PictureOptionsStayOnThePicture)
{
    PictureState state;
    state.Load(Tagged(1));
    state.SetPictureOption(wxIMAGE_OPTION_QUALITY, 42);
    EXPECT_EQ(state.GetPicture().GetOptionInt(wxIMAGE_OPTION_QUALITY), 42);
    // Setting an option is no change: nothing to undo, not modified.
    EXPECT_FALSE(state.IsModified());
    EXPECT_FALSE(state.CanUndo());
}

} // namespace
