/*
 * Builds, lays out and draws the list of image filters, and tracks which item is highlighted. The
 * list is shared by all render objects: the first fills it and the last to go frees it. Rectangles
 * and highlight are stored in the shared items too, so they are common to all render objects,
 * while the column count belongs to each one. CalcLayout must run before LayoutItems, which places
 * items by that count.
 */
#include "ImageFilterRender.h"

#include <algorithm>

#include "AppNames.h"
#include "DibFactory.h"
#include "DibResize.h"
#include "DpiScale.h"
#include "ImageFilterNames.h"
#include "LibraryDrag.h"
#include "LibraryPageWnd.h"
#include "SkinLoader.h"
#include "SkinTables.h"

namespace {

// Pointers handed out by FindByFilterNumber and GetHighlightedItem point into this vector and end
// with it.
std::vector<FILTER_ITEM>* g_filterItems = nullptr;
int g_filterRenders = 0;  // live render objects: the list goes with the last of them
// Borrowed from the skin and set by each constructor; Destroy does not delete it.
CFont* g_filterFont = nullptr;

// The library's pictures of its filters, by filter number.
SKINIMAGE* FilterImage(int32_t filterNumber) {
  switch (filterNumber) {
    case 1: return GetSkinImageImageFilterBlackWhite();
    case 2: return GetSkinImageImageFilterExposure();
    case 3: return GetSkinImageImageFilterRGB();
    case 4: return GetSkinImageImageFilterPhotoEffect();
    case 6: return GetSkinImageImageFilterBlur();
    case 8: return GetSkinImageImageFilterTonalLift();
    case 9: return GetSkinImageImageFilterSharpen();
    case 10: return GetSkinImageImageFilterVibrance();
    case 11: return GetSkinImageImageFilterVignette();
    case 12: return GetSkinImageImageFilterWhiteBalance();
    // A number without a picture, such as 5 or 7, gives null; Fill still lists the filter, with an
    // empty thumbnail.
    default: return nullptr;
  }
}

void DrawFilterName(CDC* dc, const CString& name, CRect r, COLORREF colour, UINT extra) {
  if (name.IsEmpty()) return;
  CFont* old = g_filterFont ? dc->SelectObject(g_filterFont) : nullptr;
  dc->SetBkMode(TRANSPARENT);
  dc->SetTextColor(colour);
  dc->DrawText(name, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS | extra);
  // The former font goes back because the device context belongs to the caller.
  if (old) dc->SelectObject(old);
}


}  // namespace

FILTER_ITEM::FILTER_ITEM(int32_t index, int32_t filterNumber, const CString& name, const CDIBHandle& thumbnail)
    : m_nIndex(index), m_nFilterNumber(filterNumber), m_strName(name), m_thumbnail(thumbnail) {}

void FILTER_ITEM::RenderDragImage(HDC hdc, int, int) {
  CDC* dc = CDC::FromHandle(hdc);
  // The drag image starts at the origin, so only the size of the laid-out rectangle is used, not
  // its position.
  const CRect r(0, 0, m_rcItem.Width(), m_rcItem.Height());
  dc->FillSolidRect(&r, GetSkinColorLibraryItemBk());
  int pictureHeight = 0;
  if (!m_thumbnail.IsNull()) {
    pictureHeight = m_thumbnail->GetHeight();
    // The picture is drawn at its own size here, whereas DrawAll fits it to a scaled area; the
    // name begins directly below it.
    DrawDIB(m_thumbnail, hdc, RECT{0, 0, m_thumbnail->GetWidth(), pictureHeight}, 0, 255);
  }
  DrawFilterName(dc, m_strName, CRect(0, pictureHeight, r.right, r.bottom), GetSkinColorLibraryItemText(), 0);
  FrameLibraryItem(dc, r, 1, GetSkinColorSelection());
}

// Passes the filter number as the drag's value and the item itself as the object that draws the
// drag image.
void FILTER_ITEM::StartDrag(const RECT& screenRect) { DoLibraryDrag(4, m_nFilterNumber, this, screenRect); }

CImageFilterRender::CImageFilterRender() {
  g_filterFont = SkinFontTahoma15;
  ++g_filterRenders;
  Fill();
}

CImageFilterRender::~CImageFilterRender() {
  if (--g_filterRenders == 0) Destroy();
}

void CImageFilterRender::Fill() {
  if (g_filterItems) return;  // one list, however many render objects
  g_filterItems = new std::vector<FILTER_ITEM>;
  CDIBFactoryRef factory = CDIBFactory::GetInstance();
  int count = 0;
  const ImageFilterName* names = GetImageFilterNames(&count);
  for (int32_t index = 0; index < count; ++index) {
    const ImageFilterName& entry = names[index];
    CDIBHandle thumbnail;
    const SKINIMAGE* image = FilterImage(entry.filterNumber);
    if (factory && image && image->bitmap) factory->CreateFromHBITMAP(thumbnail, image->bitmap);
    g_filterItems->push_back(FILTER_ITEM(index, entry.filterNumber, LoadImageFilterName(entry), thumbnail));
  }
}

