/*
 * Combines a bitmap track, an integer edit and a spin button into one slider control and keeps the
 * three in step. SetLabelAndRange should come before Initialize, which creates the children from
 * the stored range and default. Input from the track, spin, edit or wheel moves the track first;
 * the other parts are then brought into line, and NotifyIfChanged tells the parent only when the
 * value differs from the last one reported. Mouse and key messages meant for the children pass
 * through PreTranslateMessage, where resets and further parent notifications are handled.
 */
#include "FancySlider.h"

#include <cmath>
#include <string>

#include "DpiScale.h"
#include "FancySpinButtonCtrl.h"

IMPLEMENT_DYNAMIC(CFancySlider, CWnd)

BEGIN_MESSAGE_MAP(CFancySlider, CWnd)
ON_WM_PAINT()
ON_WM_ERASEBKGND()
ON_MESSAGE(WM_PRINTCLIENT, OnPrintClient)
ON_MESSAGE(WM_BITMAPSLIDER_MOVED, OnTrackMoved)
ON_NOTIFY(UDN_DELTAPOS, FANCYSLIDER_SPIN_ID, OnSpinDelta)
ON_WM_MOUSEWHEEL()
ON_WM_LBUTTONDOWN()
ON_WM_SETFOCUS()
ON_WM_ENABLE()
ON_WM_MOUSEMOVE()
ON_WM_MOUSELEAVE()
ON_WM_CONTEXTMENU()
ON_WM_DESTROY()
END_MESSAGE_MAP()

namespace {

const int kSliderCursorId = 7004;
const COLORREF kEditBackground = RGB(0xF6, 0xF6, 0xF6);
const COLORREF kTopLine = RGB(0xB7, 0xBD, 0xFF);

// The buddy edit's metrics, computed once.
struct CBuddyMetrics {
  int height, width, top;
};
const CBuddyMetrics& BuddyMetrics() {
  static const CBuddyMetrics m{CDpiScale::ScaleY(24), CDpiScale::ScaleX(35), CDpiScale::ScaleY(5)};
  return m;
}

int ScrollBarWidth() { return GetSystemMetrics(SM_CXVSCROLL); }

}  // namespace

CFancySlider::CFancySlider()
    : m_bNotifyParent(1),
      m_bWheelEnabled(0),
      m_bResetOnRightClick(1),
      m_bAltKeyNotify(0),
      m_bMouseMoveNotify(0),
      m_nMouseMoveParam(0),
      m_bButtonUpNotify(0),
      m_nButtonUpParam(0),
      m_bAcceptBelowMinimum(0),
      m_pSpin(nullptr),
      m_pEdit(nullptr),
      m_bStyled(0),
      m_hArrowCursor(nullptr),
      m_hSliderCursor(nullptr),
      m_bOwnSliderCursor(false),
      m_clrBackground(0),
      m_fSliderMin(0),
      m_fSliderMax(0),
      m_fValueMin(0),
      m_fValueMax(0),
      m_fDefault(10.0f),
      m_nFloatMode(0),
      m_bTracking(0),
      m_nKind(0),
      m_nKindWidth(0),
      m_nKindHeight(0),
      m_nStep(1),
      m_nLastNotified(-1),
      m_nUserData(0) {
  WNDCLASSW wc{};
  if (!::GetClassInfoW(AfxGetInstanceHandle(), FANCYSLIDER_CLASSNAME, &wc)) {
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = ::DefWindowProcW;
    wc.hInstance = AfxGetInstanceHandle();
    wc.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = ::GetSysColorBrush(COLOR_WINDOW);
    wc.lpszClassName = FANCYSLIDER_CLASSNAME;
    if (!AfxRegisterClass(&wc)) AfxThrowResourceException();
  }
  m_hArrowCursor = ::LoadCursorW(nullptr, IDC_ARROW);
  m_hSliderCursor = ::LoadCursorW(AfxGetResourceHandle(), MAKEINTRESOURCEW(kSliderCursorId));
  // Ownership is noted before the arrow is substituted, since the destructor may destroy the
  // loaded cursor but not the shared system arrow.
  m_bOwnSliderCursor = m_hSliderCursor != nullptr;
  if (!m_hSliderCursor) m_hSliderCursor = m_hArrowCursor;  // no resource: the arrow stands in
}

