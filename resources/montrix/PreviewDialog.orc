// The media bin's preview dialogs (video, sound and still image): an empty frame whose children
// (player window, toolbar) and size come from the dialog's own code.
314 DIALOGEX 0, 0, 320, 200
STYLE DS_SETFONT | DS_FIXEDSYS | WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_CLIPCHILDREN
CAPTION "Preview"
FONT 8, "MS Shell Dlg", 400, 0, 1
BEGIN
END
