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

// Produce wizard, upload page: the video's details; the page lays the controls out itself.
33870 DIALOGEX 0, 0, 424, 260
STYLE DS_SETFONT | DS_CONTROL | WS_CHILD
FONT 8, "MS Shell Dlg", 400, 0, 1
BEGIN
  CONTROL "", 33874, "Static", SS_LEFT, 54, 40, 40, 12
  CONTROL "", 33875, "Edit", ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 150, 40, 200, 12
  CONTROL "", 33872, "Static", SS_LEFT, 54, 70, 40, 12
  CONTROL "", 33877, "Edit", ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 150, 70, 200, 12
  CONTROL "", 33871, "Static", SS_LEFT, 54, 100, 40, 12
  CONTROL "", 33878, "ComboBox", CBS_DROPDOWN | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS | WS_VSCROLL | WS_TABSTOP, 150, 100, 200, 120
  CONTROL "", 33873, "Static", SS_LEFT, 54, 130, 40, 12
  CONTROL "", 33876, "Edit", ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 150, 130, 200, 12
  CONTROL "", 33879, "Button", BS_AUTOCHECKBOX | WS_TABSTOP, 54, 150, 60, 12
  CONTROL "", 33880, "Button", BS_AUTOCHECKBOX | WS_TABSTOP, 130, 150, 200, 12
  CONTROL "", 33881, "Button", BS_AUTOCHECKBOX | WS_TABSTOP, 54, 166, 200, 12
  CONTROL "", 33882, "Button", BS_GROUPBOX, 26, 22, 372, 160
  CONTROL "", 33883, "Static", SS_LEFT, 26, 190, 372, 40
  CONTROL "https://www.youtube.com/t/terms", 33884, "Static", SS_NOTIFY, 26, 236, 372, 12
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

// Produce wizard: Back, Next and Cancel; the pages are made and placed by the wizard.
32829 DIALOGEX 0, 0, 427, 320
STYLE DS_SETFONT | WS_POPUP | WS_SYSMENU
FONT 8, "MS Shell Dlg", 400, 0, 1
BEGIN
  CONTROL "< Back", 32831, "Button", BS_PUSHBUTTON | WS_TABSTOP, 240, 296, 58, 14
  CONTROL "Next >", 32832, "Button", BS_PUSHBUTTON | WS_TABSTOP, 302, 296, 54, 14
  CONTROL "Cancel", 2, "Button", BS_PUSHBUTTON | WS_TABSTOP, 360, 296, 54, 14
END

// Produce wizard, welcome page: output type and format, the summary and Detailed Settings.
// Placed in code.
32830 DIALOGEX 0, 0, 280, 260
STYLE DS_SETFONT | DS_CONTROL | WS_CHILD
FONT 8, "MS Shell Dlg", 400, 0, 1
BEGIN
  CONTROL "", 32848, "Static", SS_LEFT, 0, 24, 280, 12
  CONTROL "", 32833, "Static", SS_LEFT, 26, 60, 100, 12
  CONTROL "", 32834, "ComboBox", CBS_DROPDOWN | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS | WS_VSCROLL | WS_TABSTOP, 120, 60, 134, 100
  CONTROL "", 32835, "Static", SS_LEFT, 26, 78, 100, 12
  CONTROL "", 32836, "ComboBox", CBS_DROPDOWN | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS | WS_VSCROLL | WS_TABSTOP, 120, 78, 134, 100
  CONTROL "", 32837, "Static", SS_LEFT, 26, 114, 100, 12
  CONTROL "", 32838, "Static", SS_RIGHT, 154, 114, 100, 12
  CONTROL "", 32841, "Static", SS_LEFT, 26, 132, 100, 12
  CONTROL "", 32842, "Static", SS_RIGHT, 154, 132, 100, 12
  CONTROL "", 32843, "Static", SS_LEFT, 26, 150, 100, 12
  CONTROL "", 32844, "Static", SS_RIGHT, 154, 150, 100, 12
  CONTROL "", 32845, "Static", SS_LEFT, 26, 168, 100, 12
  CONTROL "", 32846, "Static", SS_RIGHT, 154, 168, 100, 12
  CONTROL "", 32839, "Static", SS_LEFT, 26, 186, 100, 12
  CONTROL "", 32840, "Static", SS_RIGHT, 154, 186, 100, 12
  CONTROL "", 32847, "Button", BS_PUSHBUTTON | WS_TABSTOP, 26, 222, 100, 14
