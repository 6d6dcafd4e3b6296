/*
 * Owns the transition tiles of the library and places, paints and hit-tests them. Fill creates one
 * item per type in type order and gives them the shared pictures, so an item's index equals its
 * type. CalcLayout must then run before LayoutItems, which uses its column count, and LayoutItems
 * before DrawAll and HitTest, which depend on the rectangles it sets.
 */
#include "TransitionItemList.h"

#include "DibFactory.h"
#include "DpiScale.h"
#include "SkinImage.h"
#include "MediaItemLook.h"

namespace {
CTransitionItemList* g_transitionList = nullptr;

// Returns a null handle when the look has no image, the image has no bitmap or there is no
// factory, so an item may end up without pictures.
CDIBHandle TransitionListFromSkin(const SKINIMAGE* image) {
  CDIBHandle out;
  CDIBFactoryRef factory = CDIBFactory::GetInstance();
  if (factory && image != nullptr && image->bitmap != nullptr)
    factory->CreateFromHBITMAP(out, image->bitmap);
  return out;
}
}  // namespace

CTransitionItemList* CTransitionItemList::GetInstance() {
  if (g_transitionList == nullptr)
    g_transitionList = new CTransitionItemList();
  return g_transitionList;
}

// Clearing the pointer lets a later GetInstance build a new, separate list. Pointers to the old
// list and its items are dead after this.
void CTransitionItemList::DestroyInstance() {
  delete g_transitionList;
  g_transitionList = nullptr;
}

CTransitionItemList::~CTransitionItemList() { DestroyItems(); }

// The caller owns the new object. Any type not named in the cases becomes a Pixelate item.
CTransitionItem* CTransitionItemList::CreateTransition(int32_t type) {
  switch (type) {
    case CTransitionItem::TypeSlideLeft: return new CTransitionSlideLeft();
    case CTransitionItem::TypeSlideRight: return new CTransitionSlideRight();
    case CTransitionItem::TypeBarn: return new CTransitionBarn();
    case CTransitionItem::TypeInsert: return new CTransitionInsert();
    case CTransitionItem::TypeDepositUp: return new CTransitionDepositUp();
    case CTransitionItem::TypeBlinds: return new CTransitionBlinds();
    case CTransitionItem::TypeCheckerboard: return new CTransitionCheckerboard();
    case CTransitionItem::TypeSkew: return new CTransitionSkew();
    case CTransitionItem::TypeFold: return new CTransitionFold();
    case CTransitionItem::TypeRoundZoom: return new CTransitionRoundZoom();
    case CTransitionItem::TypeFade: return new CTransitionFade();
    case CTransitionItem::TypeZigZag: return new CTransitionZigZag();
    default: return new CTransitionPixelate();
  }
}

// Loads from the current look only when the list is empty, so repeated calls are cheap but don't
// pick up a new look; DestroyItems has to come first for that.
void CTransitionItemList::Fill() {
  if (!m_items.empty())
    return;
  const std::shared_ptr<const CMediaItemLook> look = GetMediaItemLook();
  std::vector<CDIBHandle> stills;
  for (int32_t type = 0; type < CTransitionItem::TypeCount; ++type)
    stills.push_back(TransitionListFromSkin(look->transitionStills[type]));
  Fill(TransitionListFromSkin(look->transitionFrom), TransitionListFromSkin(look->transitionTo), stills);
}

// Replaces all items, so pointers got from GetItem earlier become invalid. A type beyond the end
// of stills gets a null still, and the result of SetImages is ignored: unequal pictures don't stop
// the fill.
void CTransitionItemList::Fill(const CDIBHandle& from, const CDIBHandle& to, const std::vector<CDIBHandle>& stills) {
  DestroyItems();
  for (int32_t type = 0; type < CTransitionItem::TypeCount; ++type) {
    CTransitionItem* item = CreateTransition(type);
    item->SetImages(from, to, size_t(type) < stills.size() ? stills[size_t(type)] : CDIBHandle(), 1500.0);
    m_items.push_back(item);
  }
}

