// The caption style popup the caption pane opens under itself: the Bold, Italic and Underline
// toggles of the selected characters and the global caption style (font, size, text and fill
// colours, opacity, alignment, position). It keeps no model: every change is sent to the notify
// window (the pane). It closes when the focus leaves it and deletes itself with its window.
#pragma once

#include <vector>

#include "CaptionWnd.h"
#include "MXButton.h"
#include "MXComboBox.h"
#include "MXProgress.h"
#include "XTPColorPicker.h"
#include "XTPEdit.h"
#include "afxdialogex.h"

#define WM_MX_SLIDER_RELEASED 0x05F4
#define WM_MX_SLIDER_TRACKING 0x05F5
#define WM_MX_SLIDER_PRESSED 0x05F6

// The popup's image toggle button: the strip's second image while selected.
class CCaptionEditOptionDlgButton : public CMXButton {
  DECLARE_DYNAMIC(CCaptionEditOptionDlgButton)
 public:
  // The image strip and the background colours of the four states and the border.
  void SetLook(HBITMAP bitmap, SIZE size, int stateCount, BOOL horizontal, COLORREF normal, COLORREF hover,
               COLORREF pressed, COLORREF selected, COLORREF border, const CString& text);
  void SetSelected(BOOL selected);
  BOOL IsSelected() const { return m_bSelected; }
  void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) override;

 protected:
  BOOL m_bSelected = FALSE;
  COLORREF m_crNormal = 0;
  COLORREF m_crHover = 0;
  COLORREF m_crPressed = 0;
  COLORREF m_crBorder = 0;
};

// The opacity slider: press, drag and release reported to the parent.
class CCaptionEditOpacitySlider : public CMXProgress {
  DECLARE_DYNAMIC(CCaptionEditOpacitySlider)

 protected:
  afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnMouseMove(UINT nFlags, CPoint point);
  afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
  DECLARE_MESSAGE_MAP()

  int m_nPressPos = 0;
};

class CCaptionEditOptionDialog : public CDialogEx, public ICaptionStylePopup {
  DECLARE_DYNAMIC(CCaptionEditOptionDialog)
 public:
  enum {
    IDD = 361,
    IDC_BOLD = 2113,
    IDC_ITALIC = 2114,
    IDC_UNDERLINE = 2115,
    IDC_ALIGN_NORMAL = 2116,
    IDC_ALIGN_RIGHT = 2119,
    IDC_SLIDER = 2120,
    IDC_FONT = 2122,
    IDC_TEXT_COLOR = 2123,
    IDC_SIZE = 2124,
    IDC_BKG_COLOR = 2125,
    IDC_OPACITY = 2126,
    IDC_POSITION_BOTTOM = 2127,
    IDC_POSITION_TOP = 2129,
  };

  CCaptionEditOptionDialog();

  void SetCorner(int x, int y) { m_ptCorner = CPoint(x, y); }
  void SetNotifyWindow(HWND window) { m_hNotify = window; }
  void SetBold(int value) { m_nBold = value; }
  void SetItalic(int value) { m_nItalic = value; }
  void SetUnderline(int value) { m_nUnderline = value; }
  BOOL CreatePopup(CWnd* parent) { return Create(IDD, parent); }

  // Fill operations: each updates the popup and sends its apply message.
  void SetFontName(const CString& name);
  void SetBkgColor(COLORREF colour);
  void SetFontSize(int size);
  void SetTextColor(COLORREF colour);
  void SetOpacity(int percent);
  void SetAlignment(int preset);
  void SetPosition(int preset);

  // ICaptionStylePopup
  COLORREF GetTextColor() const override { return m_crText; }
  COLORREF GetBkgColor() const override { return m_crBkg; }
  HWND GetPopupWindow() const override { return m_hWnd; }
  void Close() override { DestroyWindow(); }

  CCaptionEditOptionDlgButton& GetButton(int id) { return m_buttons[ButtonIndex(id)]; }
  CMXComboBox& GetFontList() { return m_fontList; }
  CMXComboBox& GetSizeList() { return m_sizeList; }
  CCaptionEditOpacitySlider& GetSlider() { return m_slider; }
  CXTPEdit& GetOpacityField() { return m_opacityField; }
  CXTPColorPicker& GetTextPicker() { return m_textPicker; }
  CXTPColorPicker& GetBkgPicker() { return m_bkgPicker; }
  const CString& GetFontNameValue() const { return m_strFontName; }
  int GetFontSizeValue() const { return m_nFontSize; }

  BOOL PreTranslateMessage(MSG* pMsg) override;

 protected:
  BOOL OnInitDialog() override;
  void PostNcDestroy() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg void OnPaint();
  afx_msg BOOL OnEraseBkgnd(CDC* pDC);
  afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
  afx_msg LRESULT OnSliderPressed(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnSliderTracking(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnSliderReleased(WPARAM wParam, LPARAM lParam);
  DECLARE_MESSAGE_MAP()

 private:
  static int ButtonIndex(int id);
  void CreateControls();
  LRESULT Send(UINT message, WPARAM wParam = 0);
  // Selects one button of a group (first..last ids) alone.
  void SelectOnly(int first, int last, int id);

  CCaptionEditOptionDlgButton m_buttons[10];  // Bold, Italic, Underline, 4 alignments, 3 positions
  CMXComboBox m_fontList;
  CMXComboBox m_sizeList;
  CCaptionEditOpacitySlider m_slider;
  CXTPEdit m_opacityField;
  CXTPColorPicker m_textPicker;
  CXTPColorPicker m_bkgPicker;
  CString m_strFontName{u"Tahoma"};
  CPoint m_ptCorner{0, 0};
  HWND m_hNotify = nullptr;
  int m_nBold = 0;
  int m_nItalic = 0;
  int m_nUnderline = 0;
  COLORREF m_crText = 0xFFFFFF;
  COLORREF m_crBkg = 0;
  int m_nFontSize = 36;
  int m_nOpacity = 100;
};
