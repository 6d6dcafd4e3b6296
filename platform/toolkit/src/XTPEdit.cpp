/*
 * Draws an edit control's background, text and border in theme colours. A replaceable theme object
 * supplies the colours, CtlColor applies them to the client area and OnNcPaint to the border.
 * Focus and mouse handlers keep the hot state current and redraw the border when it may have
 * changed.
 */
#include "XTPEdit.h"

#include "ToolkitPrivate.h"

COLORREF CXTPEditTheme::GetBackColor(BOOL bEnabled, BOOL bReadOnly) const {
  const XTP_THEME_COLORS& c = XTPGetThemeColors();
  // Disabled and read-only edits share the window colour, so only an editable field stands out.
  return bEnabled && !bReadOnly ? c.clrEditBack : c.clrWindow;
}

COLORREF CXTPEditTheme::GetTextColor(BOOL bEnabled) const {
  const XTP_THEME_COLORS& c = XTPGetThemeColors();
  return bEnabled ? c.clrText : c.clrTextDisabled;
}

COLORREF CXTPEditTheme::GetBorderColor(BOOL bActive) const {
  const XTP_THEME_COLORS& c = XTPGetThemeColors();
  return bActive ? c.clrBorderHot : c.clrBorder;
}

IMPLEMENT_DYNAMIC(CXTPEdit, CEdit)

BEGIN_MESSAGE_MAP(CXTPEdit, CEdit)
  ON_WM_CTLCOLOR_REFLECT()
  ON_WM_NCPAINT()
  ON_WM_SETFOCUS()
  ON_WM_KILLFOCUS()
  ON_WM_MOUSEMOVE()
  ON_WM_MOUSELEAVE()
END_MESSAGE_MAP()

CXTPEdit::CXTPEdit() : m_pTheme(new CXTPEditTheme) {}

// The control owns its theme object. The pointer is set in the constructor and SetTheme replaces
// null with a default, so the drawing code uses it unchecked.
CXTPEdit::~CXTPEdit() { delete m_pTheme; }

BOOL CXTPEdit::SetTheme(XTPControlTheme nTheme) {
  if (nTheme != xtpControlThemeVisualStudio2015 && nTheme != xtpControlThemeDefault)
    XTPTrace("edit theme %d drawn with the Visual Studio 2015 look", (int)nTheme);
  SetTheme(new CXTPEditThemeVisualStudio2015);
  // Must follow the call above, since that overload sets m_nTheme from the object's type and would
  // overwrite the requested value.
  m_nTheme = nTheme;
  return TRUE;
}

// Takes ownership of pTheme, which must come from new, and deletes the previous object. Null
// selects the plain theme.
void CXTPEdit::SetTheme(CXTPEditTheme* pTheme) {
  delete m_pTheme;
  m_pTheme = pTheme != nullptr ? pTheme : new CXTPEditTheme;
  m_nTheme = dynamic_cast<CXTPEditThemeVisualStudio2015*>(m_pTheme) != nullptr ? xtpControlThemeVisualStudio2015
                                                                                : xtpControlThemeDefault;
  // RDW_FRAME is needed because the border lies outside the client area, which ordinary
  // invalidation does not reach.
  if (m_hWnd != nullptr) RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_ERASE);
}

HBRUSH CXTPEdit::CtlColor(CDC* pDC, UINT nCtlColor) {
  (void)nCtlColor;
  BOOL bEnabled = IsWindowEnabled();
  BOOL bReadOnly = (GetStyle() & ES_READONLY) != 0;
  COLORREF back = m_pTheme->GetBackColor(bEnabled, bReadOnly);
  // m_clrBrush records the colour the brush was made with, so it is rebuilt only when the state or
  // theme changes the background.
  if (back != m_clrBrush) {
    m_brBack.DeleteObject();
    m_brBack.CreateSolidBrush(back);
    m_clrBrush = back;
  }
  pDC->SetTextColor(m_pTheme->GetTextColor(bEnabled));
  pDC->SetBkColor(back);
  return (HBRUSH)m_brBack.m_hObject;
}

void CXTPEdit::OnNcPaint() {
  Default();
  DWORD style = GetStyle();
  DWORD exStyle = GetExStyle();
  if (!(style & WS_BORDER) && !(exStyle & (WS_EX_CLIENTEDGE | WS_EX_STATICEDGE))) return;
  CRect rcWindow;
  GetWindowRect(&rcWindow);
  CRect rcClient;
  GetClientRect(&rcClient);
  ClientToScreen(&rcClient);
  // A window DC has its origin at the window's top left corner, so both rectangles are shifted to
  // it. The client one goes first, while rcWindow still holds screen coordinates: a window at
  // (100, 50) with its client at (102, 52) gives (2, 2).
  rcClient.OffsetRect(-rcWindow.left, -rcWindow.top);
  rcWindow.OffsetRect(-rcWindow.left, -rcWindow.top);
  HDC hdc = ::GetWindowDC(m_hWnd);
  // The client area is clipped out next, so the fill covers only the band around it and leaves the
  // text alone.
  if (hdc == nullptr) return;
  ::ExcludeClipRect(hdc, rcClient.left, rcClient.top, rcClient.right, rcClient.bottom);
  HBRUSH fill = ::CreateSolidBrush(m_pTheme->GetBackColor(IsWindowEnabled(), (style & ES_READONLY) != 0));
  ::FillRect(hdc, &rcWindow, fill);
  ::DeleteObject(fill);
  BOOL bActive = IsWindowEnabled() && (::GetFocus() == m_hWnd || m_bHot);
  HBRUSH frame = ::CreateSolidBrush(m_pTheme->GetBorderColor(bActive));
  ::FrameRect(hdc, &rcWindow, frame);
  ::DeleteObject(frame);
  ::ReleaseDC(m_hWnd, hdc);
}

void CXTPEdit::RedrawBorder() {
  if (m_hWnd != nullptr) RedrawWindow(nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_NOCHILDREN);
}

void CXTPEdit::OnSetFocus(CWnd* pOldWnd) {
  CEdit::OnSetFocus(pOldWnd);
  RedrawBorder();
}

void CXTPEdit::OnKillFocus(CWnd* pNewWnd) {
  CEdit::OnKillFocus(pNewWnd);
  RedrawBorder();
}

void CXTPEdit::OnMouseMove(UINT nFlags, CPoint point) {
  CEdit::OnMouseMove(nFlags, point);
  if (!m_bTracking) {
    // A leave request is used up once WM_MOUSELEAVE arrives. OnMouseLeave clears m_bTracking so
    // that the next move asks again.
    TRACKMOUSEEVENT tme = {sizeof(tme), TME_LEAVE, m_hWnd, 0};
    m_bTracking = ::TrackMouseEvent(&tme);
  }
  if (!m_bHot) {
    m_bHot = TRUE;
    RedrawBorder();
  }
}

void CXTPEdit::OnMouseLeave() {
  m_bTracking = FALSE;
  Default();
  if (m_bHot) {
    m_bHot = FALSE;
    RedrawBorder();
  }
}
