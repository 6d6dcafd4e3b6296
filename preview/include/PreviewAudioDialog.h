// CPreviewAudioDialog: the media bin's sound preview: a fixed 600 x 90 dialog with the preview
// toolbar in its audio mode under a player window that shows nothing. Space plays and pauses; Esc
// does nothing; it has no full screen and cannot be resized.
#pragma once

#include "PreviewDialog.h"

class CPreviewAudioDialog : public CPreviewDialog {
  DECLARE_DYNAMIC(CPreviewAudioDialog)
 public:
  enum { kSpaceTimer = 1425 };

  CPreviewAudioDialog(const CString& name, const CString& path, double duration);
  ~CPreviewAudioDialog() override;

  static CSize FixedSize();

  BOOL OnInitDialog() override;
  BOOL PreTranslateMessage(MSG* msg) override;

 protected:
  void LayoutClient(const CRect& client) override;

  afx_msg int OnCreate(LPCREATESTRUCT cs);
  afx_msg BOOL OnEraseBkgnd(CDC* dc);
  afx_msg void OnPaint();
  afx_msg void OnTimer(UINT_PTR id);
  afx_msg void OnNcLButtonUp(UINT hit, CPoint point);
  afx_msg void OnNcLButtonDblClk(UINT hit, CPoint point);
  DECLARE_MESSAGE_MAP()

 private:
  double m_dDuration;
};
