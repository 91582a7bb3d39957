// The reduction settings' names and labels, described once.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include <wx/arrstr.h>

#include "ops/reduce_settings.h"

namespace {

// Every value that a name parses to has a label and gives that name back;
// no two values share a name or a label.
template <typename T>
void ExpectNamedAndLabelled(T some)
{
    wxString names = SettingNames(some);
    names.Replace(" or ", ", ");
    std::set<std::string> labels;
    size_t count = 0;
    for (const wxString& name : wxSplit(names, ',', '\0'))
    {
        const wxString trimmed = wxString(name).Trim(false);
        T value;
        ASSERT_TRUE(ParseSetting(trimmed, value)) << trimmed;
        EXPECT_EQ(wxString(SettingName(value)), trimmed);
        EXPECT_STRNE(SettingLabel(value), "") << trimmed;
        EXPECT_TRUE(labels.insert(SettingLabel(value)).second) << trimmed;
        ++count;
    }
    EXPECT_GE(count, 2u) << names;
}

TEST(ReduceSettings, EveryMatchingAndDiffusionHasANameAndALabel)
{
    ExpectNamedAndLabelled(kDefaultColorMatching);
    ExpectNamedAndLabelled(kDefaultDitherMethod);
}

} // namespace
