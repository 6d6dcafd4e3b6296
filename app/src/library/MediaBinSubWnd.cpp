/*
 * Shows the media bin's items in a scrollable view and turns mouse, key and menu input into calls
 * on the model. Layout, drawing and hit tests pass m_nKind to the model, and mouse points are
 * first converted to content coordinates. The flags set on button down steer the moves until
 * button up clears them. UpdateScrollRange must run before LayoutItems, which depends on the bar's
 * visibility and the clamped position. Menu picks and accelerator keys both reach OnCommand, which
 * hands them to RunCommand.
 */
#include "MediaBinSubWnd.h"

#include <cstdlib>

#include "MemDC2.h"
#include "AppNames.h"
#include "AppServices.h"
#include "DpiScale.h"
#include "GenericOptions.h"
#include "LibraryScroll.h"
#include "MediaBinWnd.h"
#include "MediaDetailsDialog.h"
#include "MediaInfoManager.h"
#include "MontrixApp.h"
#include "OptionAccess.h"
#include "ShellAPI.h"
#include "SkinTables.h"
#include "TDocument.h"
#include "TipHelpers.h"
#include "XTPPopupBar.h"

IMPLEMENT_DYNAMIC(CMediaBinSubWnd, CWnd)

BEGIN_MESSAGE_MAP(CMediaBinSubWnd, CWnd)
ON_WM_CREATE()
ON_WM_ERASEBKGND()
ON_WM_PAINT()
ON_WM_SIZE()
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
ON_WM_RBUTTONUP()
ON_WM_MOUSEMOVE()
ON_WM_MOUSEWHEEL()
ON_WM_VSCROLL()
ON_WM_MOUSELEAVE()
ON_WM_SETCURSOR()
END_MESSAGE_MAP()

namespace {

int ScrollBarWidth() { return CDpiScale::ScaleXStep(17); }

// Imported, not yet validated: it ends ready or refused.
bool IsBeingChecked(int32_t state) { return state == CMediaInfo::StateNew || state == CMediaInfo::StateValidating; }

CXTPTipWindow* TipWindow() {
  return GetAppTipWindow();
}

struct BinMenuText {
  UINT id;
  const char16_t* key;
  const char16_t* text;
};

const BinMenuText kBinMenuTexts[] = {
    {ID_MEDIABIN_IMPORT, u"IDS_MEDIA_BIN_MENU_IMPORT", u"Import Media..."},
    {ID_MEDIABIN_ADD_TO_TIMELINE, u"IDS_MEDIA_BIN_MENU_ADD_TO_TIMELINE", u"Add to Timeline at Playhead"},
    {ID_MEDIABIN_PREVIEW, u"IDS_MEDIA_BIN_MENU_PREVIEW", u"Preview"},
    {ID_MEDIABIN_DETAILS, u"IDS_MEDIA_BIN_MENU_DETAILS", u"Details..."},
    {ID_MEDIABIN_REMOVE, u"IDS_MEDIA_BIN_MENU_REMOVE_FROM_MEDIABIN", u"Remove from Media Bin"},
    {ID_MEDIABIN_REMOVE_UNUSED, u"IDS_MEDIA_BIN_MENU_REMOVE_NOT_ON_TIMELINE", u"Remove media not on Timeline"},
    {ID_MEDIABIN_LOCATION, u"IDS_MEDIA_BIN_MENU_LOCATION", u"Open File Location..."},
};
// Entry i belongs to kBinMenuTexts[i], so both arrays must keep the same order and length. The
// text after the tab is for display; the keys themselves come from the accelerator table.
const char16_t* const kMenuShortcuts[] = {u"", u"\tAlt+A", u"\tAlt+P", u"\tAlt+T", u"\tDelete", u"", u"\tCtrl+Alt+O"};

const BinMenuText kBinSortTexts[] = {
    {ID_MEDIABIN_SORT_NAME, u"IDS_MEDIA_BIN_MENU_SORTBY_FILENAME", u"File Name"},
    {ID_MEDIABIN_SORT_SIZE, u"IDS_MEDIA_BIN_MENU_SORTBY_FILESIZE", u"File Size"},
    {ID_MEDIABIN_SORT_TYPE, u"IDS_MEDIA_BIN_MENU_SORTBY_FILETYPE", u"Media Type"},
    {ID_MEDIABIN_SORT_TIME, u"IDS_MEDIA_BIN_MENU_SORTBY_MODIFICATION_TIME", u"Modified Time"},
    {ID_MEDIABIN_SORT_ASCEND, u"IDS_MEDIA_BIN_MENU_SORTBY_ASCEND", u"Ascending"},
    {ID_MEDIABIN_SORT_DESCEND, u"IDS_MEDIA_BIN_MENU_SORTBY_DESCEND", u"Descending"},
};

// The first popup of a menu resource, detached from its bar.
BOOL LoadFirstPopup(CMenu& into, LPCWSTR resource) {
  // Attach needs an empty CMenu, and the same member is filled again on a later right click.
  if (into.m_hMenu) into.DestroyMenu();
  CMenu bar;
  if (!bar.LoadMenu(resource)) return FALSE;
  HMENU popup = ::GetSubMenu(bar.m_hMenu, 0);
  // RemoveMenu unlinks the popup without destroying it, so it outlives the bar that is destroyed
  // below.
  BOOL ok = popup && ::RemoveMenu(bar.m_hMenu, 0, MF_BYPOSITION);
  if (ok) into.Attach(popup);
  bar.DestroyMenu();
  return ok;
}

void ReadSortOptions(DWORD& type, DWORD& direction) {
  // These values stand if the option calls assign nothing; BuildContextMenu shows them as sorting
  // by name, ascending.
  type = 2;
  direction = 1;
  WithOptions<CGenericOptions>(COptions::SlotGeneric, [&](CGenericOptions& g) { type = g.GetMediaSortType(); });
  WithOptions<CGenericOptions>(COptions::SlotGeneric, [&](CGenericOptions& g) { direction = g.GetMediaSortDirection(); });
}

}  // namespace

