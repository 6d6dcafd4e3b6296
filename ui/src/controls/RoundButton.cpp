/*
 * Paints an image button with optional text and an optional toggle state on top of CMXSkinButton.
 * The setters store what to show, and DrawItem turns the enabled, checked, pressed and hover flags
 * into one state of the image strip, then draws the text over it. OnPressBegin flips a toggle as
 * soon as the press starts, and OnPressEnd takes the flip back on a cancel.
 */
#include "RoundButton.h"

#include "DpiScale.h"
#include "MXButtonCanvas.h"

IMPLEMENT_DYNAMIC(CRoundButton, CMXSkinButton)

CRoundButton::CRoundButton()
    : CMXSkinButton({.bFocusOnPress = TRUE,
                     .bRepaintNow = TRUE,
                     .nHoverNotify = WM_MX_ROUNDBUTTON_HOVER,
                     .nLeaveNotify = WM_MX_ROUNDBUTTON_LEAVE}),
      m_clrBk(0),
      m_clrText(RGB(0xFF, 0xFF, 0xFF)),
      m_clrDisabledText(RGB(0xBA, 0xC4, 0xCB)),
      m_nTextPlacement(0),
      m_pFont(nullptr),
      m_bToggle(FALSE),
      m_bEnabled(TRUE),
      m_bToggledOnPress(FALSE) {}

// The button owns the font made in SetTextFont; deleting a null pointer is harmless when none was
// set.
CRoundButton::~CRoundButton() { delete m_pFont; }

void CRoundButton::SetImage(BOOL bToggle, HBITMAP hBitmap, SIZE szImage, int nStateCount, BOOL bHorizontal,
                            COLORREF clrBk, const CString& strText, int nTextPlacement) {
  m_bToggle = bToggle;
  m_strip.Set(hBitmap, szImage, nStateCount, bHorizontal);
  m_clrBk = clrBk;
  m_strText = strText;
  m_nTextPlacement = nTextPlacement;
}

// Until this has run m_pFont is null and DrawButtonText draws nothing. A repeated call replaces
// the font and requests no repaint.
void CRoundButton::SetTextFont(const CString&, int nWeight, int nSize) {
  delete m_pFont;
  m_pFont = new CFont;
  m_pFont->CreateFont(CDpiScale::ScaleX(nSize), 0, 0, 0, nWeight, FALSE, FALSE, 0, DEFAULT_CHARSET,
                      OUT_STROKE_PRECIS, CLIP_STROKE_PRECIS, PROOF_QUALITY, 0, u"Tahoma");
}

void CRoundButton::SetBkColor(COLORREF clrBk) {
  m_clrBk = clrBk;
  // The colour may be set before the window exists; the first paint then picks it up.
  if (m_hWnd != nullptr) Invalidate(TRUE);
}

void CRoundButton::SetChecked(BOOL bChecked) {
  m_bChecked = bChecked;
  if (m_hWnd != nullptr) {
    Invalidate();
    UpdateWindow();
  }
}

void CRoundButton::EnableButton(BOOL bEnable) {
  m_bEnabled = bEnable;
  EnableWindow(bEnable);
  Invalidate();
}

void CRoundButton::DrawItem(LPDRAWITEMSTRUCT lpDIS) {
  CMXButtonCanvas canvas(lpDIS, FALSE);
  if (canvas.IsEmpty()) return;
  HDC mem = canvas.m_hDC;
  int w = canvas.m_cx, h = canvas.m_cy;
  canvas.Fill(m_clrBk);

  bool enabled = m_bEnabled && !(lpDIS->itemState & ODS_DISABLED);
  // Strip order is 0 normal, 1 hover, 2 disabled, 3 pressed or checked. Disabled wins, so a
  // checked but disabled button shows 2.
  int state = enabled ? ((m_bChecked || m_tracker.m_bPressed) ? 3 : (m_tracker.m_bHover ? 1 : 0)) : 2;
  // A strip with fewer states falls back to the normal image: with three states, a pressed button
  // asks for 3 and gets 0.
  if (state >= m_strip.StateCount()) state = 0;
  m_strip.DrawCentred(mem, state, w, h);
  CSize s = m_strip.StateSize();
  DrawButtonText(CDC::FromHandle(mem), s.cx, s.cy);
}

void CRoundButton::DrawButtonText(CDC* pDC, int nImageWidth, int nImageHeight) {
  if (m_strText.IsEmpty() || m_pFont == nullptr || AfxSafeHandle(m_pFont) == nullptr) return;
  const UINT common = DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS;
  CRect rc(0, 0, nImageWidth, nImageHeight);
  UINT format;
  switch (m_nTextPlacement) {
    case 0:
    case 2:
      format = DT_CENTER | common;
      break;
    case 1:
      format = DT_LEFT | common;
      break;
    case 3:
      format = DT_RIGHT | common;
      // Right-aligned text keeps 20 scaled pixels free at the right edge of the image.
      rc.right = nImageWidth - CDpiScale::ScaleX(20);
      break;
    default:
      return;
  }
  HDC hDC = AfxSafeHdc(pDC);
  HGDIOBJ oldFont = ::SelectObject(hDC, AfxSafeHandle(m_pFont));
  int oldMode = ::SetBkMode(hDC, TRANSPARENT);
  bool enabled = m_bEnabled && IsWindowEnabled();
  COLORREF oldColor = ::SetTextColor(hDC, enabled ? m_clrText : m_clrDisabledText);
  ::DrawTextW(hDC, m_strText, m_strText.GetLength(), &rc, format);
  ::SetTextColor(hDC, oldColor);
  ::SetBkMode(hDC, oldMode);
  ::SelectObject(hDC, oldFont);
}

void CRoundButton::OnPressBegin() {
  m_bToggledOnPress = m_bToggle;
  if (m_bToggle) m_bChecked = !m_bChecked;
}

// An unchecked toggle becomes checked on press and unchecked again on Cancel. NoPress leaves
// m_bToggledOnPress alone, since no press has ended.
void CRoundButton::OnPressEnd(CMXButtonTracker::Release release) {
  if (release == CMXButtonTracker::Cancel && m_bToggledOnPress) m_bChecked = !m_bChecked;
  if (release != CMXButtonTracker::NoPress) m_bToggledOnPress = FALSE;
}
