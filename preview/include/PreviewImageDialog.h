// CPreviewImageDialog: the media bin's still-image preview: the picture fitted (never enlarged)
// and centred on black above the preview toolbar in its image mode, windowed or full screen. In
// full screen the toolbar slides away after 2 s without movement and comes back on a movement of
// more than 3 pixels; Esc leaves full screen, F toggles it. An image that cannot be loaded shows
// black.
#pragma once

#include "DibHandle.h"
#include "PreviewDialog.h"

class CPreviewImageDialog : public CPreviewDialog {
  DECLARE_DYNAMIC(CPreviewImageDialog)
 public:
  CPreviewImageDialog(const CString& name, const CString& path, int width, int height);
  ~CPreviewImageDialog() override;

  static CSize ComputeSize(CSize basis, int width, int height);
  // The picture's rectangle in an area of the client.
  static CRect FitPicture(const CRect& area, int width, int height);
  const CRect& GetPictureRect() const { return m_rcPicture; }
  bool HasPicture() const { return !m_picture.IsNull(); }

  BOOL PreTranslateMessage(MSG* msg) override;

 protected:
  void LayoutClient(const CRect& client) override;
  CSize InitialSize() const override { return ComputeSize(SizeBasis(), m_nWidth, m_nHeight); }

  afx_msg int OnCreate(LPCREATESTRUCT cs);
  afx_msg BOOL OnEraseBkgnd(CDC* dc);
  afx_msg void OnPaint();
  afx_msg void OnTimer(UINT_PTR id);
  afx_msg void OnGetMinMaxInfo(MINMAXINFO* info);
  afx_msg LRESULT OnFullScreen(WPARAM, LPARAM);
  afx_msg LRESULT OnExitFullScreen(WPARAM, LPARAM);
  DECLARE_MESSAGE_MAP()

 private:
  int m_nWidth, m_nHeight;
  CDIBHandle m_picture;
  CRect m_rcPicture;
};
