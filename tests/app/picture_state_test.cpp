// The picture state on its own, without a window: the history of steps, the
// modified mark, the memory budget and the margins that travel with each
// picture.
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
    // B: a change that adds a 10 x 5 border; U: Undo; R: Redo; S: a save;
    // N: the picture is in no file (a pasted one).
    const char* steps;
    int picture; // the tag of the picture at the end, -1 for none
    bool modified;
    int undos; // how many steps Undo can take back
    int redos;
    int marginX;
    int marginY;
};

class PictureStateHistory : public ::testing::TestWithParam<HistoryCase>
{
};

TEST_P(PictureStateHistory, FollowsTheSteps)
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
        case 'C': state.Change(Tagged(nextTag++), "Change"); break;
        case 'B': state.Change(Tagged(nextTag++), 10, 5, "Border"); break;
        case 'U': state.Undo(); break;
        case 'R': state.Redo(); break;
        case 'S': state.MarkSaved(); break;
        case 'N': state.MarkUnsaved(); break;
        default: FAIL() << "unknown step " << *step;
        }
    }
    EXPECT_EQ(TagOf(state.GetPicture()), c.picture);
    EXPECT_EQ(state.HasPicture(), c.picture >= 0);
    EXPECT_EQ(state.IsModified(), c.modified);
    EXPECT_EQ(state.UndoCount(), size_t(c.undos));
    EXPECT_EQ(state.RedoCount(), size_t(c.redos));
    EXPECT_EQ(state.CanUndo(), c.undos > 0);
    EXPECT_EQ(state.CanRedo(), c.redos > 0);
    EXPECT_EQ(state.GetMarginX(), c.marginX);
    EXPECT_EQ(state.GetMarginY(), c.marginY);
}

std::string StepsName(const ::testing::TestParamInfo<HistoryCase>& info)
{
    return info.param.steps[0] ? std::string(info.param.steps) : std::string("Nothing");
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Steps, PictureStateHistory, ::testing::Values(
    //          steps          picture modified undo redo mx  my
    HistoryCase{"",             -1,    false,   0,   0,   0,  0},
    HistoryCase{"U",            -1,    false,   0,   0,   0,  0},   // nothing to undo
    HistoryCase{"R",            -1,    false,   0,   0,   0,  0},
    HistoryCase{"C",            -1,    false,   0,   0,   0,  0},   // nothing to change
    HistoryCase{"L",             1,    false,   0,   0,   0,  0},
    HistoryCase{"LC",            2,    true,    1,   0,   0,  0},
    HistoryCase{"LCU",           1,    false,   0,   1,   0,  0},   // back to the file: not modified
    HistoryCase{"LCUU",          1,    false,   0,   1,   0,  0},
    HistoryCase{"LCUR",          2,    true,    1,   0,   0,  0},
    HistoryCase{"LCURU",         1,    false,   0,   1,   0,  0},
    HistoryCase{"LCC",           3,    true,    2,   0,   0,  0},
    HistoryCase{"LCCU",          2,    true,    1,   1,   0,  0},
    HistoryCase{"LCCUU",         1,    false,   0,   2,   0,  0},   // many steps back to the file
    HistoryCase{"LCCCUUURRR",    4,    true,    3,   0,   0,  0},
    HistoryCase{"LCCUUR",        2,    true,    1,   1,   0,  0},
    HistoryCase{"LCUC",          3,    true,    1,   0,   0,  0},   // a new change drops the redo steps
    HistoryCase{"LCCUUC",        4,    true,    1,   0,   0,  0},
    HistoryCase{"LCUCR",         3,    true,    1,   0,   0,  0},
    HistoryCase{"LCS",           2,    false,   1,   0,   0,  0},   // a save keeps the history
    HistoryCase{"LCSU",          1,    true,    0,   1,   0,  0},   // the file holds the change now
    HistoryCase{"LCSUR",         2,    false,   1,   0,   0,  0},   // back to what was saved
    HistoryCase{"LCSC",          3,    true,    2,   0,   0,  0},
    HistoryCase{"LCSCU",         2,    false,   1,   1,   0,  0},
    HistoryCase{"LCUS",          1,    false,   0,   1,   0,  0},
    HistoryCase{"LCUSR",         2,    true,    1,   0,   0,  0},
    HistoryCase{"LB",            2,    true,    1,   0,   10, 5},
    HistoryCase{"LBC",           3,    true,    2,   0,   10, 5},   // a plain change keeps the margins
    HistoryCase{"LBU",           1,    false,   0,   1,   0,  0},   // margins travel with their picture
    HistoryCase{"LBUR",          2,    true,    1,   0,   10, 5},
    HistoryCase{"LBCU",          2,    true,    1,   1,   10, 5},
    HistoryCase{"LBCUU",         1,    false,   0,   2,   0,  0},
    HistoryCase{"LBCUUR",        2,    true,    1,   1,   10, 5},
    HistoryCase{"LBL",           1,    false,   0,   0,   0,  0},   // a new picture has no border or history
    HistoryCase{"LN",            1,    true,    0,   0,   0,  0},   // pasted: unsaved from the start
    HistoryCase{"LNCU",          1,    true,    0,   1,   0,  0},   // no step leads back to a file
    HistoryCase{"LNCS",          2,    false,   1,   0,   0,  0},
    HistoryCase{"LNL",           1,    false,   0,   0,   0,  0}),  // one opened from a file is saved
    StepsName);
