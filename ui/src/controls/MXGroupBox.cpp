#include "MXGroupBox.h"

#include "DpiScale.h"

IMPLEMENT_DYNAMIC(CMXGroupBox, CButton)

BEGIN_MESSAGE_MAP(CMXGroupBox, CButton)
  ON_WM_PAINT()
  ON_WM_CTLCOLOR_REFLECT()
END_MESSAGE_MAP()

CMXGroupBox::CMXGroupBox()
    : m_clrFrame(0),
      m_clrTitle(0),
      m_nLineWidth(CDpiScale::ScaleX(1)),
      m_nTitleOffset(8),
      m_nTitleRise(0),
      m_bNoTitle(FALSE),
      m_nAlignment(BS_LEFT),
      m_rcFrame(0, 0, 0, 0) {
  m_titleFont.CreateFont(CDpiScale::ScaleX(15), 0, 0, 0, FW_BOLD, FALSE, FALSE, 0, ANSI_CHARSET, OUT_STROKE_PRECIS,
                         CLIP_STROKE_PRECIS, PROOF_QUALITY, 0, u"Arial");
}

CMXGroupBox::~CMXGroupBox() { m_titleFont.DeleteObject(); }

void CMXGroupBox::PreSubclassWindow() {
  GetWindowText(m_strTitle);
  DWORD style = GetStyle();
  if ((style & BS_CENTER) == BS_CENTER)
    m_nAlignment = BS_CENTER;
  else if (style & BS_RIGHT)
    m_nAlignment = BS_RIGHT;
  else
    m_nAlignment = BS_LEFT;
  if (GetExStyle() & (WS_EX_MDICHILD | WS_EX_TOOLWINDOW)) m_bNoTitle = TRUE;
  CButton::PreSubclassWindow();
}

void CMXGroupBox::SetTitle(const CString& strTitle, COLORREF clrFrame, COLORREF clrTitle) {
  m_strTitle = strTitle;
  m_clrFrame = clrFrame;
  m_clrTitle = clrTitle;
  if (m_hWnd != nullptr) SetWindowText(strTitle);
}

// Transparent: the parent's background shows through (OnPaint draws it where the parent clips its
// children). Invalidating the parent here would repaint it on every colour query, without end.
HBRUSH CMXGroupBox::CtlColor(CDC* pDC, UINT) {
  if (pDC != nullptr) pDC->SetBkMode(TRANSPARENT);
  return (HBRUSH)::GetStockObject(NULL_BRUSH);
}

void CMXGroupBox::OnPaint() {
  CPaintDC dc(this);
  HDC hDC = dc.GetSafeHdc();
  CWnd* pParent = GetParent();
  if (pParent != nullptr && (pParent->GetStyle() & WS_CLIPCHILDREN) != 0) {
    // The parent does not paint under its children: it paints the inside here, its coordinates
    // moved to where this box lies in it.
    CRect box;
    GetWindowRect(&box);
    pParent->ScreenToClient(&box);
    POINT old{0, 0};
    ::OffsetViewportOrgEx(hDC, -box.left, -box.top, &old);
    pParent->SendMessage(WM_PRINTCLIENT, reinterpret_cast<WPARAM>(hDC), PRF_CLIENT);
    ::SetViewportOrgEx(hDC, old.x, old.y, nullptr);
  }
  GetClientRect(&m_rcFrame);
  const CRect& f = m_rcFrame;
  CString shown;
  shown.Format(u"  %s  ", (LPCTSTR)m_strTitle);

  // The line sits at half the height of the DC's own font; the title is measured in the title font.
  SIZE initial{0, 0}, title{0, 0};
  ::GetTextExtentPoint32W(hDC, shown, shown.GetLength(), &initial);
  HGDIOBJ oldFont = ::SelectObject(hDC, m_titleFont.GetSafeHandle());
  ::GetTextExtentPoint32W(hDC, shown, shown.GetLength(), &title);
  int y = f.top + initial.cy / 2 - CDpiScale::ScaleY(1);
  int x1, x2;
  if (m_nAlignment == BS_RIGHT) {
    x2 = f.right - m_nTitleOffset;
    x1 = x2 - title.cx;
  } else if (m_nAlignment == BS_CENTER) {
    x1 = (f.Width() - title.cx) / 2;
    x2 = x1 + title.cx;
  } else {
    x1 = f.left + m_nTitleOffset;
    x2 = x1 + title.cx;
  }

  LOGBRUSH lb{BS_SOLID, m_clrFrame, 0};
  HPEN pen = ::ExtCreatePen(PS_GEOMETRIC | PS_ENDCAP_SQUARE, m_nLineWidth, &lb, 0, nullptr);
  HGDIOBJ oldPen = ::SelectObject(hDC, pen);
  int lw = m_nLineWidth;
  if (!m_strTitle.IsEmpty()) {
    ::MoveToEx(hDC, x1, y, nullptr);
    ::LineTo(hDC, f.left + 1, y);
    ::MoveToEx(hDC, f.right - lw, y, nullptr);
    ::LineTo(hDC, x2, y);
  } else {
    ::MoveToEx(hDC, f.left + 1, y, nullptr);
    ::LineTo(hDC, f.right - lw, y);
  }
  ::MoveToEx(hDC, f.left + 1, y, nullptr);
  ::LineTo(hDC, f.left + 1, f.bottom);
  ::MoveToEx(hDC, f.right - lw, y, nullptr);
  ::LineTo(hDC, f.right - lw, f.bottom);
  // The bottom line sits inside the frame, as the right side does.
  ::MoveToEx(hDC, f.left + 1, f.bottom - lw, nullptr);
  ::LineTo(hDC, f.right - lw, f.bottom - lw);

  COLORREF oldColor = ::SetTextColor(hDC, m_clrTitle);
  if (!m_strTitle.IsEmpty() && !m_bNoTitle) {
    int oldMode = ::SetBkMode(hDC, TRANSPARENT);
    if (IsWindowEnabled()) {
      RECT rc{x1, y - m_nTitleRise, x2, y};
      ::DrawTextW(hDC, shown, shown.GetLength(), &rc, DT_SINGLELINE | DT_VCENTER | DT_NOCLIP | DT_NOPREFIX);
    } else {
      ::DrawStateW(hDC, nullptr, nullptr, (LPARAM)(LPCTSTR)shown, (WPARAM)shown.GetLength(), x1, y - title.cy / 2,
                   title.cx, title.cy, DST_PREFIXTEXT | DSS_DISABLED);
    }
    ::SetBkMode(hDC, oldMode);
  }
  ::SetTextColor(hDC, oldColor);
  ::SelectObject(hDC, oldPen);
  ::DeleteObject(pen);
  ::SelectObject(hDC, oldFont);
}
