/*
 * Paints push buttons, check boxes, radio buttons and group boxes with the toolkit's one palette.
 * DrawButton picks the painter from the button's kind, and that painter reads the current state
 * from the button, so nothing is remembered between paints. Each painter first fills the whole
 * client rectangle, which the button depends on because it erases nothing, and then lays marks,
 * icon and text over it. Check boxes and group boxes blend into the parent by asking it for its
 * background colour.
 */
#include "XTPButtonTheme.h"

#include "ToolkitPrivate.h"
#include "XTPButton.h"
#include "XTPThemeColors.h"

namespace {

// The colour the parent paints behind check boxes (its WM_CTLCOLORSTATIC brush). A parent that
// only gives the system face colour gets the theme's window colour, so the dark look holds.
COLORREF ParentBackground(CXTPButton* pButton, CDC* pDC) {
  HWND hParent = ::GetParent(pButton->m_hWnd);
  if (hParent != nullptr) {
    // The parent's handler may change text colour, background mode or selected objects in this DC;
    // saving and restoring keeps that out of the drawing that follows.
    int saved = ::SaveDC(pDC->m_hDC);
    HBRUSH hbr = (HBRUSH)::SendMessageW(hParent, WM_CTLCOLORSTATIC, (WPARAM)pDC->m_hDC, (LPARAM)pButton->m_hWnd);
    ::RestoreDC(pDC->m_hDC, saved);
    // Only a solid brush has one colour to copy. A null, patterned or hollow brush falls through
    // to the theme's window colour.
    LOGBRUSH lb = {};
    if (hbr != nullptr && ::GetObjectW(hbr, sizeof(lb), &lb) == sizeof(lb) && lb.lbStyle == BS_SOLID &&
        lb.lbColor != ::GetSysColor(COLOR_BTNFACE))
      return lb.lbColor;
  }
  return XTPGetThemeColors().clrWindow;
}

void DrawButtonText(CDC* pDC, CXTPButton* pButton, CRect rc, UINT format, COLORREF color) {
  CString text;
  pButton->GetWindowText(text);
  if (text.IsEmpty()) return;
  pDC->SetBkMode(TRANSPARENT);
  pDC->SetTextColor(color);
  // The font is only borrowed, so the previous one is selected back after drawing.
  HGDIOBJ old = ::SelectObject(pDC->m_hDC, pButton->GetButtonFont());
  pDC->DrawText(text, &rc, format);
  ::SelectObject(pDC->m_hDC, old);
}

}  // namespace

void CXTPButtonTheme::DrawButton(CDC* pDC, CXTPButton* pButton) {
  CRect rc;
  pButton->GetClientRect(&rc);
  // Push-like check boxes and radio buttons answer FALSE to both tests below, so they reach the
  // push button painter, as does any other type.
  if (pButton->IsGroupBox())
    DrawGroupBox(pDC, pButton, rc);
  else if (pButton->IsCheckBox())
    DrawCheckBox(pDC, pButton, rc, FALSE);
  else if (pButton->IsRadioButton())
    DrawCheckBox(pDC, pButton, rc, TRUE);
  else
    DrawPushButton(pDC, pButton, rc);
}

