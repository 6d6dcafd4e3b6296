// What caption measuring and drawing read of the running program: the caption style in the
// context's option store and the open project's canvas size (AppServices.h); without them the
// built-in caption style and a 1920 x 1080 canvas are used.
#pragma once

#include "AfxString.h"
#include "windows.h"

// The current caption style values, each read under the caption group's lock.
CString GetCaptionStyleFontName();
int GetCaptionStyleFontSize();
COLORREF GetCaptionStyleTextColour();
// The canvas size in canvas pixels.
void GetCaptionCanvasSize(int& width, int& height);

// The style fields a new caption text copies, read under the group's lock in one go.
struct CCaptionStyleValues {
  COLORREF textColour = 0xFFFFFF;
  COLORREF backgroundColour = 0;
  int opacity = 100;
  CString fontName = u"Tahoma";
  int fontSize = 36;
  int alignment = 0;
  int position = 0;
};
CCaptionStyleValues GetCaptionStyleValues();
