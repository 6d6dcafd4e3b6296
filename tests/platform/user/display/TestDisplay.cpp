// The X server of the display tests, started before anything reads the environment: the window
// system then finds a display.
#include "support/XvfbDisplay.h"

CXvfbDisplay g_display("640x480x24");
