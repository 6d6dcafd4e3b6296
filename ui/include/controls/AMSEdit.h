// CAMSEdit: an edit whose typing, pasting and validation rules belong to a behaviour object
// (CAMSEdit::Behavior; the numeric one here). It keeps its text valid after pastes and WM_SETTEXT,
// cuts and clears through the behaviour's rules, goes read-only while disabled, and paints with
// its own background brush once one is set.
//
// NumericBehavior reads the user locale's negative sign, decimal point and group separator
// (GetLocaleInfoW) at construction, and the range messages from the language file, section
// "AMSEdit", keys "IDS_NUMERIC_INVALID", "IDS_NUMERIC_RANGE", "IDS_NUMERIC_MINIMUM",
// "IDS_NUMERIC_MAXIMUM", defaulting to string resources 7018 to 7021. UI thread only.
#pragma once

#include "QelEdit.h"

class CAMSEdit : public CQelEdit {
 public:
  class Behavior;
  class NumericBehavior;

  CAMSEdit();
  ~CAMSEdit() override;

  // Replaces the window text by the valid text when they differ.
  virtual void RefreshText();
  // The valid form of the window text; here the window text itself.
  virtual void GetCorrectedText(CString& strText);
  virtual BOOL AcceptsChar(UINT nChar);

  // Deletes the old brush, makes a solid one of the colour, invalidates the window.
  void SetBackgroundColor(COLORREF clr);

  // The handlers the behaviours reach as well.
  afx_msg LRESULT OnCut(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnPaste(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnClear(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnSetText(WPARAM wParam, LPARAM lParam);
  afx_msg void OnEnable(BOOL bEnable);
  afx_msg HBRUSH CtlColor(CDC* pDC, UINT nCtlColor);

 protected:
  DECLARE_MESSAGE_MAP()

  HBRUSH m_hBackground;
  COLORREF m_clrBackground;
  COLORREF m_clrText;
  int m_bEnabled;
};

class CAMSEdit::Behavior {
 public:
  explicit Behavior(CAMSEdit* pEdit);
  virtual ~Behavior();
  Behavior(const Behavior&) = delete;
  Behavior& operator=(const Behavior&) = delete;

  virtual void GetCorrectedText(CString& strText) = 0;
  virtual void OnChar(UINT nChar, UINT nRepCnt, UINT nFlags) = 0;
  // Default processing.
  virtual void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
  // The plain edit's focus-loss handling.
  virtual void OnKillFocus();
  // The edit's paste handling.
  virtual void OnPaste();
  virtual void SetRangeMessageTitle(const CString& strTitle);
  virtual void RefreshText();
  virtual BOOL AcceptsChar(UINT nChar);

  UINT GetFlags() const { return m_uFlags; }
  const CString& GetRangeMessageTitle() const { return m_strMessageTitle; }

 protected:
  CAMSEdit* m_pEdit;
  UINT m_uFlags;
  CString m_strMessageTitle;
};

class CAMSEdit::NumericBehavior : public CAMSEdit::Behavior {
 public:
  // What happens when the focus leaves (ChangeFlags), and the sign rule.
  enum : UINT {
    BeepIfOutOfRange = 0x0001,
    BeepIfEmpty = 0x0002,
    AdjustIfOutOfRange = 0x0004,
    AdjustIfEmpty = 0x0008,
    FocusIfOutOfRange = 0x0010,
    FocusIfEmpty = 0x0020,
    MessageIfOutOfRange = 0x0040,  // with FocusIfOutOfRange
    MessageIfEmpty = 0x0080,       // with FocusIfEmpty
    CannotBeNegative = 0x1000,
  };

  // A negative nMaxWholeDigits also refuses negative numbers.
  NumericBehavior(CAMSEdit* pEdit, int nMaxWholeDigits, int nMaxDecimalPlaces);

  void GetCorrectedText(CString& strText) override;
  void OnChar(UINT nChar, UINT nRepCnt, UINT nFlags) override;
  void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) override;
  void OnKillFocus() override;
  virtual BOOL IsInRange();
  virtual void ShowRangeMessage();
  // The text ShowRangeMessage shows for the current limits.
  CString GetRangeMessage() const;

  void SetLimits(double dMin, double dMax);
  void SetNegativeAllowed(bool bAllowed);
  // flags = add | (flags & ~remove); TRUE (and a redraw) when they changed.
  BOOL ChangeFlags(UINT uAdd, UINT uRemove);
  void GetLocaleSeparators(WCHAR* pcDecimalPoint, WCHAR* pcGroupSeparator) const;

  double GetMinimum() const { return m_dMin; }
  double GetMaximum() const { return m_dMax; }
  int GetMaxWholeDigits() const { return m_nMaxWholeDigits; }
  // The value of the text (0 when it does not start with a number).
  double GetValue();
  // "%lf" with the locale point, trailing zeros and then a trailing point removed.
  CString FormatNumber(double dValue) const;

 protected:
  // The locale characters; a group separator equal to the point becomes '.' or ','.
  void SetLocaleCharacters(WCHAR cNegativeSign, WCHAR cDecimalPoint, WCHAR cGroupSeparator);
  // Digits, the first point and, when a sign occurs anywhere, one sign in front.
  CString GetNumericText(const CString& strText) const;
  void Reformat();
  void Overwrite(UINT nChar, int nStart, int nEnd, int nLength);
  void Adjust();
  CString WindowText() const;

  int m_nMaxWholeDigits;
  int m_nMaxDecimalPlaces;
  WCHAR m_cNegativeSign;
  WCHAR m_cDecimalPoint;
  WCHAR m_cGroupSeparator;
  double m_dMin;
  double m_dMax;
  double m_dArrowStep;
};
