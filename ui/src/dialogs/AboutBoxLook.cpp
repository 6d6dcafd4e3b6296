/*
 * Creates the fonts of an about box, applies text, colours and links to its static controls, and
 * hands web addresses to the shell. The parts share no state; each entry passed in brings its own
 * control and font.
 */
#include "AboutBoxLook.h"

#include "DpiScale.h"
#include "ShellAPI.h"

CAboutBoxFonts::CAboutBoxFonts() {
  const int h = CDpiScale::ScaleXStep(14);
  link.CreateFontW(h, 0, 0, 0, FW_THIN, FALSE, TRUE, FALSE, ANSI_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                   DEFAULT_QUALITY, FF_SWISS, u"Verdana");
  text.CreateFontW(h, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, ANSI_CHARSET, OUT_STROKE_PRECIS, CLIP_STROKE_PRECIS,
                   PROOF_QUALITY, 0, u"Arial");
  underlinedText.CreateFontW(h, 0, 0, 0, FW_NORMAL, FALSE, TRUE, FALSE, ANSI_CHARSET, OUT_STROKE_PRECIS,
                             CLIP_STROKE_PRECIS, PROOF_QUALITY, 0, u"Arial");
}

void ApplyAboutBoxTexts(std::initializer_list<AboutBoxText> texts, COLORREF background) {
  for (const AboutBoxText& look : texts) {
    CMXStatic& control = *look.control;
    control.SetBkColor(background);
    control.SetTextColors(look.colour, RGB(255, 255, 255));
    control.SetTextFont(look.font);
    control.SetHyperlink(look.link);
    if (look.centred)
      control.SetCenterSingleLine(TRUE);
    else
      control.m_bLeftSingleLine = TRUE;
    control.SetText(look.text);
  }
}

bool OpenWebAddress(const CString& address) {
  CString lower = address;
  lower.MakeLower();
  int start = lower.Find(u"https://") == 0 ? 8 : lower.Find(u"http://") == 0 ? 7 : -1;
  if (start < 0 || address.GetLength() <= start) return false;
  // One space, control character or DEL anywhere refuses the whole address.
  for (int i = 0; i < address.GetLength(); ++i)
    if (address[i] < 0x21 || address[i] == 0x7F) return false;
  ShellExecuteW(nullptr, u"open", address, nullptr, nullptr, SW_SHOWNORMAL);
  return true;
}
