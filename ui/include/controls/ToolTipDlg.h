// CToolTipDlg: the program's own tooltip (template 33888), a borderless owner-drawn popup with
// one or more lines, each a label column and a value column. Callers write a line as label, two
// spaces and value; every value starts in one column after the widest label. The window takes
// its size from the text, stays inside the nearest monitor and is shown top-most without taking
// the focus. The frame owns the instances and creates their windows on demand.
//
// UI thread only. Reads skin colours 119 (background), 120 (border) and 121 (text) and the theme
// font SkinFontTahoma14 (not owned). Margins: ScaleXStep(5) left and right, ScaleYStep(5) above
// and below.
#pragma once

#include <vector>

#include "afxdialogex.h"

#define IDD_TOOL_TIP 33888

class CToolTipDlg : public CDialogEx {
  DECLARE_DYNAMIC(CToolTipDlg)
 public:
  // One line of the text with the measured sizes of its two columns.
  struct SLine {
    CString label;
    CString value;
    CSize labelSize;
    CSize valueSize;
  };

  explicit CToolTipDlg(CWnd* pParent = nullptr);
  ~CToolTipDlg() override;

  // Splits and measures the text (lines separated by "\n") and repaints at once.
  void SetText(const CString& strText);
  const CString& GetText() const { return m_strText; }
  const std::vector<SLine>& GetLines() const { return m_lines; }
  // The computed window width; callers place the tip left of the cursor with it.
  int GetWidth() const { return m_nWidth; }
  int GetHeight() const { return m_nHeight; }
  int GetLabelWidth() const { return m_nLabelWidth; }
  int GetMarginX() const { return m_nMarginX; }
  int GetMarginY() const { return m_nMarginY; }

  // Screen coordinates. Shows top-most at the computed size, without activating.
  void ShowAt(const CPoint& pt);
  // Moves without changing size, z-order, activation or painting.
  void MoveTo(const CPoint& pt);
  void Hide();

  // The point moved so that the window lies inside the nearest monitor, except at the top.
  CPoint ClampToMonitor(const CPoint& pt) const;

 protected:
  afx_msg void OnPaint();
  DECLARE_MESSAGE_MAP()

 private:
  void SplitText();
  void MeasureLines();

  CString m_strText;
  std::vector<SLine> m_lines;
  CFont* m_pFont;  // not owned
  int m_nMarginY;
  int m_nMarginX;
  int m_nWidth;
  int m_nHeight;
  int m_nLabelWidth;
};

// When the tooltip exists and has a window, hides it.
void HideToolTip(CToolTipDlg* pDlg);
// Hides the tooltip, then shows it at the point (CToolTipDlg::ShowAt). Nothing without a window.
void ShowToolTipAt(CToolTipDlg* pDlg, const CPoint& pt);
// Moves the tooltip to the point (CToolTipDlg::MoveTo) only while its window is visible.
void MoveToolTipIfVisible(CToolTipDlg* pDlg, const CPoint& pt);
