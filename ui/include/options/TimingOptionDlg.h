// CTimingOptionDlg: the durations page of the options dialog (template 32797). Three edits with
// spin buttons for the default transition (0.1 to 5 s), image and caption (0.1 to 60 s)
// durations of the timing group. Out-of-range or empty text shows a balloon tip while typing and
// is corrected when the edit loses the focus; the group is written only by SaveToOptions (OK of
// the options dialog).
//
// Reads and writes (CTimingOptions, under its lock): TransitionDuration, ImageDuration,
// CaptionDuration, in seconds. Texts: section "OptionTiming". UI thread only.
//
// Also declares what all option pages share: the application's option store and balloon tip
// window, the number rules and the range tips.
#pragma once

#include "AppServices.h"
#include "MXGroupBox.h"
#include "MXStatic.h"
#include "XTPEdit.h"
#include "XTPSpinButtonCtrl.h"
#include "OptionPage.h"
#include "afxdialogex.h"

// The application's option store and the main frame's balloon tip window (AppServices.h; null
// without one: the pages then load and store nothing and show no tips).

// Rules shared by the option pages.
class COptionPageHelper {
 public:
  // |v - trunc(v)| < 1e-8.
  static bool IsWhole(double v);
  // A whole value with "%d", any other with "%.2f".
  static CString FormatNumber(double v);
  // The decimal number at the start of the text (C locale); 0 and *pFound false when none.
  static double ParseNumber(const CString& text, bool* pFound = nullptr);
  // "Please enter a number between ..." of section "OptionTiming", the key chosen by which
  // bounds are whole.
  static CString FormatRangeTip(double lower, double upper);
  // Puts the numbers into a translated text in place of its conversions. The translated text is
  // never used as a format: when its conversions differ from those of the default text, the
  // default text is used.
  static CString FillNumbers(const CString& text, LPCWSTR defaultText, const CString& first, const CString& second);
  // The text of the application's language file, or the default.
  static CString LoadText(LPCWSTR section, LPCWSTR key, LPCWSTR defaultText);
  // The balloon tip at the top-right corner of the edit (screen coordinates), empty title; when
  // it is already shown only its text is replaced.
  static void ShowEditTip(CWnd* pEdit, const CString& text);
  static void HideEditTip();
  static BOOL IsCtrlDown();
  // The control under the focus is one of the page's edits with these ids.
  static BOOL FocusIsOneOf(CWnd* pPage, const int* ids, int count);
};

class CTimingOptionDlg : public COptionPage {
  DECLARE_DYNAMIC(CTimingOptionDlg)
 public:
  enum { IDD = 32797 };
  explicit CTimingOptionDlg(CWnd* pParent = nullptr);
  ~CTimingOptionDlg() override;

  void LoadFromOptions() override;
  void SaveToOptions() override;
  void OnResetToDefault() override;

  // Lower bound of every edit; upper bounds by edit index (transition, image, caption).
  static constexpr double kLowerBound = 0.1;
  static double UpperBound(int index) { return index == 0 ? 5.0 : 60.0; }

  CXTPEdit& GetEdit(int index) { return m_edits[index]; }
  CXTPSpinButtonCtrl& GetSpin(int index) { return m_spins[index]; }

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL PreTranslateMessage(MSG* pMsg) override;
  BOOL OnInitDialog() override;

  int IndexOfEdit(UINT nID) const;
  void OnEditChanged(UINT nID);
  void OnEditLeft(UINT nID);
  void Layout();

  void PaintPage(CDC* pDC, const CRect& rcClient) override;
  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg void OnSpinDelta(UINT nID, NMHDR* pNMHDR, LRESULT* pResult);
  DECLARE_MESSAGE_MAP()

 protected:
  CMXGroupBox m_groupDuration;
  CMXStatic m_labels[3];
  CMXStatic m_units[3];
  CXTPEdit m_edits[3];
  CXTPSpinButtonCtrl m_spins[3];
};
