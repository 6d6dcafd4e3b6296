// The track headers: painting, the enable and lock buttons, the height drag and the tips.
#include "TrackTitleWnd.h"

#include <algorithm>

#include "DpiScale.h"
#include "MemDC2.h"
#include "AppServices.h"
#include "MultiLanguage.h"
#include "SkinTables.h"
#include "TDocument.h"
#include "TTrack.h"
#include "TTrackTitle.h"
#include "TipHelpers.h"
#include "TrackViewer.h"
#include "Win32Utils.h"

namespace {

// The English text stands in when there is no language object.
CString TitleText(LPCWSTR key, LPCWSTR english) {
  std::shared_ptr<CMultiLanguage> language = GetAppLanguage();
  return language ? language->GetString(u"TrackViewer", key, english) : CString(english);
}

// Turns a document row into window coordinates: a top of 120 with a scroll of 50 is drawn at 70.
// The rectangle is a copy, so the stored layout does not change.
RECT Scrolled(RECT r, int scrollY) {
  ::OffsetRect(&r, 0, -scrollY);
  return r;
}

}  // namespace

IMPLEMENT_DYNAMIC(CTrackTitleWnd, CWnd)

BEGIN_MESSAGE_MAP(CTrackTitleWnd, CWnd)
ON_WM_SIZE()
ON_WM_ERASEBKGND()
ON_WM_PAINT()
ON_WM_SETCURSOR()
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
ON_WM_MOUSEMOVE()
ON_WM_RBUTTONUP()
END_MESSAGE_MAP()

CTrackTitleWnd::CTrackTitleWnd() = default;

CTrackTitleWnd::~CTrackTitleWnd() {
  // The window has to go while this class's members still exist, because messages sent during
  // destruction can still reach its handlers.
  if (m_hWnd) DestroyWindow();
}

BOOL CTrackTitleWnd::Create(LPCWSTR className, CWnd* parent, const RECT& rect, UINT id, DWORD style) {
  RegisterWindowClassOnce(className);
  if (!CWnd::Create(className, u"", style | WS_CHILD, rect, parent, id)) return FALSE;
  // Registration needs a window handle, so it follows a successful creation.
  RegisterDropTarget();
  return TRUE;
}

CTDocument* CTrackTitleWnd::Document() const { return m_pViewer ? m_pViewer->GetDocument() : nullptr; }

// A rectangle without area means the whole window. The update is painted before the call returns,
// which keeps the headers in step with a drag.
void CTrackTitleWnd::Repaint(const RECT& rect) {
  if (!m_hWnd) return;
  const bool all = rect.right <= rect.left || rect.bottom <= rect.top;
  ::InvalidateRect(m_hWnd, all ? nullptr : &rect, TRUE);
  ::UpdateWindow(m_hWnd);
}

void CTrackTitleWnd::OnSize(UINT type, int cx, int cy) {
  CWnd::OnSize(type, cx, cy);
  Repaint(RECT{0, 0, 0, 0});
}

// OnPaint covers the whole client area from a memory bitmap, so erasing first would only flicker.
BOOL CTrackTitleWnd::OnEraseBkgnd(CDC*) { return TRUE; }

void CTrackTitleWnd::OnPaint() {
  CPaintDC paint(this);
  CRect client;
  GetClientRect(&client);
  if (client.IsRectEmpty()) return;
  CMemDC2 mem(&paint, &client);  // copied to the window when it goes
  mem.FillSolidRect(&client, SkinColorAt(66));
  if (CTDocument* doc = Document())
    for (int32_t i = 0; i < doc->GetChildCount(); ++i)
      if (auto* track = dynamic_cast<CTTrack*>(doc->GetChild(i).Get())) track->DrawTitle(&mem);
  const int line = CDpiScale::ScaleX(1);
  // Drawn after the headers, since a header painted later could cover the line at the right edge.
  mem.FillSolidRect(client.right - line, 0, line, client.Height(), GetSkinColorSeparator());
}

// The member pointer selects which button rectangle is tested, so one walk serves both buttons.
// Children that are not tracks are skipped, and without a document the result is null.
CTTrack* CTrackTitleWnd::ButtonAt(RECT CTTrackTitle::*button, POINT point) const {
  CTDocument* doc = Document();
  for (int32_t i = 0; doc && i < doc->GetChildCount(); ++i)
    if (auto* track = dynamic_cast<CTTrack*>(doc->GetChild(i).Get())) {
      RECT r = Scrolled(track->GetTitle()->*button, doc->GetScrollY());
      if (::PtInRect(&r, point)) return track;
    }
  return nullptr;
}