CFancySlider::~CFancySlider() {
  // The window goes first so that OnDestroy can still reach the child objects before they are
  // deleted.
  if (::IsWindow(m_hWnd)) DestroyWindow();
  delete m_pSpin;
  delete m_pEdit;
  if (m_bOwnSliderCursor) ::DestroyCursor(m_hSliderCursor);
}

void CFancySlider::OnDestroy() {
  if (m_pSpin && ::IsWindow(m_pSpin->m_hWnd)) m_pSpin->DestroyWindow();
  if (m_pEdit && ::IsWindow(m_pEdit->m_hWnd)) m_pEdit->DestroyWindow();
  CWnd::OnDestroy();
}

int CFancySlider::GetValue() {
  int p = m_track.GetPos();
  // SetLabelAndRange sets both ranges alike, in which case the position already is the value.
  if (m_fSliderMin == m_fValueMin && m_fSliderMax == m_fValueMax) return p;
  if (m_fSliderMax == m_fSliderMin) return 0;
  float v = (static_cast<float>(p) - m_fSliderMin) / (m_fSliderMax - m_fSliderMin) * (m_fValueMax - m_fValueMin) +
            m_fValueMin;
  // Rounds to the nearest integer with halves going away from zero. A slider range of 0 to 100
  // mapped to values 0 to 50 turns position 25 into 12.5, returned as 13; -12.5 would become -13.
  return static_cast<int>(v > 0 ? std::trunc(v + 0.5f) : std::trunc(v - 0.5f));
}

void CFancySlider::SetEditText(int nValue) {
  if (!m_pEdit || !::IsWindow(m_pEdit->m_hWnd)) return;
  CString text;
  text.Format(u"%d", nValue);
  m_pEdit->SetWindowText(text);
}

void CFancySlider::SetValue(float fValue) {
  int n = static_cast<int>(fValue);
  if (n < m_track.GetRangeMin()) n = m_track.GetRangeMin();
  if (n > m_track.GetRangeMax()) n = m_track.GetRangeMax();
  // Changing the edit's text raises EN_CHANGE at once, so OnEditChanged runs inside this call when
  // the edit exists: it can move the track, update the spin and notify the parent before SetPos
  // below is reached.
  SetEditText(n);
  m_track.SetPos(n);
}

void CFancySlider::SetLabelAndRange(LPCTSTR lpszLabel, float fMin, float fMax, float fDefault, int nFloatMode) {
  m_track.m_strLabel = lpszLabel ? lpszLabel : u"";
  if (::IsWindow(m_track.m_hWnd)) m_track.Invalidate();
  m_fSliderMin = m_fValueMin = fMin;
  m_fSliderMax = m_fValueMax = fMax;
  // A default that is the sentinel or lies outside the range is ignored, leaving the earlier
  // default, initially 10, in force.
  if (fDefault != FANCYSLIDER_NO_DEFAULT && fDefault >= fMin && fDefault <= fMax) m_fDefault = fDefault;
  m_nFloatMode = nFloatMode;
}

