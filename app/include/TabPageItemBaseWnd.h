// CTabPageItemBaseWnd: the base of the library pages. The shell talks to any page through these
// virtual operations; a page paints everything itself, usually over the base's background or its
// title band (the page's window text above a themed body). UI thread only.
#pragma once

#include "afxwin.h"

class CTabPageItemBaseWnd : public CWnd {
  DECLARE_DYNAMIC(CTabPageItemBaseWnd)
 public:
  CTabPageItemBaseWnd();
  ~CTabPageItemBaseWnd() override;

  virtual void Refresh() = 0;
  virtual void ReloadItems() {}
  virtual int ApplySelectedItem() { return 0; }
  virtual void ResetItemView() {}
  virtual void StopActivity() {}
  virtual void Layout(const CRect& client) { (void)client; }
  virtual void DrawBackground(CDC* pDC);
  virtual void DrawTitle(CDC* pDC);

  int GetTitleBandHeight() const { return m_nTitleBandHeight; }

 protected:
  afx_msg BOOL OnEraseBkgnd(CDC* pDC);
  afx_msg void OnSize(UINT nType, int cx, int cy);
  DECLARE_MESSAGE_MAP()

 protected:
  CFont* m_pTitleFont;  // the theme's, not owned
  CString m_strText;
  int m_nTitleBandHeight;
};

// A library page whose own window is still to come: the title band over the page body.
class CTabPagePlaceholderWnd : public CTabPageItemBaseWnd {
  DECLARE_DYNAMIC(CTabPagePlaceholderWnd)
 public:
  void Refresh() override { Invalidate(FALSE); }

 protected:
  afx_msg void OnPaint();
  DECLARE_MESSAGE_MAP()
};
