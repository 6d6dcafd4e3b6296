// The X server of the display tests, started before anything reads the environment: the window
// system then finds a display. A window manager runs on it when the environment asks (the
// program's second CTest entry). The program started by the test of a display that goes away
// uses the display it is given.
#include <cstdlib>

#include "support/TestWindowManager.h"
#include "support/XvfbDisplay.h"

CXvfbDisplay g_display(getenv("ORVANE_TEST_DISPLAY_GOES") ? nullptr : "640x480x24");
CTestWindowManager g_windowManager(g_display.Name());
