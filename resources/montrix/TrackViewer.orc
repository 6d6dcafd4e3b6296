// The track viewer's context menus and its accelerators. The menu texts are replaced by the
// language's at every opening; entries that do not fit the clicked element are removed then.

2022 MENU
BEGIN
  POPUP "TrackMenu"
  BEGIN
    MENUITEM "Paste\tCtrl+V", 2023
    MENUITEM SEPARATOR
    MENUITEM "Remove Track", 2024
    MENUITEM "Remove All Empty Tracks", 2025
    POPUP "Insert Track"
    BEGIN
      MENUITEM "Above", 2026
      MENUITEM "Below", 2027
    END
    MENUITEM SEPARATOR
    MENUITEM "Rename Track", 2028
    MENUITEM "Select All Media on Track", 2029
    MENUITEM SEPARATOR
    MENUITEM "Turn Track Off", 2030
    MENUITEM "Turn Track On", 2031
    MENUITEM "Lock Track", 2032
    MENUITEM "Unlock Track", 2033
    MENUITEM SEPARATOR
    MENUITEM "Minimize Track", 2034
    MENUITEM "Maximize Track", 2035
  END
END

2091 MENU
BEGIN
  POPUP "TrackElementMenu"
  BEGIN
    MENUITEM "Cut\tCtrl+X", 2092
    MENUITEM "Copy\tCtrl+C", 2093
    MENUITEM "Paste\tCtrl+V", 2023
    MENUITEM SEPARATOR
    MENUITEM "Delete\tDelete", 2094
    MENUITEM "Forward Delete\tCtrl+Delete", 2143
    MENUITEM SEPARATOR
    MENUITEM "Copy Properties\tCtrl+Alt+C", 3014
    MENUITEM "Paste Properties\tCtrl+Alt+P", 3015
    MENUITEM "Copy Filters", 3016
    MENUITEM "Paste Filters", 3017
    MENUITEM SEPARATOR
    MENUITEM "Hide Properties", 3001
    MENUITEM "Show Properties", 3002
    MENUITEM SEPARATOR
    MENUITEM "Edit Audio", 3003
    MENUITEM "Add Audio Point", 3006
    MENUITEM "Separate Audio and Video", 3004
    MENUITEM SEPARATOR
    MENUITEM "Edit Filter", 3018
    MENUITEM "Duration...", 3019
    MENUITEM SEPARATOR
    MENUITEM "Edit Caption Text", 3020
    MENUITEM "Clear Caption Text", 3021
    MENUITEM SEPARATOR
    POPUP "Remove"
    BEGIN
      MENUITEM "All Transitions", 3012
      MENUITEM "All Filters", 3013
    END
  END
END

2130 MENU
BEGIN
  POPUP "TransitionMenu"
  BEGIN
    MENUITEM "Delete\tDelete", 2131
  END
END

2140 MENU
BEGIN
  POPUP "LayerMenu"
  BEGIN
    MENUITEM "Copy Selected Filter", 2142
    MENUITEM "Delete\tDelete", 2141
    MENUITEM SEPARATOR
    MENUITEM "Show Properties", 3002
    MENUITEM "Hide Properties", 3001
  END
END

3008 MENU
BEGIN
  POPUP "ControlPointMenu"
  BEGIN
    MENUITEM "Delete\tDelete", 3009
    MENUITEM SEPARATOR
    MENUITEM "Remove All Control Points", 3010
  END
END

3022 MENU
BEGIN
  POPUP "TimeSelectionMenu"
  BEGIN
    MENUITEM "Cut\tCtrl+X", 2092
    MENUITEM "Copy\tCtrl+C", 2093
    MENUITEM "Paste\tCtrl+V", 2144
    MENUITEM SEPARATOR
    MENUITEM "Delete\tDelete", 2094
    MENUITEM "Forward Delete\tCtrl+Delete", 2143
    MENUITEM SEPARATOR
    MENUITEM "Insert Time", 3023
    MENUITEM "Deselect", 3024
    MENUITEM SEPARATOR
    MENUITEM "Produce Timeline Selection as...", 3025
  END
END

// Delete, forward delete and select all on the viewer.
1997 ACCELERATORS
BEGIN
  VK_DELETE, 399, VIRTKEY, NOINVERT
  VK_DELETE, 403, VIRTKEY, CONTROL, NOINVERT
  "A", 400, VIRTKEY, CONTROL, NOINVERT
END
