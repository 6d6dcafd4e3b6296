/*
 * Counts down seconds in a translucent dialog laid over a screen region, with a hint that names
 * the hotkey for stopping. OnInitDialog builds the texts, fits window and fonts to the region and
 * starts a one-second timer. Each tick lowers m_nCount and repaints, until the count runs out and
 * the dialog ends with kCountedOut. All drawing happens in OnEraseBkgnd, whose first pass also
 * measures the hint and stores its start and line break for the later ones.
 */
#include "capture/TimeDlg.h"

#include <algorithm>

#include "DpiScale.h"
#include "capture/HotkeyOptions.h"
#include "capture/LanguageString.h"
#include "capture/Options.h"
#include "capture/OrvaneCaptureApp.h"
#include "capture/Resource.h"

namespace Capture {

IMPLEMENT_DYNAMIC(CTimeDlg, CCustomBaseDlg)

BEGIN_MESSAGE_MAP(CTimeDlg, CCustomBaseDlg)
  ON_WM_ERASEBKGND()
  ON_WM_TIMER()
END_MESSAGE_MAP()

namespace {

CString TimeText(LPCWSTR key, LPCWSTR english) {
  COrvaneCaptureApp* app = GetCaptureApp();
  return LoadLanguageString(u"TimeDlg", key, english, app ? app->GetLanguageFile() : CString());
}

// Measures with the font now selected in dc, so the caller selects the right one first; if the
// call fails the width is 0.
int TextWidth(HDC dc, const CString& text) {
  SIZE size{0, 0};
  GetTextExtentPoint32W(dc, text, text.GetLength(), &size);
  return size.cx;
}

}  // namespace

CTimeDlg::CTimeDlg(CWnd* pParent) : CCustomBaseDlg(IDD_TIME_DLG, pParent) {
  MakeFonts(CDpiScale::ScaleYStep(86), CDpiScale::ScaleYStep(30));
}

CTimeDlg::~CTimeDlg() = default;

// Runs a second time from Layout when the region is small, so each old font is deleted before the
// new one takes its place in the same object.
void CTimeDlg::MakeFonts(int digitHeight, int hintHeight) {
  m_nDigitHeight = digitHeight;
  for (auto [font, height] : {std::pair{&m_digitFont, digitHeight}, std::pair{&m_hintFont, hintHeight}}) {
    font->DeleteObject();
    font->CreateFont(height, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, ANSI_CHARSET, OUT_STROKE_PRECIS,
                     CLIP_STROKE_PRECIS, PROOF_QUALITY, DEFAULT_PITCH, u"Arial");
  }
}

// Keeps the hint in three parts because the key is drawn in its own colour. With Ctrl and Shift
// set and the key F9, m_strKeyText is Ctrl+Shift+F9; with no hotkey it stays empty and
// OnEraseBkgnd leaves the hint out.
void CTimeDlg::MakeTexts() {
  int ctrl = 0, shift = 0, alt = 0;
  CString key;
  if (COrvaneCaptureApp* app = GetCaptureApp(); app && app->GetOptions()) {
    COptionsAccess<CHotkeyOptions> hotkeys(app->GetOptions()->GetHotkeyOptions());
    if (hotkeys) {
      ctrl = hotkeys->GetSaveCtrl();
      shift = hotkeys->GetSaveShift();
      alt = hotkeys->GetSaveAlt();
      key = hotkeys->GetSaveKey();
    }
  }
  CString text;
  auto add = [&](const CString& part) {
    if (!text.IsEmpty()) text += u"+";
    text += part;
  };
  if (ctrl) add(TimeText(u"IDS_STATIC_TIME_CTRL", u"Ctrl"));
  if (shift) add(TimeText(u"IDS_STATIC_TIME_SHIFT", u"Shift"));
  if (alt) add(TimeText(u"IDS_STATIC_TIME_ALT", u"Alt"));
  if (!key.IsEmpty() && key != TimeText(u"IDS_STATIC_TIME_NONE", u"None")) add(key);
  m_strKeyText = text;
  m_strPress = TimeText(u"IDS_STATIC_TIME_PRESS", u"Press") + u" ";
  m_strToStop = CString(u" ") + TimeText(u"IDS_STATIC_TIME_TOSTOP", u"to stop recording");
  m_strHint = m_strPress + m_strKeyText + m_strToStop;
}

// Shrinks the dialog to fit, but never enlarges it. If DPI scaling leaves the steps as they are, a
// region of 240 by 270 gives s = min(0.5, 1), a window of 240 by 135 and a digit font of 43.
void CTimeDlg::Layout() {
  const int X = CDpiScale::ScaleXStep(480), Y = CDpiScale::ScaleYStep(270);
  int regionW = m_rcRegion.right - m_rcRegion.left, regionH = m_rcRegion.bottom - m_rcRegion.top;
  float s = std::min(static_cast<float>(regionW) / X, static_cast<float>(regionH) / Y);
  auto scale = [&](int length) { return s < 1 ? std::max(1, static_cast<int>(length * s + 0.5f)) : length; };
  int width = scale(X), height = scale(Y);
  if (s < 1) MakeFonts(static_cast<int>(CDpiScale::ScaleYStep(86) * s), static_cast<int>(CDpiScale::ScaleYStep(30) * s));
  int x = m_rcRegion.left + (regionW - width) / 2, y = m_rcRegion.top + (regionH - height) / 2;
  MoveWindow(x, y, width, height, FALSE);
  int top = scale(CDpiScale::ScaleYStep(21));
  m_rcHint = {0, top, width, top + scale(CDpiScale::ScaleYStep(59))};
  m_rcDigit = {scale(CDpiScale::ScaleXStep(216)), m_rcHint.bottom + scale(CDpiScale::ScaleYStep(45)), width, height};
}

BOOL CTimeDlg::OnInitDialog() {
  CDialog::OnInitDialog();  // not the skinned frame's
  // Zero makes the next OnEraseBkgnd measure the hint.
  m_nOffset = 0;
  // The alpha call below works only on a window that has this style.
  ModifyStyleEx(0, WS_EX_LAYERED);
  MakeTexts();
  Layout();
  ::SetLayeredWindowAttributes(m_hWnd, 0, 200, LWA_ALPHA);
  SetTimer(kTimerId, 1000, nullptr);
  return TRUE;
}

void CTimeDlg::OnTimer(UINT_PTR nIDEvent) {
  if (nIDEvent != kTimerId) return CCustomBaseDlg::OnTimer(nIDEvent);
  // A count of 3 is painted as 3, 2 and 1; the third tick brings 0 and ends the dialog, so 0 is
  // not drawn.
  if (--m_nCount <= 0) {
    KillTimer(kTimerId);
    EndDialog(static_cast<int>(kCountedOut));
    return;
  }
  Invalidate();
}

BOOL CTimeDlg::OnEraseBkgnd(CDC* pDC) {
  HDC dc = pDC->GetSafeHdc();
  CRect client;
  GetClientRect(&client);
  if (m_hBackground) {
    HDC source = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(source, m_hBackground);
    int mode = SetStretchBltMode(dc, COLORONCOLOR);
    StretchBlt(dc, 0, 0, client.Width(), client.Height(), source, 0, 0, m_sizeBackground.cx, m_sizeBackground.cy,
               SRCCOPY);
    SetStretchBltMode(dc, mode);
    SelectObject(source, old);
    DeleteDC(source);
  }
  SetBkMode(dc, TRANSPARENT);
  HGDIOBJ oldFont = SelectObject(dc, m_hintFont.GetSafeHandle());
  if (!m_strKeyText.IsEmpty()) {
    int wPress = TextWidth(dc, m_strPress), wKey = TextWidth(dc, m_strKeyText), wTail = TextWidth(dc, m_strToStop);
    int width = client.Width();
    // Done once: both branches leave an offset of at least 1.
    if (m_nOffset == 0) {
      if (wPress + wKey + wTail < width - 20) {
        m_nOffset = (width - (wPress + wKey + wTail) - 20) / 2 + 10;
        m_nSplit = -1;
      } else {
        int len = m_strToStop.GetLength();
        int perChar = std::max(1, wTail / std::max(1, len));
        // Characters to move to a second line, by average width. With 18 characters of 10 pixels,
        // 500 in all and a width of 480, move is 4 and split 14; the loop then steps back to the
        // start of a word, giving 9 for the English text.
        int move = (m_rcHint.left + 10 + wPress + wKey + wTail - m_rcHint.right + 10) / perChar;
        int split = std::clamp(len - move, 0, len);
        while (split > 0 && split < len && m_strToStop[split] != u' ' && m_strToStop[split - 1] != u' ') --split;
        m_nSplit = split;
        m_nOffset = std::max(1, (width - m_rcHint.left - (wPress + wKey + TextWidth(dc, m_strToStop.Left(split))) + 10) / 2);
      }
      m_rcHint.left = m_nOffset;
    }
    CString first = m_nSplit < 0 ? m_strToStop : m_strToStop.Left(m_nSplit);
    int x = m_nOffset;
    auto draw = [&](const CString& text, COLORREF colour, int left, int w, int top) {
      SetTextColor(dc, colour);
      RECT r{left, top, left + w, m_rcHint.bottom + (top - m_rcHint.top)};
      DrawTextW(dc, text, text.GetLength(), &r, DT_CENTER | DT_WORDBREAK);
    };
    draw(m_strPress, m_clrText, x, wPress, m_rcHint.top);
    draw(m_strKeyText, m_clrKey, x + wPress, wKey, m_rcHint.top);
    draw(first, m_clrText, x + wPress + wKey, TextWidth(dc, first), m_rcHint.top);
    if (m_nSplit >= 0) {
      CString second = m_strToStop.Mid(m_nSplit);
      second.TrimLeft(u' ');
      TEXTMETRICW tm{};
      GetTextMetricsW(dc, &tm);
      SetTextColor(dc, m_clrText);
      RECT r{0, m_rcHint.top + tm.tmHeight + 4, width, m_rcHint.bottom + tm.tmHeight + 4};
      DrawTextW(dc, second, second.GetLength(), &r, DT_CENTER | DT_WORDBREAK);
    }
  }
  SelectObject(dc, m_digitFont.GetSafeHandle());
  SetTextColor(dc, m_clrText);
  CString digit;
  digit.Format(u"%d", m_nCount);
  TextOutW(dc, m_rcDigit.left, m_rcDigit.top, digit, digit.GetLength());
  // Neither member font may stay selected in a DC that outlives this call.
  SelectObject(dc, oldFont);
  return TRUE;
}

BOOL CTimeDlg::PreTranslateMessage(MSG* pMsg) {
  // Enter would otherwise press the default button and could end the countdown early.
  if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_RETURN) return TRUE;
  return CCustomBaseDlg::PreTranslateMessage(pMsg);
}

}  // namespace Capture
