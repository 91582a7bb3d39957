// The converter's expansion of * and ? in its file arguments.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <wx/string.h>

#include "cli/wildcards.h"
#include "temp_dir.h"

using pictorn_test::TempDir;

namespace {

// Each test gets its own small PIC folder, passes an argument list through ExpandWildcards and
// compares the whole resulting list, so order and untouched arguments count as much as the
// matches.
class Wildcards : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (const char* name : {"tank.lbm", "Jeep.LBM", "apc.lbm", "apc.png", "b1.lbm", "b22.lbm", ".hidden.lbm"})
            dir.Write(std::string("PIC/") + name, "x");
        // A folder whose name fits *.lbm, so only its being a folder can keep it out of the
        // results.
        dir.Mkdir("PIC/sub.lbm");
        pic = wxString(dir.path) + "/PIC/";
    }

    // The list is taken by value: ExpandWildcards rewrites this copy in place, and the caller's
    // own list stays as it was for comparison.
    std::vector<wxString> Run(std::vector<wxString> args, bool ignoreCase, bool expectOk = true)
    {
        wxString error;
        EXPECT_EQ(ExpandWildcards(args, ignoreCase, error), expectOk) << error;
        lastError = error;
        return args;
    }

    TempDir dir;
    wxString pic;
    wxString lastError;
};

TEST_F(Wildcards, StarMatchesFilesSortedAndKeepsTheOtherArguments)
{
    const std::vector<wxString> got = Run({"pictorn-convert", "--check", pic + "*.lbm", "out"}, false);
    const std::vector<wxString> want = {"pictorn-convert", "--check", pic + "apc.lbm", pic + "b1.lbm",
                                        pic + "b22.lbm", pic + "tank.lbm", "out"};
    EXPECT_EQ(got, want); // no folder, no hidden file, no other case
}

TEST_F(Wildcards, IgnoringCaseMatchesAndSortsWithoutIt)
{
    const std::vector<wxString> got = Run({"p", pic + "*.lbm"}, true);
    // Jeep.LBM falls between b22 and tank; in plain character order its capital J would come
    // first.
    const std::vector<wxString> want = {"p", pic + "apc.lbm", pic + "b1.lbm", pic + "b22.lbm", pic + "Jeep.LBM",
                                        pic + "tank.lbm"};
    EXPECT_EQ(got, want);
}

TEST_F(Wildcards, QuestionMarkIsOneCharacter)
{
    // b22.lbm is left out because it has two characters where the pattern has one.
    const std::vector<wxString> want = {"p", pic + "b1.lbm"};
    EXPECT_EQ(Run({"p", pic + "b?.lbm"}, false), want);
    const std::vector<wxString> both = {"p", pic + "apc.lbm", pic + "apc.png"};
    EXPECT_EQ(Run({"p", pic + "apc.???"}, false), both);
}

TEST_F(Wildcards, OptionsAndPlainNamesAreLeftAlone)
{
    // "-x*" holds a star but starts with a dash, and missing.lbm names no file but has no
    // wildcard, so neither is an error.
    const std::vector<wxString> args = {"p", "--crop=1,2,3,4", "-x*", pic + "missing.lbm", "plain"};
    EXPECT_EQ(Run(args, false), args);
}

TEST_F(Wildcards, APatternThatMatchesNothingIsAnErrorNamingIt)
{
    const std::vector<wxString> args = {"p", pic + "*.lbm", pic + "*.gif"};
    // *.lbm does match, yet it comes back unexpanded: one failing pattern leaves the whole list
    // unchanged.
    EXPECT_EQ(Run(args, false, false), args);
    EXPECT_EQ(lastError, "no file matches \"" + pic + "*.gif\"");
    Run({"p", wxString(dir.path) + "/NOPE/*.lbm"}, false, false);
    Run({"p", wxString(dir.path) + "/P*C/tank.lbm"}, false, false); // only the name part is a pattern
}

} // namespace
