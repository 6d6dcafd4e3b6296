// CDragDropWnd: the drag image, a small topmost tool window at 123/255 opacity that the dragged
// item paints. It lets the pointer through, so the drop target under it keeps getting the drag.
#pragma once

#include <cstdint>

#include "afxwin.h"

class IDragDropRender;

class CDragDropWnd : public CWnd {
 public:
  CDragDropWnd() = default;
  // 0 without an item or when the window cannot be made; the parent defaults to the thread's
  // main window.
  int32_t Create(RECT rect, CWnd* parent, IDragDropRender* item, int32_t kind, int32_t count);

 protected:
  afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
  afx_msg BOOL OnEraseBkgnd(CDC* pDC);
  afx_msg void OnPaint();
  DECLARE_MESSAGE_MAP()

 private:
  IDragDropRender* m_item = nullptr;
  int32_t m_kind = 0;
  int32_t m_count = 0;
};
