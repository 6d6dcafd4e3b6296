// CPreviewStatic: the skinned one-line text label of the player and preview toolbars: its own
// background and text colours, a font and one alignment (left, centre or right; right at
// construction). With no alignment or more than one set, no text is drawn. UI thread only.
#pragma once

#include "afxwin.h"

class CPreviewStatic : public CStatic {
  DECLARE_DYNAMIC(CPreviewStatic)
 public:
  CPreviewStatic();
  ~CPreviewStatic() override;

  void SetBkColor(COLORREF color);
  void SetText(const CString& text) { m_strText = text; }
  const CString& GetText() const { return m_strText; }
  void SetTextColor(COLORREF color) { m_clrText = color; }
  void SetTextFont(CFont* font) { m_pFont = font; }
  void SetLeftAligned();
  void SetAlignment(BOOL centre, BOOL left, BOOL right) {
    m_bCentre = centre;
    m_bLeft = left;
    m_bRight = right;
  }
  // Repaints at once.
  void Redraw();

 protected:
  afx_msg void OnPaint();
  afx_msg BOOL OnEraseBkgnd(CDC* dc);
  afx_msg HBRUSH CtlColor(CDC* dc, UINT ctlColor);
  DECLARE_MESSAGE_MAP()

 private:
  COLORREF m_clrBk = RGB(0, 0, 0);
  COLORREF m_clrText = RGB(255, 255, 255);
  CFont* m_pFont = nullptr;  // not owned
  CString m_strText;
  BOOL m_bCentre = FALSE;
  BOOL m_bLeft = FALSE;
  BOOL m_bRight = TRUE;
};
