// CVolumeControlDlg: the translucent popup with the vertical preview-volume slider that the player
// toolbar's volume button shows. The slider runs from 0 (top, volume 100) to 100 (bottom, volume
// 0); moving it, the wheel over the button and mute write the generic option ApplicationVolume.
// The owner hears WM_MX_VOLUME_MUTED (posted, wParam 1 at volume 0) after a user or wheel move and
// WM_MX_VOLUME_POPUP_LEFT (sent) when the mouse leaves the popup. UI thread only.
#pragma once

#include "MXSlider.h"
#include "afxdialogex.h"

#define WM_MX_VOLUME_MUTED 0x04FA
#define WM_MX_VOLUME_POPUP_LEFT 0x04FB

class CVolumeControlDlg : public CDialogEx {
  DECLARE_DYNAMIC(CVolumeControlDlg)
 public:
  enum { IDD = 32827, IDC_VOLUME_SLIDER = 32828 };

  explicit CVolumeControlDlg(CWnd* parent = nullptr);
  ~CVolumeControlDlg() override;

  BOOL Create(CWnd* parent) { return CDialogEx::Create(IDD, parent); }
  void SetOwner(HWND owner) { m_hOwner = owner; }
  // Moves the slider by -delta (a notch up raises the volume), within its range.
  void ScrollVolume(int delta);
  // 1 remembers the position and goes to volume 0; 0 goes back to the remembered position.
  void SetMuted(int mute);
  CMXSlider& GetSlider() { return m_slider; }

 protected:
  BOOL OnInitDialog() override;
  afx_msg int OnCreate(LPCREATESTRUCT cs);
  afx_msg BOOL OnEraseBkgnd(CDC* dc);
  afx_msg void OnSize(UINT type, int cx, int cy);
  afx_msg void OnPaint();
  afx_msg void OnMouseMove(UINT flags, CPoint point);
  afx_msg LRESULT OnMouseLeaveMessage(WPARAM, LPARAM);
  afx_msg LRESULT OnSliderChanged(WPARAM, LPARAM);
  DECLARE_MESSAGE_MAP()

 private:
  void WriteVolume(int position);
  void PostMuted(int position);

  CMXSlider m_slider;
  HWND m_hOwner = nullptr;
  int m_bTrackingMouse = 0;
  int m_nSavedPosition = 0;
};
