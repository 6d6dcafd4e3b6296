/*
 * Draws an owner-drawn mute button and runs the volume popup that opens when the mouse hovers over
 * it. Hover leads to ShowPopup, which also flips the wheel hooks, and hook messages then arrive at
 * OnHookWheel and go on to the popup. Leaving the button or the popup starts a timer, and OnTimer
 * hides the popup once the cursor is outside both. ShowPopup and HidePopup make the same two
 * toggle calls, so they must strictly alternate or the hooks end up in the wrong state.
 */
#include "PlayerVolumeControlButton.h"

#include <algorithm>

#include "DpiScale.h"
#include "HookTable.h"
#include "MXButtonCanvas.h"
#include "MontrixApp.h"
#include "MontrixMessages.h"
#include "MouseWheelHook.h"
#include "VolumeControlDlg.h"

IMPLEMENT_DYNAMIC(CPlayerVolumeControlButton, CButton)

BEGIN_MESSAGE_MAP(CPlayerVolumeControlButton, CButton)
ON_WM_ERASEBKGND()
ON_WM_MOUSEMOVE()
ON_MESSAGE(WM_MOUSEHOVER, OnMouseHoverMessage)
ON_MESSAGE(WM_MOUSELEAVE, OnMouseLeaveMessage)
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONDBLCLK()
ON_WM_LBUTTONUP()
ON_MESSAGE(WM_MX_VOLUME_MUTED, OnVolumeMuted)
ON_MESSAGE(WM_MX_VOLUME_POPUP_LEFT, OnPopupLeft)
ON_MESSAGE(WM_MX_HOOK_MOUSEWHEEL, OnHookWheel)
ON_WM_TIMER()
ON_WM_DESTROY()
END_MESSAGE_MAP()

namespace {

// Flips the hook without saying which state is wanted, so a call made when showing needs exactly
// one matching call when hiding.
void ToggleAppWheelHook() {
  CMontrixApp* app = GetMontrixApp();
  if (app && app->HasMouseWheelHook()) CMouseWheelHook::Toggle();
}

}  // namespace

CPlayerVolumeControlButton::CPlayerVolumeControlButton() = default;

// The window has to go here, while this class's message map still applies: WM_DESTROY then reaches
// OnDestroy, which frees the popup and nulls the pointer, making the delete below harmless.
CPlayerVolumeControlButton::~CPlayerVolumeControlButton() {
  if (m_hWnd) DestroyWindow();
  delete m_pPopup;
}

void CPlayerVolumeControlButton::SetUnmutedImage(HBITMAP bitmap, SIZE size, int stateCount, BOOL horizontal,
                                                 const CString& tip) {
  m_unmuted.Set(bitmap, size, stateCount, horizontal);
  m_strUnmutedText = tip;
}

void CPlayerVolumeControlButton::SetMutedImage(HBITMAP bitmap, SIZE size, int stateCount, BOOL horizontal,
                                               const CString& tip) {
  m_muted.Set(bitmap, size, stateCount, horizontal);
  m_strMutedText = tip;
}

void CPlayerVolumeControlButton::SetBkColor(COLORREF color) {
  m_clrBk = color;
  if (m_hWnd) Invalidate();
}

// Windows sends draw requests only to owner-drawn buttons. Setting the style here covers buttons
// created in code as well as those subclassed from a dialog template.
void CPlayerVolumeControlButton::PreSubclassWindow() {
  ModifyStyle(0, BS_OWNERDRAW, SWP_FRAMECHANGED);
  CButton::PreSubclassWindow();
}

// Turns the second press of a double-click into an ordinary press, so two quick clicks flip mute
// twice. OnLButtonDblClk does the same for messages that bypass this method.
BOOL CPlayerVolumeControlButton::PreTranslateMessage(MSG* pMsg) {
  if (pMsg->message == WM_LBUTTONDBLCLK) pMsg->message = WM_LBUTTONDOWN;
  return CButton::PreTranslateMessage(pMsg);
}

