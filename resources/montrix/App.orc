// The editor's application resources: its icon, the main frame's accelerators and menus, the
// class library's strings and the version.

STRINGTABLE
BEGIN
  100 "OLE initialization failed.  Make sure that the OLE libraries are the correct version."
  128 "Orvane Montrix 3"
  57344 "Montrix"
END

128 ICON "Montrix.png"

// The pointer of a library drag over a place that takes the item: an arrow with a copy badge.
2080 CURSOR "DragCopy.png" 0, 0

128 ACCELERATORS
BEGIN
  "N", 135, VIRTKEY, CONTROL, NOINVERT
  "O", 136, VIRTKEY, CONTROL, NOINVERT
  "S", 138, VIRTKEY, CONTROL, NOINVERT
  "W", 143, VIRTKEY, CONTROL, NOINVERT
  "Z", 162, VIRTKEY, CONTROL, NOINVERT
  "Y", 163, VIRTKEY, CONTROL, NOINVERT
  "X", 165, VIRTKEY, CONTROL, NOINVERT
  "C", 164, VIRTKEY, CONTROL, NOINVERT
  "V", 166, VIRTKEY, CONTROL, NOINVERT
  "S", 167, VIRTKEY, CONTROL, SHIFT, NOINVERT
  VK_DELETE, 168, VIRTKEY, NOINVERT
  VK_DELETE, 169, VIRTKEY, CONTROL, NOINVERT
  "O", 175, VIRTKEY, ALT, NOINVERT
  "A", 173, VIRTKEY, CONTROL, NOINVERT
  "D", 174, VIRTKEY, CONTROL, NOINVERT
  "T", 176, VIRTKEY, CONTROL, ALT, NOINVERT
  "R", 177, VIRTKEY, CONTROL, ALT, NOINVERT
  "S", 170, VIRTKEY, CONTROL, ALT, NOINVERT
  "C", 3014, VIRTKEY, CONTROL, ALT, NOINVERT
  "P", 3015, VIRTKEY, CONTROL, ALT, NOINVERT
END

131 MENU
BEGIN
  POPUP "File"
  BEGIN
    MENUITEM "&New Project\tCtrl+N", 135
    MENUITEM "&Open Project\tCtrl+O", 136
    MENUITEM SEPARATOR
    MENUITEM "&Save Project\tCtrl+S", 138
    MENUITEM "Save Project as...", 139
    MENUITEM SEPARATOR
    MENUITEM "Produce and Share", 140
    MENUITEM "Produce Timeline Selection as...", 141
    MENUITEM SEPARATOR
    MENUITEM "Import media", 142
    MENUITEM SEPARATOR
    MENUITEM "Export as Zip", 171
    MENUITEM "Import Zipped Project", 172
    MENUITEM SEPARATOR
    MENUITEM "Exit\tCtrl+W", 143
  END
END

132 MENU
BEGIN
  POPUP "Edit"
  BEGIN
    MENUITEM "Undo\tCtrl+Z", 162
    MENUITEM "Redo\tCtrl+Y", 163
    MENUITEM SEPARATOR
    MENUITEM "Cut\tCtrl+X", 165
    MENUITEM "", 164
    MENUITEM "", 166
    MENUITEM "Split\tCtrl+Shift+S", 167
    MENUITEM "", 168
    MENUITEM "Forward Delete\tCtrl+Delete", 169
    MENUITEM SEPARATOR
    MENUITEM "Select All", 173
    MENUITEM "Deselect All", 174
    MENUITEM SEPARATOR
    MENUITEM "Copy Properties\tCtrl+Alt+C", 3014
    MENUITEM "Paste Properties\tCtrl+Alt+P", 3015
    MENUITEM SEPARATOR
    MENUITEM "Remove All From Timeline", 176
    MENUITEM "Remove All From Media Bin", 177
    MENUITEM "Remove All Captions\tCtrl+Alt+S", 170
  END
END

133 MENU
BEGIN
  POPUP "Tools"
  BEGIN
    MENUITEM "Options\tAlt+O", 175
  END
END

134 MENU
BEGIN
  POPUP "Help"
  BEGIN
    MENUITEM "Help Contents", 181
    MENUITEM SEPARATOR
    MENUITEM "Check for Updates", 182
    MENUITEM "Check for Messages", 183
    MENUITEM SEPARATOR
    MENUITEM "Product Support and Resources", 188
    MENUITEM "", 189
    MENUITEM "", 190
    MENUITEM SEPARATOR
    MENUITEM "", 191
    MENUITEM SEPARATOR
    MENUITEM "", 180
    MENUITEM "", 192
    MENUITEM "", 193
  END
END

379 MENU
BEGIN
  POPUP "Display"
  BEGIN
    MENUITEM "Fit", 10007
    MENUITEM SEPARATOR
    MENUITEM "25%", 10008
    MENUITEM "50%", 10009
    MENUITEM "75%", 10010
    MENUITEM "100%", 10011
    MENUITEM "200%", 10012
    MENUITEM "300%", 10013
    MENUITEM SEPARATOR
    MENUITEM "Project Display Area Settings", 10014
  END
END

1 VERSIONINFO
FILEVERSION 3,0,0,0
PRODUCTVERSION 3,0,0,0
FILEFLAGSMASK 0x3fL
FILEFLAGS 0x0L
FILEOS 0x40004L
FILETYPE 0x1L
FILESUBTYPE 0x0L
BEGIN
  BLOCK "StringFileInfo"
  BEGIN
    BLOCK "040904b0"
    BEGIN
      VALUE "CompanyName", "Qel Systems"
      VALUE "FileDescription", "Orvane Montrix 3"
      VALUE "FileVersion", "3.0.0.0"
      VALUE "ProductName", "Orvane Montrix 3"
      VALUE "ProductVersion", "3.0.0.0"
    END
  END
  BLOCK "VarFileInfo"
  BEGIN
    VALUE "Translation", 0x409, 1200
  END
END

// The splash pictures by DPI class (96, 120, 144, 192).
10001 BITMAP "splash/Splash100.png"
10002 BITMAP "splash/Splash125.png"
10003 BITMAP "splash/Splash150.png"
10004 BITMAP "splash/Splash200.png"
