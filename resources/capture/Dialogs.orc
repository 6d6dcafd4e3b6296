// Dialog templates of OrvaneCapture, in dialog units. The dialogs place and size their controls
// in code (96-dpi design values, scaled), so the template rectangles only order and create them.

// About box: product name, version, rights notices, the codec credits with the vendor's link, the
// licence link and OK.
100 DIALOGEX 0, 0, 330, 220
STYLE DS_SETFONT | DS_FIXEDSYS | DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU
FONT 8, "MS Shell Dlg", 400, 0, 1
BEGIN
  CONTROL "", 1112, "Static", SS_LEFT, 17, 86, 100, 10
  CONTROL "", 1115, "Static", SS_LEFT, 17, 98, 36, 10
  CONTROL "", 1283, "Static", SS_LEFT, 54, 98, 37, 10
  CONTROL "", 1114, "Static", SS_LEFT, 17, 110, 186, 10
  CONTROL "", 1127, "Static", SS_LEFT, 17, 150, 114, 10
  CONTROL "", 1287, "Static", SS_LEFT, 17, 151, 186, 10
  CONTROL "", 1288, "Static", SS_LEFT, 17, 161, 186, 10
  CONTROL "", 1289, "Static", SS_LEFT | SS_NOTIFY, 17, 171, 186, 10
  CONTROL "", 1135, "Static", SS_LEFT | SS_NOTIFY, 17, 197, 80, 14
  CONTROL "OK", 1284, "Button", BS_DEFPUSHBUTTON | WS_TABSTOP, 272, 197, 45, 14
END

// Up-down style 0x00A2: buddy number, arrow keys, no thousands separators.
// Main panel: region size with width and height, the aspect lock, the clock, save, discard,
// record, resume and pause, expand and collapse, the webcam, microphone and system-audio rows and
// the webcam picture area. The level meter (1176) is created by the panel.
102 DIALOGEX 0, 0, 460, 270
STYLE DS_SETFONT | DS_FIXEDSYS | WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX
EXSTYLE WS_EX_TOPMOST | WS_EX_APPWINDOW
CAPTION "Orvane Video Recorder 3"
FONT 8, "MS Shell Dlg", 400, 0, 1
MENU 129
BEGIN
  CONTROL "", 1167, "ComboBox", CBS_DROPDOWN | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS | WS_VSCROLL | WS_TABSTOP, 14, 14, 177, 120
  CONTROL "", 1139, "Edit", ES_AUTOHSCROLL | ES_NUMBER | WS_BORDER | WS_TABSTOP, 206, 14, 33, 16
  CONTROL "", 1168, "msctls_updown32", 0x00A2, 239, 14, 13, 16
  CONTROL "", 1099, "Edit", ES_AUTOHSCROLL | ES_NUMBER | WS_BORDER | WS_TABSTOP, 206, 33, 33, 16
  CONTROL "", 1169, "msctls_updown32", 0x00A2, 239, 33, 13, 16
  CONTROL "", 1140, "Button", BS_PUSHBUTTON, 254, 16, 13, 32
  CONTROL "Time", 1011, "Static", SS_CENTER, 279, 22, 68, 21
  CONTROL "", 1154, "Button", BS_PUSHBUTTON, 363, 10, 16, 16
  CONTROL "", 1150, "Button", BS_PUSHBUTTON, 363, 35, 17, 17
  CONTROL "", 1149, "Button", BS_PUSHBUTTON | WS_TABSTOP, 414, 15, 33, 33
  CONTROL "", 1173, "Button", BS_PUSHBUTTON, 414, 15, 33, 33
  CONTROL "", 1174, "Button", BS_PUSHBUTTON, 414, 15, 33, 33
  CONTROL "", 1155, "Button", BS_PUSHBUTTON, 222, 66, 17, 14
  CONTROL "", 1175, "Button", BS_PUSHBUTTON, 222, 66, 17, 14
  CONTROL "", 1101, "ComboBox", CBS_DROPDOWN | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS | WS_VSCROLL | WS_TABSTOP, 297, 111, 150, 120
  CONTROL "", 1147, "Button", BS_PUSHBUTTON, 422, 95, 25, 15
  CONTROL "", 1082, "ComboBox", CBS_DROPDOWN | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS | WS_VSCROLL | WS_TABSTOP, 297, 193, 150, 120
  CONTROL "", 1157, "Button", BS_PUSHBUTTON, 422, 152, 25, 15
  CONTROL "", 1095, "Button", BS_PUSHBUTTON, 422, 231, 25, 15
  CONTROL "Static", 1177, "Static", SS_LEFT, 7, 89, 236, 176
END

// Message box: the message, OK and Cancel (placed by the box).
139 DIALOGEX 0, 0, 244, 103
STYLE DS_SETFONT | DS_FIXEDSYS | DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU
FONT 8, "MS Shell Dlg", 400, 0, 1
BEGIN
  CONTROL "", 1056, "Static", SS_LEFT, 69, 28, 157, 43
  CONTROL "OK", 1, "Button", BS_DEFPUSHBUTTON | WS_TABSTOP, 129, 73, 45, 15
  CONTROL "Cancel", 2, "Button", BS_PUSHBUTTON | WS_TABSTOP, 185, 73, 45, 15
END

