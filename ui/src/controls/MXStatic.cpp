/*
 * Draws a static text control itself, as plain text or as a link. The setters store text, colours
 * and font, and DrawItem uses them: it fills an off-screen canvas from a background DC or a plain
 * colour and has DrawStaticText write over it. Link mode adds the hand cursor and, while the
 * control has the focus, a focus rectangle.
 */
#include "MXStatic.h"

#include "DpiScale.h"
#include "MXButtonCanvas.h"

IMPLEMENT_DYNAMIC(CMXStatic, CStatic)

BEGIN_MESSAGE_MAP(CMXStatic, CStatic)
  ON_WM_MOUSEMOVE()
  ON_WM_LBUTTONDOWN()
  ON_WM_SETFOCUS()
  ON_WM_KILLFOCUS()
END_MESSAGE_MAP()

CMXStatic::CMXStatic()
    : m_bHover(FALSE),
      m_bRedrawMark(FALSE),
      m_bPathEllipsis(FALSE),
      m_bLeftSingleLine(FALSE),
      m_rcBackgroundSource(0, 0, 0, 0),
      m_pBackgroundDC(nullptr),
      m_nStretchMode(0),
      m_bEndEllipsis(FALSE),
      m_clrText(0),
      m_clrHoverText(0),
      m_pFont(nullptr),
      m_bCenterSingleLine(FALSE),
      m_bRightSingleLine(FALSE),
      m_clrBk(0),
      m_bLinkMode(FALSE),
      m_bFocused(FALSE) {
  // Used for as long as SetTextFont has not supplied a font.
  m_ownFont.CreateFont(CDpiScale::ScaleX(14), 0, 0, 0, FW_NORMAL, FALSE, FALSE, 0, ANSI_CHARSET, OUT_STROKE_PRECIS,
                       CLIP_STROKE_PRECIS, PROOF_QUALITY, 0, u"Arial");
}

CMXStatic::~CMXStatic() { m_ownFont.DeleteObject(); }

void CMXStatic::PreSubclassWindow() {
  // The kind bits are one value, not flags: owner draw replaces the text kind.
  ModifyStyle(SS_TYPEMASK, SS_OWNERDRAW);
  CStatic::PreSubclassWindow();
}

// May be called before the window exists: the text is then only stored, and DrawItem draws from
// this copy, not from the window text.
void CMXStatic::SetText(const CString& strText) {
  m_strText = strText;
  if (m_hWnd == nullptr) return;
  SetWindowText(strText);
  Invalidate(TRUE);
}

// Zero means "keep the current colour". As black is zero too, it cannot replace a colour set
// earlier.
void CMXStatic::SetTextColors(COLORREF clrText, COLORREF clrHoverText) {
  if (clrText != 0) m_clrText = clrText;
  if (clrHoverText != 0) m_clrHoverText = clrHoverText;
  if (m_hWnd != nullptr) Invalidate(TRUE);
}

void CMXStatic::SetTextFont(CFont* pFont) {
  // Only the pointer is kept, so the font must outlive its use here. Null leaves the current font,
  // and no repaint is started.
  if (pFont != nullptr) m_pFont = pFont;
}

void CMXStatic::SetRedrawFlag(BOOL bRedraw) {
  m_bRedrawMark = bRedraw;
  if (bRedraw && m_hWnd != nullptr) Invalidate(TRUE);
}

