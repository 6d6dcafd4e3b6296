// Resources of the kernel tests (tests/platform/kernel/ResourceTest.cpp).

STRINGTABLE
BEGIN
  0 "zero"
  15 "fifteen"
  16 "sixteen"
  7018 "Cursor \"7018\""
  7019 ""
  7020 "Grüße 😀"
  7021 "a\tb\nc"
  8000 "Truncate me please"
  65535 "last"
END

LANGUAGE 0x07, 0x01
STRINGTABLE
BEGIN
  7018 "Deutsch"
END

LANGUAGE 0x09, 0x01
// Dialog with a font and three controls.
100 DIALOGEX 10, 20, 331, 62
STYLE DS_SETFONT | DS_MODALFRAME | WS_POPUP
EXSTYLE WS_EX_TOOLWINDOW
CAPTION "Sample"
FONT 8, "MS Shell Dlg", 400, 0, 1
BEGIN
  CONTROL "OK", 1, "Button", BS_DEFPUSHBUTTON | WS_TABSTOP, 270, 40, 50, 14
  CONTROL "", 1001, "msctls_progress32", NOT WS_VISIBLE | 0x1, 7, 7, 317, 10, WS_EX_CLIENTEDGE, 77
  CONTROL 10001, 1002, "Static", SS_BITMAP, 7, 20, 0x10, 0x20
END

// Size only, no font.
101 DIALOGEX 0, 0, 178, 75
BEGIN
END

// Control statements with their default styles.
102 DIALOGEX 0, 0, 100, 50
BEGIN
  LTEXT "Name:", 10, 1, 2, 30, 8
  EDITTEXT 11, 35, 2, 60, 12, ES_READONLY
  DEFPUSHBUTTON "OK", 1, 45, 30, 50, 14
  COMBOBOX 12, 1, 20, 40, 60, CBS_DROPDOWNLIST | WS_VSCROLL, WS_EX_CLIENTEDGE
  GROUPBOX "Group", 13, 0, 0, 100, 50, NOT WS_VISIBLE
END

200 MENU
BEGIN
  POPUP "&File"
  BEGIN
    MENUITEM "&Open\tCtrl+O", 300
    MENUITEM SEPARATOR
    POPUP "Recent"
    BEGIN
      MENUITEM "None", 301, GRAYED
    END
    MENUITEM "E&xit", 302, CHECKED, HELP
  END
  MENUITEM "&About", 303
END

201 MENUEX
BEGIN
  POPUP "&Edit", 0, 0, 0, 9
  BEGIN
    MENUITEM "Copy", 40, MFT_STRING, MFS_CHECKED
    MENUITEM SEPARATOR
    MENUITEM "Radio", 42, MFT_RADIOCHECK
  END
  MENUITEM "Go", 41, , MFS_GRAYED | MFS_DEFAULT
END

300 ACCELERATORS
BEGIN
  "O", 300, VIRTKEY, CONTROL
  VK_DELETE, 304, VIRTKEY, NOINVERT
  "^C", 305
  "a", 306, ASCII, ALT
END

10001 BITMAP "Tiny.bmp"
10002 BITMAP "Tiny.png"
7004 CURSOR "Tiny.png" 3, 4
128 ICON "Tiny.png"
1 RCDATA "Blob.bin"
8844 PNG "Tiny.png"
Splash PNG "Tiny.png"
