// CPreviewVideoDialog: the media bin's video preview: the player window over the preview toolbar,
// sized to the picture within 960 x 610 of the monitor, windowed or full screen. In full screen
// the toolbar lies over the picture's bottom and slides away with the cursor after 2 s without
// movement; a movement of more than 3 pixels brings both back. Space plays and pauses, F toggles
// full screen, Esc leaves it. The player's notifications reach the toolbar on the UI thread.
#pragma once

#include "PreviewDialog.h"

class CPreviewVideoDialog : public CPreviewDialog {
  DECLARE_DYNAMIC(CPreviewVideoDialog)
 public:
  enum { kSpaceTimer = 1424 };

  CPreviewVideoDialog(const CString& name, const CString& path, int width, int height, double duration);
  ~CPreviewVideoDialog() override;

  // The dialog's size for a picture of width x height on a monitor (size basis) of the given size.
  static CSize ComputeSize(CSize basis, int width, int height);

  BOOL PreTranslateMessage(MSG* msg) override;

 protected:
  void LayoutClient(const CRect& client) override;
  CSize InitialSize() const override { return ComputeSize(SizeBasis(), m_nWidth, m_nHeight); }

  afx_msg int OnCreate(LPCREATESTRUCT cs);
  afx_msg BOOL OnEraseBkgnd(CDC* dc);
  afx_msg void OnTimer(UINT_PTR id);
  afx_msg void OnGetMinMaxInfo(MINMAXINFO* info);
  afx_msg LRESULT OnFullScreen(WPARAM, LPARAM);
  afx_msg LRESULT OnExitFullScreen(WPARAM, LPARAM);
  DECLARE_MESSAGE_MAP()

 private:

  int m_nWidth, m_nHeight;
  double m_dDuration;
};
