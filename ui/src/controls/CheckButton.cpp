/*
 * An owner-drawn toggle button with picture, text and frame. The check state flips as soon as the
 * press begins and flips back if the press is cancelled, so the button shows its new state while
 * still held down. DrawItem combines that state with hover, press and enabled state to choose the
 * colours and the picture, and DrawButtonText makes a matching choice for the text.
 */
#include "CheckButton.h"

#include "DpiScale.h"
#include "MXButtonCanvas.h"

IMPLEMENT_DYNAMIC(CCheckButton, CMXSkinButton)

CCheckButton::CCheckButton()
    : CMXSkinButton({.bFocusOnPress = TRUE, .bRepaintNow = TRUE}),
      m_pFont(nullptr),
      m_nTextGap(0),
      m_clrFrame(0),
      m_clrNormalBk(0),
      m_clrDisabledBk(0),
      m_clrHoverBk(0),
      m_clrPressedBk(0),
      m_clrCheckedBk(0),
      m_clrNormalText(RGB(0xFF, 0xFF, 0xFF)),
      m_clrDisabledText(RGB(0xBA, 0xC4, 0xCB)),
      m_clrHoverText(RGB(0xFF, 0xFF, 0xFF)),
      m_clrPressedText(RGB(0xFF, 0xFF, 0xFF)),
      m_clrCheckedText(RGB(0xFF, 0xFF, 0xFF)),
      m_nTextPlacement(0),
      m_bEnabled(TRUE) {}

// The button owns the font, so it must come from new and must not be shared with another owner.
CCheckButton::~CCheckButton() { delete m_pFont; }

void CCheckButton::SetColors(COLORREF clrNormalBk, COLORREF clrDisabledBk, COLORREF clrHoverBk,
                             COLORREF clrPressedBk, COLORREF clrPressedText) {
  m_clrNormalBk = clrNormalBk;
  m_clrDisabledBk = clrDisabledBk;
  m_clrHoverBk = clrHoverBk;
  m_clrPressedBk = clrPressedBk;
  // Checked and pressed share one background, so the colour does not jump when the press ends.
  m_clrCheckedBk = clrPressedBk;
  m_clrPressedText = clrPressedText;
}

void CCheckButton::SetImage(HBITMAP hBitmap, SIZE szImage, int nStateCount, BOOL bHorizontal, COLORREF clrFrame,
                            const CString& strText, int nTextPlacement) {
  m_strip.Set(hBitmap, szImage, nStateCount, bHorizontal);
  m_clrFrame = clrFrame;
  m_strText = strText;
  m_nTextPlacement = nTextPlacement;
}

void CCheckButton::SetChecked(BOOL bChecked) {
  m_bChecked = bChecked;
  if (m_hWnd != nullptr) Invalidate(TRUE);
}

// Either the button's own flag or the disabled window is enough; before the window exists only the
// flag counts.
bool CCheckButton::IsDisabled() const { return !m_bEnabled || (m_hWnd != nullptr && !IsWindowEnabled()); }

