// CCaptionWnd: the caption editing pane of the main frame: the caption editor, the "Edit Options"
// button that opens the caption style popup under the pane, and a one-line warning while the
// caption's text is taller than the caption box. The pane is the hub of the style messages: each
// one first changes the global caption style, then goes to the editor. UI thread only.
#pragma once

#include "CaptionEditWnd.h"
#include "CustomWnd.h"
#include "MXButton.h"

class CTCaption;

// What the pane needs of its style popup: the colours it holds and its window. The frame's
// popup class implements it; tests hand the pane a stand-in.
class ICaptionStylePopup {
 public:
  virtual ~ICaptionStylePopup() = default;
  virtual COLORREF GetTextColor() const = 0;
  virtual COLORREF GetBkgColor() const = 0;
  virtual HWND GetPopupWindow() const = 0;
  // Destroys the window; the popup deletes itself with it.
  virtual void Close() = 0;
};

class CCaptionWnd : public CCustomWnd {
  DECLARE_DYNAMIC(CCaptionWnd)
 public:
  CCaptionWnd();
  ~CCaptionWnd() override;

  CCaptionEditWnd* GetEditWnd() { return &m_editWnd; }
  void AttachCaption(CTCaption* caption, int keepFocus) { m_editWnd.AttachCaption(caption, keepFocus); }
  void RefreshEditor() { m_editWnd.RefreshLayout(); }
  BOOL IsOverHeight() const { return m_nOverHeight != 0; }
  CMXButton& GetOptionsButton() { return m_btnOptions; }

  // The popup made by the last "Edit Options" click (null before and after it closed). The pane
  // registers itself for the focus hook while one is open.
  ICaptionStylePopup* GetPopup() const { return m_pPopup && ::IsWindow(m_hPopupWnd) ? m_pPopup : nullptr; }
  void SetPopup(ICaptionStylePopup* popup);

 protected:
  afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
  afx_msg void OnDestroy();
  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg void OnPaint();
  afx_msg BOOL OnEraseBkgnd(CDC* pDC);
  afx_msg LRESULT OnOverHeight(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnFocusChanged(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnStyleMessage(WPARAM wParam, LPARAM lParam);
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  DECLARE_MESSAGE_MAP()

  // The "Edit Options" click; opens the popup (the frame's popup class, when there is one).
  virtual void OpenStylePopup();
  void ClosePopup();
  // Changes the global style for one style message, then calls the editor's handler.
  void RelayStyle(UINT message, WPARAM wParam);

  CMXButton m_btnOptions;
  CCaptionEditWnd m_editWnd;
  ICaptionStylePopup* m_pPopup;
  // The popup's window: the popup is touched only while it exists (it deletes itself with it).
  HWND m_hPopupWnd = nullptr;
  int m_nLastOpacityAlpha;
  int m_nOverHeight;
};

// The frame's caption pane: class "OrvaneMXCaption", id 2109, hidden until a caption is shown;
// null when the window cannot be made.
CCaptionWnd* CreateCaptionPane(CWnd* frame, DWORD style);
