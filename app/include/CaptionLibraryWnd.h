// CCaptionLibraryWnd: the "Captions" library page: the caption list over a band with the
// Add Caption and Remove Caption buttons. Both are undoable document edits. UI thread only.
#pragma once

#include <functional>

#include "CaptionLibrarySubWnd.h"
#include "MXButton.h"
#include "TabPageItemBaseWnd.h"

class CTDocument;

class CCaptionLibraryWnd : public CTabPageItemBaseWnd {
  DECLARE_DYNAMIC(CCaptionLibraryWnd)
 public:
  enum { IDC_ADD = 2103, IDC_REMOVE = 2104, IDC_LIST = 2107 };
  CCaptionLibraryWnd();
  ~CCaptionLibraryWnd() override;

  void Refresh() override;
  void ReloadItems() override;
  int ApplySelectedItem() override;
  void ResetItemView() override;
  void Layout(const CRect& client) override;

  // The document listed; the application's open project unless set.
  void SetDocument(CTDocument* document) { m_pDocument = document; }
  CTDocument* GetDocument() const;
  // What a click beside the entries asks of the main frame: show the caption under the playhead in
  // the caption pane, or hide the pane; the frame's own unless set.
  void SetShowCaptionHandler(std::function<void()> handler) { m_showCaption = std::move(handler); }
  void ShowCaptionAtPlayhead();

  CCaptionLibrarySubWnd* GetList() const { return m_pList; }
  CMXButton& GetAddButton() { return m_addButton; }
  CMXButton& GetRemoveButton() { return m_removeButton; }
  const CRect& GetButtonBand() const { return m_rcButtonBand; }

 protected:
  afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
  afx_msg void OnPaint();
  afx_msg void OnAddCaption();
  afx_msg void OnRemoveCaption();
  afx_msg LRESULT OnButtonTipShow(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnButtonTipHide(WPARAM wParam, LPARAM lParam);
  DECLARE_MESSAGE_MAP()

  CMXButton m_addButton;
  CMXButton m_removeButton;
  CCaptionLibrarySubWnd* m_pList;
  CRect m_rcButtonBand;
  CTDocument* m_pDocument;
  std::function<void()> m_showCaption;
};