void CImageFilterRender::Destroy() {
  delete g_filterItems;
  g_filterItems = nullptr;
}

std::vector<FILTER_ITEM>* CImageFilterRender::GetItems() { return g_filterItems; }

FILTER_ITEM* CImageFilterRender::FindByFilterNumber(int32_t filterNumber) {
  if (!g_filterItems) return nullptr;
  for (FILTER_ITEM& item : *g_filterItems)
    if (item.m_nFilterNumber == filterNumber) return &item;
  return nullptr;
}

// Returns the total height and sets m_nColumns. Unscaled, a width of 600 gives (600 - 17) / 132 =
// 4 columns; ten filters then need (10 + 3) / 4 = 3 rows and a height of 3 * 126 + 12 = 390.
int CImageFilterRender::CalcLayout(const CRect& client) {
  // The minimum of one column keeps a narrow window from causing a division by zero here and in
  // LayoutItems.
  m_nColumns = std::max(1, (client.Width() - CDpiScale::ScaleXStep(17)) / CDpiScale::ScaleXStep(132));
  const int count = g_filterItems ? int(g_filterItems->size()) : 0;
  const int rows = (count + m_nColumns - 1) / m_nColumns;
  return rows * CDpiScale::ScaleYStep(126) + 2 * CDpiScale::ScaleYStep(6);
}

void CImageFilterRender::LayoutItems(const CRect& content, int offset) {
  if (!g_filterItems) return;
  const int w = CDpiScale::ScaleXStep(132), h = CDpiScale::ScaleYStep(126), margin = CDpiScale::ScaleYStep(6);
  for (size_t i = 0; i < g_filterItems->size(); ++i) {
    // Items fill row by row: with four columns, index 5 lands in column 1 of row 1.
    const int column = int(i) % m_nColumns, row = int(i) / m_nColumns;
    CRect cell(content.left + column * w, content.top + row * h, content.left + (column + 1) * w,
               content.top + (row + 1) * h);
    cell.DeflateRect(margin, margin);
    cell.OffsetRect(0, -offset);
    // The extra pixel on each side holds the frame. Unscaled, a cell of 132 by 126 shrinks to 120
    // by 114 and grows to 122 by 116.
    cell.InflateRect(1, 1);
    (*g_filterItems)[i].m_rcItem = cell;
  }
}

void CImageFilterRender::DrawAll(CDC* pDC) {
  if (!g_filterItems) return;
  for (const FILTER_ITEM& item : *g_filterItems) {
    // The whole rectangle is filled with the frame colour; what remains around the picture is the
    // frame, and the part below it is the background of the name.
    pDC->FillSolidRect(&item.m_rcItem, GetSkinColorMediaItemFrame());
    CRect r = item.m_rcItem;
    // Undoes the extra frame pixel. Unscaled, this leaves 120 by 114: a picture of 120 by 90 and
    // 24 for the name.
    r.DeflateRect(1, 1);
    if (!item.m_thumbnail.IsNull())
      DrawDIB(item.m_thumbnail, pDC->m_hDC,
              RECT{r.left, r.top, r.left + CDpiScale::ScaleXStep(120), r.top + CDpiScale::ScaleYStep(90)}, 0, 255);
    // Drawn after the picture, which would otherwise cover the selection frame.
    if (item.m_bHighlighted) FrameLibraryItem(pDC, r, 2, GetSkinColorSelection());
    DrawFilterName(pDC, item.m_strName, CRect(r.left, r.top + CDpiScale::ScaleYStep(90), r.right, r.bottom),
                   GetSkinColorMediaItemText(), DT_NOPREFIX);
  }
}

// Moves the highlight to the item at the point and tells whether there is one, not whether the
// highlight changed. A point outside the items clears it.
bool CImageFilterRender::HoverHitTest(CPoint point) {
  if (!g_filterItems) return false;
  ClearHighlight();
  for (FILTER_ITEM& item : *g_filterItems)
    if (item.m_rcItem.PtInRect(point)) {
      item.m_bHighlighted = 1;
      return true;
    }
  return false;
}

// Unlike HoverHitTest, returns whether any highlight changed, so the caller can skip the repaint
// when the pressed item was already marked.
bool CImageFilterRender::PressHitTest(CPoint point) {
  if (!g_filterItems) return false;
  bool changed = false;
  for (FILTER_ITEM& item : *g_filterItems) {
    const int32_t hit = item.m_rcItem.PtInRect(point) ? 1 : 0;
    // Compared before the new state is stored, and gathered over all items, because one may lose
    // the highlight as another gains it.
    changed |= hit != item.m_bHighlighted;
    item.m_bHighlighted = hit;
  }
  return changed;
}

FILTER_ITEM* CImageFilterRender::GetHighlightedItem() {
  if (!g_filterItems) return nullptr;
  for (FILTER_ITEM& item : *g_filterItems)
    if (item.m_bHighlighted) return &item;
  return nullptr;
}

void CImageFilterRender::ClearHighlight() {
  if (!g_filterItems) return;
  for (FILTER_ITEM& item : *g_filterItems) item.m_bHighlighted = 0;
}