// Reports the background as erased because DrawItem fills the button itself; erasing first would
// flicker.
BOOL CPlayerVolumeControlButton::OnEraseBkgnd(CDC*) { return TRUE; }

// Gives the picture's index in the strip: 0 normal, 1 hover, 2 disabled, 3 pressed. Disabled wins
// over pressed, and pressed over hover.
int CPlayerVolumeControlButton::GetStateIndex() const {
  if (!m_bEnabled || (m_hWnd && !IsWindowEnabled())) return 2;
  if (m_bPressed) return 3;
  return m_bHover ? 1 : 0;
}

void CPlayerVolumeControlButton::DrawItem(LPDRAWITEMSTRUCT lpDIS) {
  CMXButtonCanvas canvas(lpDIS, FALSE);
  if (canvas.IsEmpty()) return;
  canvas.Fill(m_clrBk);
  const CMXButtonStrip& look = Look();
  int state = GetStateIndex();
  // A strip may have fewer pictures than states: with three pictures, pressed (3) falls back to 0.
  if (state >= look.StateCount()) state = 0;
  look.DrawCentred(canvas.m_hDC, state, canvas.m_cx, canvas.m_cy);
}

void CPlayerVolumeControlButton::RepaintNow() {
  if (m_hWnd) RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

void CPlayerVolumeControlButton::OnMouseMove(UINT flags, CPoint point) {
  if (!m_bTracking) {
    // The hover time is 1 ms, so the popup opens almost at once. Tracking is one-shot, and
    // m_bTracking stays set until the leave message, which gives one hover per entry.
    TRACKMOUSEEVENT track{sizeof track, TME_HOVER | TME_LEAVE, m_hWnd, 1};
    m_bTracking = ::TrackMouseEvent(&track) ? 1 : 0;
  }
  CButton::OnMouseMove(flags, point);
}

LRESULT CPlayerVolumeControlButton::OnMouseHoverMessage(WPARAM, LPARAM) {
  m_bHover = 1;
  RepaintNow();
  ShowPopup();
  if (CWnd* parent = GetParent()) parent->PostMessage(WM_MX_SHOW_VOLUME_TIP, (WPARAM)this, 0);
  return 0;
}

LRESULT CPlayerVolumeControlButton::OnMouseLeaveMessage(WPARAM, LPARAM) {
  m_bTracking = m_bHover = 0;
  RepaintNow();
  // The cursor may be on its way to the popup, so hiding is left to OnTimer. Setting the same
  // timer id again restarts the delay.
  SetTimer(TIMER_POPUP_LEAVE, kLeaveDelayMs, nullptr);
  if (CWnd* parent = GetParent()) parent->PostMessage(WM_MX_HIDE_VOLUME_TIP, (WPARAM)this, 0);
  return 0;
}

void CPlayerVolumeControlButton::OnLButtonDown(UINT, CPoint) {
  SetFocus();
  if (!m_bCaptured) {
    SetCapture();
    m_bCaptured = 1;
    m_bPressed = 1;
  }
  RepaintNow();
}

void CPlayerVolumeControlButton::OnLButtonDblClk(UINT flags, CPoint point) { OnLButtonDown(flags, point); }

void CPlayerVolumeControlButton::OnLButtonUp(UINT, CPoint) {
  // Only a release that ends a press captured in OnLButtonDown flips mute; a stray one just
  // repaints.
  if (m_bCaptured) {
    m_bCaptured = 0;
    ::ReleaseCapture();
    m_bPressed = 0;
    m_bMuted = !m_bMuted;
    if (m_pPopup && m_pPopup->m_hWnd) m_pPopup->SetMuted(m_bMuted);
  }
  RepaintNow();
}

LRESULT CPlayerVolumeControlButton::OnVolumeMuted(WPARAM wParam, LPARAM) {
  m_bMuted = wParam ? 1 : 0;
  RepaintNow();
  return 0;
}

LRESULT CPlayerVolumeControlButton::OnPopupLeft(WPARAM, LPARAM) {
  SetTimer(TIMER_POPUP_LEAVE, kLeaveDelayMs, nullptr);
  return 0;
}

LRESULT CPlayerVolumeControlButton::OnHookWheel(WPARAM, LPARAM lParam) {
  if (!m_pPopup || !m_pPopup->m_hWnd || !m_pPopup->IsWindowVisible()) return 0;
  // The wheel delta is the signed high word. Limited to one notch, 240 becomes 120 and scrolls by
  // 1, -120 scrolls by -1, and a fine step of 40 divides to 0.
  const int delta = std::clamp<int>(static_cast<short>(HIWORD(lParam)), -WHEEL_DELTA, WHEEL_DELTA);
  m_pPopup->ScrollVolume(delta / WHEEL_DELTA);
  return 0;
}

// Call only with an existing, visible popup. The hooks are toggled in the reverse order of
// ShowPopup.
void CPlayerVolumeControlButton::HidePopup() {
  m_pPopup->ShowWindow(SW_HIDE);
  ToggleGlobalHook(HOOK_ENTRY_MOUSE);
  ToggleAppWheelHook();
}

void CPlayerVolumeControlButton::OnTimer(UINT_PTR id) {
  if (id != TIMER_POPUP_LEAVE) {
    CButton::OnTimer(id);
    return;
  }
  CRect button, popup, both;
  GetWindowRect(&button);
  both = button;
  if (m_pPopup && m_pPopup->m_hWnd) {
    m_pPopup->GetWindowRect(&popup);
    // The bounding rectangle also covers the gap between button and popup, so crossing it does not
    // close the popup.
    both.UnionRect(&button, &popup);
  }
  POINT cursor{};
  ::GetCursorPos(&cursor);
  if (both.PtInRect(cursor)) {
    // The next leave message from the button or the popup starts the timer again.
    KillTimer(TIMER_POPUP_LEAVE);
    return;
  }
  // While the popup is already hidden the timer keeps running, as it always has.
  if (m_pPopup && m_pPopup->m_hWnd && m_pPopup->IsWindowVisible()) {
    HidePopup();
    KillTimer(TIMER_POPUP_LEAVE);
  }
}

void CPlayerVolumeControlButton::ShowPopup() {
  if (!m_pPopup) {
    m_pPopup = new CVolumeControlDlg(this);
    if (!m_pPopup->Create(this)) {
      // With the pointer back at null, the next hover tries the creation again.
      delete m_pPopup;
      m_pPopup = nullptr;
      return;
    }
    m_pPopup->SetOwner(m_hWnd);
  }
  // Returning here for a visible popup keeps the hook toggles paired when hover comes twice.
  if (m_pPopup->IsWindowVisible()) return;
  CRect r;
  GetWindowRect(&r);
  const int height = CDpiScale::ScaleYStep(108), side = CDpiScale::ScaleXStep(5);
  // Places the popup above the button. With unscaled steps, a button at left 100, top 500 and
  // width 30 gives left 95, top 388, width 40, and a bottom edge at 496, 4 above the button.
  m_pPopup->MoveWindow(r.left - side, r.top - CDpiScale::ScaleYStep(4) - height, r.Width() + 2 * side, height);
  m_pPopup->ShowWindow(SW_SHOWNORMAL);
  m_pPopup->SetFocus();
  ToggleAppWheelHook();
  // The target is set before the global hook is toggled, so wheel messages have this window to go
  // to.
  SetHookTargetWindow(m_hWnd);
  ToggleGlobalHook(HOOK_ENTRY_MOUSE);
}

void CPlayerVolumeControlButton::OnDestroy() {
  if (m_pPopup) {
    // A popup still showing means the hooks are still toggled, so it is hidden properly before it
    // is destroyed.
    if (m_pPopup->m_hWnd && m_pPopup->IsWindowVisible()) HidePopup();
    if (m_pPopup->m_hWnd) m_pPopup->DestroyWindow();
    delete m_pPopup;
    m_pPopup = nullptr;
  }
  CButton::OnDestroy();
}