// Hotkey page of the Options dialog: for start and for save a group, three labels, three check
// boxes, a key list and a description.
177 DIALOGEX 0, 0, 320, 230
STYLE DS_SETFONT | DS_FIXEDSYS | DS_CONTROL | WS_CHILD
FONT 8, "MS Shell Dlg", 400, 0, 1
BEGIN
  CONTROL "", 1234, "Button", BS_GROUPBOX, 3, 3, 314, 104
  CONTROL "", 1235, "Static", SS_LEFT, 17, 28, 37, 10
  CONTROL "", 1236, "Static", SS_LEFT, 54, 28, 37, 10
  CONTROL "", 1237, "Static", SS_LEFT, 91, 28, 37, 10
  CONTROL "     +", 1138, "Button", BS_AUTOCHECKBOX | WS_TABSTOP, 18, 39, 40, 14
  CONTROL "     +", 1239, "Button", BS_AUTOCHECKBOX | WS_TABSTOP, 58, 39, 34, 14
  CONTROL "     +", 1240, "Button", BS_AUTOCHECKBOX | WS_TABSTOP, 92, 39, 40, 14
  CONTROL "", 1101, "ComboBox", CBS_DROPDOWN | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS | WS_VSCROLL | WS_TABSTOP, 132, 39, 168, 120
  CONTROL "", 1241, "Static", SS_LEFT, 17, 69, 283, 29
  CONTROL "", 1242, "Button", BS_GROUPBOX, 3, 118, 314, 88
  CONTROL "", 1243, "Static", SS_LEFT, 17, 143, 37, 10
  CONTROL "", 1244, "Static", SS_LEFT, 54, 143, 37, 10
  CONTROL "", 1245, "Static", SS_LEFT, 91, 143, 37, 10
  CONTROL "     +", 1246, "Button", BS_AUTOCHECKBOX | WS_TABSTOP, 17, 154, 40, 14
  CONTROL "     +", 1247, "Button", BS_AUTOCHECKBOX | WS_TABSTOP, 57, 154, 34, 14
  CONTROL "     +", 1248, "Button", BS_AUTOCHECKBOX | WS_TABSTOP, 91, 154, 40, 14
  CONTROL "", 1167, "ComboBox", CBS_DROPDOWN | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS | WS_VSCROLL | WS_TABSTOP, 131, 154, 169, 120
  CONTROL "", 1249, "Static", SS_LEFT, 17, 178, 283, 19
END

// Webcam page of the Options dialog: the outer group, the position group with nine buttons, the
// size group with its text (the slider 1214 is created by the page) and the preview.
179 DIALOGEX 0, 0, 320, 260
STYLE DS_SETFONT | DS_FIXEDSYS | DS_CONTROL | WS_CHILD
FONT 8, "MS Shell Dlg", 400, 0, 1
BEGIN
  CONTROL "", 1162, "Button", BS_GROUPBOX, 3, 3, 314, 246
  CONTROL "", 1250, "Button", BS_GROUPBOX, 14, 18, 105, 76
  CONTROL "", 1251, "Button", BS_PUSHBUTTON, 43, 35, 16, 16
  CONTROL "", 1252, "Button", BS_PUSHBUTTON, 61, 35, 16, 16
  CONTROL "", 1253, "Button", BS_PUSHBUTTON, 79, 35, 16, 16
  CONTROL "", 1254, "Button", BS_PUSHBUTTON, 43, 53, 16, 16
  CONTROL "", 1255, "Button", BS_PUSHBUTTON, 61, 53, 16, 16
  CONTROL "", 1256, "Button", BS_PUSHBUTTON, 79, 53, 16, 16
  CONTROL "", 1257, "Button", BS_PUSHBUTTON, 43, 71, 16, 16
  CONTROL "", 1258, "Button", BS_PUSHBUTTON, 61, 71, 16, 16
  CONTROL "", 1259, "Button", BS_PUSHBUTTON, 79, 71, 16, 16
  CONTROL "", 1260, "Button", BS_GROUPBOX, 127, 18, 179, 76
  CONTROL "", 1262, "Static", SS_LEFT, 205, 52, 17, 10
  CONTROL "", 1261, "Static", SS_LEFT, 14, 104, 292, 135
END

// The countdown panel before a recording: no controls, everything is drawn.
136 DIALOGEX 0, 0, 320, 180
STYLE DS_SETFONT | DS_FIXEDSYS | WS_POPUP
EXSTYLE WS_EX_TOPMOST | WS_EX_TOOLWINDOW
FONT 8, "MS Shell Dlg", 400, 0, 1
BEGIN
END

// The save progress dialog: the failure text, the progress bar and its one button (placed in code).
32833 DIALOGEX 0, 0, 287, 90
STYLE DS_SETFONT | DS_FIXEDSYS | DS_MODALFRAME | WS_POPUP | WS_CAPTION
FONT 8, "MS Shell Dlg", 400, 0, 1
BEGIN
  CONTROL "", 1286, "Static", SS_LEFT, 10, 20, 263, 23
  CONTROL "", 32834, "msctls_progress32", 0x0, 10, 43, 263, 17
  CONTROL "Cancel", 32835, "Button", BS_PUSHBUTTON | WS_TABSTOP, 118, 67, 50, 15
END
