// What the editor's and the recorder's About boxes share: their three fonts, the look of each
// text (colours, font, link, one line left-aligned or centred), and opening the codec credit's
// web address, which a language file may hold. UI thread only.
#pragma once

#include <initializer_list>

#include "MXStatic.h"
#include "afxwin.h"

// At ScaleXStep(14): Arial for the texts, the same underlined for a web link, and Verdana thin
// and underlined for the licence link.
struct CAboutBoxFonts {
  CAboutBoxFonts();
  CFont text;
  CFont underlinedText;
  CFont link;
};

struct AboutBoxText {
  CMXStatic* control;
  CString text;
  CFont* font;
  COLORREF colour;  // the normal text colour; white under the mouse
  bool link;
  bool centred;  // one line centred, else one line from the left
};

// Styles each text on the background and sets it.
void ApplyAboutBoxTexts(std::initializer_list<AboutBoxText> texts, COLORREF background);

// Opens a web address with the shell; only http and https addresses without blanks or control
// characters are opened.
bool OpenWebAddress(const CString& address);
