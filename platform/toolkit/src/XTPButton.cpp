/*
 * Hands all drawing of a standard button to a theme object, while the system control keeps the
 * clicks, the push state and the check state. WM_PAINT and WM_PRINTCLIENT both end in the theme's
 * DrawButton, which asks the button for its kind, state, font and icons. Setters store a value and
 * invalidate only once a window exists, so they also work before creation. Mouse messages maintain
 * the hot flag the theme reads.
 */
#include "XTPButton.h"

#include "ToolkitPrivate.h"

IMPLEMENT_DYNAMIC(CXTPButton, CButton)

BEGIN_MESSAGE_MAP(CXTPButton, CButton)
  ON_WM_PAINT()
  ON_WM_ERASEBKGND()
  ON_WM_MOUSEMOVE()
  ON_WM_MOUSELEAVE()
END_MESSAGE_MAP()

CXTPButton::CXTPButton() : m_pTheme(std::make_unique<CXTPButtonTheme>()) {}

CXTPButton::~CXTPButton() = default;

// Any number installs the same theme class; an unknown one is traced but still recorded, and the
// result is TRUE either way.
BOOL CXTPButton::SetTheme(XTPControlTheme nTheme) {
  if (nTheme != xtpControlThemeVisualStudio2015 && nTheme != xtpControlThemeDefault)
    XTPTrace("button theme %d drawn with the Visual Studio 2015 look", (int)nTheme);
  m_nTheme = nTheme;
  m_pTheme = std::make_unique<CXTPButtonThemeVisualStudio2015>();
  if (m_hWnd != nullptr) Invalidate(FALSE);
  return TRUE;
}

// Takes ownership of the theme: it must come from new and belong to this button alone. Null
// installs the base theme. The recorded number follows the object's dynamic type.
void CXTPButton::SetTheme(CXTPButtonTheme* pTheme) {
  m_pTheme.reset(pTheme != nullptr ? pTheme : new CXTPButtonTheme);
  m_nTheme = dynamic_cast<CXTPButtonThemeVisualStudio2015*>(m_pTheme.get()) != nullptr
                 ? xtpControlThemeVisualStudio2015
                 : xtpControlThemeDefault;
  if (m_hWnd != nullptr) Invalidate(FALSE);
}

void CXTPButton::SetPushButtonStyle(XTPPushButtonStyle nPushStyle) {
  m_nPushButtonStyle = nPushStyle;
  if (m_hWnd != nullptr) Invalidate(FALSE);
}

void CXTPButton::SetChecked(BOOL bChecked) {
  if (m_hWnd != nullptr && (IsCheckBox() || IsRadioButton())) {
    // No Invalidate is needed here: BM_SETCHECK passes through WindowProc, which repaints.
    SetCheck(bChecked ? BST_CHECKED : BST_UNCHECKED);
    return;
  }
  m_bChecked = bChecked;
  if (m_hWnd != nullptr) Invalidate(FALSE);
}

BOOL CXTPButton::GetChecked() const {
  // An indeterminate three-state box counts as not checked.
  if (m_hWnd != nullptr && (IsCheckBox() || IsRadioButton())) return GetCheck() == BST_CHECKED;
  return m_bChecked;
}

// The icon handles are kept as given, not copied, so they must outlive their use in painting.
void CXTPButton::SetIcon(CSize size, HICON hIcon, HICON hIconHot, BOOL bRedraw) {
  m_szIcon = size;
  m_hIcon = hIcon;
  m_hIconHot = hIconHot;
  if (bRedraw && m_hWnd != nullptr) Invalidate(FALSE);
}

BOOL CXTPButton::IsPushed() const { return m_hWnd != nullptr && (GetState() & BST_PUSHED) != 0; }

BOOL CXTPButton::IsPushButton() const {
  UINT type = GetButtonStyle() & BS_TYPEMASK;
  return type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON || type == BS_OWNERDRAW || type == BS_USERBUTTON ||
         type == BS_PUSHBOX || (GetStyle() & BS_PUSHLIKE) != 0;
}

BOOL CXTPButton::IsCheckBox() const {
  // A push-like check box is treated as a push button, so its SetChecked value goes to m_bChecked.
  if (GetStyle() & BS_PUSHLIKE) return FALSE;
  UINT type = GetButtonStyle() & BS_TYPEMASK;
  return type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_3STATE || type == BS_AUTO3STATE;
}

BOOL CXTPButton::IsRadioButton() const {
  if (GetStyle() & BS_PUSHLIKE) return FALSE;
  UINT type = GetButtonStyle() & BS_TYPEMASK;
  return type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON;
}

BOOL CXTPButton::IsGroupBox() const { return (GetButtonStyle() & BS_TYPEMASK) == BS_GROUPBOX; }

BOOL CXTPButton::IsDefaultButton() const { return (GetButtonStyle() & BS_TYPEMASK) == BS_DEFPUSHBUTTON; }

HFONT CXTPButton::GetButtonFont() const { return XTPGetWindowFont(m_hWnd); }

void CXTPButton::PreSubclassWindow() {
  CButton::PreSubclassWindow();
  // Leave tracking belongs to one window. A stale m_bTracking would stop OnMouseMove from
  // requesting WM_MOUSELEAVE for the new one.
  m_bHot = FALSE;
  m_bTracking = FALSE;
}

LRESULT CXTPButton::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_PRINTCLIENT) {
    CDC* pDC = CDC::FromHandle((HDC)wParam);
    m_pTheme->DrawButton(pDC, this);
    return 0;
  }
  LRESULT result = CButton::WindowProc(message, wParam, lParam);
  switch (message) {
    // The system button may draw itself on these; the theme draws over it.
    case BM_SETSTATE:
    case BM_SETCHECK:
    case BM_SETSTYLE:
    case WM_SETTEXT:
    case WM_ENABLE:
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_CAPTURECHANGED:
    case WM_KEYDOWN:
    case WM_KEYUP:
      // The base call may have run a click handler that destroyed the window, hence the check.
      if (m_hWnd != nullptr && ::IsWindow(m_hWnd)) Invalidate(FALSE);
      break;
    default: break;
  }
  return result;
}

void CXTPButton::OnPaint() {
  CPaintDC dc(this);
  m_pTheme->DrawButton(&dc, this);
}

// Nothing is erased because the theme fills the whole client area, which avoids flicker.
BOOL CXTPButton::OnEraseBkgnd(CDC*) { return TRUE; }

void CXTPButton::OnMouseMove(UINT nFlags, CPoint point) {
  CButton::OnMouseMove(nFlags, point);
  CRect rc;
  GetClientRect(&rc);
  // While the button holds the capture, moves also arrive from outside it, so the point must be
  // tested.
  BOOL bHot = rc.PtInRect(point);
  if (!m_bTracking) {
    TRACKMOUSEEVENT tme = {sizeof(tme), TME_LEAVE, m_hWnd, 0};
    m_bTracking = ::TrackMouseEvent(&tme);
  }
  if (bHot != m_bHot) {
    m_bHot = bHot;
    Invalidate(FALSE);
  }
}

void CXTPButton::OnMouseLeave() {
  // A leave request is used up once WM_MOUSELEAVE arrives; clearing the flag lets the next move
  // ask again.
  m_bTracking = FALSE;
  Default();
  if (m_bHot) {
    m_bHot = FALSE;
    Invalidate(FALSE);
  }
}
