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

// Duration setting, not resized in code: label 10043, edit 10044 with its spin 10042, OK, Cancel
// (placed by the dialog).
10041 DIALOGEX 0, 0, 178, 75
STYLE DS_SETFONT | DS_FIXEDSYS | WS_POPUP | WS_SYSMENU
FONT 8, "MS Shell Dlg", 400, 0, 1
BEGIN
  CONTROL "Duration (seconds):", 10043, "Static", SS_LEFT, 14, 30, 70, 12
  CONTROL "", 10044, "Edit", WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 94, 30, 48, 14
  CONTROL "", 10042, "msctls_updown32", 0, 142, 30, 12, 14
  CONTROL "OK", 1, "Button", BS_DEFPUSHBUTTON | WS_TABSTOP, 34, 52, 50, 14
  CONTROL "Cancel", 2, "Button", BS_PUSHBUTTON | WS_TABSTOP, 94, 52, 50, 14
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

// Options: OK, Cancel and "Reset to Default"; the page tree (32779) and the four pages are made
// and placed by the dialog.
32777 DIALOGEX 0, 0, 363, 272
STYLE DS_SETFONT | DS_FIXEDSYS | WS_POPUP | WS_CAPTION | WS_SYSMENU
CAPTION "Options"
FONT 8, "MS Shell Dlg", 400, 0, 1
BEGIN
  CONTROL "OK", 1, "Button", BS_DEFPUSHBUTTON | WS_TABSTOP, 190, 250, 50, 14
  CONTROL "Cancel", 2, "Button", BS_PUSHBUTTON | WS_TABSTOP, 246, 250, 50, 14
  CONTROL "Reset to Default", 32778, "Button", BS_PUSHBUTTON | WS_TABSTOP, 10, 250, 70, 14
END

// Options page: default display area. Placed in code; group frames come last so that they lie
// under the controls they frame.
32781 DIALOGEX 0, 0, 220, 200
STYLE DS_SETFONT | DS_FIXEDSYS | DS_CONTROL | WS_CHILD
FONT 8, "MS Shell Dlg", 400, 0, 1
BEGIN
  CONTROL "", 32783, "Static", SS_LEFT, 12, 28, 120, 16
  CONTROL "", 32784, "Static", SS_LEFT, 12, 52, 120, 16
  CONTROL "", 32785, "Static", SS_LEFT, 12, 76, 120, 16
  CONTROL "", 32786, "ComboBox", CBS_DROPDOWN | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS | WS_TABSTOP, 130, 28, 78, 100
  CONTROL "", 32787, "Edit", ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 130, 52, 46, 16
  CONTROL "", 32789, "msctls_updown32", 0, 176, 52, 13, 16
  CONTROL "", 32788, "Edit", ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 130, 76, 46, 16
  CONTROL "", 32790, "msctls_updown32", 0, 176, 76, 13, 16
  CONTROL "", 32791, "Button", BS_PUSHBUTTON, 192, 62, 12, 12
  CONTROL "", 32782, "Button", BS_GROUPBOX, 1, 8, 216, 95
END

// Options page: durations. Placed in code.
32797 DIALOGEX 0, 0, 220, 200
STYLE DS_SETFONT | DS_FIXEDSYS | DS_CONTROL | WS_CHILD
FONT 8, "MS Shell Dlg", 400, 0, 1
BEGIN
  CONTROL "", 32799, "Static", SS_LEFT, 14, 28, 50, 16
  CONTROL "", 32802, "Edit", ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 70, 28, 33, 16
  CONTROL "", 32803, "msctls_updown32", 0, 103, 28, 13, 16
  CONTROL "", 32804, "Static", SS_LEFT, 124, 28, 46, 16
  CONTROL "", 32800, "Static", SS_LEFT, 14, 52, 50, 16
  CONTROL "", 32807, "Edit", ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 70, 52, 33, 16
  CONTROL "", 32808, "msctls_updown32", 0, 103, 52, 13, 16
  CONTROL "", 32805, "Static", SS_LEFT, 124, 52, 46, 16
  CONTROL "", 32801, "Static", SS_LEFT, 14, 76, 50, 16
  CONTROL "", 32809, "Edit", ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 70, 76, 33, 16
  CONTROL "", 32810, "msctls_updown32", 0, 103, 76, 13, 16
  CONTROL "", 32806, "Static", SS_LEFT, 124, 76, 46, 16
  CONTROL "", 32798, "Button", BS_GROUPBOX, 1, 8, 216, 95
