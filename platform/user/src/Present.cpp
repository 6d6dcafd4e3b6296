// Presentation when headless: nothing to show, surfaces are the only output.
#include "UserPrivate.h"

#if !ORVANE_USER_SDL
void UserPresentWindow(HWND) {}
void UserPresentDestroy(CUserWindow*) {}
bool UserPresentPump() { return false; }
#endif