void CCheckButton::DrawItem(LPDRAWITEMSTRUCT lpDIS) {
  CMXButtonCanvas canvas(lpDIS, FALSE);
  if (canvas.IsEmpty()) return;
  HDC mem = canvas.m_hDC;
  int W = canvas.m_cx, H = canvas.m_cy;

  // 1. Background and state picture.
  bool disabled = IsDisabled() || (lpDIS->itemState & ODS_DISABLED);
  COLORREF bk;
  int state;
  // Checked is tested first, so a button that is both checked and disabled is drawn with the
  // checked background and picture.
  if (m_bChecked) {
    bk = m_clrCheckedBk;
    state = 2;
  } else if (disabled) {
    bk = m_clrDisabledBk;
    state = 1;
  } else {
    bk = m_clrNormalBk;
    if (m_tracker.m_bHover) bk = m_clrHoverBk;
    // Tested after hover so that pressed wins when both are set.
    if (m_tracker.m_bPressed) bk = m_clrPressedBk;
    state = 0;
  }
  canvas.Fill(bk);

  // 2. Layout by text placement.
  CSize s = m_strip.StateSize();
  CSize text(0, 0);
  // Without a font the size stays 0 by 0, the text rectangle comes out empty, and DrawButtonText
  // draws nothing.
  if (!m_strText.IsEmpty() && m_pFont != nullptr && AfxSafeHandle(m_pFont) != nullptr) {
    HGDIOBJ old = ::SelectObject(mem, AfxSafeHandle(m_pFont));
    ::GetTextExtentPoint32W(mem, m_strText, m_strText.GetLength(), &text);
    ::SelectObject(mem, old);
  }
  int imageY = (H - s.cy) / 2;
  int imageX = 0, imageW = s.cx;
  CRect rcText(0, 0, 0, 0);
  if (m_nTextPlacement == 3) {
    rcText.SetRect(W - text.cx, (H - text.cy) / 2, W, (H - text.cy) / 2 + text.cy);
    imageX = W - s.cx;
    // The picture is cut off before the text. With W 100, a picture 60 wide, text 20 wide and a
    // gap of 5, it starts at 40 and gets 75 - 40 = 35 pixels, and the text fills 80 to 100. A
    // width of zero or less skips the picture.
    imageW = (W - text.cx - m_nTextGap) - (W - s.cx);
  } else {
    // Placement 1 puts the picture at the left edge; other values that reach this branch centre
    // it.
    imageX = m_nTextPlacement == 1 ? 0 : (W - s.cx) / 2;
    // The text runs from beside the picture to the button's right edge.
    rcText.SetRect(imageX + s.cx + m_nTextGap, (H - text.cy) / 2, W, (H - text.cy) / 2 + text.cy);
  }

  // 3. The picture.
  if (imageW > 0) m_strip.Draw(mem, state, RECT{imageX, imageY, imageX + imageW, imageY + s.cy});

  // 4. The text.
  if (!m_strText.IsEmpty()) DrawButtonText(CDC::FromHandle(mem), rcText);

  // 5. The frame.
  if (m_tracker.m_bPressed || m_bChecked || m_tracker.m_bHover) {
    // The brush lives for this paint only and is deleted after the four edges are filled.
    HBRUSH frame = ::CreateSolidBrush(m_clrFrame);
    int x1 = CDpiScale::ScaleXStep(1), y1 = CDpiScale::ScaleYStep(1), y2 = CDpiScale::ScaleYStep(2);
    RECT top{0, 0, W - x1, 1};
    RECT right{W - x1, 0, W - x1 + 1, H - y1};
    RECT bottom{0, H - y1, W, H - y1 + 1};
    RECT left{0, y1, x1, y1 + H - y2};
    ::FillRect(mem, &top, frame);
    ::FillRect(mem, &right, frame);
    ::FillRect(mem, &bottom, frame);
    ::FillRect(mem, &left, frame);
    ::DeleteObject(frame);
  }
}

void CCheckButton::DrawButtonText(CDC* pDC, CRect rcText) {
  if (rcText.IsRectEmpty()) return;
  HDC hDC = AfxSafeHdc(pDC);
  HGDIOBJ oldFont = nullptr;
  // The old font is remembered only if one was selected here, which the restore at the end relies
  // on.
  if (m_pFont != nullptr && AfxSafeHandle(m_pFont) != nullptr) oldFont = ::SelectObject(hDC, AfxSafeHandle(m_pFont));
  int oldMode = ::SetBkMode(hDC, TRANSPARENT);
  COLORREF clr;
  // A checked button uses one text colour whatever the mouse does; otherwise the last matching
  // test decides.
  if (m_bChecked) {
    clr = m_clrCheckedText;
  } else {
    clr = m_clrNormalText;
    if (IsDisabled()) clr = m_clrDisabledText;
    if (m_tracker.m_bHover) clr = m_clrHoverText;
    if (m_tracker.m_bPressed) clr = m_clrPressedText;
  }
  COLORREF oldColor = ::SetTextColor(hDC, clr);
  ::DrawTextW(hDC, m_strText, m_strText.GetLength(), &rcText, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS);
  ::SetTextColor(hDC, oldColor);
  ::SetBkMode(hDC, oldMode);
  if (oldFont != nullptr) ::SelectObject(hDC, oldFont);
}

void CCheckButton::OnPressBegin() { m_bChecked = !m_bChecked; }

void CCheckButton::OnPressEnd(CMXButtonTracker::Release release) {
  // Undoes the flip made in OnPressBegin; with any other release result the new state stays.
  if (release == CMXButtonTracker::Cancel) m_bChecked = !m_bChecked;
}
