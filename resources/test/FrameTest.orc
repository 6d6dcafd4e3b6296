// The frame and application resources of the class-library tests.
STRINGTABLE
BEGIN
  128 "Frame Title\nDocument"
  100 "OLE initialization failed.  Make sure that the OLE libraries are the correct version."
  57344 "Montrix"
  150 "Qel Systems"
END

128 ICON "Tiny.png"

128 ACCELERATORS
BEGIN
  "N", 135, VIRTKEY, CONTROL, NOINVERT
END

128 MENU
BEGIN
  POPUP "&File"
  BEGIN
    MENUITEM "&New", 135
  END
END