BOOL CFancySlider::Initialize(int nKind) {
  // Only kind 36 is accepted, and an existing edit marks the control as already initialised.
  if (nKind != 36 || !::IsWindow(m_hWnd) || m_pEdit) return FALSE;
  m_nKind = nKind;
  m_nKindWidth = CDpiScale::ScaleX(210);
  m_nKindHeight = CDpiScale::ScaleY(24);
  const CBuddyMetrics& bm = BuddyMetrics();
  int sbw = ScrollBarWidth();
  SetWindowPos(nullptr, 0, 0, m_nKindWidth + bm.width + sbw + 1, m_nKindHeight,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);

  CRect rc;
  GetClientRect(&rc);
  rc.right = rc.left + m_nKindWidth;
  if (!m_track.Create(u"", WS_CHILD | WS_VISIBLE, rc, this, FANCYSLIDER_TRACK_ID)) return FALSE;
  m_track.SetStyle(nKind, FALSE);
  m_track.SetChannelBitmaps(0, 0);
  m_track.SetThumbBitmaps(0, 0);
  m_track.SetDrawFocusRect(FALSE, FALSE);
  int nMin = static_cast<int>(m_fSliderMin), nMax = static_cast<int>(m_fSliderMax);
  m_track.SetRange(nMin, nMax, FALSE);
  // A range crossing zero pages by a tenth of its larger side, others by a tenth of their span:
  // -100 to 50 gives 10, 0 to 50 gives 5.
  int page = (m_fSliderMin < 0 && m_fSliderMax > 0)
                 ? static_cast<int>(std::max(-m_fSliderMin, m_fSliderMax) / 10.0f)
                 : static_cast<int>((m_fSliderMax - m_fSliderMin) / 10.0f);
  m_track.SetPageSize(page);

  int left = rc.left + m_nKindWidth, top = rc.top;
  m_pEdit = new CAMSIntegerEdit(9);
  CRect er(left, top + bm.top, left + bm.width, top + m_nKindHeight - 1);
  m_pEdit->Create(WS_CHILD | WS_VISIBLE | ES_RIGHT, er, this, FANCYSLIDER_EDIT_ID);
  m_pEdit->SetLimits(m_fSliderMin, m_fSliderMax);
  // Every focus-loss check: beep, bring into range, say so, keep the focus.
  m_pEdit->ChangeFlags(0x00FF, 0);
  m_pEdit->SetBackgroundColor(kEditBackground);
  m_bStyled = nKind > 30;
  if (m_fSliderMin >= 0) m_pEdit->SetNegativeAllowed(false);
  m_pEdit->SetFont(CFont::FromHandle(static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT))), FALSE);
  if (LPCTSTR app = AfxGetAppName()) m_pEdit->SetRangeMessageTitle(app);

  auto* spin = new CFancySpinButtonCtrl;
  m_pSpin = spin;
  CRect sr(er.right, top + 1, er.right + sbw, top + m_nKindHeight - 1);
  m_pSpin->Create(WS_CHILD | WS_VISIBLE | UDS_SETBUDDYINT, sr, this, FANCYSLIDER_SPIN_ID);
  // With UDS_SETBUDDYINT the spin writes its own position into this edit, which is why OnSpinDelta
  // leaves the text alone.
  m_pSpin->SendMessage(UDM_SETBUDDY, reinterpret_cast<WPARAM>(m_pEdit->m_hWnd), 0);
  m_pSpin->SendMessage(UDM_SETRANGE32, static_cast<WPARAM>(nMin), static_cast<LPARAM>(nMax));

  m_track.SetMargins(CDpiScale::ScaleX(2), CDpiScale::ScaleY(3), CDpiScale::ScaleX(2), 0);
  int start = static_cast<int>(m_fDefault);
  m_track.SetPos(start);
  // The starting value counts as already reported, so that the edit text set next does not
  // announce it to the parent as a change.
  m_nLastNotified = start;
  SetEditText(start);
  m_track.m_bBorder = TRUE;
  m_track.m_bBorderClosed = FALSE;  // the edit and the spin close it on the right
  return TRUE;
}

void CFancySlider::SetEditMessageTitle(LPCTSTR lpszTitle) {
  if (m_pEdit) m_pEdit->SetRangeMessageTitle(lpszTitle ? lpszTitle : u"");
}

CSize CFancySlider::GetFullSize() {
  int w = m_nKindWidth + 1;
  CRect r;
  if (m_pEdit && ::IsWindow(m_pEdit->m_hWnd)) {
    m_pEdit->GetWindowRect(&r);
    w += r.Width();
  }
  if (m_pSpin && ::IsWindow(m_pSpin->m_hWnd)) {
    m_pSpin->GetWindowRect(&r);
    w += r.Width();
  }
  return CSize(w, m_nKindHeight);
}

