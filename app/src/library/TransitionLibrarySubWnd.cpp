/*
 * Shows the transitions as a grid, plays a looping preview of the item the mouse rests on and
 * starts a drag when an item is pulled with the button down. The item list does the layout, hit
 * tests and drawing. The preview has its own thread, which sets the item's progress and
 * invalidates its rectangle, while the window does the painting. Only one preview runs at a time:
 * a new start, a drag, leaving the window or closing it goes through StopPreview, which waits for
 * the thread to end its work.
 */
#include "TransitionLibrarySubWnd.h"

#include "LibraryDrag.h"
#include "TransitionItemList.h"

IMPLEMENT_DYNAMIC(CTransitionLibrarySubWnd, CLibraryGridWnd)

BEGIN_MESSAGE_MAP(CTransitionLibrarySubWnd, CLibraryGridWnd)
ON_WM_CREATE()
ON_WM_DESTROY()
ON_WM_SETCURSOR()
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
ON_WM_MOUSEMOVE()
ON_WM_MOUSEHOVER()
ON_WM_MOUSELEAVE()
END_MESSAGE_MAP()

CTransitionLibrarySubWnd::CTransitionLibrarySubWnd()
    : m_nStopRequest(0),
      m_nPreviewRunning(0),
      m_nPreviewIndex(-1),
      m_hPreviewThread(nullptr),
      m_hPreviewStopped(CreateEventW(nullptr, FALSE, FALSE, nullptr)),
      m_hStopRequested(CreateEventW(nullptr, FALSE, FALSE, nullptr)),
      m_bButtonDown(FALSE) {}

// The thread uses both events, so it has to be stopped before they are closed.
CTransitionLibrarySubWnd::~CTransitionLibrarySubWnd() {
  StopPreview();
  if (m_hPreviewStopped) CloseHandle(m_hPreviewStopped);
  if (m_hStopRequested) CloseHandle(m_hStopRequested);
}

CTransitionItemList* CTransitionLibrarySubWnd::List() const { return CTransitionItemList::GetInstance(); }

int CTransitionLibrarySubWnd::OnCreate(LPCREATESTRUCT lpCreateStruct) {
  List()->Fill();
  return CLibraryGridWnd::OnCreate(lpCreateStruct);
}

// The thread invalidates this window, so it is stopped while the window still exists.
void CTransitionLibrarySubWnd::OnDestroy() {
  StopPreview();
  CLibraryGridWnd::OnDestroy();
}

int CTransitionLibrarySubWnd::CalcContentHeight(const CRect& client) { return List()->CalcLayout(client); }

void CTransitionLibrarySubWnd::LayoutContent(const CRect& content, int offset) {
  if (List()->GetCount() > 0) List()->LayoutItems(content, offset);
}

void CTransitionLibrarySubWnd::DrawContent(CDC* pDC) {
  if (List()->GetCount() > 0) List()->DrawAll(pDC->m_hDC);
}

BOOL CTransitionLibrarySubWnd::OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message) {
  if (nHitTest != HTCLIENT) return CLibraryGridWnd::OnSetCursor(pWnd, nHitTest, message);
  CPoint point;
  GetCursorPos(&point);
  ScreenToClient(&point);
  // A hit shows the four-way cursor, a sign that the item can be dragged.
  const bool over = List()->HitTest(point, nullptr);
  ::SetCursor(::LoadCursorW(nullptr, over ? IDC_SIZEALL : IDC_ARROW));
  Invalidate(FALSE);
  return 0;
}

void CTransitionLibrarySubWnd::OnLButtonDown(UINT nFlags, CPoint point) {
  SetCapture();
  // Marks a press that began in this window; a move with the button held from elsewhere starts no
  // drag.
  m_bButtonDown = TRUE;
  CLibraryGridWnd::OnLButtonDown(nFlags, point);
}

void CTransitionLibrarySubWnd::OnLButtonUp(UINT nFlags, CPoint point) {
  if (GetCapture() == this) ReleaseCapture();
  m_bButtonDown = FALSE;
  Invalidate(TRUE);
  CLibraryGridWnd::OnLButtonUp(nFlags, point);
}

// Asking again on each move restarts the hover time, so a preview begins only once the mouse has
// rested for kHoverTime. Moving to another item or to empty space stops the running one.
void CTransitionLibrarySubWnd::OnMouseMove(UINT nFlags, CPoint point) {
  TRACKMOUSEEVENT track{sizeof track, TME_HOVER | TME_LEAVE, m_hWnd, kHoverTime};
  ::TrackMouseEvent(&track);
  int32_t index = -1;
  if (List()->HitTest(point, &index)) {
    if (m_bButtonDown && (nFlags & MK_LBUTTON)) {
      StartDrag(index);
    } else if (index != m_nPreviewIndex) {
      StopPreview();
    }
  } else {
    StopPreview();
  }
  CLibraryGridWnd::OnMouseMove(nFlags, point);
}

