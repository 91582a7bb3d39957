// The real Save As dialog, driven as the user drives its filter list.
#include <gtest/gtest.h>
#include <wx/filename.h>

#include "app/save_dialog.h"

namespace {

TEST(SaveAsDialog, ProposedNameFollowsTheFilter)
{
    const wxString folder = wxFileName::GetTempDir();
    SaveAsDialog dialog(nullptr, folder, "tank-photo");
    EXPECT_EQ(dialog.GetDirectory(), folder);
    EXPECT_EQ(dialog.GetFilterIndex(), 0);
    EXPECT_TRUE(dialog.GetCurrentName() == "tank-photo" || dialog.GetCurrentName() == "tank-photo.lbm")
        << dialog.GetCurrentName();

    const struct
    {
        int filter;
        const char* name;
    } steps[] = {{2, "tank-photo.png"}, {3, "tank-photo.jpg"}, {0, "tank-photo.lbm"}, {4, "tank-photo.tif"}};
    dialog.SetFilename("tank-photo.lbm");
    for (const auto& step : steps)
    {
        dialog.SetFilterIndex(step.filter);
        EXPECT_EQ(dialog.GetCurrentName(), step.name) << "filter " << step.filter;
    }

    // A name the user typed with an extension of another kind stays.
    dialog.SetFilename("tank.jpeg");
    dialog.SetFilterIndex(2);
    EXPECT_EQ(dialog.GetCurrentName(), "tank.jpeg");
}

} // namespace
