/*
 * Shows the audio effects as a grid of selectable tiles and starts a library drag from them.
 * FillItems creates the tiles once, LayoutItems places them on each resize, and OnPaint draws them
 * through a memory DC. Mouse handlers share HitTest, which both finds a tile and changes the
 * selection, so their callers repaint after a hit. A drag needs the button down first and then a
 * move over a tile.
 */
#include "AudioEffectLibrarySubWnd.h"

#include <algorithm>

#include "AppNames.h"
#include "DpiScale.h"
#include "LibraryDrag.h"
#include "MemDC2.h"
#include "SkinTables.h"

IMPLEMENT_DYNAMIC(CAudioEffectLibrarySubWnd, CWnd)

BEGIN_MESSAGE_MAP(CAudioEffectLibrarySubWnd, CWnd)
ON_WM_CREATE()
ON_WM_SIZE()
ON_WM_ERASEBKGND()
ON_WM_PAINT()
ON_WM_SETCURSOR()
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
ON_WM_MOUSEMOVE()
END_MESSAGE_MAP()

CAudioEffectLibrarySubWnd::CAudioEffectLibrarySubWnd() : m_nColumns(0), m_nRows(0), m_bButtonDown(FALSE), m_bDragging(FALSE) {}

// The window owns its items, which FillItems allocates.
CAudioEffectLibrarySubWnd::~CAudioEffectLibrarySubWnd() {
  for (CAudioEffectItem* item : m_items) delete item;
}

int CAudioEffectLibrarySubWnd::OnCreate(LPCREATESTRUCT lpCreateStruct) {
  FillItems();
  return CWnd::OnCreate(lpCreateStruct);
}

void CAudioEffectLibrarySubWnd::FillItems() {
  struct Spec {
    const char16_t* key;
    const char16_t* name;
    SKINIMAGE* (*image)();
  };
  // The order matters: a row's position becomes its effect number and also the index StartDrag
  // passes on.
  static const Spec kEffects[] = {
      {u"IDS_LIBRARY_AUDIO_EFFECT_FADE_IN", u"Fade In", GetSkinImageAudioEffectFadeIn},
      {u"IDS_LIBRARY_AUDIO_EFFECT_FADE_OUT", u"Fade Out", GetSkinImageAudioEffectFadeOut},
  };
  int32_t effect = 0;
  for (const Spec& spec : kEffects) {
    auto* item = new CAudioEffectItem;
    const SKINIMAGE* image = spec.image();
    // A missing skin image gives a null bitmap and zero size, which the item accepts.
    item->SetImage(image ? image->bitmap : nullptr, image ? image->GetSize() : SIZE{0, 0}, effect++,
                   AppText(u"LibraryAudioEffect", spec.key, spec.name));
    m_items.push_back(item);
  }
}

void CAudioEffectLibrarySubWnd::LayoutItems(const CRect& client) {
  if (client.IsRectEmpty() || m_items.empty()) return;
  const int w = CDpiScale::ScaleXStep(132), h = CDpiScale::ScaleYStep(126), margin = CDpiScale::ScaleYStep(6);
  // With steps one to one and a client 300 wide, (300 - 17) / 132 gives 2 columns. A narrow client
  // would give 0, so at least 1 is forced, which also keeps the divisions below valid.
  m_nColumns = std::max(1, (client.Width() - CDpiScale::ScaleXStep(17)) / w);
  // Rounds up: 3 items in 2 columns need (3 + 2 - 1) / 2 = 2 rows.
  m_nRows = (int(m_items.size()) + m_nColumns - 1) / m_nColumns;
  CRect content = client;
  content.DeflateRect(CDpiScale::ScaleXStep(12), CDpiScale::ScaleYStep(6));
  for (size_t i = 0; i < m_items.size(); ++i) {
    const int column = int(i) % m_nColumns, row = int(i) / m_nColumns;
    CRect cell(content.left + column * w, content.top + row * h, content.left + (column + 1) * w,
               content.top + (row + 1) * h);
    cell.DeflateRect(margin, margin);
    m_items[i]->SetCell(cell);
  }
}

void CAudioEffectLibrarySubWnd::OnSize(UINT nType, int cx, int cy) {
  CWnd::OnSize(nType, cx, cy);
  CRect client;
  GetClientRect(&client);
  LayoutItems(client);
  UpdateWindow();
}

BOOL CAudioEffectLibrarySubWnd::OnEraseBkgnd(CDC*) { return TRUE; }

void CAudioEffectLibrarySubWnd::OnPaint() {
  CPaintDC dc(this);
  CRect client;
  GetClientRect(&client);
  CMemDC2 memory(&dc, &client);  // copied to the screen at the end of the scope
  memory.FillSolidRect(&client, GetSkinColorLibraryPaneBk());
  for (CAudioEffectItem* item : m_items) item->Draw(&memory);
}

// Moves the selection to the first tile under the point. A miss leaves nothing selected.
bool CAudioEffectLibrarySubWnd::HitTest(CPoint point) {
  ClearSelection();
  for (CAudioEffectItem* item : m_items)
    if (item->m_rcItem.PtInRect(point)) {
      item->m_bSelected = 1;
      return true;
    }
  return false;
}

void CAudioEffectLibrarySubWnd::ClearSelection() {
  for (CAudioEffectItem* item : m_items) item->m_bSelected = 0;
}

void CAudioEffectLibrarySubWnd::StartDrag() {
  for (size_t i = 0; i < m_items.size(); ++i) {
    if (!m_items[i]->m_bSelected) continue;
    CRect rect = m_items[i]->m_rcItem;
    ClientToScreen(&rect);
    DoLibraryDrag(5, int32_t(i), m_items[i], rect);
    // HitTest selects one tile at most, so the search ends at the first.
    return;
  }
}

BOOL CAudioEffectLibrarySubWnd::OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message) {
  if (nHitTest != HTCLIENT) return CWnd::OnSetCursor(pWnd, nHitTest, message);
  CPoint point;
  GetCursorPos(&point);
  ScreenToClient(&point);
  ::SetCursor(::LoadCursorW(nullptr, HitTest(point) ? IDC_SIZEALL : IDC_ARROW));
  // HitTest may have changed the selection. No erase is needed, as OnPaint fills the whole client
  // area.
  Invalidate(FALSE);
  return 0;
}

void CAudioEffectLibrarySubWnd::OnLButtonDown(UINT nFlags, CPoint point) {
  SetCapture();
  m_bButtonDown = TRUE;
  CWnd::OnLButtonDown(nFlags, point);
}

void CAudioEffectLibrarySubWnd::OnLButtonUp(UINT nFlags, CPoint point) {
  if (GetCapture() == this) ReleaseCapture();
  m_bButtonDown = FALSE;
  CWnd::OnLButtonUp(nFlags, point);
}

void CAudioEffectLibrarySubWnd::OnMouseMove(UINT nFlags, CPoint point) {
  // Moves that arrive while StartDrag is still running must not start a second drag.
  if (m_bDragging) return;
  if (m_bButtonDown) {
    if (HitTest(point)) {
      m_bDragging = TRUE;
      StartDrag();
      ClearSelection();
      m_bButtonDown = m_bDragging = FALSE;
      Invalidate(TRUE);
      UpdateWindow();
    }
  } else if (HitTest(point)) {
    Invalidate(TRUE);
    UpdateWindow();
  }
  CWnd::OnMouseMove(nFlags, point);
}
