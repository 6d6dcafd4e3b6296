// CLibraryWnd: the left pane of the main window. It holds the tab page host, through which the
// frame selects tabs, reloads or stops pages and fetches page windows. UI thread only.
#pragma once

#include "CustomWnd.h"

class CTabPage;
class CTabPageItemBaseWnd;

class CLibraryWnd : public CCustomWnd {
  DECLARE_DYNAMIC(CLibraryWnd)
 public:
  CLibraryWnd();
  ~CLibraryWnd() override;

  void SelectTab(int position);
  CTabPageItemBaseWnd* GetPageWindow(int kind) const;
  void ReloadPageItems(int kind);
  void StopPageActivity(int kind);
  int ApplySelectedCaption();
  void ResetCaptionView();
  CTabPage* GetTabPage() const { return m_pTabPage; }

 protected:
  afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg void OnPaint();
  afx_msg BOOL OnEraseBkgnd(CDC* pDC);
  DECLARE_MESSAGE_MAP()

 protected:
  CTabPage* m_pTabPage;
};