CTTrack* CTrackTitleWnd::EnableButtonAt(POINT point) const { return ButtonAt(&CTTrackTitle::m_rcEnable, point); }

CTTrack* CTrackTitleWnd::LockButtonAt(POINT point) const { return ButtonAt(&CTTrackTitle::m_rcLock, point); }

CTTrack* CTrackTitleWnd::HeightEdgeAt(POINT point) const {
  CTDocument* doc = Document();
  if (!doc) return nullptr;
  const int32_t count = doc->GetChildCount();
  for (int32_t i = 0; i < count; ++i) {
    auto* track = dynamic_cast<CTTrack*>(doc->GetChild(i).Get());
    if (!track) continue;
    RECT top = Scrolled(track->GetTitle()->m_rcTopStrip, doc->GetScrollY());
    RECT bottom = Scrolled(track->GetTitle()->m_rcBottomStrip, doc->GetScrollY());
    // The boundary between two headers always belongs to the lower track's top edge.
    if (::PtInRect(&top, point) && !track->IsVirtual()) return track;
    // The bottom strip stands for the next track. With three tracks, the strip of index 1 gives
    // track 2, while that of index 2 fails 3 < 3, so the last bottom edge cannot be dragged.
    if (::PtInRect(&bottom, point) && i + 1 < count) return dynamic_cast<CTTrack*>(doc->GetChild(i + 1).Get());
  }
  return nullptr;
}

BOOL CTrackTitleWnd::OnSetCursor(CWnd* wnd, UINT hit, UINT message) {
  if (hit != HTCLIENT) return CWnd::OnSetCursor(wnd, hit, message);
  // The message carries no position, so the pointer is read in screen coordinates and converted
  // before the edge test.
  CPoint point;
  ::GetCursorPos(&point);
  ScreenToClient(&point);
  ::SetCursor(::LoadCursorW(nullptr, HeightEdgeAt(point) ? IDC_SIZENS : IDC_ARROW));
  return FALSE;
}

void CTrackTitleWnd::OnLButtonDown(UINT flags, CPoint point) {
  HideTipWindow(m_pTipWindow);
  const bool onButton = EnableButtonAt(point) || LockButtonAt(point);
  m_pResizeTrack = HeightEdgeAt(point);
  // A press alone is not a height drag; the flag is raised by the first captured move that reaches
  // ResizeTrackHeight.
  m_bHeightDragged = FALSE;
  if (onButton && !m_bCaptured) {
    SetCapture();
    m_bCaptured = TRUE;
  }
  if (m_pResizeTrack && !m_bCaptured) {
    // The row as it was at the press is the fixed reference for the whole drag, because the live
    // row changes with every step.
    m_rcPress = m_pResizeTrack->GetScrolledRect();
    SetCapture();
    m_bCaptured = TRUE;
  }
  CWnd::OnLButtonDown(flags, point);
}

// The bottom edge stays put and the pointer sets the top. With a bottom of 300 and the pointer at
// 180 the height becomes 120. Where scaling leaves the constants as they are, the limits are 55
// and 5 * 30 + 55 = 205, so a pointer at 50 asks for 250 and gets 205.
void CTrackTitleWnd::ResizeTrackHeight(POINT point) {
  CTDocument* doc = Document();
  if (!m_pResizeTrack || !doc) return;
  int height = m_rcPress.bottom - point.y;
  height = std::min(height, CDpiScale::ScaleYStep(5) * 30 + CDpiScale::ScaleXStep(55));
  height = std::max(height, CDpiScale::ScaleXStep(55));
  // Set even when the limits leave the height unchanged, so that the release still counts as the
  // end of a drag and not as a click.
  m_bHeightDragged = TRUE;
  // Moves that give the current height, such as those beyond a limit, cause no document change.
  if (height != m_pResizeTrack->GetHeight()) doc->AdjustTrackHeight(m_pResizeTrack, height);
}

// The track menu of the header under the point, without Paste.
void CTrackTitleWnd::OnRButtonUp(UINT, CPoint point) {
  if (m_pViewer) m_pViewer->ShowTrackMenu(FALSE, point);
}