BOOL CFancySlider::HasFocus() {
  HWND focus = ::GetFocus();
  if (!focus) return FALSE;
  return focus == m_track.m_hWnd || (m_pEdit && focus == m_pEdit->m_hWnd) || (m_pSpin && focus == m_pSpin->m_hWnd);
}

void CFancySlider::ResetToDefault() {
  SetValue(m_fDefault);
  if (m_bNotifyParent) {
    // The message is sent even when the value did not change, and the record is updated so that
    // NotifyIfChanged does not report the same value again.
    m_nLastNotified = GetValue();
    if (CWnd* parent = GetParent()) parent->SendMessage(WM_MX_FANCYSLIDER_CHANGED, reinterpret_cast<WPARAM>(m_hWnd), 0);
  }
}

void CFancySlider::NotifyIfChanged() {
  if (!m_bNotifyParent) return;
  int v = GetValue();
  if (v == m_nLastNotified) return;
  // Recorded before sending, so a parent that touches the slider from its handler does not get the
  // same value reported again.
  m_nLastNotified = v;
  if (CWnd* parent = GetParent()) parent->SendMessage(WM_MX_FANCYSLIDER_CHANGED, reinterpret_cast<WPARAM>(m_hWnd), 0);
}

void CFancySlider::OnEditChanged() {
  if (!m_pEdit) return;
  CString text;
  m_pEdit->GetWindowText(text);
  WCHAR decimal = u'.', group = u',';
  m_pEdit->GetLocaleSeparators(&decimal, &group);
  // Only the whole part is read: with a point as decimal separator and a comma for groups,
  // "1,234.7" is cut to "1,234" and then to 1234.
  int cut = text.ReverseFind(decimal);
  if (cut >= 0) text = text.Left(cut);
  text.Remove(group);
  // Read as an integer: an optional sign and the leading digits, 0 when there are none.
  long long n = 0;
  int i = 0, len = text.GetLength();
  while (i < len && text[i] == u' ') ++i;
  bool neg = i < len && text[i] == u'-';
  if (i < len && (text[i] == u'-' || text[i] == u'+')) ++i;
  for (; i < len && text[i] >= u'0' && text[i] <= u'9'; ++i) {
    n = n * 10 + (text[i] - u'0');
    // Stopping here keeps the 64-bit accumulator from overflowing on long digit strings; the value
    // is then capped at 2147483647.
    if (n > 0x7FFFFFFFLL) break;
  }
  if (n > 0x7FFFFFFFLL) n = 0x7FFFFFFFLL;
  int value = static_cast<int>(neg ? -n : n);
  // Text below the minimum is normally left alone, so typing 25 into a range that starts at 10
  // does not move the track at the first digit, 2.
  if (!(m_bAcceptBelowMinimum || static_cast<float>(value) >= m_fSliderMin)) return;
  // This also stops the echo when the track was moved first and its position then written to the
  // edit.
  if (value == m_track.GetPos()) return;
  m_track.SetPos(value);
  int pos = m_track.GetPos();
  if (m_pSpin && static_cast<int>(m_pSpin->SendMessage(UDM_GETPOS32)) != pos)
    m_pSpin->SendMessage(UDM_SETPOS32, 0, pos);
  NotifyIfChanged();
}

LRESULT CFancySlider::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // The edit's EN_CHANGE is handled ahead of the message map and goes no further; other messages
  // take the normal MFC route.
  if (message == WM_COMMAND && HIWORD(wParam) == EN_CHANGE && m_pEdit && lParam &&
      reinterpret_cast<HWND>(lParam) == m_pEdit->m_hWnd) {
    OnEditChanged();
    return 0;
  }
  return CWnd::WindowProc(message, wParam, lParam);
}

