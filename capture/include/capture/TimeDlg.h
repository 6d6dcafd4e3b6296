// CTimeDlg: the half-transparent countdown panel centred on the region before a recording: 4, 3,
// 2, 1 a second each, with the hotkey that stops the recording. Its modal run ends with 10 when
// the count ran out; Escape cancels it.
#pragma once

#include "capture/CustomBaseDlg.h"

namespace Capture {

class CTimeDlg : public CCustomBaseDlg {
  DECLARE_DYNAMIC(CTimeDlg)
 public:
  static constexpr UINT kTimerId = 1133;
  static constexpr INT_PTR kCountedOut = 10;

  explicit CTimeDlg(CWnd* pParent = nullptr);
  ~CTimeDlg() override;

  void SetBackground(HBITMAP bitmap, SIZE size) {
    m_hBackground = bitmap;
    m_sizeBackground = size;
  }
  void SetRegionRect(const RECT* region) {
    if (region) m_rcRegion = *region;
  }
  BOOL PreTranslateMessage(MSG* pMsg) override;
  BOOL OnInitDialog() override;

  // For tests: the laid-out panel.
  int GetCount() const { return m_nCount; }
  const CString& GetKeyText() const { return m_strKeyText; }
  const CString& GetHintText() const { return m_strHint; }
  const RECT& GetDigitRect() const { return m_rcDigit; }
  int GetDigitFontHeight() const { return m_nDigitHeight; }

 protected:
  afx_msg BOOL OnEraseBkgnd(CDC* pDC);
  afx_msg void OnTimer(UINT_PTR nIDEvent);
  DECLARE_MESSAGE_MAP()

 private:
  void MakeFonts(int digitHeight, int hintHeight);
  void MakeTexts();
  void Layout();

  int m_nCount = 4;
  CFont m_digitFont;
  CFont m_hintFont;
  int m_nDigitHeight = 0;
  COLORREF m_clrText = RGB(255, 255, 255);
  COLORREF m_clrKey = 0x2020FF;
  RECT m_rcDigit{};
  CString m_strKeyText;
  CString m_strPress, m_strToStop, m_strHint;
  RECT m_rcHint{};
  int m_nOffset = 0;
  int m_nSplit = -1;  // characters of the tail on the first line; -1: one line
  HBITMAP m_hBackground = nullptr;
  SIZE m_sizeBackground{0, 0};
  RECT m_rcRegion{};
};

}  // namespace Capture
