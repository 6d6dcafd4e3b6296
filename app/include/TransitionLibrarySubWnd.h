// CTransitionLibrarySubWnd: the transition page's grid of the thirteen transition items: scroll
// bar, the hover highlight, the animated preview of the item the pointer rests on (one preview
// thread at a time) and the drag of an item to the timeline. The items live in the process-wide
// CTransitionItemList.
#pragma once

#include <atomic>

#include "LibraryGridWnd.h"

class CTransitionItemList;

class CTransitionLibrarySubWnd : public CLibraryGridWnd {
  DECLARE_DYNAMIC(CTransitionLibrarySubWnd)
 public:
  enum { kHoverTime = 500, kFrameTime = 30, kHoldTime = 1000 };
  CTransitionLibrarySubWnd();
  ~CTransitionLibrarySubWnd() override;

  // Ends a running preview and waits for its thread; the still image is painted again.
  void StopPreview();
  int GetPreviewIndex() const { return m_nPreviewIndex; }
  bool IsPreviewRunning() const { return m_nPreviewRunning != 0; }

 protected:
  int CalcContentHeight(const CRect& client) override;
  void LayoutContent(const CRect& content, int offset) override;
  void DrawContent(CDC* pDC) override;
  void StartPreview(int index);
  void StartDrag(int index);

  afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
  afx_msg void OnDestroy();
  afx_msg BOOL OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message);
  afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
  afx_msg void OnMouseMove(UINT nFlags, CPoint point);
  afx_msg void OnMouseHover(UINT nFlags, CPoint point);
  afx_msg void OnMouseLeave();
  DECLARE_MESSAGE_MAP()

  static unsigned __stdcall PreviewThreadProc(void* parameter);
  void RunPreview();
  CTransitionItemList* List() const;

  std::atomic<int> m_nStopRequest;
  std::atomic<int> m_nPreviewRunning;
  std::atomic<int> m_nPreviewIndex;
  std::atomic<HANDLE> m_hPreviewThread;
  HANDLE m_hPreviewStopped;
  HANDLE m_hStopRequested;  // auto-reset; wakes the thread's frame wait
  BOOL m_bButtonDown;
};
