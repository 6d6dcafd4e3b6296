// The Options dialog: OK, Cancel and the (hidden) third button; the page tree and the pages are
// made in code beside them.
132 DIALOGEX 0, 0, 364, 322
STYLE DS_SETFONT | DS_FIXEDSYS | DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU
CAPTION "Options"
FONT 8, "MS Shell Dlg", 400, 0, 1
BEGIN
  CONTROL "OK", 1053, "Button", BS_PUSHBUTTON | WS_TABSTOP, 196, 300, 50, 15
  CONTROL "Cancel", 1054, "Button", BS_PUSHBUTTON | WS_TABSTOP, 252, 300, 50, 15
  CONTROL "Reset to Default", 1178, "Button", BS_PUSHBUTTON | WS_TABSTOP, 11, 300, 60, 15
END
