// Dialog templates of OrvaneMontrix, in dialog units. Where only a size is known the controls
// are left to the dialog's own code.

// Load progress: status static 32776 above progress bar 32775, below the 30-px title band.
32774 DIALOGEX 0, 0, 331, 62
STYLE DS_SETFONT | DS_FIXEDSYS | WS_POPUP | WS_SYSMENU
FONT 8, "MS Shell Dlg", 400, 0, 1
BEGIN
  CONTROL "", 32776, "Static", SS_LEFT, 10, 22, 311, 10
  CONTROL "", 32775, "msctls_progress32", WS_BORDER, 10, 38, 311, 10
END

// Custom message box: icon placeholder 319, message 317 and seven buttons (placed by the dialog;
// in this order the first shown button is the leftmost one and takes the focus).
316 DIALOGEX 0, 0, 314, 85
STYLE DS_SETFONT | DS_FIXEDSYS | WS_POPUP | WS_SYSMENU
FONT 8, "MS Shell Dlg", 400, 0, 1
BEGIN
  CONTROL "", 319, "Static", SS_LEFT, 10, 20, 32, 32
  CONTROL "", 317, "Static", SS_LEFT, 50, 20, 254, 36
  CONTROL "OK", 1, "Button", BS_DEFPUSHBUTTON | WS_TABSTOP, 202, 64, 50, 14
  CONTROL "Yes", 6, "Button", BS_PUSHBUTTON | WS_TABSTOP, 147, 64, 50, 14
  CONTROL "No", 7, "Button", BS_PUSHBUTTON | WS_TABSTOP, 202, 64, 50, 14
  CONTROL "Abort", 3, "Button", BS_PUSHBUTTON | WS_TABSTOP, 147, 64, 50, 14
  CONTROL "Retry", 4, "Button", BS_PUSHBUTTON | WS_TABSTOP, 202, 64, 50, 14
  CONTROL "Ignore", 5, "Button", BS_PUSHBUTTON | WS_TABSTOP, 257, 64, 50, 14
  CONTROL "Cancel", 2, "Button", BS_PUSHBUTTON | WS_TABSTOP, 257, 64, 50, 14
END

// Duration setting, not resized in code.
10041 DIALOGEX 0, 0, 178, 75
STYLE DS_SETFONT | DS_FIXEDSYS | WS_POPUP | WS_SYSMENU
FONT 8, "MS Shell Dlg", 400, 0, 1
BEGIN
END

// Popup placed and sized by its owner.
32827 DIALOGEX 0, 0, 309, 176
STYLE WS_POPUP | WS_SYSMENU | DS_SETFONT | DS_FIXEDSYS
FONT 8, "MS Shell Dlg", 400, 0, 1
BEGIN
END

// Popup whose size is replaced when shown.
33888 DIALOGEX 0, 0, 309, 176
STYLE WS_POPUP | WS_SYSMENU | DS_SETFONT | DS_FIXEDSYS
FONT 8, "MS Shell Dlg", 400, 0, 1
BEGIN
END

// Rename track.
10039 DIALOGEX 0, 0, 135, 75
STYLE DS_SETFONT | DS_FIXEDSYS | WS_POPUP | WS_SYSMENU
FONT 8, "MS Shell Dlg", 400, 0, 1
BEGIN
  CONTROL "", 10040, "Edit", WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 14, 28, 106, 14
  CONTROL "OK", 1, "Button", BS_DEFPUSHBUTTON | WS_TABSTOP, 14, 52, 50, 14
  CONTROL "Cancel", 2, "Button", BS_PUSHBUTTON | WS_TABSTOP, 70, 52, 50, 14
END

// Caption edit options: the popup drops the caption and modal frame when created.
361 DIALOGEX 0, 0, 231, 255
STYLE WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SHELLFONT
CAPTION "Dialog"
FONT 8, "MS Shell Dlg", 400, 0, 1
BEGIN
END

// Produce progress.
32857 DIALOGEX 0, 0, 393, 104
STYLE DS_SETFONT | WS_POPUP | WS_SYSMENU
FONT 8, "MS Shell Dlg", 400, 0, 1
BEGIN
  CONTROL "", 32860, "Static", SS_LEFT, 4, 24, 386, 27
  CONTROL "", 32858, "msctls_progress32", 0, 3, 56, 386, 12
  CONTROL "", 32859, "Button", BS_PUSHBUTTON | WS_TABSTOP, 171, 78, 50, 14
  CONTROL "", 32851, "Static", SS_NOTIFY, 223, 82, 166, 8
END

// YouTube sign-in host, fixed size.
33869 DIALOGEX 0, 0, 307, 328
STYLE DS_SETFONT | WS_POPUP | WS_CAPTION | WS_SYSMENU
FONT 8, "MS Shell Dlg", 400, 0, 1
BEGIN
END

// Software update; the caption is set in code.
20013 DIALOGEX 0, 0, 309, 240
STYLE DS_SETFONT | DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU
FONT 8, "MS Shell Dlg", 400, 0, 1
BEGIN
  CONTROL "", 20014, "Static", SS_BITMAP | SS_CENTERIMAGE, 7, 7, 295, 41
  CONTROL "", 20016, "Static", SS_LEFT, 7, 57, 295, 18
  CONTROL "", 20015, "Edit", ES_MULTILINE | ES_READONLY | WS_VSCROLL | WS_BORDER | ES_AUTOVSCROLL, 7, 80, 295, 129
  CONTROL "下载(&D)", 20017, "Button", BS_DEFPUSHBUTTON | WS_TABSTOP, 252, 219, 50, 14
  CONTROL "稍后提醒我", 20018, "Button", BS_PUSHBUTTON | WS_TABSTOP, 178, 219, 66, 14
  CONTROL "忽略(&I)", 20019, "Button", BS_PUSHBUTTON | WS_TABSTOP, 118, 219, 51, 14
END
