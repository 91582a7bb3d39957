// Runs the main window tests inside a real toolkit application (under Xvfb).
#include <unistd.h>

#include <cstdlib>

#include <glib.h>
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/config.h>
#include <wx/fileconf.h>
#include <wx/filename.h>
#include <wx/init.h>

#include "app/pictorn_app.h"
#include "gui_test_support.h"
#include "picture_files/handlers.h"

wxIMPLEMENT_APP_NO_MAIN(PictornApp);

namespace {

// A toolkit assertion, or a dialog a test did not expect, fails the test
// instead of popping up a window nobody will answer.
void FailOnAssert(const wxString& file, int line, const wxString& func, const wxString& cond, const wxString& msg)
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

int gtkWarnings = 0;
wxString configFile;

// Counts GTK's warnings (the help window once wrote some) and writes them
// as GLib would.
GLogWriterOutput CountWarnings(GLogLevelFlags level, const GLogField* fields, gsize count, gpointer data)
{
    if (level & (G_LOG_LEVEL_WARNING | G_LOG_LEVEL_CRITICAL))
        ++gtkWarnings;
    return g_log_writer_default(level, fields, count, data);
}

} // namespace

int pictorn_test::GtkWarningCount()
{
    return gtkWarnings;
}

wxString pictorn_test::ConfigFile()
{
    return configFile;
}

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
    g_log_set_writer_func(CountWarnings, nullptr, nullptr);
    // The tests never touch the settings of whoever runs them: a settings
    // file of their own, and none made up behind their back.
    configFile = wxFileName::CreateTempFileName("pictorn-test-config");
    wxConfigBase::Set(new wxFileConfig("pictorn", wxEmptyString, configFile, wxEmptyString, wxCONFIG_USE_LOCAL_FILE));
    wxConfigBase::DontCreateOnDemand();
    // Start-up as the application does it, but without its main window:
    // every test makes its own.
    AddStartupImageHandlers();
    RegisterAllImageHandlers();
    const int result = RUN_ALL_TESTS();
    delete wxConfigBase::Set(nullptr);
    wxRemoveFile(configFile);
    wxEntryCleanup();
    return result;
}
