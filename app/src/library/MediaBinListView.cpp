/*
 * Takes the content height from the model before the base class derives the scroll range from it.
 */
#include "MediaBinListView.h"

#include "MediaInfoManager.h"

IMPLEMENT_DYNAMIC(CMediaBinListView, CMediaBinSubWnd)

void CMediaBinListView::UpdateScrollRange(const CRect& rect) {
  CMediaInfoManager* model = GetModel();
  m_nContentHeight = model ? model->GetContentHeight(1, 0) : 0;
  CMediaBinSubWnd::UpdateScrollRange(rect);
}