LRESULT CFancySlider::OnTrackMoved(WPARAM wParam, LPARAM) {
  int v = m_track.GetPos();
  // The spin's position doubles as the record of the last synchronised value, so nothing is
  // rewritten when it already matches.
  if (m_pEdit && m_pSpin && static_cast<int>(m_pSpin->SendMessage(UDM_GETPOS32)) != v) {
    m_pSpin->SendMessage(UDM_SETPOS32, 0, v);
    if (wParam) SetEditText(v);
  }
  NotifyIfChanged();
  return 0;
}

void CFancySlider::OnSpinDelta(NMHDR* pNMHDR, LRESULT* pResult) {
  auto* ud = reinterpret_cast<NMUPDOWN*>(pNMHDR);
  // UDN_DELTAPOS arrives before the spin moves, so the target is its old position plus the step:
  // 40 and -1 give 39. The zero result below lets the spin complete the move.
  m_track.SetPos(ud->iPos + ud->iDelta);
  *pResult = 0;
  NotifyIfChanged();
}

BOOL CFancySlider::OnMouseWheel(UINT nFlags, short zDelta, CPoint) {
  if (!m_bWheelEnabled) return TRUE;  // consumed: the wheel does not move this slider
  // Integer division drops partial notches, so a delta of 60 moves nothing and 240 moves two
  // steps; with Shift and a page size of 10, those two notches move 20.
  int steps = zDelta / WHEEL_DELTA;
  if (nFlags & MK_SHIFT) steps *= m_track.GetPageSize();
  m_track.SetPos(m_track.GetPos() + steps);
  int v = m_track.GetPos();
  if (m_pSpin && static_cast<int>(m_pSpin->SendMessage(UDM_GETPOS32)) != v) {
    m_pSpin->SendMessage(UDM_SETPOS32, 0, v);
    SetEditText(v);
  }
  NotifyIfChanged();
  return TRUE;
}

void CFancySlider::OnLButtonDown(UINT nFlags, CPoint point) {
  CRect rc;
  GetClientRect(&rc);
  int editWidth = m_pEdit ? BuddyMetrics().width : 0;
  // A press over the right-hand strip as wide as the edit is ignored. Others go to the track with
  // their coordinates unchanged, which works because the track starts at this window's client
  // origin.
  if (point.x > rc.Width() - editWidth) return;
  if (::IsWindow(m_track.m_hWnd)) m_track.SendMessage(WM_LBUTTONDOWN, nFlags, MAKELPARAM(point.x, point.y));
}

void CFancySlider::OnSetFocus(CWnd* pOldWnd) {
  CWnd::OnSetFocus(pOldWnd);
  if (m_pEdit && ::IsWindow(m_pEdit->m_hWnd)) {
    m_pEdit->SetFocus();
    m_pEdit->SetSel(0, -1);
    m_pEdit->SendMessage(EM_SCROLLCARET);
  }
}

void CFancySlider::OnEnable(BOOL bEnable) {
  CWnd::OnEnable(bEnable);
  if (::IsWindow(m_track.m_hWnd)) m_track.EnableSlider(bEnable);
  if (m_pEdit && ::IsWindow(m_pEdit->m_hWnd)) m_pEdit->EnableWindow(bEnable);
  if (m_pSpin && ::IsWindow(m_pSpin->m_hWnd)) m_pSpin->EnableWindow(bEnable);
  RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE);
}

void CFancySlider::OnMouseMove(UINT, CPoint) {
  ::SetCursor(m_hSliderCursor);
  // TME_LEAVE is a one-shot request, so it is renewed only after OnMouseLeave has cleared the
  // flag.
  if (!m_bTracking) {
    TRACKMOUSEEVENT tme{sizeof(tme), TME_LEAVE, m_hWnd, 0};
    if (::TrackMouseEvent(&tme)) m_bTracking = 1;
  }
  if (m_bMouseMoveNotify)
    if (CWnd* parent = GetParent())
      parent->SendMessage(WM_MX_FANCYSLIDER_MOUSEMOVE, reinterpret_cast<WPARAM>(m_hWnd), m_nMouseMoveParam);
}

void CFancySlider::OnMouseLeave() { m_bTracking = 0; }