void CMXStatic::DrawItem(LPDRAWITEMSTRUCT lpDIS) {
  {
    CMXButtonCanvas canvas(lpDIS, FALSE);
    // Leaves the whole method, so an empty item gets no focus rectangle either.
    if (canvas.IsEmpty()) return;
    HDC mem = canvas.m_hDC;
    int w = canvas.m_cx, h = canvas.m_cy;

    // 1. Background.
    HDC src = m_pBackgroundDC != nullptr ? AfxSafeHdc(m_pBackgroundDC) : nullptr;
    const CRect& s = m_rcBackgroundSource;
    if (src != nullptr) {
      // Mode 0 always fits the source to the item, copying directly when the sizes match. In other
      // modes only a narrower source is stretched: one 50 wide fills an item of 80, while one 120
      // wide is copied unscaled and shows its first 80 columns.
      if (m_nStretchMode == 0) {
        if (s.Width() == w && s.Height() == h)
          ::BitBlt(mem, 0, 0, w, h, src, s.left, s.top, SRCCOPY);
        else
          ::StretchBlt(mem, 0, 0, w, h, src, s.left, s.top, s.Width(), s.Height(), SRCCOPY);
      } else {
        if (s.Width() < w)
          ::StretchBlt(mem, 0, 0, w, h, src, s.left, s.top, s.Width(), s.Height(), SRCCOPY);
        else
          ::BitBlt(mem, 0, 0, w, h, src, s.left, s.top, SRCCOPY);
      }
    } else {
      canvas.Fill(m_clrBk);
    }

    // 2. Text.
    if (!m_strText.IsEmpty()) DrawStaticText(CDC::FromHandle(mem), m_strText, CRect(0, 0, w, h), m_bHover);
  }  // 3. The canvas copies itself onto the item here.

  // 4. The focus rectangle of a focused link, over the copy.
  if (m_bLinkMode && m_bFocused) {
    // DrawFocusRect inverts pixels, and a second call on the same place would remove the frame. It
    // therefore needs the fresh copy beneath it.
    const RECT& rc = lpDIS->rcItem;
    RECT focus{rc.left + 2, rc.top + 2, rc.right - 2, rc.bottom - 2};
    ::DrawFocusRect(lpDIS->hDC, &focus);
  }
}

void CMXStatic::DrawStaticText(CDC* pDC, const CString& strText, CRect rcItem, BOOL bHover) {
  HDC hDC = AfxSafeHdc(pDC);
  ::SetBkMode(hDC, TRANSPARENT);
  // A font from outside wins over the control's own one.
  CFont* pFont = m_pFont != nullptr ? m_pFont : &m_ownFont;
  HGDIOBJ oldFont = ::SelectObject(hDC, AfxSafeHandle(pFont));
  ::SetTextColor(hDC, bHover ? m_clrHoverText : m_clrText);
  // An alignment flag switches both ellipsis modes off. Among the ellipsis modes the path form
  // comes first; among the alignments centre beats left, and left beats right. With no flag set
  // the text wraps over several lines.
  bool aligned = m_bCenterSingleLine || m_bLeftSingleLine || m_bRightSingleLine;
  UINT format;
  if (m_bPathEllipsis && !aligned)
    format = DT_PATH_ELLIPSIS | DT_SINGLELINE | DT_WORDBREAK;
  else if (m_bEndEllipsis && !aligned)
    format = DT_END_ELLIPSIS | DT_SINGLELINE | DT_WORDBREAK;
  else if (m_bCenterSingleLine)
    format = DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_WORDBREAK;
  else if (m_bLeftSingleLine)
    format = DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_WORDBREAK;
  else if (m_bRightSingleLine)
    format = DT_RIGHT | DT_VCENTER | DT_SINGLELINE | DT_WORDBREAK;
  else
    format = DT_WORDBREAK | DT_EDITCONTROL;
  ::DrawTextW(hDC, strText, strText.GetLength(), &rcItem, format);
  ::SelectObject(hDC, oldFont);
}

void CMXStatic::OnMouseMove(UINT, CPoint) {
  // Set again on every move, because the default handling of WM_SETCURSOR puts the class cursor
  // back.
  if (m_bLinkMode) ::SetCursor(::LoadCursorW(nullptr, IDC_HAND));
  Default();
}

void CMXStatic::OnLButtonDown(UINT, CPoint) {
  if (m_bLinkMode) ::SetCursor(::LoadCursorW(nullptr, IDC_HAND));
  Default();
}

void CMXStatic::OnSetFocus(CWnd* pOldWnd) {
  CStatic::OnSetFocus(pOldWnd);
  if (!m_bFocused) {
    if (::GetFocus() != m_hWnd) SetFocus();
    m_bFocused = TRUE;
    // Has DrawItem run again, which adds the focus rectangle.
    Invalidate(FALSE);
  }
}

void CMXStatic::OnKillFocus(CWnd* pNewWnd) {
  CStatic::OnKillFocus(pNewWnd);
  if (m_bFocused) {
    m_bFocused = FALSE;
    // The repaint removes the rectangle, as the canvas is copied over the item and no new one is
    // drawn.
    Invalidate(FALSE);
  }
}
