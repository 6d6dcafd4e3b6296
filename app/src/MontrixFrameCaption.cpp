// The frame's caption helpers: the caption pane shown with the caption under the playhead.
#include "CaptionWnd.h"
#include "DpiScale.h"
#include "MXEditablePreviewController.h"
#include "MontrixApp.h"
#include "MontrixFrame.h"
#include "TCaption.h"
#include "TDocument.h"

// Matches the caption pane to the caption under the playhead and shares the space between it and
// the canvas. The pane is created hidden and with no size; ShowCaptionAtPlayhead looks the caption
// up, and ShowCaptionPane places both windows from the frame's layout rectangles before attaching
// it. The refresh methods change the pane's content without touching the layout.
CCaptionWnd* CreateCaptionPane(CWnd* frame, DWORD style) {
  auto* pane = new CCaptionWnd;
  if (!pane->Create(u"OrvaneMXCaption", frame, CRect(0, 0, 0, 0), IDC_MONTRIX_CAPTION, style)) {
    delete pane;
    return nullptr;
  }
  pane->ShowWindow(SW_HIDE);
  return pane;
}

void CMontrixFrame::ShowCaptionAtPlayhead(int keepCaret) {
  CMontrixApp* app = GetMontrixApp();
  auto controller = app ? app->GetPreviewController() : nullptr;
  // The pane is left as it is during playback; without a controller the lookup goes ahead.
  if (controller && !controller->IsPaused()) return;
  CTDocument* document = Document();
  CTCaption* caption = nullptr;
  if (document) {
    CTimeStamp playhead;
    document->GetPlayheadTime(playhead);
    caption = document->FindCaptionAt(playhead, 0);
  }
  // Without a document the caption is still null here, which hides the pane.
  ShowCaptionPane(caption, keepCaret);
}

void CMontrixFrame::ShowCaptionPane(CTCaption* caption, int keepCaret) {
  auto* pane = dynamic_cast<CCaptionWnd*>(m_pCaptionWnd);
  if (!pane || !pane->m_hWnd || !m_pCanvasWnd || !m_pCanvasWnd->m_hWnd) return;
  HDWP moves = ::BeginDeferWindowPos(2);
  auto place = [&](CWnd* window, const CRect& r, UINT show) {
    // DeferWindowPos may return a different handle, so each call stores it for the next one and
    // for EndDeferWindowPos.
    moves = ::DeferWindowPos(moves, window->m_hWnd, nullptr, r.left, r.top, r.Width(), r.Height(),
                             SWP_NOZORDER | SWP_NOACTIVATE | show);
  };
  if (caption) {
    m_rcCanvas.left = m_rcLibrary.right;
    // The canvas stops one scaled step above the caption: with a caption top of 600 and a step of
    // 1, its bottom is 599.
    m_rcCanvas.bottom = m_rcCaption.top - CDpiScale::ScaleYStep(1);
    m_rcCaption.right = m_rcCanvas.right;
    place(m_pCanvasWnd, m_rcCanvas, SWP_SHOWWINDOW);
    place(pane, m_rcCaption, SWP_SHOWWINDOW);
    ::EndDeferWindowPos(moves);
    pane->AttachCaption(caption, keepCaret);
  } else {
    // With no caption the canvas reaches down to the edit area. m_rcCaption keeps its position for
    // the next time the pane is shown.
    m_rcCanvas.bottom = m_rcEdit.top;
    place(m_pCanvasWnd, m_rcCanvas, SWP_SHOWWINDOW);
    place(pane, m_rcCaption, SWP_HIDEWINDOW);
    ::EndDeferWindowPos(moves);
    pane->AttachCaption(nullptr, 0);
  }
  Invalidate(TRUE);
  UpdateWindow();
}

void CMontrixFrame::RefreshCaptionPane(CTCaption* caption) {
  if (auto* pane = dynamic_cast<CCaptionWnd*>(m_pCaptionWnd); pane && pane->m_hWnd) pane->AttachCaption(caption, 1);
}

void CMontrixFrame::RefreshVisibleCaptionPane() {
  auto* pane = dynamic_cast<CCaptionWnd*>(m_pCaptionWnd);
  if (pane && pane->m_hWnd && pane->IsWindowVisible()) pane->RefreshEditor();
}

bool CMontrixFrame::IsCaptionEditorWindow(HWND hwnd) const {
  auto* pane = dynamic_cast<CCaptionWnd*>(m_pCaptionWnd);
  // A null hwnd is refused first, otherwise it would match an edit control that has no window yet.
  return pane && hwnd && pane->GetEditWnd()->m_hWnd == hwnd;
}
