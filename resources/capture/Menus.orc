// Menu, icon and the (empty) accelerator table of OrvaneCapture. The menu texts are replaced from
// the language file when the panel starts.

129 MENU
BEGIN
  POPUP "Record"
  BEGIN
    MENUITEM "Start Recording", 32782
    MENUITEM SEPARATOR
    MENUITEM "Exit", 32789
  END
  POPUP "Tools"
  BEGIN
    POPUP "Annotation"
    BEGIN
      MENUITEM "Add System Time Stamp", 32797
      MENUITEM "Add Caption", 32798
      MENUITEM "Add Watermark", 32817
    END
    MENUITEM SEPARATOR
    MENUITEM "Options", 32792
  END
  POPUP "Help"
  BEGIN
    MENUITEM "&Help Contents...", 32790
    MENUITEM "About Orvane Montrix...", 32776
  END
END

128 ICON "OrvaneCapture.png"
