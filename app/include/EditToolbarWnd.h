// CEditToolbarWnd: the edit pane's strip of editing tools: the zoom slider between "Zoom out" and
// "Zoom in", Undo and Redo, Split, Cut, Copy and Paste, and three buttons that bring the selection
// start, the selection end or the playhead into view. The zoom level is the slider's position and
// survives sessions in the option TimeLineZoomFactor; the editing buttons are enabled from the
// document and the undo history (UpdateButtons). UI thread only.
#pragma once

#include "MXButton.h"
#include "MXSlider.h"
#include "afxwin.h"

class CTDocument;

enum {
  IDC_EDIT_ZOOM_OUT = 2005,
  IDC_EDIT_ZOOM_IN,
  IDC_EDIT_UNDO,
  IDC_EDIT_REDO,
  IDC_EDIT_SPLIT,
  IDC_EDIT_CUT,
  IDC_EDIT_COPY,
  IDC_EDIT_PASTE,
  IDC_EDIT_SEEK_SELECTION_START,
  IDC_EDIT_SEEK_SELECTION_END,
  IDC_EDIT_SEEK_PLAYHEAD,
};

class CEditToolbarWnd : public CWnd {
  DECLARE_DYNAMIC(CEditToolbarWnd)
 public:
  enum { ButtonCount = 11 };
  CEditToolbarWnd();
  ~CEditToolbarWnd() override;

  void UpdateButtons();
  HWND GetZoomSliderWindow() const;
  CMXButton& GetButton(int id) { return m_buttons[id - IDC_EDIT_ZOOM_OUT]; }
  CMXSlider& GetZoomSlider() { return m_slider; }
  const RECT& GetSeparator(int i) const { return m_rcSeparators[i]; }

 protected:
  afx_msg int OnCreate(LPCREATESTRUCT cs);
  afx_msg void OnSize(UINT type, int cx, int cy);
  afx_msg BOOL OnEraseBkgnd(CDC* dc);
  afx_msg void OnPaint();
  afx_msg void OnHScroll(UINT code, UINT pos, CScrollBar* bar);
  afx_msg void OnButton(UINT id);
  afx_msg LRESULT OnSliderMoved(WPARAM, LPARAM);
  afx_msg LRESULT OnButtonHover(WPARAM wParam, LPARAM);
  afx_msg LRESULT OnButtonLeave(WPARAM, LPARAM);
  DECLARE_MESSAGE_MAP()

 private:
  void CreateControls();
  void LayoutControls();
  void Zoom(int step);
  void ApplyZoom(int level);
  CTDocument* Document() const;
  void PostUndoChanged();

  CMXButton m_buttons[ButtonCount];
  CMXSlider m_slider;
  RECT m_rcSeparators[3]{};
};
