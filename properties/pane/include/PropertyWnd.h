// CPropertyWnd: the properties pane. It owns one page per kind (the image page and ten
// adjustment-layer panels), made once with the window, and stacks the pages the current element
// needs from the top: the image page when the element is selected and has image properties, then
// one panel per adjustment layer in the element's layer order (only the layers with selected bars
// when the element itself is not selected). With nothing to show a hint fills the pane. A
// vertical scroll bar appears while the pages are taller than the pane.
//
// A rebuild (SetElement) starts at the top (scroll position 0); scrolling and the wheel do nothing
// while the scroll bar is hidden. UI thread only.
#pragma once

#include <vector>

#include "MXScrollControl.h"
#include "MXStatic.h"
#include "RefHandle.h"
#include "afxwin.h"

class CImageProperty;
class CPropertyLayer;
class CPropertySubWnd;
class CTDocument;
class CTElement;
class CUpdateNotificationData;
class IPropertyCanvas;

#define PROPERTYWND_CLASSNAME u"OrvaneMXProperty"
#define IDC_PROPERTY_HINT 0xFFFF
#define IDC_PROPERTY_SCROLL 2060

class CPropertyWnd : public CWnd {
  DECLARE_DYNAMIC(CPropertyWnd)
 public:
  CPropertyWnd();
  ~CPropertyWnd() override;

  void SetCanvasWnd(IPropertyCanvas* canvas) { m_pCanvas = canvas; }
  IPropertyCanvas* GetCanvasWnd() const { return m_pCanvas; }
  void SetElement(CTElement* element, int force);
  CTElement* GetElement() const { return m_pElement; }
  CPropertySubWnd* FindPage(int kind) const;
  // The pane's handle of a shown layer (empty when it is not shown).
  CRefHandle<CPropertyLayer> FindLayerHandle(const CPropertyLayer* layer) const;
  // The canvas's live rotation feedback (kind 2) for the image page.
  void UpdateImagePage(int kind, int value);
  void RepaintCanvas();
  void SendRotationToCanvas(int operation, int angle, int final);
  // The document's notifications 21, 22, 23 and 26 (the frame passes every one on).
  void OnDocumentNotification(CTDocument* document, CUpdateNotificationData* data);

  int GetContentHeight() const;
  BOOL IsScrollBarVisible() const { return m_bScrollBarVisible; }
  int GetScrollPos() const { return m_nScrollPos; }
  int GetScope() const { return m_nScope; }
  CMXStatic& GetHint() { return m_hint; }
  CMXScrollControl& GetScrollBar() { return m_scrollBar; }
  const std::vector<CPropertySubWnd*>& GetPages() const { return m_pages; }

 protected:
  void ResetPages();
  void ShowPages();
  void PlacePage(CPropertySubWnd* page, int y);
  int PageWidth() const;
  void UpdateScrollBar(const CRect& client);
  void LayoutPages();

  afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg BOOL OnEraseBkgnd(CDC* pDC);
  afx_msg void OnPaint();
  afx_msg void OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
  afx_msg BOOL OnMouseWheel(UINT nFlags, short zDelta, CPoint pt);
  afx_msg void OnDestroy();
  afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
  DECLARE_MESSAGE_MAP()

 protected:
  CMXScrollControl m_scrollBar;
  CMXStatic m_hint;
  std::vector<CPropertySubWnd*> m_pages;
  std::vector<CRefHandle<CPropertyLayer>> m_layers;
  CImageProperty* m_pImageProperty;
  CTElement* m_pElement;
  int m_bScrollBarVisible;
  int m_nScrollPos;
  int m_nScope;
  IPropertyCanvas* m_pCanvas;
  CDC m_horizontalScrollDC, m_verticalScrollDC;  // the scroll bar's images
};
