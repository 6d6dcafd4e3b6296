/*
 * Holds a button's hover, press and capture state. BeginPress captures the mouse, and EndPress
 * releases it and tells a click from a cancel. TrackMouse asks Windows for hover and leave
 * messages; Hover and Leave record the new state, repaint the button and post an optional message
 * to its parent.
 */
#include "MXButtonTracker.h"

CMXButtonTracker::CMXButtonTracker() : m_bTracking(FALSE), m_bCaptured(FALSE), m_bPressed(FALSE), m_bHover(FALSE) {}

BOOL CMXButtonTracker::BeginPress(CWnd* pButton) {
  if (m_bCaptured) return FALSE;
  pButton->SetCapture();
  m_bCaptured = TRUE;
  m_bPressed = TRUE;
  return TRUE;
}

CMXButtonTracker::Release CMXButtonTracker::EndPress(CWnd* pButton, CPoint point) {
  if (m_bCaptured) {
    // Cleared before ReleaseCapture, because that call sends WM_CAPTURECHANGED synchronously and a
    // handler would otherwise still see the capture as held.
    m_bCaptured = FALSE;
    ::ReleaseCapture();
  }
  if (!m_bPressed) return NoPress;
  m_bPressed = FALSE;
  CRect rc;
  pButton->GetClientRect(&rc);
  return rc.PtInRect(point) ? Click : Cancel;
}

void CMXButtonTracker::TrackMouse(CWnd* pButton, BOOL bWhileCaptured) {
  if (m_bTracking || (!bWhileCaptured && m_bCaptured)) return;
  TRACKMOUSEEVENT tme{sizeof(tme), TME_HOVER | TME_LEAVE, pButton->m_hWnd, 1};
  m_bTracking = ::TrackMouseEvent(&tme);
}

void CMXButtonTracker::Hover(CWnd* pButton, BOOL bUpdateNow, UINT nNotify) {
  m_bTracking = TRUE;
  m_bHover = TRUE;
  Repaint(pButton, bUpdateNow);
  HWND hParent = nNotify != 0 ? ::GetParent(pButton->m_hWnd) : nullptr;
  if (hParent != nullptr) ::PostMessageW(hParent, nNotify, (WPARAM)pButton, 0);
}

void CMXButtonTracker::Leave(CWnd* pButton, BOOL bUpdateNow, UINT nNotify) {
  // A leave message ends the tracking request, so the flag is cleared to let TrackMouse start a
  // new one.
  m_bTracking = FALSE;
  m_bHover = FALSE;
  Repaint(pButton, bUpdateNow);
  HWND hParent = nNotify != 0 ? ::GetParent(pButton->m_hWnd) : nullptr;
  if (hParent != nullptr) ::PostMessageW(hParent, nNotify, 0, 0);
}

void CMXButtonTracker::Repaint(CWnd* pButton, BOOL bUpdateNow) {
  if (bUpdateNow) {
    pButton->Invalidate(TRUE);
    pButton->UpdateWindow();
  } else {
    pButton->Invalidate(FALSE);
  }
}
