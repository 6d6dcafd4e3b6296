// The media details dialogs: video 320, audio 321, image 322. The dialogs size and place their
// controls themselves; the template only gives them ids.

320 DIALOGEX 0, 0, 320, 290
STYLE DS_SETFONT | DS_FIXEDSYS | WS_POPUP | WS_SYSMENU
FONT 8, "MS Shell Dlg", 400, 0, 1
BEGIN
  CONTROL "", 323, "Button", BS_GROUPBOX, 10, 10, 300, 60
  CONTROL "", 341, "Button", BS_GROUPBOX, 10, 10, 300, 60
  CONTROL "", 332, "Button", BS_GROUPBOX, 10, 10, 300, 60
  CONTROL "", 324, "Static", SS_LEFT, 16, 20, 60, 10
  CONTROL "", 325, "Static", SS_LEFT, 80, 20, 220, 10
  CONTROL "", 326, "Static", SS_LEFT, 16, 20, 60, 10
  CONTROL "", 327, "Static", SS_LEFT, 80, 20, 220, 10
  CONTROL "", 328, "Static", SS_LEFT, 16, 20, 60, 10
  CONTROL "", 329, "Static", SS_LEFT, 80, 20, 220, 10
  CONTROL "", 330, "Static", SS_LEFT, 16, 20, 60, 10
  CONTROL "", 331, "Static", SS_LEFT, 80, 20, 220, 10
  CONTROL "", 342, "Static", SS_LEFT, 16, 20, 60, 10
  CONTROL "", 343, "Static", SS_LEFT, 80, 20, 220, 10
  CONTROL "", 344, "Static", SS_LEFT, 16, 20, 60, 10
  CONTROL "", 345, "Static", SS_LEFT, 80, 20, 220, 10
  CONTROL "", 346, "Static", SS_LEFT, 16, 20, 60, 10
  CONTROL "", 347, "Static", SS_LEFT, 80, 20, 220, 10
  CONTROL "", 348, "Static", SS_LEFT, 16, 20, 60, 10
  CONTROL "", 349, "Static", SS_LEFT, 80, 20, 220, 10
  CONTROL "", 350, "Static", SS_LEFT, 16, 20, 60, 10
  CONTROL "", 351, "Static", SS_LEFT, 80, 20, 220, 10
  CONTROL "", 333, "Static", SS_LEFT, 16, 20, 60, 10
  CONTROL "", 334, "Static", SS_LEFT, 80, 20, 220, 10
  CONTROL "", 335, "Static", SS_LEFT, 16, 20, 60, 10
  CONTROL "", 336, "Static", SS_LEFT, 80, 20, 220, 10
  CONTROL "", 337, "Static", SS_LEFT, 16, 20, 60, 10
  CONTROL "", 338, "Static", SS_LEFT, 80, 20, 220, 10
  CONTROL "", 339, "Static", SS_LEFT, 16, 20, 60, 10
  CONTROL "", 340, "Static", SS_LEFT, 80, 20, 220, 10
  CONTROL "OK", 1, "Button", BS_DEFPUSHBUTTON | WS_TABSTOP, 260, 270, 50, 14
END

321 DIALOGEX 0, 0, 320, 200
STYLE DS_SETFONT | DS_FIXEDSYS | WS_POPUP | WS_SYSMENU
FONT 8, "MS Shell Dlg", 400, 0, 1
BEGIN
  CONTROL "", 323, "Button", BS_GROUPBOX, 10, 10, 300, 60
  CONTROL "", 332, "Button", BS_GROUPBOX, 10, 10, 300, 60
  CONTROL "", 324, "Static", SS_LEFT, 16, 20, 60, 10
  CONTROL "", 325, "Static", SS_LEFT, 80, 20, 220, 10
  CONTROL "", 326, "Static", SS_LEFT, 16, 20, 60, 10
  CONTROL "", 327, "Static", SS_LEFT, 80, 20, 220, 10
  CONTROL "", 328, "Static", SS_LEFT, 16, 20, 60, 10
  CONTROL "", 329, "Static", SS_LEFT, 80, 20, 220, 10
  CONTROL "", 330, "Static", SS_LEFT, 16, 20, 60, 10
  CONTROL "", 331, "Static", SS_LEFT, 80, 20, 220, 10
  CONTROL "", 333, "Static", SS_LEFT, 16, 20, 60, 10
  CONTROL "", 334, "Static", SS_LEFT, 80, 20, 220, 10
  CONTROL "", 335, "Static", SS_LEFT, 16, 20, 60, 10
  CONTROL "", 336, "Static", SS_LEFT, 80, 20, 220, 10
  CONTROL "", 337, "Static", SS_LEFT, 16, 20, 60, 10
  CONTROL "", 338, "Static", SS_LEFT, 80, 20, 220, 10
  CONTROL "", 339, "Static", SS_LEFT, 16, 20, 60, 10
  CONTROL "", 340, "Static", SS_LEFT, 80, 20, 220, 10
  CONTROL "OK", 1, "Button", BS_DEFPUSHBUTTON | WS_TABSTOP, 260, 180, 50, 14
END

322 DIALOGEX 0, 0, 320, 170
STYLE DS_SETFONT | DS_FIXEDSYS | WS_POPUP | WS_SYSMENU
FONT 8, "MS Shell Dlg", 400, 0, 1
BEGIN
  CONTROL "", 323, "Button", BS_GROUPBOX, 10, 10, 300, 60
  CONTROL "", 354, "Button", BS_GROUPBOX, 10, 10, 300, 60
  CONTROL "", 324, "Static", SS_LEFT, 16, 20, 60, 10
  CONTROL "", 325, "Static", SS_LEFT, 80, 20, 220, 10
  CONTROL "", 328, "Static", SS_LEFT, 16, 20, 60, 10
  CONTROL "", 329, "Static", SS_LEFT, 80, 20, 220, 10
  CONTROL "", 330, "Static", SS_LEFT, 16, 20, 60, 10
  CONTROL "", 331, "Static", SS_LEFT, 80, 20, 220, 10
  CONTROL "", 355, "Static", SS_LEFT, 16, 20, 60, 10
  CONTROL "", 356, "Static", SS_LEFT, 80, 20, 220, 10
  CONTROL "", 357, "Static", SS_LEFT, 16, 20, 60, 10
  CONTROL "", 358, "Static", SS_LEFT, 80, 20, 220, 10
  CONTROL "", 359, "Static", SS_LEFT, 16, 20, 60, 10
  CONTROL "", 360, "Static", SS_LEFT, 80, 20, 220, 10
  CONTROL "OK", 1, "Button", BS_DEFPUSHBUTTON | WS_TABSTOP, 260, 150, 50, 14
END