void CXTPButtonTheme::DrawPushButton(CDC* pDC, CXTPButton* pButton, const CRect& rc) {
  const XTP_THEME_COLORS& c = XTPGetThemeColors();
  BOOL bEnabled = pButton->IsWindowEnabled();
  // Pressed has three sources: the mouse or keyboard push, the toolkit's own checked flag, and the
  // system check state of a push-like button, which GetChecked does not read. A disabled button is
  // not drawn pressed, even when checked.
  BOOL bPressed = bEnabled && (pButton->IsPushed() || pButton->GetChecked() ||
                               ((pButton->GetStyle() & BS_PUSHLIKE) && pButton->GetCheck() == BST_CHECKED));
  BOOL bHot = bEnabled && pButton->IsHot();
  BOOL bFocus = ::GetFocus() == pButton->m_hWnd;
  COLORREF face = !bEnabled ? c.clrFace : bPressed ? c.clrFacePressed : bHot ? c.clrFaceHot : c.clrFace;
  COLORREF border = bEnabled && (bFocus || bHot || pButton->IsDefaultButton() || bPressed) ? c.clrBorderHot : c.clrBorder;
  // Filling everything with the border colour and then the face one pixel smaller leaves a
  // one-pixel frame.
  pDC->FillSolidRect(&rc, border);
  CRect rcFace = rc;
  rcFace.DeflateRect(1, 1);
  pDC->FillSolidRect(&rcFace, face);

  CRect rcContent = rcFace;
  rcContent.DeflateRect(4, 0);
  if (pButton->GetPushButtonStyle() != xtpButtonNormal) {
    // Drop-down arrow at the right edge.
    int ax = rcContent.right - 7;
    int ay = rcContent.CenterPoint().y - 1;
    // Rows of 7, 5, 3 and 1 pixels, each starting one pixel further right, form the triangle. In a
    // button 100 wide, ax is 88, the top row covers 85 to 91, and the content then ends at 83.
    for (int i = 0; i < 4; ++i) pDC->FillSolidRect(ax - 3 + i, ay + i, 7 - 2 * i, 1, bEnabled ? c.clrText : c.clrTextDisabled);
    rcContent.right -= 12;
  }
  HICON hIcon = bHot && pButton->GetButtonIconHot() != nullptr ? pButton->GetButtonIconHot() : pButton->GetButtonIcon();
  CString text;
  pButton->GetWindowText(text);
  if (hIcon != nullptr) {
    CSize size = pButton->GetIconSize();
    // An icon alone is centred; with text it stands at the left and the text follows. For a
    // 16-pixel icon and content starting at 5, x is 7 and the text starts at 27.
    int x = text.IsEmpty() ? rcContent.CenterPoint().x - size.cx / 2 : rcContent.left + 2;
    int y = rcContent.CenterPoint().y - size.cy / 2;
    ::DrawIconEx(pDC->m_hDC, x, y, hIcon, size.cx, size.cy, 0, nullptr, DI_NORMAL);
    rcContent.left = x + size.cx + 4;
  }
  UINT align = DT_CENTER;
  DWORD style = pButton->GetStyle();
  // BS_CENTER is the left and right bits together, so the masked value must be compared whole;
  // both bits or neither mean centred.
  if ((style & BS_CENTER) == BS_LEFT) align = DT_LEFT;
  else if ((style & BS_CENTER) == BS_RIGHT) align = DT_RIGHT;
  // Beside an icon the text is left-aligned whatever the style, so that it stays next to it.
  if (hIcon != nullptr) align = DT_LEFT;
  COLORREF text_color = !bEnabled ? c.clrTextDisabled : (bHot || bPressed) ? c.clrTextHot : c.clrText;
  DrawButtonText(pDC, pButton, rcContent, align | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS, text_color);
}

