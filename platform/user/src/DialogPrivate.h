// Private interface between the dialog manager and the message box.
#pragma once

#include "KernelExtras.h"
#include "UserPrivate.h"
#include "WinResource.h"

// Creates a dialog from a read template. bModal marks it for DialogBox (EndDialog then re-enables
// the owner that DialogBox disabled).
HWND UserCreateDialogFromInfo(HINSTANCE hInstance, const DialogTemplateInfo& info, HWND hWndParent,
                              DLGPROC lpDialogFunc, LPARAM dwInitParam, bool bModal);
// DialogBox on a read template: disables the owner, creates, runs the modal loop, destroys.
// wIdleCode is the WM_ENTERIDLE code (MSGF_DIALOGBOX or MSGF_MESSAGEBOX).
INT_PTR UserDialogBoxFromInfo(HINSTANCE hInstance, const DialogTemplateInfo& info, HWND hWndParent,
                              DLGPROC lpDialogFunc, LPARAM dwInitParam, WPARAM wIdleCode);
// Dialog base units of a font (NULL: the system font): x per the average width of "A..Za..z".
SIZE UserDialogBaseUnits(HFONT hFont);
