// CMediaBinThumView: the media bin's thumbnail grid; an empty bin shows a picture, a text and an
// "Import Media..." button instead. UI thread only.
#pragma once

#include "MediaBinSubWnd.h"
#include "RoundButton.h"

#define IDC_MEDIABIN_EMPTY_IMPORT 2084

class CMediaBinThumView : public CMediaBinSubWnd {
  DECLARE_DYNAMIC(CMediaBinThumView)
 public:
  CMediaBinThumView() : CMediaBinSubWnd(0) {
    m_rcEmptyImage.SetRectEmpty();
    m_rcEmptyText.SetRectEmpty();
  }

  void HideEmptyState() override;
  void UpdateScrollRange(const CRect& rect) override;
  void CreateEmptyState() override;
  void LayoutEmptyState(const CRect& rect) override;
  void DrawEmptyImage(CDC* pDC) override;
  void DrawEmptyText(CDC* pDC) override;

  const CRect& GetEmptyImageRect() const { return m_rcEmptyImage; }
  const CRect& GetEmptyTextRect() const { return m_rcEmptyText; }
  CRoundButton& GetEmptyButton() { return m_btnImport; }

 protected:
  afx_msg void OnEmptyImport();
  DECLARE_MESSAGE_MAP()

 protected:
  CRect m_rcEmptyImage;
  CRect m_rcEmptyText;
  CRoundButton m_btnImport;
};
