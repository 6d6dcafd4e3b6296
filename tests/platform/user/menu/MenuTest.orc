// Resources of the menu and resource-loading tests (test_user_menu).
LANGUAGE 0x09, 0x01

300 MENU
BEGIN
  POPUP "&File"
  BEGIN
    MENUITEM "&Open\tCtrl+O", 300
    MENUITEM SEPARATOR
    MENUITEM "E&xit", 302, GRAYED
  END
  POPUP "&Edit"
  BEGIN
    MENUITEM "Copy", 400, CHECKED
  END
END

310 ACCELERATORS
BEGIN
  "O", 300, VIRTKEY, CONTROL
  VK_DELETE, 304, VIRTKEY
  "x", 305
END

320 BITMAP "data/Bitmap4x3.bmp"
321 BITMAP "data/Pal8.bmp"
322 BITMAP "data/Arrow.png"
330 CURSOR "data/Arrow.png" 3, 4
331 CURSOR "data/Hand.cur" 5, 6
340 ICON "data/Two.ico"
341 ICON "data/Arrow.png"
