/*
 * Paints one tile of a library grid: a picture with a name below it on a solid background, framed
 * when the tile is selected. SetImage supplies the content and SetCell the geometry, and both must
 * run before Draw, which paints at the stored rectangles. RenderDragImage paints the same tile
 * with its corner at the origin and with the frame, whatever the selection.
 */
#include "AudioEffectItem.h"

#include "DpiScale.h"
#include "LibraryPageWnd.h"
#include "SkinLoader.h"
#include "SkinTables.h"

CAudioEffectItem::CAudioEffectItem()
    : m_rcItem(0, 0, 0, 0),
      m_rcImage(0, 0, 0, 0),
      m_rcText(0, 0, 0, 0),
      m_bSelected(0),
      m_hPicture(nullptr),
      m_nEffect(0),
      m_pFont(SkinFontTahoma15),
      m_blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA},
      m_szPicture{0, 0} {}

void CAudioEffectItem::SetImage(HBITMAP bitmap, SIZE size, int32_t effect, const CString& name) {
  m_hPicture = bitmap;
  m_szPicture = size;
  m_nEffect = effect;
  m_strName = name;
}

// The cell splits into picture and text: if steps scale one to one, a cell 114 high gives 90 to
// the picture and 24 to the name. m_rcItem is one step larger on each side, and Draw takes that
// step off again to place the frame.
void CAudioEffectItem::SetCell(const CRect& cell) {
  const int pictureHeight = CDpiScale::ScaleYStep(90);
  m_rcImage = cell;
  m_rcImage.bottom = cell.top + pictureHeight;
  m_rcText = cell;
  m_rcText.top = cell.top + pictureHeight;
  m_rcItem = cell;
  m_rcItem.InflateRect(CDpiScale::ScaleXStep(1), CDpiScale::ScaleYStep(1));
}

void CAudioEffectItem::DrawPicture(CDC* pDC, const CRect& destination) {
  // A tile without a bitmap still gets its background and name.
  if (!m_hPicture || m_szPicture.cx <= 0 || m_szPicture.cy <= 0) return;
  CDC source;
  source.CreateCompatibleDC(pDC);
  // The old bitmap goes back before the local DC is destroyed, so that m_hPicture is not left
  // selected in it.
  HGDIOBJ old = ::SelectObject(source.m_hDC, m_hPicture);
  ::AlphaBlend(pDC->m_hDC, destination.left, destination.top, destination.Width(), destination.Height(), source.m_hDC, 0, 0,
               m_szPicture.cx, m_szPicture.cy, m_blend);
  ::SelectObject(source.m_hDC, old);
}

void CAudioEffectItem::DrawName(CDC* pDC, CRect r) {
  // With no font set, the DC keeps its own and there is nothing to restore.
  CFont* old = m_pFont ? pDC->SelectObject(m_pFont) : nullptr;
  pDC->SetBkMode(TRANSPARENT);
  pDC->SetTextColor(GetSkinColorLibraryItemText());
  pDC->DrawText(m_strName, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
  if (old) pDC->SelectObject(old);
}

void CAudioEffectItem::Draw(CDC* pDC) {
  pDC->FillSolidRect(&m_rcItem, GetSkinColorLibraryItemBk());
  DrawPicture(pDC, m_rcImage);
  DrawName(pDC, m_rcText);
  if (!m_bSelected) return;
  CRect frame = m_rcItem;
  frame.DeflateRect(CDpiScale::ScaleXStep(1), CDpiScale::ScaleYStep(1));
  FrameLibraryItem(pDC, frame, CDpiScale::ScaleXStep(2), GetSkinColorSelection());
}

void CAudioEffectItem::RenderDragImage(HDC hdc, int, int) {
  CDC* dc = CDC::FromHandle(hdc);
  const CRect r(0, 0, m_rcItem.Width(), m_rcItem.Height());
  dc->FillSolidRect(&r, GetSkinColorLibraryItemBk());
  DrawPicture(dc, CRect(0, 0, r.right, m_rcImage.Height()));
  DrawName(dc, CRect(0, m_rcImage.Height(), r.right, r.bottom));
  FrameLibraryItem(dc, r, 1, GetSkinColorSelection());
}
