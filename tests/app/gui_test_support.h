// What the GUI test main offers the tests.
#pragma once

#include <wx/string.h>

namespace pictorn_test {

// How many warnings and critical messages GTK and GLib have written so far.
int GtkWarningCount();

// The settings file the tests use in place of the user's own.
wxString ConfigFile();

// One notch of the mouse wheel where the pointer is, sent through the X
// server as a real mouse sends it. False without a display.
bool FakeWheelNotch(bool up);

} // namespace pictorn_test
