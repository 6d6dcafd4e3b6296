// The views' drawing, hit tests and selection rules on the bin's items. The list only changes on
// the UI thread, which runs these, so single reads need no lock; loops that set a flag on every
// item take it against the decode worker's reads.
#include <algorithm>

#include "AppServices.h"
#include "MediaInfoManager.h"
#include "TipHelpers.h"
#include "WinEdit.h"
#include "WinGlobal.h"

namespace {

bool HitsItem(const CMediaInfo* item, int32_t viewFlag, POINT point) {
  return viewFlag ? item->HitTestList(point) : item->HitTestThumbnail(point);
}

}  // namespace

void CMediaInfoManager::DrawItems(int32_t viewFlag, HDC dc, int32_t scrollPos) {
  // Only items that reach the area being painted draw: a full bin is a thousand cells, of which
  // a pane shows a few dozen. Everything an item paints lies in its cell (or its list row).
  RECT clip{0, 0, 0, 0};
  const int region = GetClipBox(dc, &clip);
  if (region == NULLREGION) return;
  const CMediaInfoVector items = m_items;  // each item held while it draws
  for (const CRefHandle<CMediaInfo>& item : items) {
    if (region != ERROR) {
      RECT bounds = viewFlag ? item->GetListRow() : item->GetThumbnailCell(), common;
      OffsetRect(&bounds, 0, -scrollPos);
      if (!IntersectRect(&common, &bounds, &clip)) continue;
    }
    if (viewFlag)
      item->DrawListItem(dc, scrollPos);
    else
      item->DrawThumbnailItem(dc, scrollPos);
  }
}

int32_t CMediaInfoManager::ItemIndexAt(int32_t viewFlag, POINT point) {
  for (size_t i = 0; i < m_items.size(); ++i)
    if (HitsItem(m_items[i].Get(), viewFlag, point))
      return int32_t(i);
  return -1;
}

bool CMediaInfoManager::HitTestItem(int32_t viewFlag, POINT point, int32_t click) {
  const int32_t index = ItemIndexAt(viewFlag, point);
  if (index < 0)
    return false;
  CMediaInfo* hit = m_items[size_t(index)].Get();
  if (click) {
    SetAllSelected(0);
    hit->SetSelected(1);
    return true;
  }
  if (hit->GetHovered())
    return true;
  ClearHover();
  hit->SetHovered(1);
  CPoint cursor;
  ::GetCursorPos(&cursor);
  ShowTipWindow(GetAppTipWindow(), cursor, hit->GetInfoText(), CString(), TWS_XTP_DROPSHADOW, 300, 5000);
  return true;
}

void CMediaInfoManager::ClickSelect(int32_t viewFlag, POINT point, int32_t ctrl, int32_t shift) {
  const int32_t hit = ItemIndexAt(viewFlag, point);
  auto clearSelectedAndHovered = [this] {
    LockList();
    for (const CRefHandle<CMediaInfo>& item : m_items) {
      item->SetSelected(0);
      item->SetHovered(0);
    }
    UnlockList();
  };
  auto selectRange = [this](int32_t from, int32_t to) {
    if (from > to)
      std::swap(from, to);
    for (int32_t i = from; i <= to; ++i)
      m_items[size_t(i)]->SetSelected(1);
  };
  if (!ctrl && !shift) {
    if (hit < 0) {
      clearSelectedAndHovered();
      m_nCurrentIndex = -1;
      return;
    }
    m_nCurrentIndex = hit;
    // An item already selected keeps the whole selection, so that a drag takes all of it.
    if (!m_items[size_t(hit)]->GetSelected()) {
      clearSelectedAndHovered();
      m_items[size_t(hit)]->SetSelected(1);
    }
    return;
  }
  if (hit < 0)
    return;
  CMediaInfo* item = m_items[size_t(hit)].Get();
  if (ctrl && !shift) {
    item->SetSelected(!item->GetSelected());
    m_nCurrentIndex = hit;
    return;
  }
  // The current index may be stale after removals: a range starts only from an item that exists.
  if (m_nCurrentIndex < 0 || size_t(m_nCurrentIndex) >= m_items.size()) {
    item->SetSelected(1);
    m_nCurrentIndex = hit;
    return;
  }
  if (hit == m_nCurrentIndex) {
    if (!ctrl)
      item->SetSelected(1);
    return;
  }
  if (!ctrl) {
    clearSelectedAndHovered();
  } else {
    ClearHover();
  }
  selectRange(m_nCurrentIndex, hit);
}

void CMediaInfoManager::RightClickSelect(int32_t viewFlag, POINT point) {
  const int32_t hit = ItemIndexAt(viewFlag, point);
  if (hit >= 0 && m_items[size_t(hit)]->GetSelected())
    return;
  SetAllSelected(0);
  if (hit >= 0)
    m_items[size_t(hit)]->SetSelected(1);
}

void CMediaInfoManager::SelectInRect(int32_t viewFlag, const RECT& rect) {
  for (const CRefHandle<CMediaInfo>& item : m_items) {
    const RECT box = viewFlag ? item->GetListRow() : item->GetThumbnailItemRect();
    RECT common;
    if (IntersectRect(&common, &box, &rect))
      item->SetSelected(1);
  }
}

void CMediaInfoManager::SetAllSelected(int32_t flag) {
  LockList();
  for (const CRefHandle<CMediaInfo>& item : m_items)
    item->SetSelected(flag);
  UnlockList();
}

void CMediaInfoManager::ClearHover() {
  LockList();
  for (const CRefHandle<CMediaInfo>& item : m_items)
    item->SetHovered(0);
  UnlockList();
}

CRefHandle<CMediaInfo> CMediaInfoManager::GetFirstSelected() {
  for (const CRefHandle<CMediaInfo>& item : m_items)
    if (item->GetSelected())
      return item;
  return CRefHandle<CMediaInfo>();
}

HGLOBAL CMediaInfoManager::CreateDragPayload(int32_t viewFlag) {
  std::vector<int32_t> ids;
  for (const CRefHandle<CMediaInfo>& item : m_items)
    if (item->GetSelected())
      ids.push_back(item->GetMediaId());
  if (ids.empty())
    return nullptr;
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 8 + 4 * ids.size());
  if (!block)
    return nullptr;
  auto* fields = static_cast<int32_t*>(GlobalLock(block));
  fields[0] = viewFlag ? 2 : 1;
  fields[1] = int32_t(ids.size());
  std::copy(ids.begin(), ids.end(), fields + 2);
  GlobalUnlock(block);
  return block;
}

UINT CMediaInfoManager::GetDragDropFormat() {
  static const UINT format = RegisterClipboardFormatW(u"MX_DRAGDROP");
  return format;
}
