// CFancySlider: the value control of the properties pane and the adjustment panels: a track
// (CBitmapSlider), a numeric buddy edit and a flat spin, kept in step; every change of the value
// is sent to the parent as WM_MX_FANCYSLIDER_CHANGED (wParam = the slider's window). A right
// click puts it back to its default value. The owner creates the window (class "CFancySlider")
// at its place, calls SetLabelAndRange and then Initialize (kind 36).
//
// Sizes at 96 dpi: track 210 x 24, edit 35 wide, the spin as wide as a vertical scroll bar; the
// window is 210 + 35 + that width + 1 wide.
#pragma once

#include "AMSIntegerEdit.h"
#include "BitmapSlider.h"
#include "afxcmn.h"

#define WM_MX_FANCYSLIDER_CHANGED 0x0432
#define WM_MX_FANCYSLIDER_MOUSEMOVE 0x0433
#define WM_MX_FANCYSLIDER_ALTKEY 0x0434
#define WM_MX_FANCYSLIDER_ESCAPE 0x0435
#define WM_MX_FANCYSLIDER_LBUTTONUP 0x0436

#define FANCYSLIDER_CLASSNAME u"CFancySlider"
// The edit keeps 3455; the track gets an id of its own so the two children never answer to one id.
#define FANCYSLIDER_TRACK_ID 3457
#define FANCYSLIDER_EDIT_ID 3455
#define FANCYSLIDER_SPIN_ID 3456
#define FANCYSLIDER_NO_DEFAULT (-999999.0f)

class CFancySlider : public CWnd {
  DECLARE_DYNAMIC(CFancySlider)
 public:
  CFancySlider();
  ~CFancySlider() override;

  virtual int GetValue();
  virtual void SetValue(float fValue);
  virtual int GetUserData() { return m_nUserData; }
  virtual void SetUserData(int nValue) { m_nUserData = nValue; }

  void SetLabelAndRange(LPCTSTR lpszLabel, float fMin, float fMax, float fDefault = FANCYSLIDER_NO_DEFAULT,
                        int nFloatMode = 0);
  // Replaces the label SetLabelAndRange stored; the owner repaints.
  void SetLabel(LPCTSTR lpszLabel) { m_track.m_strLabel = lpszLabel ? lpszLabel : u""; }
  const CString& GetLabel() const { return m_track.m_strLabel; }
  // Only kind 36 exists: framed horizontal track, buddy edit, flat spin.
  BOOL Initialize(int nKind = 36);
  void SetEditMessageTitle(LPCTSTR lpszTitle);
  CSize GetFullSize();
  BOOL HasFocus();
  void ResetToDefault();

  CBitmapSlider& GetTrack() { return m_track; }
  CAMSIntegerEdit* GetEdit() { return m_pEdit; }
  CSpinButtonCtrl* GetSpin() { return m_pSpin; }
  float GetDefaultValue() const { return m_fDefault; }

  BOOL PreTranslateMessage(MSG* pMsg) override;

  // Set by the owner directly.
  int m_bNotifyParent;
  int m_bWheelEnabled;
  int m_bResetOnRightClick;
  int m_bAltKeyNotify;
  int m_bMouseMoveNotify;
  int m_nMouseMoveParam;
  int m_bButtonUpNotify;
  int m_nButtonUpParam;
  int m_bAcceptBelowMinimum;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  // Sends WM_MX_FANCYSLIDER_CHANGED when the value moved away from the last one sent.
  void NotifyIfChanged();
  void OnEditChanged();
  void SetEditText(int nValue);
  void PaintSelf(CDC* pDC);

  afx_msg void OnPaint();
  afx_msg BOOL OnEraseBkgnd(CDC* pDC);
  afx_msg LRESULT OnPrintClient(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnTrackMoved(WPARAM wParam, LPARAM lParam);
  afx_msg void OnSpinDelta(NMHDR* pNMHDR, LRESULT* pResult);
  afx_msg BOOL OnMouseWheel(UINT nFlags, short zDelta, CPoint pt);
  afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnSetFocus(CWnd* pOldWnd);
  afx_msg void OnEnable(BOOL bEnable);
  afx_msg void OnMouseMove(UINT nFlags, CPoint point);
  afx_msg void OnMouseLeave();
  afx_msg void OnContextMenu(CWnd* pWnd, CPoint pos);
  afx_msg void OnDestroy();
  DECLARE_MESSAGE_MAP()

 protected:
  CBitmapSlider m_track;
  CSpinButtonCtrl* m_pSpin;
  CAMSIntegerEdit* m_pEdit;
  int m_bStyled;
  HCURSOR m_hArrowCursor;
  HCURSOR m_hSliderCursor;
  bool m_bOwnSliderCursor;
  COLORREF m_clrBackground;
  float m_fSliderMin, m_fSliderMax;
  float m_fValueMin, m_fValueMax;
  float m_fDefault;
  int m_nFloatMode;
  int m_bTracking;
  int m_nKind;
  int m_nKindWidth, m_nKindHeight;
  int m_nStep;
  int m_nLastNotified;
  int m_nUserData;
};