// clang-format on

TEST(PictureState, NamesTheStepsUndoAndRedoWouldTake)
{
    PictureState state;
    state.Load(Tagged(1));
    EXPECT_EQ(state.UndoName(), "");
    EXPECT_EQ(state.RedoName(), "");
    state.Change(Tagged(2), "Flip horizontal");
    state.Change(Tagged(3), 30, 15, "Resize");
    EXPECT_EQ(state.UndoName(), "Resize");
    state.Undo();
    EXPECT_EQ(state.UndoName(), "Flip horizontal");
    EXPECT_EQ(state.RedoName(), "Resize");
    state.Undo();
    EXPECT_EQ(state.UndoName(), "");
    EXPECT_EQ(state.RedoName(), "Flip horizontal");
    state.Redo();
    EXPECT_EQ(state.RedoName(), "Resize");
}

TEST(PictureState, HoldsManySteps)
{
    PictureState state;
    state.Load(Tagged(0));
    for (int tag = 1; tag <= 150; ++tag)
        state.Change(Tagged(tag), "Change");
    EXPECT_EQ(state.GetDroppedSteps(), 0);
    for (int tag = 149; tag >= 0; --tag)
    {
        ASSERT_TRUE(state.Undo());
        ASSERT_EQ(TagOf(state.GetPicture()), tag);
    }
    EXPECT_FALSE(state.IsModified());
    for (int tag = 1; tag <= 150; ++tag)
    {
        ASSERT_TRUE(state.Redo());
        ASSERT_EQ(TagOf(state.GetPicture()), tag);
    }
}

// Pictures of 10 x 10 pixels, 300 bytes each, under a budget of 1000 bytes:
// three steps fit.
TEST(PictureState, DropsTheOldestStepsBeyondTheBudget)
{
    const auto picture = [](int tag) {
        wxImage image(10, 10);
        image.SetRGB(0, 0, static_cast<unsigned char>(tag), 0, 0);
        return image;
    };
    PictureState state;
    EXPECT_GT(state.GetHistoryBudget(), size_t(0));
    state.SetHistoryBudget(1000);
    state.Load(picture(0));
    for (int tag = 1; tag <= 3; ++tag)
    {
        state.Change(picture(tag), "Change");
        EXPECT_EQ(state.GetDroppedSteps(), 0);
    }
    state.Change(picture(4), "Change");
    EXPECT_EQ(state.GetDroppedSteps(), 1);
    EXPECT_EQ(state.UndoCount(), 3u);
    // The newest three steps are there; the opened picture is gone.
    for (int tag = 3; tag >= 1; --tag)
    {
        ASSERT_TRUE(state.Undo());
        EXPECT_EQ(TagOf(state.GetPicture()), tag);
        EXPECT_EQ(state.GetDroppedSteps(), 0);
    }
    EXPECT_FALSE(state.Undo());
    // Nothing reaches the opened picture any more: modified all the way.
    EXPECT_TRUE(state.IsModified());

    // A lowered budget keeps at least the newest step, however large.
    state.SetHistoryBudget(10);
    EXPECT_EQ(state.UndoCount() + state.RedoCount(), 1u);
    state.Change(picture(7), "Change");
    EXPECT_EQ(state.UndoCount(), 1u);
    EXPECT_EQ(state.RedoCount(), 0u);
    ASSERT_TRUE(state.Undo());
    EXPECT_EQ(TagOf(state.GetPicture()), 1);
}

TEST(PictureState, UndoAndRedoBringBackThePixelsExactly)
{
    wxImage loaded(3, 2);
    for (int i = 0; i < 6; ++i)
        loaded.SetRGB(i % 3, i / 3, static_cast<unsigned char>(i * 40), static_cast<unsigned char>(i), 7);
    const wxImage expected = loaded.Copy();

    PictureState state;
    state.Load(loaded);
    state.Change(loaded.Mirror(true), "Flip horizontal");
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
