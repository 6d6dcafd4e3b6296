// CXTPColorPicker: a button showing a colour; a click opens a palette below it. The palette is a
// grid of colours plus a "Default" row (the default colour). Choosing runs a nested loop until a
// colour is picked (click, or arrows and Enter) or the palette is dismissed (Escape, a click
// outside). The parent then gets WM_COMMAND with the picker's id and:
//   CPN_XTP_SELENDOK (10028)     a colour different from the current one was chosen (it becomes current)
//   CPN_XTP_SELSAMECOLOR (10025) the current colour was chosen again
//   CPN_XTP_SELENDCANCEL (10029) the palette was dismissed
//   CPN_XTP_SELNOFILL (10030)    "no colour" was chosen (only with SetShowNoFill)
#pragma once

#include <vector>

#include "XTPButton.h"

#define CPN_XTP_SELSAMECOLOR 10025
#define CPN_XTP_SELENDOK 10028
#define CPN_XTP_SELENDCANCEL 10029
#define CPN_XTP_SELNOFILL 10030

class CXTPColorPicker : public CXTPButton {
  DECLARE_DYNAMIC(CXTPColorPicker)
 public:
  CXTPColorPicker();

  void SetColor(COLORREF clr);
  COLORREF GetColor() const { return m_clrColor; }
  void SetDefaultColor(COLORREF clr) { m_clrDefault = clr; }
  COLORREF GetDefaultColor() const { return m_clrDefault; }
  void SetShowNoFill(BOOL bShow) { m_bShowNoFill = bShow; }
  // The palette's colours, row by row (8 per row).
  static const std::vector<COLORREF>& GetPaletteColors();

  // Opens the palette and returns the notification code it ended with (above).
  virtual UINT ShowPalette();
  BOOL IsPaletteOpen() const { return m_hWndPalette != nullptr; }
  HWND GetPaletteWindow() const { return m_hWndPalette; }
  // Palette geometry (client coordinates of the palette window): cell index -> rectangle;
  // -1 is the "Default" row, -2 the "No colour" row.
  static CRect GetCellRect(int nIndex);
  static CSize GetPaletteSize(BOOL bShowNoFill);

 protected:
  afx_msg void OnClicked();
  afx_msg void OnPaint();
  DECLARE_MESSAGE_MAP()

 protected:

  void Notify(UINT nCode);
  friend LRESULT CALLBACK XTPColorPaletteProc(HWND, UINT, WPARAM, LPARAM);

  COLORREF m_clrColor = 0;
  COLORREF m_clrDefault = CLR_DEFAULT;
  BOOL m_bShowNoFill = FALSE;
  HWND m_hWndPalette = nullptr;
  int m_nHotCell = -100;
  int m_nResult = -100;  // chosen cell while the loop runs; -100 none yet, -101 cancelled
};
