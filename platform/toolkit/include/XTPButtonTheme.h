// Themes of the toolkit's buttons. A theme draws one button completely; every theme number
// draws with the dark palette of XTPThemeColors.h.
#pragma once

#include "afxwin.h"

class CXTPButton;

class CXTPButtonTheme {
 public:
  virtual ~CXTPButtonTheme() = default;
  virtual void DrawButton(CDC* pDC, CXTPButton* pButton);

 protected:
  virtual void DrawPushButton(CDC* pDC, CXTPButton* pButton, const CRect& rc);
  virtual void DrawCheckBox(CDC* pDC, CXTPButton* pButton, const CRect& rc, BOOL bRadio);
  virtual void DrawGroupBox(CDC* pDC, CXTPButton* pButton, const CRect& rc);
};

class CXTPButtonThemeVisualStudio2015 : public CXTPButtonTheme {};