CMediaBinSubWnd::CMediaBinSubWnd(int kind)
    : m_nKind(kind),
      m_nContentHeight(0),
      m_bScrollShown(FALSE),
      m_nScrollPos(0),
      m_bCtrlAtPress(FALSE),
      m_bShiftAtPress(FALSE),
      m_bButtonDown(FALSE),
      m_bRubberBand(FALSE),
      m_bDragCandidate(FALSE),
      m_bDragDone(FALSE),
      m_bLeaveTracking(FALSE),
      m_rubberBlend{AC_SRC_OVER, 0, 60, 0},
      m_hAccel(nullptr),
      m_pPane(nullptr) {
  m_rcRubberBand.SetRectEmpty();
}

// The accelerator table is the resource's, freed with the module.
CMediaBinSubWnd::~CMediaBinSubWnd() = default;

BOOL CMediaBinSubWnd::CreateView(CMediaBinWnd* pane, UINT id) {
  // Stored before Create, because messages handled during creation already reach the model through
  // m_pPane.
  m_pPane = pane;
  return Create(AfxRegisterWndClass(0), u"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, CRect(0, 0, 0, 0), pane, id);
}

CMediaInfoManager* CMediaBinSubWnd::GetModel() const { return m_pPane ? m_pPane->GetModel() : nullptr; }

int CMediaBinSubWnd::OnCreate(LPCREATESTRUCT lpCreateStruct) {
  m_hAccel = ::LoadAcceleratorsW(AfxGetResourceHandle(), MAKEINTRESOURCEW(1998));
  if (m_scrollBar.Create(WS_CHILD | WS_VISIBLE | SBS_VERT | SBS_RIGHTALIGN, CRect(0, 0, 0, 0), this,
                         IDC_MEDIABIN_SCROLL)) {
    // A page of 100 over a range of 0 to 100 leaves nothing to scroll until UpdateScrollRange sets
    // the real values.
    SCROLLINFO info{sizeof info, SIF_RANGE | SIF_PAGE | SIF_POS | SIF_TRACKPOS, 0, 100, 100, 0, 0};
    m_scrollBar.SetScrollInfo(&info, TRUE);
    if (CMontrixApp* app = GetMontrixApp()) m_scrollBar.PrepareImages(app->GetHorizontalScrollDC(), app->GetVerticalScrollDC());
  }
  CreateEmptyState();
  RegisterDropTarget();
  return CWnd::OnCreate(lpCreateStruct);
}

void CMediaBinSubWnd::Relayout() {
  CRect client;
  GetClientRect(&client);
  CMediaInfoManager* model = GetModel();
  if (model && model->GetCount(0) > 0)
    HideEmptyState();
  else
    LayoutEmptyState(client);
  // This order matters: the range update decides whether the bar is shown and clamps the position,
  // and the layout uses both.
  UpdateScrollRange(client);
  LayoutItems(client);
}

void CMediaBinSubWnd::OnSize(UINT nType, int cx, int cy) {
  CWnd::OnSize(nType, cx, cy);
  CRect client;
  GetClientRect(&client);
  if (m_scrollBar.m_hWnd)
    m_scrollBar.MoveWindow(client.right - ScrollBarWidth(), 0, ScrollBarWidth(), client.Height(), TRUE);
  CMediaInfoManager* model = GetModel();
  if (!model || model->GetCount(0) == 0) LayoutEmptyState(client);
  UpdateScrollRange(client);
  LayoutItems(client);
  RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
}

// Compares the view height with m_nContentHeight, which a derived class may set just before
// calling this. With a content height of 1000 and a view height of 400, the bar gets a maximum of
// 1000 and a page of 400, and a position of 700 is cut to 600. When the content fits, the bar is
// hidden and the position returns to 0.
void CMediaBinSubWnd::UpdateScrollRange(const CRect& R) {
  const int H = R.Height();
  if (H < m_nContentHeight) {
    m_scrollBar.EnableWindow(TRUE);
    m_scrollBar.ShowWindow(SW_SHOW);
    m_bScrollShown = TRUE;
  } else {
    m_scrollBar.EnableWindow(FALSE);
    m_scrollBar.ShowWindow(SW_HIDE);
    m_bScrollShown = FALSE;
    m_nScrollPos = 0;
  }
  int maximum;
  if (m_bScrollShown) {
    maximum = m_nContentHeight;
    if (m_nContentHeight - H < m_nScrollPos) m_nScrollPos = m_nContentHeight - H;
    if (m_nScrollPos < 0) m_nScrollPos = 0;
  } else {
    m_nScrollPos = 0;
    maximum = H;
  }
  SCROLLINFO current{sizeof current, SIF_ALL, 0, 0, 0, 0, 0};
  m_scrollBar.GetScrollInfo(&current, SIF_ALL);
  // Leaves the bar alone when nothing has changed, which saves a redraw on repeated calls such as
  // those from a rubber band move.
  if (current.nMin == 0 && current.nMax == maximum && current.nPage == UINT(H) && current.nPos == m_nScrollPos) return;
  SCROLLINFO info{sizeof info, SIF_RANGE | SIF_PAGE | SIF_POS, 0, maximum, UINT(std::max(0, H)), m_nScrollPos, 0};
  m_scrollBar.SetScrollInfo(&info, TRUE);
}

void CMediaBinSubWnd::LayoutItems(const CRect& rect) {
  CRect r = rect;
  // Keeps the items clear of the scroll bar. The bar itself is placed in OnSize.
  if (m_bScrollShown) r.right -= ScrollBarWidth();
  CMediaInfoManager* model = GetModel();
  if (model && r.Width() > 0) model->LayoutItems(m_nKind, r, m_nScrollPos);
}

void CMediaBinSubWnd::DrawItems(CDC* pDC) {
  if (CMediaInfoManager* model = GetModel()) model->DrawItems(m_nKind, pDC->m_hDC, m_nScrollPos);
  if (!m_bRubberBand || m_rcRubberBand.IsRectEmpty()) return;
  CRect band = m_rcRubberBand;
  // The band is kept in content coordinates. A top of 500 with a scroll position of 300 is drawn
  // at 200.
  band.OffsetRect(0, -m_nScrollPos);
  CDC fill;
  fill.CreateCompatibleDC(pDC);
  CBitmap bitmap;
  bitmap.CreateCompatibleBitmap(pDC, band.Width(), band.Height());
  CBitmap* old = fill.SelectObject(&bitmap);
  // The solid colour is blended with a constant alpha of 60 out of 255, about 24 percent, so the
  // items stay visible through the band.
  fill.FillSolidRect(0, 0, band.Width(), band.Height(), GetSkinColorAccent());
  ::AlphaBlend(pDC->m_hDC, band.left, band.top, band.Width(), band.Height(), fill.m_hDC, 0, 0, band.Width(),
               band.Height(), m_rubberBlend);
  // The bitmap is destroyed before the memory DC, and a bitmap still selected into a DC cannot be
  // deleted.
  fill.SelectObject(old);
  CBrush frame(GetSkinColorAccent());
  pDC->FrameRect(&band, &frame);
}

// OnPaint fills the whole client area through a memory DC, so erasing first would add nothing but
// flicker.
BOOL CMediaBinSubWnd::OnEraseBkgnd(CDC*) { return TRUE; }

void CMediaBinSubWnd::OnPaint() {
  CPaintDC dc(this);
  CRect client;
  GetClientRect(&client);
  CMemDC2 memory(&dc, &client);  // copied to the screen at the end of the scope
  memory.FillSolidRect(&client, GetSkinColorLibraryPaneBk());
  CMediaInfoManager* model = GetModel();
  if (model && model->GetCount(0) > 0) {
    DrawItems(&memory);
  } else {
    DrawEmptyImage(&memory);
    DrawEmptyText(&memory);
  }
}

// Clamps the request to the range the bar holds now. With nMax 1000 and nPage 400 the limit is
// 600, so 750 lands on 600 and -20 lands on 0. The bar and m_nScrollPos are set together, because
// drawing reads the member and not the bar.
void CMediaBinSubWnd::ScrollTo(int position) {
  SCROLLINFO info{sizeof info, SIF_ALL, 0, 0, 0, 0, 0};
  m_scrollBar.GetScrollInfo(&info, SIF_ALL);
  const int maxPos = info.nMax - int(info.nPage);
  position = std::max(0, position);
  position = std::min(position, std::max(0, maxPos));
  m_scrollBar.SetScrollPos(position, TRUE);
  m_nScrollPos = position;
  RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

void CMediaBinSubWnd::OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar) {
  SetFocus();
  SCROLLINFO info{sizeof info, SIF_ALL, 0, 0, 0, 0, 0};
  m_scrollBar.GetScrollInfo(&info, SIF_ALL);
  // The position is taken from SCROLLINFO, since nPos carries just 16 bits of it. SB_ENDSCROLL
  // gives back the current position, so it leads to a redraw without a move.
  ScrollTo(LibraryScrollPosition(nSBCode, info));
  CWnd::OnVScroll(nSBCode, nPos, pScrollBar);
}

BOOL CMediaBinSubWnd::OnMouseWheel(UINT, short zDelta, CPoint) {
  SendWheelAsScroll(this, zDelta, m_scrollBar.m_hWnd);
  return TRUE;
}

void CMediaBinSubWnd::OnLButtonDown(UINT nFlags, CPoint point) {
  SetFocus();
  // With the capture, moves still arrive after the pointer leaves the window; scrolling by rubber
  // band depends on this.
  SetCapture();
  HideTipWindow(TipWindow());
  // Kept in content coordinates, so the anchor stays on the same content while the view scrolls
  // under the pointer.
  m_ptPress = ContentPoint(point);
  m_bCtrlAtPress = m_bShiftAtPress = m_bButtonDown = m_bRubberBand = m_bDragCandidate = m_bDragDone = FALSE;
  m_rcRubberBand.SetRectEmpty();
  m_bButtonDown = TRUE;
  m_bCtrlAtPress = (nFlags & MK_CONTROL) != 0;
  m_bShiftAtPress = (nFlags & MK_SHIFT) != 0;
  if (CMediaInfoManager* model = GetModel()) {
    model->ClickSelect(m_nKind, m_ptPress, m_bCtrlAtPress, m_bShiftAtPress);
    // No current item after the click is taken as a press on empty space, which starts a rubber
    // band instead of a drag.
    if (model->GetCurrentIndex() < 0) {
      m_bRubberBand = TRUE;
    } else {
      // An item still being checked (right after its import) may become ready before the drag
      // starts: the move that starts the drag asks again.
      CRefHandle<CMediaInfo> current = model->GetItemAt(model->GetCurrentIndex());
      if (current && (current->IsReady() || IsBeingChecked(current->GetState()))) m_bDragCandidate = TRUE;
    }
  }
  Invalidate(FALSE);
  CWnd::OnLButtonDown(nFlags, point);
}

void CMediaBinSubWnd::OnMouseMove(UINT nFlags, CPoint point) {
  if (!m_bButtonDown || !(nFlags & MK_LBUTTON)) {
    // TrackMouseEvent reports one leave per request. The flag stops repeated requests, and
    // OnMouseLeave clears it so that the next move asks again.
    if (!m_bLeaveTracking) {
      TRACKMOUSEEVENT tme{sizeof tme, TME_LEAVE, m_hWnd, HOVER_DEFAULT};
      m_bLeaveTracking = ::TrackMouseEvent(&tme);
    }
    return;
  }
  CMediaInfoManager* model = GetModel();
  if (m_bRubberBand && model) {
    CRect client;
    GetClientRect(&client);
    int y = point.y;
    if (y < 0) {
      // Above the view, the position goes back by the distance the pointer is outside;
      // UpdateScrollRange then clamps it and moves the bar.
      m_nScrollPos -= -y;
      UpdateScrollRange(client);
      y = 0;
    } else if (y > client.bottom) {
      m_nScrollPos += y - client.bottom;
      UpdateScrollRange(client);
      y = client.bottom;
    }
    // With a view height of 400, a position of 100 and the pointer at y 430, the position becomes
    // 130 and y becomes 400, so the band ends at content y 530. If the new position was clamped,
    // the clamped value is used.
    m_rcRubberBand.SetRect(m_ptPress.x, m_ptPress.y, point.x, y + m_nScrollPos);
    // A drag up or to the left gives swapped edges, which would make the rectangle count as empty.
    m_rcRubberBand.NormalizeRect();
    // The layout follows the new scroll position before the model tests the items against the
    // band.
    LayoutItems(client);
    model->SelectInRect(m_nKind, m_rcRubberBand);
    Invalidate(FALSE);
  }
  const CPoint content = ContentPoint(point);
  // A move of 3 pixels on either axis still counts as a click; the fourth starts the drag.
  if (m_bDragCandidate && model && (std::abs(content.x - m_ptPress.x) > 3 || std::abs(content.y - m_ptPress.y) > 3)) {
    CRefHandle<CMediaInfo> current = model->GetItemAt(model->GetCurrentIndex());
    const int32_t state = current ? current->GetState() : CMediaInfo::StateMissing;
    // While the check runs, the candidate flag stays set and a later move tries again. Any other
    // state ends the attempt, and a drag starts just for a ready item.
    if (!IsBeingChecked(state)) {
      m_bDragCandidate = FALSE;
      if (state == CMediaInfo::StateReady) m_bDragDone = DragSelection();
    }
  }
  CWnd::OnMouseMove(nFlags, point);
}

void CMediaBinSubWnd::OnMouseLeave() {
  m_bLeaveTracking = FALSE;
  HideTipWindow(TipWindow());
}

void CMediaBinSubWnd::OnLButtonUp(UINT nFlags, CPoint point) {
  HideTipWindow(TipWindow());
  CMediaInfoManager* model = GetModel();
  // The hit test with 1 is for a plain click. After a rubber band or a drag, or with Shift or Ctrl
  // held, it is skipped, so the selection stays as the earlier handlers left it.
  if (model && !m_bRubberBand && !m_bDragDone && !(nFlags & (MK_SHIFT | MK_CONTROL)))
    model->HitTestItem(m_nKind, ContentPoint(point), 1);
  m_bButtonDown = m_bRubberBand = m_bDragCandidate = m_bDragDone = FALSE;
  m_rcRubberBand.SetRectEmpty();
  Invalidate(FALSE);
  // The capture may have passed to another window by now, and that one must keep it.
  if (::GetCapture() == m_hWnd) ::ReleaseCapture();
  CWnd::OnLButtonUp(nFlags, point);
}

BOOL CMediaBinSubWnd::OnSetCursor(CWnd*, UINT nHitTest, UINT) {
  if (nHitTest != HTCLIENT) return FALSE;
  // WM_SETCURSOR carries no pointer position, so it is read from the system and converted to
  // client coordinates.
  CPoint point;
  ::GetCursorPos(&point);
  ScreenToClient(&point);
  CMediaInfoManager* model = GetModel();
  if (model && model->HitTestItem(m_nKind, ContentPoint(point), 0)) {
    ::SetCursor(::LoadCursorW(nullptr, IDC_SIZEALL));
  } else {
    // Off the items, the hover mark and the tip must both go, or they would stay behind on the
    // last item.
    if (model) model->ClearHover();
    HideTipWindow(TipWindow());
    ::SetCursor(::LoadCursorW(nullptr, IDC_ARROW));
  }
  Invalidate(FALSE);
  return FALSE;
}

void CMediaBinSubWnd::OnRButtonUp(UINT, CPoint point) {
  CMediaInfoManager* model = GetModel();
  if (!model) return;
  // The selection is settled first, because BuildContextMenu chooses the entries by what is
  // selected.
  model->RightClickSelect(m_nKind, ContentPoint(point));
  Invalidate(TRUE);
  if (!BuildContextMenu(m_menu, m_sortMenu)) return;
  CPoint cursor;
  ::GetCursorPos(&cursor);
  // The popup takes screen coordinates, hence the cursor position and not the client point. The
  // chosen command goes to this window and ends up in OnCommand.
  CXTPCommandBars::TrackPopupMenu(&m_menu, TPM_RIGHTBUTTON, cursor.x, cursor.y, this);
}

// Loads the menu with its full set of entries, gives them their texts, then removes those that
// don't suit the selection. Returns FALSE when there is no model or the main menu cannot be
// loaded.
BOOL CMediaBinSubWnd::BuildContextMenu(CMenu& menu, CMenu& sortMenu) {
  CMediaInfoManager* model = GetModel();
  if (!model || !LoadFirstPopup(menu, u"MediaBinMenu")) return FALSE;
  for (size_t i = 0; i < std::size(kBinMenuTexts); ++i) {
    const BinMenuText& t = kBinMenuTexts[i];
    menu.ModifyMenu(t.id, MF_BYCOMMAND | MF_STRING, t.id, AppText(u"MediaBinMenu", t.key, t.text) + kMenuShortcuts[i]);
  }
  CMediaInfoVector selected;
  model->GetSelectedItems(selected);
  auto remove = [&](std::initializer_list<UINT> ids) {
    for (UINT id : ids) menu.RemoveMenu(id, MF_BYCOMMAND);
  };
  // With nothing selected, import and the removal of unused media remain. One item drops import,
  // and its state may drop more. Several items also drop the entries that work on a single item.
  if (selected.empty()) {
    remove({ID_MEDIABIN_ADD_TO_TIMELINE, ID_MEDIABIN_PREVIEW, ID_MEDIABIN_DETAILS, ID_MEDIABIN_REMOVE,
            ID_MEDIABIN_LOCATION});
  } else if (selected.size() == 1) {
    remove({ID_MEDIABIN_IMPORT});
    const int32_t state = selected[0]->GetState();
    if (state != CMediaInfo::StateReady) remove({ID_MEDIABIN_ADD_TO_TIMELINE, ID_MEDIABIN_PREVIEW, ID_MEDIABIN_DETAILS});
    if (state == CMediaInfo::StateMissing) remove({ID_MEDIABIN_LOCATION});
  } else {
    remove({ID_MEDIABIN_IMPORT});
    // One item that is not ready is enough to take the timeline entry away from the whole
    // selection.
    for (const CRefHandle<CMediaInfo>& item : selected)
      if (!item->IsReady()) {
        remove({ID_MEDIABIN_ADD_TO_TIMELINE});
        break;
      }
    remove({ID_MEDIABIN_PREVIEW, ID_MEDIABIN_DETAILS, ID_MEDIABIN_LOCATION});
  }
  // Without the sort menu the main menu is still usable, so this counts as success.
  if (!LoadFirstPopup(sortMenu, u"MediaBinSortMenu")) return TRUE;
  for (const BinMenuText& t : kBinSortTexts)
    sortMenu.ModifyMenu(t.id, MF_BYCOMMAND | MF_STRING, t.id, AppText(u"MediaBinMenu", t.key, t.text));
  DWORD type, direction;
  ReadSortOptions(type, direction);
  // Indexed by the stored sort type: 0 is type, 1 is size, 2 is name and 3 is time. The order must
  // match those values.
  const UINT byType[] = {ID_MEDIABIN_SORT_TYPE, ID_MEDIABIN_SORT_SIZE, ID_MEDIABIN_SORT_NAME, ID_MEDIABIN_SORT_TIME};
  // The type comes from the options, so a value of 4 or more must not index the array; no sort key
  // is checked then.
  if (type < 4) sortMenu.CheckMenuItem(byType[type], MF_BYCOMMAND | MF_CHECKED);
  sortMenu.CheckMenuItem(direction ? ID_MEDIABIN_SORT_ASCEND : ID_MEDIABIN_SORT_DESCEND, MF_BYCOMMAND | MF_CHECKED);
  menu.AppendMenu(MF_POPUP | MF_STRING, (UINT_PTR)sortMenu.m_hMenu,
                  AppText(u"MediaBinMenu", u"IDS_MEDIA_BIN_MENU_SORTBY", u"Sort By"));
  return TRUE;
}

BOOL CMediaBinSubWnd::PreTranslateMessage(MSG* pMsg) {
  // Keys are translated just for this window and its children, so typing elsewhere is not taken as
  // a command. A translated key arrives as WM_COMMAND, and TRUE keeps the message from being
  // dispatched again.
  if (m_hAccel && pMsg->message >= WM_KEYFIRST && pMsg->message <= WM_KEYLAST &&
      (pMsg->hwnd == m_hWnd || ::IsChild(m_hWnd, pMsg->hwnd)) && ::TranslateAcceleratorW(m_hWnd, m_hAccel, pMsg))
    return TRUE;
  return CWnd::PreTranslateMessage(pMsg);
}

BOOL CMediaBinSubWnd::OnCommand(WPARAM wParam, LPARAM lParam) {
  const UINT id = LOWORD(wParam);
  if (lParam == 0 || HIWORD(wParam) == 1) {  // menu or accelerator
    // A new command needs its id in this list as well as a case in RunCommand; ids not listed go
    // to the base class.
    switch (id) {
      case ID_MEDIABIN_IMPORT:
      case ID_MEDIABIN_ADD_TO_TIMELINE:
      case ID_MEDIABIN_PREVIEW:
      case ID_MEDIABIN_DETAILS:
      case ID_MEDIABIN_REMOVE:
      case ID_MEDIABIN_REMOVE_UNUSED:
      case ID_MEDIABIN_LOCATION:
      case ID_MEDIABIN_SORT_TYPE:
      case ID_MEDIABIN_SORT_SIZE:
      case ID_MEDIABIN_SORT_NAME:
      case ID_MEDIABIN_SORT_TIME:
      case ID_MEDIABIN_SORT_ASCEND:
      case ID_MEDIABIN_SORT_DESCEND:
      case ID_MEDIABIN_SELECT_ALL:
      case ID_MEDIABIN_KEY_LEFT:
      case ID_MEDIABIN_KEY_RIGHT:
      case ID_MEDIABIN_KEY_UP:
      case ID_MEDIABIN_KEY_DOWN:
      case ID_MEDIABIN_SHIFT_LEFT:
      case ID_MEDIABIN_SHIFT_RIGHT:
      case ID_MEDIABIN_SHIFT_UP:
      case ID_MEDIABIN_SHIFT_DOWN: RunCommand(id); return TRUE;
      default: break;
    }
  }
  return CWnd::OnCommand(wParam, lParam);
}

void CMediaBinSubWnd::RunCommand(UINT command) {
  CMediaInfoManager* model = GetModel();
  // Navigate, SortCommand, OpenFileLocation and ShowDetails use the model without a check of their
  // own and rely on this one.
  if (!model) return;
  switch (command) {
    case ID_MEDIABIN_IMPORT:
      if (m_pPane) m_pPane->ImportMedia();
      break;
    case ID_MEDIABIN_ADD_TO_TIMELINE:
      // The menu hides this entry when nothing is selected, but the shortcut can still send the
      // command.
      if (model->GetCount(1) > 0)
        if (CMontrixApp* app = GetMontrixApp())
          if (CTDocument* document = app->GetDocument()) document->AddSelectedMediaAtPlayhead();
      break;
    case ID_MEDIABIN_REMOVE:
      if (m_pPane) m_pPane->DeleteSelected();
      break;
    case ID_MEDIABIN_REMOVE_UNUSED: model->RemoveUnused(); break;
    case ID_MEDIABIN_LOCATION: OpenFileLocation(); break;
    case ID_MEDIABIN_DETAILS: ShowDetails(); break;
    case ID_MEDIABIN_PREVIEW: PreviewSelected(); break;
    case ID_MEDIABIN_SORT_TYPE:
    case ID_MEDIABIN_SORT_SIZE:
    case ID_MEDIABIN_SORT_NAME:
    case ID_MEDIABIN_SORT_TIME:
    case ID_MEDIABIN_SORT_ASCEND:
    case ID_MEDIABIN_SORT_DESCEND: SortCommand(command); break;
    case ID_MEDIABIN_SELECT_ALL:
      model->SetAllSelected(1);
      Invalidate(FALSE);
      break;
    case ID_MEDIABIN_KEY_LEFT:
    case ID_MEDIABIN_KEY_RIGHT:
    case ID_MEDIABIN_KEY_UP:
    case ID_MEDIABIN_KEY_DOWN: Navigate(command); break;
    case ID_MEDIABIN_SHIFT_UP:
    case ID_MEDIABIN_SHIFT_DOWN:
      // With nothing selected these keys jump to the top or bottom of the content; with a
      // selection they have no effect.
      if (model->GetCount(1) == 0)
        SendMessage(WM_VSCROLL, command == ID_MEDIABIN_SHIFT_UP ? SB_TOP : SB_BOTTOM, (LPARAM)m_scrollBar.m_hWnd);
      break;
    default: break;  // Shift+Left/Right do nothing
  }
}

int CMediaBinSubWnd::NavigationStep(UINT command) const {
  // Up and Down move a whole row of the grid, whatever its column count.
  CMediaInfoManager* model = GetModel();
  // At least 1, so that Up and Down still move when the model reports no columns. With 4 columns
  // they step by -4 and 4 in the grid, while the list steps by one and ignores Left and Right.
  const int columns = model ? std::max(1, int(model->GetColumns())) : 1;
  switch (command) {
    case ID_MEDIABIN_KEY_LEFT: return m_nKind ? 0 : -1;
    case ID_MEDIABIN_KEY_RIGHT: return m_nKind ? 0 : 1;
    case ID_MEDIABIN_KEY_UP: return m_nKind ? -1 : -columns;
    case ID_MEDIABIN_KEY_DOWN: return m_nKind ? 1 : columns;
    default: return 0;
  }
}

void CMediaBinSubWnd::Navigate(UINT command) {
  CMediaInfoManager* model = GetModel();
  // GetCount(1) serves as the number of selected items, and GetCount(0) below as the number of all
  // items.
  const int n = model->GetCount(1);
  // With no selection to move, Up and Down scroll to the ends of the content.
  if (n == 0 && (command == ID_MEDIABIN_KEY_UP || command == ID_MEDIABIN_KEY_DOWN))
    SendMessage(WM_VSCROLL, command == ID_MEDIABIN_KEY_UP ? SB_TOP : SB_BOTTOM, (LPARAM)m_scrollBar.m_hWnd);
  if (n == 0 || model->GetCurrentIndex() < 0) return;
  const int N = model->GetCount(0);
  int target = model->GetCurrentIndex() + NavigationStep(command);
  // In a grid of 10 items and 4 columns, Down from index 8 aims at 12 and lands on 9, the last
  // item.
  target = std::max(0, std::min(target, N - 1));
  // The target replaces the whole selection, even when several items were selected.
  model->SetAllSelected(0);
  CRefHandle<CMediaInfo> item = model->GetItemAt(target);
  if (!item) return;
  item->SetSelected(1);
  model->SetCurrentIndex(target);
  CRect box;
  if (m_nKind) {
    box = item->GetListRow();
  } else {
    box = item->GetThumbnailItemRect();
    box.InflateRect(CDpiScale::ScaleXStep(1), CDpiScale::ScaleYStep(1));
  }
  CRect client;
  GetClientRect(&client);
  CRect visible = client;
  // Moves the view rectangle into content coordinates, where the item's box is kept.
  visible.OffsetRect(0, m_nScrollPos);
  CRect both;
  both.UnionRect(&visible, &box);
  // The union equals the visible area exactly when the box already lies inside it, and then
  // nothing scrolls.
  if (both != visible) {
    // Aligns the bottom of the box with the bottom of the view: a box bottom of 900 and a height
    // of 400 give 500. A box bottom of 150 gives -250, which ScrollTo raises to 0.
    ScrollTo(box.bottom - client.Height());
    LayoutItems(client);
  }
  Invalidate(FALSE);
}

void CMediaBinSubWnd::SortCommand(UINT command) {
  DWORD type, direction;
  ReadSortOptions(type, direction);
  // Starts from the stored options, so a command changes either the key or the direction and keeps
  // the other. The option holds 0 for descending, whereas the model takes 1.
  int32_t key = int32_t(type), descending = direction == 0;
  switch (command) {
    case ID_MEDIABIN_SORT_NAME: key = CMediaInfoManager::SortByName; break;
    case ID_MEDIABIN_SORT_SIZE: key = CMediaInfoManager::SortBySize; break;
    case ID_MEDIABIN_SORT_TYPE: key = CMediaInfoManager::SortByType; break;
    case ID_MEDIABIN_SORT_TIME: key = CMediaInfoManager::SortByTime; break;
    case ID_MEDIABIN_SORT_ASCEND: descending = 0; break;
    case ID_MEDIABIN_SORT_DESCEND: descending = 1; break;
    default: break;
  }
  GetModel()->SetSortKey(key, descending, 0);
}

void CMediaBinSubWnd::OpenFileLocation() {
  // The shortcut can arrive with several items selected, and then the first one is used.
  CRefHandle<CMediaInfo> item = GetModel()->GetFirstSelected();
  if (!item) return;
  // The file manager takes the rest of its command line whole, as one path.
  CString parameters = CString(u"/select,\"") + item->GetFilePath() + u"\"";
  ::ShellExecuteW(nullptr, u"open", u"explorer.exe", parameters, nullptr, SW_SHOWNORMAL);
}

void CMediaBinSubWnd::ShowDetails() {
  CMediaInfoVector selected;
  GetModel()->GetSelectedItems(selected);
  // Details describe a single item. The shortcut can also come with none or several selected, and
  // then nothing opens.
  if (selected.size() != 1) return;
  std::unique_ptr<CMediaDetailsDialog> dialog;
  switch (selected[0]->GetType()) {
    case 1: dialog = std::make_unique<CVideoDetailsDialog>(); break;
    case 2: dialog = std::make_unique<CAudioDetailsDialog>(); break;
    case 3: dialog = std::make_unique<CImageDetailsDialog>(); break;
    // A type other than 1, 2 or 3 has no dialog, so leaving here keeps the null pointer from being
    // used below.
    default: return;
  }
  dialog->SetMediaInfo(selected[0].Get());  // the handle keeps the item for the modal run
  dialog->DoModal();
}
