// CXTPButton: the standard button control (push button, check box, radio button, group box)
// drawn by a toolkit theme. Clicks, check states and BN_CLICKED are the system button's; the
// toolkit adds the hot look, the checked look of push buttons (SetChecked), the push-button
// kind and an icon.
#pragma once

#include <memory>

#include "XTPButtonTheme.h"
#include "XTPThemeColors.h"
#include "afxwin.h"

enum XTPPushButtonStyle {
  xtpButtonNormal = 0,
  xtpButtonDropDown = 1,
  xtpButtonSplitDropDown = 2,
};

class CXTPButton : public CButton {
  DECLARE_DYNAMIC(CXTPButton)
 public:
  CXTPButton();
  ~CXTPButton() override;

  BOOL SetTheme(XTPControlTheme nTheme);
  void SetTheme(CXTPButtonTheme* pTheme);  // takes ownership; null: the default theme
  XTPControlTheme GetTheme() const { return m_nTheme; }
  CXTPButtonTheme* GetThemeObject() const { return m_pTheme.get(); }

  void SetPushButtonStyle(XTPPushButtonStyle nPushStyle);
  XTPPushButtonStyle GetPushButtonStyle() const { return m_nPushButtonStyle; }
  // Push buttons: the pressed look without a press (the default-button mark of wizards).
  // Check boxes and radio buttons: their check state.
  void SetChecked(BOOL bChecked);
  BOOL GetChecked() const;
  void SetIcon(CSize size, HICON hIcon, HICON hIconHot = nullptr, BOOL bRedraw = TRUE);
  HICON GetButtonIcon() const { return m_hIcon; }
  HICON GetButtonIconHot() const { return m_hIconHot; }
  CSize GetIconSize() const { return m_szIcon; }

  // State the theme draws from.
  BOOL IsHot() const { return m_bHot; }
  BOOL IsPushed() const;
  BOOL IsPushButton() const;
  BOOL IsCheckBox() const;
  BOOL IsRadioButton() const;
  BOOL IsGroupBox() const;
  BOOL IsDefaultButton() const;
  HFONT GetButtonFont() const;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void PreSubclassWindow() override;
  afx_msg void OnPaint();
  afx_msg BOOL OnEraseBkgnd(CDC* pDC);
  afx_msg void OnMouseMove(UINT nFlags, CPoint point);
  afx_msg void OnMouseLeave();
  DECLARE_MESSAGE_MAP()

 protected:

  std::unique_ptr<CXTPButtonTheme> m_pTheme;
  XTPControlTheme m_nTheme = xtpControlThemeDefault;
  XTPPushButtonStyle m_nPushButtonStyle = xtpButtonNormal;
  BOOL m_bChecked = FALSE;
  BOOL m_bHot = FALSE;
  BOOL m_bTracking = FALSE;
  HICON m_hIcon = nullptr;
  HICON m_hIconHot = nullptr;
  CSize m_szIcon{0, 0};
};
