#include "UserPrivate.h"

void UserRegisterComboBoxClass() {}

BOOL WINAPI GetComboBoxInfo(HWND, PCOMBOBOXINFO) { return FALSE; }
