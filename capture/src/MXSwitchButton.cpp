/*
 * Draws and runs an on/off switch whose m_nState is 1 for on and 2 for off. A click, a drag of the
 * knob or the space key sets the state and then posts BN_CLICKED to the parent, whereas SetState
 * changes it without a notification. m_ptKnob.x counts for drawing only during a drag or while the
 * pointer is over the knob in the off state; otherwise the knob's place follows from the state.
 * Until SetImages has supplied the pictures, only the background is drawn.
 */
#include "capture/MXSwitchButton.h"

#include <algorithm>

#include "DpiScale.h"

namespace Capture {

IMPLEMENT_DYNAMIC(CMXSwitchButton, CButton)

BEGIN_MESSAGE_MAP(CMXSwitchButton, CButton)
  ON_WM_LBUTTONDOWN()
  ON_WM_LBUTTONDBLCLK()
  ON_WM_LBUTTONUP()
  ON_WM_MOUSEMOVE()
  ON_WM_MOUSELEAVE()
  ON_WM_KEYDOWN()
  ON_WM_KEYUP()
  ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

SIZE CMXSwitchButton::Strip::FrameSize() const {
  // A frame count of 0 is treated as 1 to avoid dividing by zero. A strip of 120 by 20 with two
  // frames side by side gives frames of 60 by 20.
  int n = std::max(1, frames);
  return sideBySide ? SIZE{size.cx / n, size.cy} : SIZE{size.cx, size.cy / n};
}

void CMXSwitchButton::Strip::Draw(HDC dc, int k, int x, int y, const BLENDFUNCTION& blend) const {
  if (!bitmap) return;
  SIZE f = FrameSize();
  HDC source = CreateCompatibleDC(dc);
  HGDIOBJ old = SelectObject(source, bitmap);
  AlphaBlend(dc, x, y, f.cx, f.cy, source, sideBySide ? k * f.cx : 0, sideBySide ? 0 : k * f.cy, f.cx, f.cy, blend);
  // A bitmap can be selected into only one device context at a time, so it has to be let go here
  // for the next draw to work.
  SelectObject(source, old);
  DeleteDC(source);
}

// The blend setting uses the alpha of each pixel, for which AlphaBlend expects 32-bit bitmaps with
// premultiplied colours.
CMXSwitchButton::CMXSwitchButton()
    : m_clrBackground(0x322B21),
      m_bEnabled(1),
      m_bHover(0),
      m_bDragging(0),
      m_bPressedOnKnob(0),
      m_bButtonDown(0),
      m_bLeaveTrackingNeeded(1),
      m_ptPress(0, 0),
      m_ptKnob(0, 0),
      m_nState(2),
      m_blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA} {}

CMXSwitchButton::~CMXSwitchButton() = default;

void CMXSwitchButton::PreSubclassWindow() {
  // DrawItem is called only for owner-drawn buttons, so the style is forced whatever the dialog
  // template says.
  ModifyStyle(BS_TYPEMASK, BS_OWNERDRAW, SWP_FRAMECHANGED);
  CButton::PreSubclassWindow();
}

void CMXSwitchButton::SetImages(HBITMAP hOff, SIZE sizeOff, int offFrames, int offSideBySide, COLORREF clrBackground,
                                HBITMAP hTrack, SIZE sizeTrack, HBITMAP hKnob, SIZE sizeKnob, int knobFrames,
                                int knobSideBySide) {
  m_off = Strip{hOff, sizeOff, offFrames, offSideBySide};
  m_clrBackground = clrBackground;
  m_track = Strip{hTrack, sizeTrack, 1, 0};
  m_knob = Strip{hKnob, sizeKnob, knobFrames, knobSideBySide};
}

int CMXSwitchButton::OnRight() const {
  CRect rc;
  GetClientRect(&rc);
  return rc.right - m_knob.size.cx - CDpiScale::ScaleX(1);
}

void CMXSwitchButton::SetState(int nState) {
  if (nState == m_nState) return;
  m_nState = nState;
  m_ptKnob.x = nState == 2 ? 0 : OnRight();
  // A drag under way is dropped, since the knob has just moved to the side of the new state.
  m_bDragging = 0;
  m_bPressedOnKnob = 0;
  if (m_hWnd) Invalidate(TRUE);
}

bool CMXSwitchButton::InKnob(CPoint point) const {
  CRect knob = GetKnobBox();
  return point.x >= knob.left && point.x <= knob.right && point.y >= knob.top && point.y <= knob.bottom;
}

// Gives the knob's resting place for the present state, even during a drag. OnMouseMove relies on
// that when it adds the distance from the press.
CRect CMXSwitchButton::GetKnobBox() const {
  CRect rc;
  GetClientRect(&rc);
  int x0 = m_nState == 1 ? OnRight() : rc.left + CDpiScale::ScaleX(1);
  int y0 = CDpiScale::ScaleX(1);
  return CRect(x0, y0, x0 + m_knob.size.cx, y0 + m_knob.size.cy);
}