END

// Options page: advanced settings. Placed in code.
32811 DIALOGEX 0, 0, 220, 200
STYLE DS_SETFONT | DS_FIXEDSYS | DS_CONTROL | WS_CHILD
FONT 8, "MS Shell Dlg", 400, 0, 1
BEGIN
  CONTROL "", 32813, "Edit", ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 10, 24, 180, 14
  CONTROL "...", 32814, "Button", BS_PUSHBUTTON | WS_TABSTOP, 194, 24, 14, 14
  CONTROL "", 32816, "Button", BS_AUTOCHECKBOX | WS_TABSTOP, 10, 72, 198, 14
  CONTROL "", 32817, "ComboBox", CBS_DROPDOWN | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS | WS_TABSTOP, 10, 90, 198, 100
  CONTROL "", 32819, "Button", BS_AUTOCHECKBOX | WS_TABSTOP, 10, 142, 150, 14
  CONTROL "", 32820, "Static", SS_LEFT, 10, 160, 40, 16
  CONTROL "", 32821, "Edit", ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 50, 160, 17, 16
  CONTROL "", 32822, "msctls_updown32", 0, 67, 160, 10, 16
  CONTROL "", 32823, "Static", SS_LEFT, 84, 160, 36, 16
  CONTROL "", 32812, "Button", BS_GROUPBOX, 1, 8, 216, 40
  CONTROL "", 32815, "Button", BS_GROUPBOX, 1, 58, 216, 60
  CONTROL "", 32818, "Button", BS_GROUPBOX, 1, 128, 216, 54
END

// Options page: watermark. The opacity slider (32913) is made by the page; all is placed in code.
32894 DIALOGEX 0, 0, 220, 200
STYLE DS_SETFONT | DS_FIXEDSYS | DS_CONTROL | WS_CHILD
FONT 8, "MS Shell Dlg", 400, 0, 1
BEGIN
  CONTROL "", 32895, "Button", BS_AUTOCHECKBOX | WS_TABSTOP, 1, 12, 130, 10
  CONTROL "", 32896, "Static", SS_LEFT, 1, 28, 60, 14
  CONTROL "", 32897, "Edit", ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 62, 28, 130, 14
  CONTROL "...", 32898, "Button", BS_PUSHBUTTON | WS_TABSTOP, 196, 28, 14, 14
  CONTROL "", 32900, "Button", BS_PUSHBUTTON, 26, 66, 14, 14
  CONTROL "", 32901, "Button", BS_PUSHBUTTON, 42, 66, 14, 14
  CONTROL "", 32902, "Button", BS_PUSHBUTTON, 58, 66, 14, 14
  CONTROL "", 32903, "Button", BS_PUSHBUTTON, 26, 82, 14, 14
  CONTROL "", 32904, "Button", BS_PUSHBUTTON, 42, 82, 14, 14
  CONTROL "", 32905, "Button", BS_PUSHBUTTON, 58, 82, 14, 14
  CONTROL "", 32906, "Button", BS_PUSHBUTTON, 26, 98, 14, 14
  CONTROL "", 32907, "Button", BS_PUSHBUTTON, 42, 98, 14, 14
  CONTROL "", 32908, "Button", BS_PUSHBUTTON, 58, 98, 14, 14
  CONTROL "", 32909, "Static", SS_LEFT, 140, 58, 70, 62
  CONTROL "", 32911, "Static", SS_RIGHT, 100, 164, 22, 10
  CONTROL "", 32912, "Static", SS_LEFT, 140, 140, 70, 54
  CONTROL "", 32899, "Button", BS_GROUPBOX, 1, 50, 216, 76
  CONTROL "", 32910, "Button", BS_GROUPBOX, 1, 132, 216, 66
END