void CTrackTitleWnd::OnMouseMove(UINT, CPoint point) {
  // During a capture there is no hover or tip handling. After a press on a button alone there is
  // no track to resize, and the move merely repaints.
  if (m_bCaptured) {
    ResizeTrackHeight(point);
    Repaint(RECT{0, 0, 0, 0});
    return;
  }
  CTDocument* doc = Document();
  if (!doc) return;
  CTTrack* enable = EnableButtonAt(point);
  CTTrack* lock = LockButtonAt(point);
  // The hover flags still describe the previous move here, so a tip starts only on entering a
  // button. Clearing them first would start the tip again with every move.
  if (enable && !enable->IsEnableButtonHovered()) ShowButtonTip(enable, true);
  if (lock && !lock->IsLockButtonHovered()) ShowButtonTip(lock, false);
  doc->ClearTrackTitleHover();
  if (enable) enable->SetEnableButtonHovered(1);
  if (lock) lock->SetLockButtonHovered(1);
  if (!enable && !lock) HideTipWindow(m_pTipWindow);
  ::InvalidateRect(m_hWnd, nullptr, TRUE);
}

// The tip is anchored at the button's lower right corner in screen coordinates. Its text names
// what a click would do, not the present state: an enabled track offers to disable it.
void CTrackTitleWnd::ShowButtonTip(CTTrack* track, bool enableButton) {
  CTDocument* doc = Document();
  if (!m_pTipWindow || !doc) return;
  const RECT button = Scrolled(enableButton ? track->GetTitle()->m_rcEnable : track->GetTitle()->m_rcLock, doc->GetScrollY());
  CPoint anchor(button.right, button.bottom);
  ClientToScreen(&anchor);
  CString title, message;
  if (enableButton && track->IsEnabled()) {
    title = TitleText(u"IDS_TRACK_VIEWER_DISABLE_TRACK", u"Disable track");
    message = TitleText(u"IDS_TRACK_VIEWER_MEDIA_LOCK", u"Media on this track will be locked and will not show up") + u"\n" +
              TitleText(u"IDS_TRACK_VIEWER_MEDIA_OUTPUT", u"in the final output or preview.");
  } else if (enableButton) {
    title = TitleText(u"IDS_TRACK_VIEWER_ENABLE_TRACK", u"Enable track");
    message = TitleText(u"IDS_TRACK_VIEWER_MEDIA_EDITABLE", u"Media on this track will be editable and will show up") +
              u"\n" + TitleText(u"IDS_TRACK_VIEWER_MEDIA_OUTPUT", u"in the final output or preview.");
  } else if (track->IsLocked()) {
    title = TitleText(u"IDS_TRACK_VIEWER_UNLOCK_TRACK", u"Unlock track");
    message = TitleText(u"IDS_TRACK_VIEWER_UNLOCK_TRACK_FOR_EDITING", u"Media on this track will be unlocked for editing.");
  } else {
    title = TitleText(u"IDS_TRACK_VIEWER_LOCK_TRACK", u"Lock track");
    message = TitleText(u"IDS_TRACK_VIEWER_LOCK_TRACK_FOR_EDITING", u"Media on this track will be locked for editing.");
  }
  ShowTipWindow(m_pTipWindow, anchor, message, title, 0, 1000, 5000, FALSE, FALSE);
}

void CTrackTitleWnd::OnLButtonUp(UINT flags, CPoint point) {
  HideTipWindow(m_pTipWindow);
  // The outcome of the drag is saved before the reset below wipes the two members it is built
  // from.
  const BOOL heightDragged = m_pResizeTrack && m_bHeightDragged;
  m_pResizeTrack = nullptr;
  m_rcPress = RECT{0, 0, 0, 0};
  m_bHeightDragged = FALSE;
  if (m_bCaptured) {
    // A height drag that ends over a button toggles nothing: only a press that was not a height
    // drag becomes a click on the button under the release.
    CTDocument* doc = Document();
    if (doc && !heightDragged) {
      if (CTTrack* track = EnableButtonAt(point)) doc->SetTrackEnabled(track, track->IsEnabled() ? 0 : 1);
      if (CTTrack* track = LockButtonAt(point)) doc->SetTrackLocked(track, track->IsLocked() ? 0 : 1);
    }
    m_bCaptured = FALSE;
    // The capture may have passed to another window meanwhile, and that one must keep it.
    if (::GetCapture() == m_hWnd) ::ReleaseCapture();
  }
  CWnd::OnLButtonUp(flags, point);
}
