// The system's own window classes (dialogs, menus, the standard and common controls) exist before
// any program code runs, as on Windows; they are registered on first need.
#include <mutex>

#include "UserPrivate.h"

void UserRegisterDialogClass();
void UserRegisterMenuClass();
void UserRegisterButtonClass();
void UserRegisterStaticClass();
void UserRegisterEditClass();
void UserRegisterListBoxClass();
void UserRegisterComboBoxClass();
void UserRegisterScrollBarClass();
void UserRegisterTrackbarClass();
void UserRegisterUpDownClass();
void UserRegisterProgressClass();
void UserRegisterToolTipClass();

void UserRegisterControlClass(LPCWSTR name, WNDPROC proc, UINT style, int wndExtra, LPCWSTR cursor) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  wc.style = CS_GLOBALCLASS | style;
  wc.lpfnWndProc = proc;
  wc.cbWndExtra = wndExtra;
  wc.hCursor = LoadCursorW(nullptr, cursor);
  wc.lpszClassName = name;
  RegisterClassExW(&wc);
}

void UserEnsureSystemClasses() {
  static std::once_flag once;
  std::call_once(once, [] {
    UserRegisterDialogClass();
    UserRegisterMenuClass();
    UserRegisterButtonClass();
    UserRegisterStaticClass();
    UserRegisterEditClass();
    UserRegisterListBoxClass();
    UserRegisterComboBoxClass();
    UserRegisterScrollBarClass();
    UserRegisterTrackbarClass();
    UserRegisterUpDownClass();
    UserRegisterProgressClass();
    UserRegisterToolTipClass();
  });
}