void CFancySlider::OnContextMenu(CWnd* pWnd, CPoint pos) {
  if (m_bResetOnRightClick) ResetToDefault();
  else CWnd::OnContextMenu(pWnd, pos);
}

BOOL CFancySlider::PreTranslateMessage(MSG* pMsg) {
  HWND h = pMsg->hwnd;
  if (h == m_hWnd || ::IsChild(m_hWnd, h)) {
    CWnd* parent = GetParent();
    switch (pMsg->message) {
      case WM_RBUTTONDOWN:
      case WM_RBUTTONUP:
      case WM_CONTEXTMENU:
        if (m_bResetOnRightClick) {
          SetFocus();
          ResetToDefault();
          return TRUE;
        }
        break;
      case WM_SYSKEYDOWN:
      case WM_SYSKEYUP:
        // Bit 30 of lParam is set when the key was already down, so auto-repeated Alt presses are
        // not reported; the release is.
        if (pMsg->wParam == VK_MENU && m_bAltKeyNotify && m_bNotifyParent &&
            !(pMsg->message == WM_SYSKEYDOWN && (pMsg->lParam & 0x40000000))) {
          if (parent) parent->SendMessage(WM_MX_FANCYSLIDER_ALTKEY, reinterpret_cast<WPARAM>(m_hWnd), 0);
          return TRUE;
        }
        break;
      case WM_KEYDOWN:
        // Escape is reported but not consumed, so normal processing still follows.
        if (pMsg->wParam == VK_ESCAPE && parent)
          parent->SendMessage(WM_MX_FANCYSLIDER_ESCAPE, reinterpret_cast<WPARAM>(m_hWnd), 0);
        break;
      case WM_LBUTTONUP:
        if (m_bButtonUpNotify && parent)
          parent->SendMessage(WM_MX_FANCYSLIDER_LBUTTONUP, reinterpret_cast<WPARAM>(m_hWnd), m_nButtonUpParam);
        break;
    }
  }
  return CWnd::PreTranslateMessage(pMsg);
}

BOOL CFancySlider::OnEraseBkgnd(CDC*) { return TRUE; }

void CFancySlider::PaintSelf(CDC* pDC) {
  CRect rc;
  GetClientRect(&rc);
  // Zero means not yet sampled, so a failed read, or a black pixel, leads to another try at the
  // next paint.
  if (m_clrBackground == 0) {
    // Sampled once from the parent, just left of the slider at its vertical middle.
    if (CWnd* parent = GetParent()) {
      CRect wr;
      GetWindowRect(&wr);
      parent->ScreenToClient(&wr);
      HDC pdc = ::GetDC(parent->m_hWnd);
      COLORREF c = ::GetPixel(pdc, wr.left - 1, wr.top + wr.Height() / 2);
      ::ReleaseDC(parent->m_hWnd, pdc);
      m_clrBackground = c == CLR_INVALID ? 0 : c;
    }
  }
  if (m_clrBackground != 0) pDC->FillSolidRect(&rc, m_clrBackground);
  const CBuddyMetrics& bm = BuddyMetrics();
  bool editEnabled = m_pEdit && ::IsWindow(m_pEdit->m_hWnd) && m_pEdit->IsWindowEnabled();
  pDC->FillSolidRect(m_nKindWidth, 0, bm.width, bm.top, editEnabled ? kEditBackground : ::GetSysColor(COLOR_BTNFACE));
  if (editEnabled) pDC->FillSolidRect(0, 0, rc.Width() - 1 - ScrollBarWidth(), 1, kTopLine);
  CBrush black(RGB(0, 0, 0));
  pDC->FrameRect(&rc, &black);
}

void CFancySlider::OnPaint() {
  CPaintDC dc(this);
  PaintSelf(&dc);
}

LRESULT CFancySlider::OnPrintClient(WPARAM wParam, LPARAM) {
  CDC* pDC = CDC::FromHandle(reinterpret_cast<HDC>(wParam));
  if (pDC) PaintSelf(pDC);
  return 0;
}