END

// Produce wizard, save page: file name and folder. Placed in code; the frame comes last so that
// it lies under the controls it frames.
32849 DIALOGEX 0, 0, 424, 260
STYLE DS_SETFONT | DS_CONTROL | WS_CHILD
FONT 8, "MS Shell Dlg", 400, 0, 1
BEGIN
  CONTROL "", 32852, "Static", SS_LEFT, 54, 44, 40, 12
  CONTROL "", 32853, "Edit", ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 54, 60, 266, 12
  CONTROL "", 32854, "Static", SS_LEFT, 54, 94, 40, 12
  CONTROL "", 32855, "Edit", ES_AUTOHSCROLL | ES_READONLY | WS_BORDER | WS_TABSTOP, 54, 110, 266, 12
  CONTROL "", 32856, "Button", BS_PUSHBUTTON | WS_TABSTOP, 324, 110, 60, 12
  CONTROL "", 32850, "Button", BS_GROUPBOX, 26, 22, 372, 130
END

// Produce detailed settings: three groups of parameter boxes, the custom size and OK, Cancel.
// Placed in code; the group frames come last.
32869 DIALOGEX 0, 0, 348, 264
STYLE DS_SETFONT | WS_POPUP | WS_SYSMENU
FONT 8, "MS Shell Dlg", 400, 0, 1
BEGIN
  CONTROL "", 32871, "Static", SS_LEFT, 32, 42, 40, 14
  CONTROL "", 32873, "ComboBox", CBS_DROPDOWN | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS | WS_VSCROLL | WS_TABSTOP, 80, 42, 80, 100
  CONTROL "", 32875, "Static", SS_LEFT, 32, 90, 40, 14
  CONTROL "", 32876, "ComboBox", CBS_DROPDOWN | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS | WS_VSCROLL | WS_TABSTOP, 80, 90, 80, 100
  CONTROL "", 32877, "Static", SS_LEFT, 180, 90, 40, 14
  CONTROL "", 32878, "ComboBox", CBS_DROPDOWN | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS | WS_VSCROLL | WS_TABSTOP, 230, 90, 80, 100
  CONTROL "", 33898, "Edit", ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 230, 108, 32, 12
  CONTROL "", 33900, "Static", SS_CENTER, 262, 108, 16, 12
  CONTROL "", 33899, "Edit", ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 278, 108, 32, 12
  CONTROL "", 32879, "Static", SS_LEFT, 32, 122, 40, 14
  CONTROL "", 32880, "ComboBox", CBS_DROPDOWN | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS | WS_VSCROLL | WS_TABSTOP, 80, 122, 80, 100
  CONTROL "", 32881, "Static", SS_LEFT, 180, 122, 40, 14
  CONTROL "", 32882, "ComboBox", CBS_DROPDOWN | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS | WS_VSCROLL | WS_TABSTOP, 230, 122, 80, 100
  CONTROL "", 32884, "Static", SS_LEFT, 32, 170, 40, 14
  CONTROL "", 32885, "ComboBox", CBS_DROPDOWN | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS | WS_VSCROLL | WS_TABSTOP, 80, 170, 80, 100
  CONTROL "", 32886, "Static", SS_LEFT, 180, 170, 40, 14
  CONTROL "", 32887, "ComboBox", CBS_DROPDOWN | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS | WS_VSCROLL | WS_TABSTOP, 230, 170, 80, 100
  CONTROL "", 32888, "Static", SS_LEFT, 32, 202, 40, 14
  CONTROL "", 32889, "ComboBox", CBS_DROPDOWN | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS | WS_VSCROLL | WS_TABSTOP, 80, 202, 80, 100
  CONTROL "", 32890, "Static", SS_LEFT, 180, 202, 40, 14
  CONTROL "", 32891, "ComboBox", CBS_DROPDOWN | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS | WS_VSCROLL | WS_TABSTOP, 230, 202, 80, 100
  CONTROL "OK", 32892, "Button", BS_DEFPUSHBUTTON | WS_TABSTOP, 236, 240, 42, 14
  CONTROL "Cancel", 32893, "Button", BS_PUSHBUTTON | WS_TABSTOP, 288, 240, 42, 14
  CONTROL "", 32870, "Button", BS_GROUPBOX, 16, 30, 316, 36
  CONTROL "", 32874, "Button", BS_GROUPBOX, 16, 76, 316, 72
  CONTROL "", 32883, "Button", BS_GROUPBOX, 16, 156, 316, 72
