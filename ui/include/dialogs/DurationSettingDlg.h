// CDurationSettingDlg: the modal "Duration Setting" dialog (template 10041) in which the user types
// a new length, in seconds with two decimals, for still elements on the timeline. The value is
// limited to one frame at 30 frames per second up to the smallest room the selected elements
// have before the next element on their tracks (six hours with no next element); it is snapped
// to 30 frames per second.
//
// The timeline describes each selected element by an SDurationElement (from
// CTElement::HasEditableDuration, its begin and duration, and the begin of
// CTContainer::GetNextElement of its track), opens the dialog modally and, on IDOK, reads
// GetDuration. Invalid text shows the range tip on the application's tip window
// (GetAppTipWindow of AppServices.h; none: no tips) and disables OK.
//
// Reads: texts of section "DurationSettingDlg" (IDS_DURATION_SETTING_TITLE,
// IDS_DURATION_SETTING_DURATION_SECOND, IDS_DURATION_SETTING_TOOLTIP1-4) and "Common"
// (IDS_APP_OK, IDS_APP_CANCEL); skin colours 92 and 95; the theme font SkinFontArial14.
// UI thread only.
#pragma once

#include <vector>

#include "CustomBaseDlg.h"
#include "MXStatic.h"
#include "TimeStamp.h"
#include "XTPButton.h"
#include "XTPEdit.h"
#include "XTPSpinButtonCtrl.h"

#define IDD_DURATION_SETTING 10041
#define IDC_DURATION_SETTING_SPIN 10042
#define IDC_DURATION_SETTING_LABEL 10043
#define IDC_DURATION_SETTING_EDIT 10044

// One selected element as the dialog needs it.
struct SDurationElement {
  bool editable = false;  // CTElement::HasEditableDuration; others are not considered
  CTimeStamp begin;
  CTimeStamp duration;
  bool hasNext = false;   // an element begins after this one on its track
  CTimeStamp nextBegin;   // that element's begin
};

class CDurationSettingDlg : public CCustomBaseDlg {
  DECLARE_DYNAMIC(CDurationSettingDlg)
 public:
  // initial: the duration of the element the dialog is opened for; selected: the selection.
  CDurationSettingDlg(const CTimeStamp& initial, const std::vector<SDurationElement>& selected,
                      CWnd* pParent = nullptr);
  ~CDurationSettingDlg() override;

  // The duration chosen (normalised, rate 30 once edited); valid after IDOK.
  void GetDuration(CTimeStamp& duration) const { duration = m_tsCurrent; }

  const CTimeStamp& GetMinimum() const { return m_tsMinimum; }
  const CTimeStamp& GetMaximum() const { return m_tsMaximum; }
  BOOL HasMixedDurations() const { return m_bMixedDurations; }
  // The text's validity; *pValue (when given) gets the value snapped to 1/30 s.
  BOOL IsTextValid(const CString& text, double* pValue = nullptr) const;
  // The range tip for the current bounds.
  CString GetRangeTipText() const;
  // {whole seconds, nearest 30th of the fraction, 30}, a frame count of 30 carried into the seconds.
  static CTimeStamp SnapToFrames(double seconds);

  CXTPEdit& GetEdit() { return m_edit; }
  CXTPSpinButtonCtrl& GetSpin() { return m_spin; }
  CMXStatic& GetLabel() { return m_label; }

  BOOL OnInitDialog() override;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL PreTranslateMessage(MSG* pMsg) override;
  void OnOK() override;
  void OnCancel() override;

  void ShowCurrent();
  // The rule of leaving the edit.
  void CommitEdit();
  void Layout();

  afx_msg void OnPaint();
  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg void OnEditChange();
  afx_msg void OnEditKillFocus();
  afx_msg void OnSpinDelta(NMHDR* pNMHDR, LRESULT* pResult);
  DECLARE_MESSAGE_MAP()

 protected:
  CString m_strDuration;  // the edit's text
  CTimeStamp m_tsInitial;
  CTimeStamp m_tsCurrent;
  CTimeStamp m_tsMinimum;
  CTimeStamp m_tsMaximum;
  BOOL m_bMixedDurations;
  BOOL m_bSettingText;

  CMXStatic m_label;
  CXTPEdit m_edit;
  CXTPSpinButtonCtrl m_spin;
  CXTPButton m_btnOK;
  CXTPButton m_btnCancel;
};
