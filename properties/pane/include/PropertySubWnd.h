// CPropertySubWnd: the frame of every page of the properties pane: dark background, a header
// strip with the page title (the window text) and a close button (id 315) that removes the
// page's adjustment layer (all its properties in scope 1, the selected ones in scope 0) as one
// undoable command. The page shows one CPropertyLayer, which the pane keeps alive.
#pragma once

#include "MXButton.h"
#include "afxwin.h"

class CPropertyLayer;
class CPropertyWnd;

#define IDC_PROPERTY_PAGE_CLOSE 315

class CPropertySubWnd : public CWnd {
  DECLARE_DYNAMIC(CPropertySubWnd)
 public:
  explicit CPropertySubWnd(int kind);
  ~CPropertySubWnd() override;

  // The title is the first property's name, with " (n)" when the layer has more than one
  // property (only the selected ones count in scope 0); the close button is shown.
  virtual void SetTarget(CPropertyLayer* layer, int scope);
  virtual void UpdateControls() = 0;

  int GetKind() const { return m_nKind; }
  int GetTop() const { return m_nTop; }
  void SetTop(int top) { m_nTop = top; }
  void SetPane(CPropertyWnd* pane) { m_pPane = pane; }
  CPropertyWnd* GetPane() const { return m_pPane; }
  CPropertyLayer* GetLayer() const { return m_pLayer; }
  int GetScope() const { return m_nScope; }
  CMXButton& GetCloseButton() { return m_btnClose; }

 protected:
  afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
  afx_msg BOOL OnEraseBkgnd(CDC* pDC);
  afx_msg void OnPaint();
  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg void OnClose();
  DECLARE_MESSAGE_MAP()

 protected:
  int m_nKind;
  int m_nTop;
  CPropertyLayer* m_pLayer;
  CMXButton m_btnClose;
  CPropertyWnd* m_pPane;
  int m_nScope;
};

// Registers the class name once, then creates the window with it (empty title).
BOOL CreateRegisteredChild(CWnd* window, LPCWSTR className, CWnd* parent, const RECT& rect, UINT id, DWORD style);
