// CMediaBinListView: the media bin's list, one row per item. UI thread only.
#pragma once

#include "MediaBinSubWnd.h"

class CMediaBinListView : public CMediaBinSubWnd {
  DECLARE_DYNAMIC(CMediaBinListView)
 public:
  CMediaBinListView() : CMediaBinSubWnd(1) {}
  void UpdateScrollRange(const CRect& rect) override;
};
