// Runs the main window tests inside a real toolkit application (under Xvfb).
#include <unistd.h>

#include <cstdlib>

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/init.h>

#include "app/pictorn_app.h"
#include "lbm/handlers.h"

wxIMPLEMENT_APP_NO_MAIN(PictornApp);

namespace {

// A toolkit assertion, or a dialog a test did not expect, fails the test
// instead of popping up a window nobody will answer.
void FailOnAssert(const wxString& file, int line, const wxString& func, const wxString& cond,
                  const wxString& msg)
{
    ADD_FAILURE_AT(file.utf8_str(), line) << func << ": " << cond << " " << msg;
}

// A test that waits for a dialog nobody answers would hang the whole run:
// give each test two minutes.
class Watchdog : public ::testing::EmptyTestEventListener
{
    void OnTestStart(const ::testing::TestInfo&) override { alarm(120); }
    void OnTestEnd(const ::testing::TestInfo&) override { alarm(0); }
};

} // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new Watchdog);
    // The sample game folder gives the tests a palette, whatever is installed.
    setenv("PICTORN_GAME_FOLDER", PICTORN_SOURCE_DIR "/examples/warbrace", 1);
    if (!wxEntryStart(argc, argv))
    {
        fprintf(stderr, "cannot start the toolkit (is there a display?)\n");
        return 1;
    }
    wxSetAssertHandler(FailOnAssert);
    // Start-up as the application does it, but without its main window:
    // every test makes its own.
    AddStartupImageHandlers();
    const int result = RUN_ALL_TESTS();
    wxEntryCleanup();
    return result;
}
