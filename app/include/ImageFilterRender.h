// FILTER_ITEM and CImageFilterRender: the ten image filters of the filter library page, in one
// process-wide list (made by the first render object, destroyed with the last one), their
// grid layout, drawing, hover and press highlight, and the drag of one filter. The filters, their
// numbers and names are the table of ImageFilterNames.h, which the property panels also name a
// placed filter by. UI thread only.
#pragma once

#include <memory>
#include <vector>

#include "DibHandle.h"
#include "DragDropRender.h"
#include "afxwin.h"

struct FILTER_ITEM : public IDragDropRender {
  FILTER_ITEM() = default;
  FILTER_ITEM(int32_t index, int32_t filterNumber, const CString& name, const CDIBHandle& thumbnail);
  FILTER_ITEM(const FILTER_ITEM&) = default;
  FILTER_ITEM& operator=(const FILTER_ITEM&) = default;
  virtual ~FILTER_ITEM() = default;

  void RenderDragImage(HDC dc, int viewFlag, int itemCount) override;
  // The drag of this filter: {4, 1, filter number}; screenRect: the item's rectangle on the screen.
  void StartDrag(const RECT& screenRect);

  int32_t m_nIndex = 0;
  int32_t m_nFilterNumber = 0;
  CString m_strName;
  CRect m_rcItem{0, 0, 0, 0};
  CDIBHandle m_thumbnail;
  int32_t m_bHighlighted = 0;
};

class CImageFilterRender {
 public:
  CImageFilterRender();
  ~CImageFilterRender();
  CImageFilterRender(const CImageFilterRender&) = delete;
  CImageFilterRender& operator=(const CImageFilterRender&) = delete;

  static void Fill();
  static void Destroy();
  // The process-wide list; null while no render object exists.
  static std::vector<FILTER_ITEM>* GetItems();
  static FILTER_ITEM* FindByFilterNumber(int32_t filterNumber);

  int CalcLayout(const CRect& client);
  void LayoutItems(const CRect& content, int offset);
  void DrawAll(CDC* pDC);
  bool HoverHitTest(CPoint point);
  bool PressHitTest(CPoint point);
  FILTER_ITEM* GetHighlightedItem();
  void ClearHighlight();
  int32_t GetColumns() const { return m_nColumns; }

 private:
  int32_t m_nColumns = 1;
};
