// CLibraryPageWnd: a library page made of the base's title band and one inner window below it
// (the transition, filter and audio-effect pages). The page owns the inner window; it creates it
// on its own creation and destroys it with itself. UI thread only.
#pragma once

#include <memory>

#include "TabPageItemBaseWnd.h"

class CMXButton;
struct SKINIMAGE;

// Gives a page's tool button its skin image, the theme's tool-button colours and its text.
void SetLibraryToolImage(CMXButton& button, const SKINIMAGE* image, const CString& text);
// Frames a library item's rectangle unfilled with a solid pen.
void FrameLibraryItem(CDC* pDC, const CRect& rect, int penWidth, COLORREF colour);

class CLibraryPageWnd : public CTabPageItemBaseWnd {
  DECLARE_DYNAMIC(CLibraryPageWnd)
 public:
  ~CLibraryPageWnd() override;

  // Invalidates with erase and updates the inner window.
  void Refresh() override;
  // The inner window at the inner top, the full width and the rest of the height.
  void Layout(const CRect& client) override;
  CWnd* GetInnerWnd() const { return m_pInner.get(); }

 protected:
  // innerTop: where the inner window starts; 0: at the title band's height.
  CLibraryPageWnd(CWnd* inner, UINT innerId, int innerTop);
  // Registers and creates the inner window (WS_CHILD, WS_VISIBLE, WS_CLIPCHILDREN, empty rectangle).
  virtual BOOL CreateInner();
  afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
  afx_msg void OnPaint();
  afx_msg void OnDestroy();
  DECLARE_MESSAGE_MAP()

  std::unique_ptr<CWnd> m_pInner;
  UINT m_nInnerId;
  int m_nInnerTop;
};
