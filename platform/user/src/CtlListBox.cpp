#include "UserPrivate.h"

void UserRegisterListBoxClass() {}

DWORD WINAPI GetListBoxInfo(HWND) { return 0; }