void CMXSwitchButton::DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) {
  CRect rc(lpDrawItemStruct->rcItem);
  const int W = rc.Width(), H = rc.Height();
  HDC target = lpDrawItemStruct->hDC;
  // Everything is drawn off screen and copied in one go, so a half-drawn switch is never seen.
  HDC dc = CreateCompatibleDC(target);
  HBITMAP bitmap = CreateCompatibleBitmap(target, std::max(1, W), std::max(1, H));
  HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
  HBRUSH brush = CreateSolidBrush(m_clrBackground);
  RECT all{0, 0, W, H};
  FillRect(dc, &all, brush);
  DeleteObject(brush);

  auto centred = [&](const Strip& strip, int k) {
    SIZE f = strip.FrameSize();
    strip.Draw(dc, k, (W - f.cx) / 2, (H - f.cy) / 2, m_blend);
  };
  const int knobOnX = rc.right - m_knob.FrameSize().cx - CDpiScale::ScaleX(1);
  const int knobY = CDpiScale::ScaleX(1);
  // The order of the tests matters: on without a drag is taken before the hover case, so hovering
  // changes only the look of the off state. Frame 1 of the off and knob strips is the disabled
  // look, frame 0 the enabled one.
  if (!m_bEnabled && m_nState == 2) {
    centred(m_off, 1);
  } else if (!m_bEnabled && m_nState == 1) {
    centred(m_track, 0);
    m_knob.Draw(dc, 1, knobOnX, knobY, m_blend);
  } else if (m_nState == 1 && !m_bDragging) {
    centred(m_track, 0);
    m_knob.Draw(dc, 0, knobOnX, knobY, m_blend);
  } else if (m_bHover || m_bDragging) {
    centred(m_track, 0);
    m_knob.Draw(dc, 0, m_ptKnob.x, knobY, m_blend);
  } else {
    centred(m_off, 0);
  }
  BitBlt(target, rc.left, rc.top, W, H, dc, 0, 0, SRCCOPY);
  SelectObject(dc, oldBitmap);
  DeleteObject(bitmap);
  DeleteDC(dc);
}

BOOL CMXSwitchButton::PreTranslateMessage(MSG* pMsg) {
  // Each click of a double click is a press of its own.
  if (pMsg->message == WM_LBUTTONDBLCLK) pMsg->message = WM_LBUTTONDOWN;
  return CButton::PreTranslateMessage(pMsg);
}

// The base class is not called, so the native button starts no click of its own; the parent hears
// of the click through Notify on release.
void CMXSwitchButton::OnLButtonDown(UINT, CPoint point) {
  SetFocus();
  if (!m_bEnabled) return;
  m_bButtonDown = 1;
  m_ptPress = point;
  m_bPressedOnKnob = InKnob(point);
  Invalidate();
}

void CMXSwitchButton::OnMouseMove(UINT nFlags, CPoint point) {
  if (m_bEnabled) {
    if (m_bLeaveTrackingNeeded) {
      TRACKMOUSEEVENT track{sizeof(TRACKMOUSEEVENT), TME_LEAVE, m_hWnd, 50};
      // Windows sends WM_MOUSELEAVE once per request, so OnMouseLeave sets the flag again to have
      // it renewed.
      if (TrackMouseEvent(&track)) m_bLeaveTrackingNeeded = 0;
    }
    CRect knob = GetKnobBox();
    if (m_bPressedOnKnob && point.x != m_ptPress.x) {
      m_bDragging = 1;
      // With the capture, moves and the release still arrive after the pointer has left the
      // button.
      SetCapture();
      CRect rc;
      GetClientRect(&rc);
      // The distance counts from the press, not from the last move: a knob resting at 1, pressed
      // at 5 and with the pointer now at 15, is drawn at 11. std::clamp requires the button to be
      // wide enough for the knob and both margins.
      m_ptKnob.x = std::clamp(knob.left + (point.x - m_ptPress.x), (int)rc.left + CDpiScale::ScaleX(1), OnRight());
      Invalidate();
    } else if (!m_bPressedOnKnob) {
      m_bHover = InKnob(point);
      Invalidate();
    }
  }
  CButton::OnMouseMove(nFlags, point);
}

void CMXSwitchButton::OnLButtonUp(UINT nFlags, CPoint point) {
  if (m_bEnabled) {
    CRect rc;
    GetClientRect(&rc);
    // A drag is decided by the half in which it ends, the exact middle counting as off: at a width
    // of 50, 25 is off and 26 is on. A knob dragged back keeps its state, yet the parent is still
    // notified.
    if (m_bDragging)
      m_nState = point.x > rc.Width() / 2 ? 1 : 2;
    else
      m_nState = m_nState == 2 ? 1 : 2;
    m_ptKnob.x = m_nState == 2 ? 0 : OnRight();
    // Has to be read before the next line clears the flag.
    bool wasDown = m_bButtonDown != 0;
    m_bButtonDown = m_bDragging = m_bPressedOnKnob = 0;
    if (wasDown) {
      Invalidate();
      Notify();
    }
  }
  if (GetCapture() == this) ReleaseCapture();
  CButton::OnLButtonUp(nFlags, point);
}

void CMXSwitchButton::OnMouseLeave() {
  if (!m_bEnabled) return;
  m_bHover = 0;
  m_bLeaveTrackingNeeded = 1;
  Invalidate();
  UpdateWindow();
}

void CMXSwitchButton::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) {
  if (nChar == VK_SPACE) return;  // the toggle comes with the release, not the button's own click
  CButton::OnKeyDown(nChar, nRepCnt, nFlags);
}

// Toggling on release makes a held space bar count once, however many key-downs it repeats.
void CMXSwitchButton::OnKeyUp(UINT nChar, UINT nRepCnt, UINT nFlags) {
  if (nChar != VK_SPACE) {
    CButton::OnKeyUp(nChar, nRepCnt, nFlags);
    return;
  }
  if (!m_bEnabled) return;
  m_nState = m_nState == 2 ? 1 : 2;
  m_ptKnob.x = m_nState == 2 ? 0 : OnRight();
  Invalidate();
  Notify();
}

// Posted rather than sent, so the button's own handler finishes before the parent reacts and finds
// the new state in place.
void CMXSwitchButton::Notify() {
  if (CWnd* parent = GetParent())
    parent->PostMessage(WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(), BN_CLICKED), (LPARAM)m_hWnd);
}

BOOL CMXSwitchButton::OnEraseBkgnd(CDC*) { return TRUE; }

}  // namespace Capture
