// The mouse wheel through the X server's test extension: the toolkit's
// input simulator has no wheel. Kept apart, since X11's macros (None,
// Status, ...) clash with the names of the other headers.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include "gui_test_support.h"

bool pictorn_test::FakeWheelNotch(bool up)
{
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return false;
    // Buttons 4 and 5 are the wheel turned up and down.
    const unsigned int button = up ? 4 : 5;
    XTestFakeButtonEvent(display, button, True, 0);
    XTestFakeButtonEvent(display, button, False, 0);
    XFlush(display);
    XCloseDisplay(display);
    return true;
}
