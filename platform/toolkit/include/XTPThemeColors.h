// The toolkit's look. Every theme number the program asks for is drawn with one dark palette,
// chosen to sit with the editor's skin (dialog background #212B32, text #AAB0B5, accent #2371C1).
#pragma once

#include "WinGdi.h"
#include "WinUser.h"
#include "windows.h"

// Control themes (buttons, edits, spin buttons, progress bars, colour pickers, combo boxes).
enum XTPControlTheme {
  xtpControlThemeDefault = 0,
  xtpControlThemeVisualStudio2015 = 16,
};

// Task panel paint themes.
enum XTPTaskPanelPaintTheme {
  xtpTaskPanelThemeDefault = 0,
  xtpTaskPanelThemeVisualStudio2015 = 18,
};

struct XTP_THEME_COLORS {
  COLORREF clrWindow;         // panel and dialog background
  COLORREF clrFace;           // button face
  COLORREF clrFaceHot;        // button face under the mouse
  COLORREF clrFacePressed;    // button face while pressed or checked
  COLORREF clrBorder;         // control border
  COLORREF clrBorderHot;      // border of a hot or focused control
  COLORREF clrText;           // control text
  COLORREF clrTextHot;        // text under the mouse
  COLORREF clrTextDisabled;   // text of a disabled control
  COLORREF clrEditBack;       // edit, combo and spin background
  COLORREF clrAccent;         // check marks, selections, progress bars by default
  COLORREF clrGroupText;      // task panel group captions
  COLORREF clrItemText;       // task panel link items
  COLORREF clrItemHotBack;    // task panel item under the mouse
  COLORREF clrItemSelBack;    // task panel selected item
  COLORREF clrItemSelText;
  COLORREF clrTipBack;        // tip window
  COLORREF clrTipBorder;
  COLORREF clrTipText;
  COLORREF clrLink;           // hyperlinks
  COLORREF clrLinkHot;
};

// The palette every theme uses. The returned object lives as long as the process.
const XTP_THEME_COLORS& XTPGetThemeColors();

#ifndef CLR_DEFAULT
#define CLR_DEFAULT 0xFF000000L
#endif
#ifndef CLR_NONE
#define CLR_NONE 0xFFFFFFFFL
#endif