void CXTPButtonTheme::DrawCheckBox(CDC* pDC, CXTPButton* pButton, const CRect& rc, BOOL bRadio) {
  const XTP_THEME_COLORS& c = XTPGetThemeColors();
  pDC->FillSolidRect(&rc, ParentBackground(pButton, pDC));
  BOOL bEnabled = pButton->IsWindowEnabled();
  BOOL bHot = bEnabled && pButton->IsHot();
  BOOL bLeftText = (pButton->GetStyle() & BS_LEFTTEXT) != 0;
  const int box = 13;
  // Centres the 13-pixel box vertically: in a height of 20 it starts 3 pixels down.
  int y = rc.top + (rc.Height() - box) / 2;
  int x = bLeftText ? rc.right - box : rc.left;
  CRect rcBox(x, y, x + box, y + box);
  pDC->FillSolidRect(&rcBox, bHot || pButton->IsPushed() ? c.clrBorderHot : c.clrBorder);
  CRect rcInner = rcBox;
  rcInner.DeflateRect(1, 1);
  pDC->FillSolidRect(&rcInner, pButton->IsPushed() ? c.clrFacePressed : c.clrEditBack);
  int check = pButton->GetCheck();
  COLORREF mark = bEnabled ? c.clrAccent : c.clrTextDisabled;
  if (check == BST_CHECKED) {
    CRect rcMark = rcInner;
    // The 11-pixel inside shrinks to a 7-pixel mark area, and for a radio button to a 5-pixel
    // square.
    rcMark.DeflateRect(2, 2);
    if (bRadio) {
      rcMark.DeflateRect(1, 1);
      pDC->FillSolidRect(&rcMark, mark);
    } else {
      // A tick: down-right stroke then up-right stroke, two pixels thick.
      int bx = rcMark.left, by = rcMark.top + rcMark.Height() / 2 - 1;
      // With the 7-pixel area, by is its top + 2. The first stroke goes down to by + 2 and the
      // second starts there and climbs to by - 2, so the tick spans the area's full height.
      for (int i = 0; i < 3; ++i) pDC->FillSolidRect(bx + i, by + i, 1, 3, mark);
      for (int i = 0; i < 5; ++i) pDC->FillSolidRect(bx + 3 + i, by + 2 - i, 1, 3, mark);
    }
  } else if (check == BST_INDETERMINATE) {
    CRect rcMark = rcInner;
    rcMark.DeflateRect(3, 3);
    pDC->FillSolidRect(&rcMark, mark);
  }
  CRect rcText = rc;
  if (bLeftText)
    rcText.right = rcBox.left - 4;
  else
    rcText.left = rcBox.right + 4;
  COLORREF text = !bEnabled ? c.clrTextDisabled : bHot ? c.clrTextHot : c.clrText;
  DrawButtonText(pDC, pButton, rcText, (bLeftText ? DT_RIGHT : DT_LEFT) | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS,
                 text);
  // DrawFocusRect inverts pixels, so it relies on the fresh fill above; a second call on the same
  // rectangle would remove it.
  if (::GetFocus() == pButton->m_hWnd) {
    CRect rcFocus = rcText;
    rcFocus.DeflateRect(0, 1);
    pDC->DrawFocusRect(&rcFocus);
  }
}

void CXTPButtonTheme::DrawGroupBox(CDC* pDC, CXTPButton* pButton, const CRect& rc) {
  const XTP_THEME_COLORS& c = XTPGetThemeColors();
  pDC->FillSolidRect(&rc, ParentBackground(pButton, pDC));
  HGDIOBJ old = ::SelectObject(pDC->m_hDC, pButton->GetButtonFont());
  TEXTMETRICW tm = {};
  ::GetTextMetricsW(pDC->m_hDC, &tm);
  ::SelectObject(pDC->m_hDC, old);
  // The top line runs through the middle of the caption: a font height of 16 puts it 8 pixels
  // down.
  int top = rc.top + (int)tm.tmHeight / 2;
  CRect rcFrame(rc.left, top, rc.right, rc.bottom);
  pDC->FillSolidRect(rcFrame.left, rcFrame.top, rcFrame.Width(), 1, c.clrBorder);
  // Right and bottom edges of a rectangle are exclusive, so the last visible row and column are
  // one less.
  pDC->FillSolidRect(rcFrame.left, rcFrame.bottom - 1, rcFrame.Width(), 1, c.clrBorder);
  pDC->FillSolidRect(rcFrame.left, rcFrame.top, 1, rcFrame.Height(), c.clrBorder);
  pDC->FillSolidRect(rcFrame.right - 1, rcFrame.top, 1, rcFrame.Height(), c.clrBorder);
  CString text;
  pButton->GetWindowText(text);
  if (!text.IsEmpty()) {
    old = ::SelectObject(pDC->m_hDC, pButton->GetButtonFont());
    CSize size = pDC->GetTextExtent(text);
    ::SelectObject(pDC->m_hDC, old);
    // Must follow the frame, because this fill cuts the gap in the top line. A 50-pixel caption
    // clears 8 to 62 and is drawn from 10, leaving 2 pixels on each side.
    CRect rcText(rc.left + 8, rc.top, rc.left + 8 + size.cx + 4, rc.top + (int)tm.tmHeight);
    pDC->FillSolidRect(&rcText, ParentBackground(pButton, pDC));
    rcText.left += 2;
    DrawButtonText(pDC, pButton, rcText, DT_LEFT | DT_TOP | DT_SINGLELINE, c.clrGroupText);
  }
}
