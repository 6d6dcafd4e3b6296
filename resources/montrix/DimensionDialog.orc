// The project's display-area dialog: labels, preset list, width and height with their spins, the
// ratio lock, Apply and Cancel, all placed by the dialog's own code (the colour picker 2123 is
// created by the dialog).
10016 DIALOGEX 0, 0, 273, 150
STYLE DS_SETFONT | DS_FIXEDSYS | WS_POPUP | WS_SYSMENU
FONT 8, "MS Shell Dlg", 400, 0, 1
BEGIN
  CONTROL "", 10015, "Static", SS_LEFT, 24, 32, 96, 12
  CONTROL "", 10025, "ComboBox", CBS_DROPDOWN | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS | WS_TABSTOP, 130, 32, 100, 100
  CONTROL "", 10017, "Static", SS_LEFT, 24, 56, 96, 12
  CONTROL "", 10020, "Edit", ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 130, 56, 30, 14
  CONTROL "", 10021, "msctls_updown32", 0, 160, 56, 12, 14
  CONTROL "", 10018, "Static", SS_LEFT, 24, 76, 96, 12
  CONTROL "", 10022, "Edit", ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 130, 76, 30, 14
  CONTROL "", 10023, "msctls_updown32", 0, 160, 76, 12, 14
  CONTROL "", 32780, "Button", BS_PUSHBUTTON, 176, 66, 12, 12
  CONTROL "", 10019, "Static", SS_LEFT, 24, 96, 96, 12
  CONTROL "Apply", 10024, "Button", BS_DEFPUSHBUTTON | WS_TABSTOP, 168, 132, 44, 14
  CONTROL "Cancel", 2, "Button", BS_PUSHBUTTON | WS_TABSTOP, 218, 132, 44, 14
END
