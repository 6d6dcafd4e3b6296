// Dialog templates of the dialog-manager tests. The Dlg* classes are registered by the tests.

200 DIALOGEX 10, 20, 200, 100
STYLE DS_SETFONT | WS_POPUP | WS_CAPTION | WS_SYSMENU
CAPTION "Template"
FONT 8, "MS Shell Dlg", 400, 0, 1
BEGIN
  CONTROL "&Name:", 201, "DlgTestStatic", 0, 5, 5, 40, 10
  CONTROL "", 202, "DlgTestEdit", WS_TABSTOP | WS_GROUP, 50, 5, 100, 12
  CONTROL "&Apply", 203, "DlgTestButton", BS_PUSHBUTTON | WS_TABSTOP | WS_GROUP, 5, 80, 40, 14
  CONTROL "OK", 1, "DlgTestButton", BS_DEFPUSHBUTTON | WS_TABSTOP, 50, 80, 40, 14
  CONTROL "Cancel", 2, "DlgTestButton", BS_PUSHBUTTON | WS_TABSTOP, 95, 80, 40, 14
  CONTROL "&Low", 210, "DlgTestButton", BS_AUTORADIOBUTTON | WS_TABSTOP | WS_GROUP, 5, 30, 40, 10
  CONTROL "&High", 211, "DlgTestButton", BS_AUTORADIOBUTTON, 5, 42, 40, 10
  CONTROL "Keys", 220, "DlgTestKeys", WS_TABSTOP | WS_GROUP, 60, 30, 40, 10
END

// A small modal dialog without controls of its own.
300 DIALOGEX 0, 0, 100, 50
STYLE DS_SETFONT | DS_MODALFRAME | DS_CENTER | WS_POPUP | WS_CAPTION | WS_SYSMENU
CAPTION "Modal"
FONT 8, "MS Shell Dlg"
BEGIN
END

// A dialog with a menu bar.
301 DIALOGEX 0, 0, 120, 60
STYLE DS_SETFONT | WS_POPUP | WS_CAPTION | WS_SYSMENU
CAPTION "With menu"
FONT 8, "MS Shell Dlg"
MENU 400
BEGIN
END

400 MENU
BEGIN
  POPUP "&File"
  BEGIN
    MENUITEM "E&xit", 401
  END
END