void CTransitionItemList::DestroyItems() {
  for (CTransitionItem* item : m_items)
    delete item;
  // Emptied after the deletes so that the destructor or the next Fill can't delete the same items
  // twice.
  m_items.clear();
}

CTransitionItem* CTransitionItemList::GetItem(int32_t index) const {
  if (index < 0 || size_t(index) >= m_items.size())
    return nullptr;
  return m_items[size_t(index)];
}

// Gives an empty string when no item has this type, which includes a list not yet filled.
CString CTransitionItemList::GetNameByType(int32_t type) const {
  for (CTransitionItem* item : m_items)
    if (item->GetType() == type)
      return item->GetName();
  return CString();
}

void CTransitionItemList::SetItemProgress(int32_t index, double t) {
  if (CTransitionItem* item = GetItem(index))
    item->SetProgress(t);
}

// Returns the content height and stores the grid size. With unscaled steps and width 560, (560 -
// 17) / 132 gives 4 columns; 13 items then need (13 + 3) / 4 = 4 rows and 4 * 126 + 12 = 516 in
// height. A narrow window still gets one column.
int CTransitionItemList::CalcLayout(const RECT& client) {
  int width = client.right - client.left;
  m_nColumns = std::max(1, (width - CDpiScale::ScaleXStep(17)) / CDpiScale::ScaleXStep(132));
  m_nRows = (GetCount() + m_nColumns - 1) / m_nColumns;
  return m_nRows * CDpiScale::ScaleYStep(126) + 2 * CDpiScale::ScaleYStep(6);
}

void CTransitionItemList::LayoutItems(const RECT& content, int scrollOffset) {
  // Avoids a division by zero if no column count has been set.
  int columns = std::max(1, m_nColumns);
  int cellW = CDpiScale::ScaleXStep(132), cellH = CDpiScale::ScaleYStep(126);
  int margin = CDpiScale::ScaleYStep(6), pictureH = CDpiScale::ScaleYStep(90);
  for (size_t i = 0; i < m_items.size(); ++i) {
    int row = int(i) / columns, column = int(i) % columns;
    RECT cell{content.left + column * cellW, content.top + row * cellH, content.left + (column + 1) * cellW,
              content.top + (row + 1) * cellH};
    // With unscaled steps and 4 columns, item 5 has its cell at 132 to 264 across and 126 to 252
    // down. The margins leave 138 to 258 and 132 to 246; the picture ends at 222 and the name
    // takes the rest.
    InflateRect(&cell, -margin, -margin);
    OffsetRect(&cell, 0, -scrollOffset);
    RECT thumbnail = cell;
    thumbnail.bottom = thumbnail.top + pictureH;
    RECT text = cell;
    text.top = cell.top + pictureH;
    RECT item = cell;
    // One pixel larger than picture and text together, which leaves room for the selection
    // outline.
    InflateRect(&item, 1, 1);
    m_items[i]->SetRects(item, thumbnail, text);
  }
}

void CTransitionItemList::DrawAll(HDC dc) {
  for (CTransitionItem* item : m_items)
    item->Draw(dc);
}

// Also changes the selection: the old one is cleared even when the point hits nothing, and index
// is then left as it was.
bool CTransitionItemList::HitTest(POINT point, int32_t* index) {
  ClearSelection();
  for (size_t i = 0; i < m_items.size(); ++i) {
    RECT r = m_items[i]->GetItemRect();
    if (PtInRect(&r, point)) {
      m_items[i]->SetSelected(1);
      if (index != nullptr)
        *index = int32_t(i);
      return true;
    }
  }
  return false;
}

void CTransitionItemList::ClearSelection() {
  for (CTransitionItem* item : m_items)
    item->SetSelected(0);
}
