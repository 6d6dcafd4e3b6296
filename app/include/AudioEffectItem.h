// CAudioEffectItem: one audio effect of the audio-effect library page (fade-in or fade-out): its
// cell, picture and name, drawn in the page and as the drag image. UI thread only.
#pragma once

#include "DragDropRender.h"
#include "afxwin.h"

class CAudioEffectItem : public IDragDropRender {
 public:
  CAudioEffectItem();
  virtual ~CAudioEffectItem() = default;

  void SetImage(HBITMAP bitmap, SIZE size, int32_t effect, const CString& name);
  // cell: the item's grid cell without its 1-pixel margin.
  void SetCell(const CRect& cell);
  void Draw(CDC* pDC);
  void RenderDragImage(HDC dc, int viewFlag, int itemCount) override;

  CRect m_rcItem;
  CRect m_rcImage;
  CRect m_rcText;
  int32_t m_bSelected;
  HBITMAP m_hPicture;  // the skin's, not owned
  int32_t m_nEffect;
  CString m_strName;
  CFont* m_pFont;  // the theme's, not owned
  BLENDFUNCTION m_blend;
  SIZE m_szPicture;

 private:
  void DrawPicture(CDC* pDC, const CRect& destination);
  void DrawName(CDC* pDC, CRect r);
};
