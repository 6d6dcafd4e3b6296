#include "UserPrivate.h"

void UserRegisterButtonClass() {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  wc.style = CS_GLOBALCLASS | CS_DBLCLKS | CS_PARENTDC;
  wc.lpfnWndProc = DefWindowProcW;
  wc.lpszClassName = u"Button";
  RegisterClassExW(&wc);
}