END

// Produce dimension warning: the message and Continue, Cancel. Placed in code.
33890 DIALOGEX 0, 0, 333, 154
STYLE DS_SETFONT | WS_POPUP | WS_SYSMENU
FONT 8, "MS Shell Dlg", 400, 0, 1
BEGIN
  CONTROL "", 33897, "Static", SS_LEFT, 16, 30, 300, 80
  CONTROL "Continue", 33894, "Button", BS_DEFPUSHBUTTON | WS_TABSTOP, 200, 126, 50, 14
  CONTROL "Cancel", 33895, "Button", BS_PUSHBUTTON | WS_TABSTOP, 266, 126, 50, 14
END

// Export project as zip: the label, the path with its browse button, the check box, OK and
// Cancel. The dialog moves its controls below the title band when it is first sized.
10026 DIALOGEX 0, 0, 280, 103
STYLE DS_SETFONT | WS_POPUP | WS_SYSMENU
FONT 8, "MS Shell Dlg", 400, 0, 1
BEGIN
  CONTROL "", 10030, "Static", SS_LEFT, 8, 6, 264, 10
  CONTROL "", 10028, "Edit", ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 8, 18, 236, 12
  CONTROL "...", 10031, "Button", BS_PUSHBUTTON | WS_TABSTOP, 248, 18, 24, 12
  CONTROL "", 10029, "Button", BS_AUTOCHECKBOX | WS_TABSTOP, 8, 38, 264, 10
  CONTROL "OK", 1, "Button", BS_DEFPUSHBUTTON | WS_TABSTOP, 166, 62, 50, 14
  CONTROL "Cancel", 2, "Button", BS_PUSHBUTTON | WS_TABSTOP, 222, 62, 50, 14
END

// Import a zipped project: archive and destination with their browse buttons, the check box, OK
// and Cancel. Moved below the title band like the export dialog.
10027 DIALOGEX 0, 0, 280, 137
STYLE DS_SETFONT | WS_POPUP | WS_SYSMENU
FONT 8, "MS Shell Dlg", 400, 0, 1
BEGIN
  CONTROL "", 10036, "Static", SS_LEFT, 8, 6, 264, 10
  CONTROL "", 10038, "Edit", ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 8, 18, 236, 12
  CONTROL "...", 10033, "Button", BS_PUSHBUTTON | WS_TABSTOP, 248, 18, 24, 12
  CONTROL "", 10037, "Static", SS_LEFT, 8, 38, 264, 10
  CONTROL "", 10032, "Edit", ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 8, 50, 236, 12
  CONTROL "...", 10034, "Button", BS_PUSHBUTTON | WS_TABSTOP, 248, 50, 24, 12
  CONTROL "", 10035, "Button", BS_AUTOCHECKBOX | WS_TABSTOP, 8, 70, 264, 10
  CONTROL "OK", 1, "Button", BS_DEFPUSHBUTTON | WS_TABSTOP, 166, 96, 50, 14
  CONTROL "Cancel", 2, "Button", BS_PUSHBUTTON | WS_TABSTOP, 222, 96, 50, 14
END

// The editor's About box: name, version, notice, the codec credit lines with the vendor's link,
// the licence link and OK; laid out again in pixels by the dialog.
32861 DIALOGEX 0, 0, 330, 280
STYLE DS_SETFONT | DS_MODALFRAME | WS_POPUP | WS_SYSMENU
FONT 8, "MS Shell Dlg", 400, 0, 1
BEGIN
  CONTROL "", 32862, "Static", SS_LEFT, 17, 81, 100, 10
  CONTROL "", 32863, "Static", SS_LEFT, 17, 94, 36, 10
  CONTROL "", 32864, "Static", SS_LEFT, 54, 94, 37, 10
  CONTROL "", 32865, "Static", SS_LEFT, 17, 106, 186, 10
  CONTROL "", 33891, "Static", SS_LEFT, 17, 206, 300, 9
  CONTROL "", 33892, "Static", SS_LEFT, 17, 215, 300, 9
  CONTROL "", 33893, "Static", SS_LEFT | SS_NOTIFY, 17, 224, 300, 9
  CONTROL "", 32867, "Static", SS_LEFT | SS_NOTIFY, 17, 249, 80, 14
  CONTROL "OK", 32868, "Button", BS_DEFPUSHBUTTON | WS_TABSTOP, 272, 249, 45, 14
END