void CTransitionLibrarySubWnd::OnMouseHover(UINT nFlags, CPoint point) {
  int32_t index = -1;
  // The index test keeps a repeated hover from restarting the preview that is already playing.
  if (List()->HitTest(point, &index) && index != m_nPreviewIndex) StartPreview(index);
  CLibraryGridWnd::OnMouseHover(nFlags, point);
}

void CTransitionLibrarySubWnd::OnMouseLeave() {
  StopPreview();
  m_nPreviewIndex = -1;
  Invalidate(FALSE);
  CLibraryGridWnd::OnMouseLeave();
}

void CTransitionLibrarySubWnd::StartPreview(int index) {
  StopPreview();
  m_nPreviewIndex = index;
  m_nStopRequest = 0;
  // The previous thread may have seen m_nStopRequest and ended without consuming this event; a
  // leftover signal would cut the first wait short.
  ResetEvent(m_hStopRequested);
  // Marked running before the thread exists, so that a stop right after the start waits for it.
  m_nPreviewRunning = 1;
  // Created suspended so that m_hPreviewThread is stored before the thread runs, since the thread
  // closes and clears that handle itself.
  const uintptr_t thread = _beginthreadex(nullptr, 0, PreviewThreadProc, this, CREATE_SUSPENDED, nullptr);
  if (!thread) {
    m_nPreviewRunning = 0;
    m_nPreviewIndex = -1;
    return;
  }
  m_hPreviewThread = reinterpret_cast<HANDLE>(thread);
  ResumeThread(m_hPreviewThread);
}

// The flag is set before the event, so the thread finds it on waking. The preview loop ends only
// on a request, so each wait here is matched by one signal. Calling this from the preview thread
// would make it wait for itself.
void CTransitionLibrarySubWnd::StopPreview() {
  if (!m_nPreviewRunning) return;
  m_nStopRequest = 1;
  SetEvent(m_hStopRequested);
  WaitForSingleObject(m_hPreviewStopped, INFINITE);
  if (m_hWnd) UpdateWindow();
}

unsigned __stdcall CTransitionLibrarySubWnd::PreviewThreadProc(void* parameter) {
  static_cast<CTransitionLibrarySubWnd*>(parameter)->RunPreview();
  return 0;
}

void CTransitionLibrarySubWnd::RunPreview() {
  CTransitionItemList* list = List();
  const int32_t i = m_nPreviewIndex;
  const double d = list->GetItemDuration(i);
  DWORD start = GetTickCount();
  const HWND window = m_hWnd;
  for (;;) {
    // A frame every 30 ms; a stop wakes the wait at once.
    WaitForSingleObject(m_hStopRequested, kFrameTime);
    if (m_nStopRequest) break;
    // Unsigned subtraction gives the right elapsed time even when the tick count wraps around to
    // zero.
    const DWORD e = GetTickCount() - start;
    if (e <= d) {
      list->SetItemProgress(i, e);
    } else {
      list->SetItemProgress(i, d);
      // For a duration of 1000 ms, progress climbs to 1000, stays there for kHoldTime more and
      // then starts again from 0.
      if (e > d + double(kHoldTime)) start = GetTickCount();
    }
    RECT r = list->GetItemRect(i);
    ::InvalidateRect(window, &r, TRUE);
  }
  list->SetItemProgress(i, 0);
  RECT r = list->GetItemRect(i);
  ::InvalidateRect(window, &r, TRUE);
  m_nPreviewRunning = 0;
  m_nPreviewIndex = -1;
  // Closing the handle does not end the thread, and the exchange leaves no stale handle in the
  // member.
  CloseHandle(m_hPreviewThread.exchange(nullptr));
  SetEvent(m_hPreviewStopped);  // the last access to the window's fields
}

void CTransitionLibrarySubWnd::StartDrag(int index) {
  StopPreview();
  CTransitionItem* item = List()->GetItem(index);
  // A missing item skips the drag, but the button state and the selection are still reset below.
  if (item) {
    RECT rect = item->GetItemRect();
    ClientToScreen(&rect);
    DoLibraryDrag(3, index, item, rect);
  }
  // Cleared here so that the next mouse move does not start another drag, even if this window got
  // no button-up message.
  m_bButtonDown = FALSE;
  List()->ClearSelection();
  Invalidate(TRUE);
  UpdateWindow();
}
