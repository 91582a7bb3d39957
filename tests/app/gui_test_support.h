// What the GUI test main offers the tests.
#pragma once

#include <wx/string.h>

namespace pictorn_test {

// How many warnings and critical messages GTK and GLib have written so far.
int GtkWarningCount();

// The settings file the tests use in place of the user's own.
wxString ConfigFile();

} // namespace pictorn_test
