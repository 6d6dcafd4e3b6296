#include "UserPrivate.h"

void UserRegisterTrackbarClass() {}
#include "CommCtrl.h"

// The common-control classes are registered with the system classes; nothing to do here.
void WINAPI InitCommonControls() {}
BOOL WINAPI InitCommonControlsEx(const INITCOMMONCONTROLSEX*) { return TRUE; }
