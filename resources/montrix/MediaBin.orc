// The media bin views' context menu, its sort submenu and the views' accelerators. The menu
// texts are replaced by the language's at every opening.

"MediaBinMenu" MENU
BEGIN
  POPUP "PopMenu"
  BEGIN
    MENUITEM "Import Media...", 2072
    MENUITEM "Add to Timeline at Playhead\tAlt+A", 2066
    MENUITEM "Preview\tAlt+P", 2067
    MENUITEM "Details...\tAlt+T", 2068
    MENUITEM SEPARATOR
    MENUITEM "Remove from Media Bin\tDelete", 2069
    MENUITEM "Remove media not on Timeline", 2070
    MENUITEM SEPARATOR
    MENUITEM "Open File Location...\tCtrl+Alt+O", 2071
  END
END

"MediaBinSortMenu" MENU
BEGIN
  POPUP "PopMenu"
  BEGIN
    MENUITEM "File Name", 2075
    MENUITEM "File Size", 2074
    MENUITEM "Media Type", 2073
    MENUITEM "Modified Time", 2076
    MENUITEM SEPARATOR
    MENUITEM "Ascending", 2077
    MENUITEM "Descending", 2078
  END
END

1998 ACCELERATORS
BEGIN
  "A", 2066, VIRTKEY, ALT, NOINVERT
  "P", 2067, VIRTKEY, ALT, NOINVERT
  "T", 2068, VIRTKEY, ALT, NOINVERT
  VK_DELETE, 2069, VIRTKEY, NOINVERT
  "O", 2071, VIRTKEY, CONTROL, ALT, NOINVERT
  "A", 3011, VIRTKEY, CONTROL, NOINVERT
  VK_LEFT, 382, VIRTKEY, NOINVERT
  VK_RIGHT, 383, VIRTKEY, NOINVERT
  VK_UP, 384, VIRTKEY, NOINVERT
  VK_DOWN, 385, VIRTKEY, NOINVERT
  VK_LEFT, 386, VIRTKEY, SHIFT, NOINVERT
  VK_RIGHT, 387, VIRTKEY, SHIFT, NOINVERT
  VK_UP, 388, VIRTKEY, SHIFT, NOINVERT
  VK_DOWN, 389, VIRTKEY, SHIFT, NOINVERT
END
