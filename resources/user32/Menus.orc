// Context menus of the system scroll bars, served as resources of "user32.dll".
// Command ids are the scroll codes plus 4096 (SB_LINEUP 0 ... SB_BOTTOM 7; 4100 is "Scroll Here").
// After an edit, regenerate platform/user/src/ResourceUser32.cpp:
//   orvane-rc --table g_userUser32Resources -o platform/user/src/ResourceUser32.cpp resources/user32/Menus.orc

LANGUAGE 0x0409

// Horizontal scroll bar.
64 MENU
BEGIN
  POPUP "HorizontalScrollBar"
  BEGIN
    MENUITEM "Scroll Here", 4100
    MENUITEM SEPARATOR
    MENUITEM "Left Edge", 4102
    MENUITEM "Right Edge", 4103
    MENUITEM SEPARATOR
    MENUITEM "Page Left", 4098
    MENUITEM "Page Right", 4099
    MENUITEM SEPARATOR
    MENUITEM "Scroll Left", 4096
    MENUITEM "Scroll Right", 4097
  END
END

// Vertical scroll bar.
80 MENU
BEGIN
  POPUP "VerticalScrollBar"
  BEGIN
    MENUITEM "Scroll Here", 4100
    MENUITEM SEPARATOR
    MENUITEM "Top", 4102
    MENUITEM "Bottom", 4103
    MENUITEM SEPARATOR
    MENUITEM "Page Up", 4098
    MENUITEM "Page Down", 4099
    MENUITEM SEPARATOR
    MENUITEM "Scroll Up", 4096
    MENUITEM "Scroll Down", 4097
  END
END
