/*
 * Draws a combo box in its own colours while the system control keeps the items, the selection and
 * the drop-down. The list and, where there is one, the edit inside it are subclassed by m_listBox
 * and m_edit, which report hover, closing and right clicks back by private messages. Those
 * messages and the box's own mouse, focus and size messages update shared state that OnPaint turns
 * into one picture. The icon store m_pItemData is owned here and lent to the list part.
 */
#include "MXComboBox.h"

#include <algorithm>

#include "DpiScale.h"
#include "SkinLoader.h"

BEGIN_MESSAGE_MAP(CMXComboBox, CComboBox)
  ON_WM_CREATE()
  ON_WM_ERASEBKGND()
  ON_WM_PAINT()
  ON_WM_SIZE()
  ON_WM_LBUTTONDOWN()
  ON_WM_MOUSEMOVE()
  ON_WM_MOUSELEAVE()
  ON_CONTROL_REFLECT_EX(CBN_SETFOCUS, OnSetFocusReflect)
  ON_CONTROL_REFLECT_EX(CBN_KILLFOCUS, OnKillFocusReflect)
  ON_CONTROL_REFLECT_EX(CBN_DROPDOWN, OnDropDownReflect)
  ON_MESSAGE(WM_MX_COMBO_EDIT_HOVER, OnEditHover)
  ON_MESSAGE(WM_MX_COMBO_EDIT_LEAVE, OnEditLeave)
  ON_MESSAGE(WM_MX_COMBO_LIST_CLOSED, OnListClosed)
  ON_MESSAGE(WM_MX_COMBO_LIST_RBUTTONUP, OnListRButtonUp)
END_MESSAGE_MAP()

CMXComboBox::CMXComboBox()
    : m_bHover(0),
      m_bLeaveTracking(0),
      m_bArrowHot(0),
      m_nArrowWidth(16),
      m_nArrowHeight(16),
      m_nItemHeight(CDpiScale::ScaleY(22)),
      m_rcArrow{},
      m_blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA},
      m_pFont(SkinFontTahoma14),
      m_clrBackground(RGB(0x33, 0x33, 0x33)),
      m_clrText(RGB(0xDE, 0xE0, 0xE2)),
      m_clrDisabledText(RGB(0x64, 0x64, 0x64)),
      m_clrBorder(RGB(0x2C, 0x36, 0x3D)),
      m_pItemData(new CComboboxDataManager),
      m_hArrowBitmap(nullptr),
      m_szArrowImage{},
      m_nArrowStateCount(1),
      m_bArrowHorizontal(1),
      m_bFocused(0),
      m_bDisabled(0) {}

CMXComboBox::~CMXComboBox() {
  // The windows go while the parts and the store still exist.
  if (m_hWnd != nullptr && ::IsWindow(m_hWnd)) DestroyWindow();
  // The list part holds the same pointer, so it is cleared before the store is deleted.
  m_listBox.m_pItemData = nullptr;
  delete m_pItemData;
  m_pItemData = nullptr;
}

void CMXComboBox::SetArrowImage(HBITMAP hBitmap, SIZE szImage, int nStateCount, BOOL bHorizontal) {
  m_hArrowBitmap = hBitmap;
  m_szArrowImage = szImage;
  // The count stays at 1 or more because OnSize divides by it. The size of one picture is worked
  // out there too, so an image set later takes its measure at the next WM_SIZE.
  m_nArrowStateCount = std::max(1, nStateCount);
  m_bArrowHorizontal = bHorizontal;
}

void CMXComboBox::SetTextFont(CFont* pFont) {
  m_pFont = pFont;
  m_listBox.m_pFont = pFont;
}

void CMXComboBox::SetReadOnly() {
  // This also turns the box into a selector, since IsSelector reads the edit's style. A drop-down
  // list has no edit and is a selector already.
  if (m_edit.m_hWnd != nullptr) m_edit.SendMessage(EM_SETREADONLY, TRUE, 0);
}

void CMXComboBox::SetDisabled(int bDisabled) {
  m_bDisabled = bDisabled;
  // Without a window only the flag is stored, which OnPaint reads to choose the arrow picture and
  // the text colour.
  if (m_hWnd == nullptr) return;
  EnableWindow(bDisabled == 0);
  Invalidate(TRUE);
}

void CMXComboBox::SetShowIcons(int bShow) { m_pItemData->m_bShowIcons = bShow; }

void CMXComboBox::SetItemData(int nIndex, HICON hIcon) { m_pItemData->SetItemData(nIndex, hIcon); }

void CMXComboBox::ClearItemData() { m_pItemData->Clear(); }

// Serves a control that already exists when it is subclassed: its edit and list can be taken at
// once. When MFC creates the window itself, this runs before WM_CREATE has built them, and
// OnCreate does the work.
void CMXComboBox::PreSubclassWindow() {
  CComboBox::PreSubclassWindow();
  TakeOverParts();
}

int CMXComboBox::OnCreate(LPCREATESTRUCT lpCreateStruct) {
  int result = CComboBox::OnCreate(lpCreateStruct);
  TakeOverParts();
  return result;
}

// Can run more than once for the same window: a part that already has a handle is skipped, because
// MFC asserts when an attached object is attached again.
void CMXComboBox::TakeOverParts() {
  if (m_hWnd == nullptr) return;
  COMBOBOXINFO info{};
  // GetComboBoxInfo fails unless the size is filled in first. After a failure the parts stay
  // unattached, which is why later code tests their m_hWnd.
  info.cbSize = sizeof(info);
  if (!::GetComboBoxInfo(m_hWnd, &info)) return;
  // A drop-down list names the box itself as its item window: it has no edit to take over.
  if (info.hwndItem != nullptr && info.hwndItem != m_hWnd && m_edit.m_hWnd == nullptr &&
      m_edit.SubclassWindow(info.hwndItem)) {
    m_edit.m_hComboWnd = m_hWnd;
    // The box paints over its whole client area, so the edit stays out of sight; it still carries
    // the read-only style that IsSelector asks for.
    m_edit.ShowWindow(SW_HIDE);
  }
  if (info.hwndList != nullptr && m_listBox.m_hWnd == nullptr && m_listBox.SubclassWindow(info.hwndList)) {
    m_listBox.m_hComboWnd = m_hWnd;
    m_listBox.m_pItemData = m_pItemData;
  }
}

// Reports the background as done, because OnPaint covers the whole client area and a separate
// erase would only flicker.
BOOL CMXComboBox::OnEraseBkgnd(CDC*) { return TRUE; }

// RDW_UPDATENOW paints before the call returns, so a hover change shows at once and does not wait
// for the queue.
void CMXComboBox::RedrawBox() { RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW); }

BOOL CMXComboBox::IsSelector() const {
  if (m_edit.m_hWnd != nullptr) return (m_edit.GetStyle() & ES_READONLY) != 0;
  // The style takes two bits (value 3), so the masked result is compared with the whole value;
  // CBS_DROPDOWN (2) would pass a plain non-zero test.
  return (GetStyle() & CBS_DROPDOWNLIST) == CBS_DROPDOWNLIST;  // no edit: always a selector
}

void CMXComboBox::OnSize(UINT nType, int cx, int cy) {
  CComboBox::OnSize(nType, cx, cy);
  // Without an arrow image the 16 by 16 default stays, and neither the list nor the edit is placed
  // here.
  if (m_hArrowBitmap == nullptr) return;
  // The strip is cut into equal pictures: a horizontal one of 48 by 16 with 3 states gives an
  // arrow of 16 by 16.
  const int count = std::max(1, m_nArrowStateCount);
  if (m_bArrowHorizontal) {
    m_nArrowWidth = m_szArrowImage.cx / count;
    m_nArrowHeight = m_szArrowImage.cy;
  } else {
    m_nArrowWidth = m_szArrowImage.cx;
    m_nArrowHeight = m_szArrowImage.cy / count;
  }
  CRect rcClient;
  GetClientRect(&rcClient);
  // One gap is left on the right of the arrow area and one is counted into it. With a client width
  // of 200, an arrow of 16 and a scaled gap of 4, the area runs from 176 to 196.
  const int left = rcClient.right - m_nArrowWidth - 2 * CDpiScale::ScaleX(4);
  m_rcArrow = RECT{left, rcClient.top, left + CDpiScale::ScaleX(4) + m_nArrowWidth, rcClient.bottom};
  SizeList();
  if (m_edit.m_hWnd == nullptr) return;  // a drop-down list has no edit to place
  // The hidden edit: centred on one text line, ending before the arrow.
  CRect rcEdit;
  m_edit.GetWindowRect(&rcEdit);
  // MoveWindow takes a child's position in its parent's client coordinates, so the screen
  // rectangle is converted first.
  ScreenToClient(&rcEdit);
  TEXTMETRICW tm{};
  HDC hdc = ::GetDC(m_edit.m_hWnd);
  HGDIOBJ oldFont = nullptr;
  // The line height must come from the edit's own font; a fresh DC would measure with its default
  // one.
  if (HFONT font = reinterpret_cast<HFONT>(m_edit.SendMessage(WM_GETFONT))) oldFont = ::SelectObject(hdc, font);
  ::GetTextMetricsW(hdc, &tm);
  if (oldFont != nullptr) ::SelectObject(hdc, oldFont);
  ::ReleaseDC(m_edit.m_hWnd, hdc);
  // Half of the spare height is taken off at the top and half at the bottom: an edit 20 high with
  // a 14 high line and no leading loses 3 on each side.
  const int shrink = (rcEdit.Height() - tm.tmExternalLeading - tm.tmHeight) / 2;
  rcEdit.top += shrink;
  rcEdit.bottom -= shrink;
  rcEdit.right = rcClient.right - m_nArrowWidth - 2;
  m_edit.MoveWindow(&rcEdit, FALSE);
}

void CMXComboBox::SizeList() {
  // Seven rows, whatever the item count.
  if (m_listBox.m_hWnd != nullptr) {
    CRect rcList;
    m_listBox.GetWindowRect(&rcList);
    // The list keeps its position and changes only its size; with a row height of 22 it becomes
    // 154 high.
    m_listBox.SetWindowPos(nullptr, rcList.left, rcList.top, GetDroppedWidth(), 7 * CDpiScale::ScaleY(22),
                           SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

BOOL CMXComboBox::HitArrowArea(CPoint point) const {
  CRect rcClient;
  ::GetClientRect(m_hWnd, &rcClient);
  // Bit 0 is set in both styles, so their whole client area acts as the arrow.
  if (rcClient.PtInRect(point) && (GetStyle() & 0x1)) return TRUE;  // CBS_SIMPLE, CBS_DROPDOWNLIST
  const int width = rcClient.Width(), height = rcClient.Height();
  if (point.y < 1 || point.y > height - 1) return FALSE;
  const int arrowWidth = m_rcArrow.right - m_rcArrow.left;
  // Measured from the right edge by the width of m_rcArrow, not by its position: with a box 200
  // wide and an area 20 wide, x from 179 to 199 counts as a hit.
  return width - arrowWidth - 1 <= point.x && point.x <= width - 1;
}

void CMXComboBox::OnLButtonDown(UINT, CPoint point) {
  SetFocus();
  const BOOL readOnly = IsSelector();
  // A read-only edit forwards its clicks with the point 0,0, which does no harm because a selector
  // opens wherever it is clicked. The base handler is not called, so the list is toggled only
  // here.
  if (readOnly || HitArrowArea(point)) {
    SendMessage(CB_SHOWDROPDOWN, GetDroppedState() ? FALSE : TRUE, 0);
    if (readOnly && m_edit.m_hWnd != nullptr) {
      m_edit.SendMessage(EM_SETSEL, 0, 0);
      m_edit.SendMessage(EM_SCROLLCARET, 0, 0);
    }
  }
  RedrawWindow(&m_rcArrow, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

void CMXComboBox::OnMouseMove(UINT nFlags, CPoint point) {
  BOOL redraw = FALSE;
  // TME_LEAVE is good for one WM_MOUSELEAVE, so tracking is requested on the first move and again
  // after OnMouseLeave has cleared the flag.
  if (!m_bLeaveTracking) {
    TRACKMOUSEEVENT tme{};
    tme.cbSize = sizeof(tme);
    tme.dwFlags = TME_LEAVE;
    tme.hwndTrack = m_hWnd;
    ::TrackMouseEvent(&tme);
    m_bLeaveTracking = 1;
    m_bHover = 1;
    redraw = TRUE;
  }
  const int hot = HitArrowArea(point) ? 1 : 0;
  // Moves that stay on the same side of the arrow's edge cause no repaint.
  if (hot != m_bArrowHot) {
    m_bArrowHot = hot;
    redraw = TRUE;
  }
  if (redraw) RedrawBox();
  CComboBox::OnMouseMove(nFlags, point);
}

void CMXComboBox::OnMouseLeave() {
  m_bLeaveTracking = 0;
  // While the list is open the box keeps its hover look; OnListClosed clears it when the list goes
  // away.
  if (m_listBox.m_hWnd == nullptr || !m_listBox.IsWindowVisible()) {
    CPoint cursor;
    ::GetCursorPos(&cursor);
    CRect rcWindow;
    GetWindowRect(&rcWindow);
    // The cursor can leave the client area and still be over the box's window rectangle; hover
    // ends only when it is outside that.
    if (!rcWindow.PtInRect(cursor)) m_bHover = 0;
    m_bArrowHot = 0;
    RedrawBox();
  }
  CComboBox::OnMouseLeave();
}

BOOL CMXComboBox::OnSetFocusReflect() {
  if (!m_bFocused) {
    m_bFocused = 1;
    Invalidate(FALSE);
  }
  // FALSE lets the reflected notification go on to the parent, which would otherwise not see it.
  return FALSE;
}

BOOL CMXComboBox::OnKillFocusReflect() {
  if (m_bFocused) {
    m_bFocused = 0;
    Invalidate(FALSE);
  }
  return FALSE;
}

BOOL CMXComboBox::OnDropDownReflect() {
  // CBN_DROPDOWN arrives just before the list becomes visible, so the new width already applies to
  // this opening.
  AdjustDroppedWidth();
  return FALSE;
}

LRESULT CMXComboBox::OnEditHover(WPARAM, LPARAM) {
  if (!m_bHover) {
    m_bHover = 1;
    RedrawBox();
  }
  return 0;
}

LRESULT CMXComboBox::OnEditLeave(WPARAM, LPARAM) {
  CPoint cursor;
  ::GetCursorPos(&cursor);
  CRect rcWindow;
  GetWindowRect(&rcWindow);
  // Leaving the edit often means moving on to the arrow; hover is dropped only when the cursor is
  // outside the whole box.
  if (!rcWindow.PtInRect(cursor) && m_bHover) {
    m_bHover = 0;
    RedrawBox();
  }
  return 0;
}

LRESULT CMXComboBox::OnListClosed(WPARAM, LPARAM) {
  m_bHover = 0;
  m_bArrowHot = 0;
  RedrawBox();
  return 0;
}

LRESULT CMXComboBox::OnListRButtonUp(WPARAM wParam, LPARAM lParam) {
  // wParam carries the row index from the list, or -1 when no row was hit. Posting lets the list
  // finish its own mouse message before the parent reacts.
  if (HWND parent = ::GetParent(m_hWnd)) ::PostMessageW(parent, WM_MX_COMBO_ITEM_RBUTTONUP, wParam, lParam);
  return 0;
}

void CMXComboBox::AdjustDroppedWidth() {
  HDC hdc = ::GetDC(m_hWnd);
  if (hdc == nullptr) return;
  // The items are measured in the font that SetTextFont also gives to the list, so the width
  // matches the drawn rows.
  HGDIOBJ oldFont = m_pFont != nullptr ? ::SelectObject(hdc, AfxSafeHandle(m_pFont)) : nullptr;
  int widest = 0;
  const int count = GetCount();
  for (int i = 0; i < count; ++i) {
    CString text;
    GetLBText(i, text);
    SIZE size{};
    ::GetTextExtentPoint32W(hdc, text, text.GetLength(), &size);
    widest = std::max<int>(widest, size.cx);
  }
  TEXTMETRICW tm{};
  ::GetTextMetricsW(hdc, &tm);
  if (oldFont != nullptr) ::SelectObject(hdc, oldFont);
  ::ReleaseDC(m_hWnd, hdc);
  // Room is added for the scroll bar, two edges and two average characters. At a scale of 1, a
  // widest text of 120 with a bar of 17, edges of 2 and characters of 6 gives 120 + 17 + 4 + 12 =
  // 153.
  int width = widest + ::GetSystemMetrics(SM_CXVSCROLL) + 2 * CDpiScale::ScaleX(::GetSystemMetrics(SM_CXEDGE)) +
              2 * CDpiScale::ScaleX(tm.tmAveCharWidth);
  if (m_pItemData->m_bShowIcons) width += ::GetSystemMetrics(SM_CXSMICON);
  CRect rcWindow;
  GetWindowRect(&rcWindow);
  // The list is never made narrower than the box: 153 in a box 200 wide gives 200.
  SetDroppedWidth(static_cast<UINT>(std::max<int>(width, rcWindow.Width())));
}

void CMXComboBox::DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) {
  // The box paints its own selection field; the rows are the list part's.
  if (lpDrawItemStruct == nullptr || (lpDrawItemStruct->itemState & ODS_COMBOBOXEDIT)) return;
  if (m_listBox.m_hWnd != nullptr) m_listBox.DrawItem(lpDrawItemStruct);
}

void CMXComboBox::OnPaint() {
  // Constructed before the size test because it validates the update region; returning without it
  // would make Windows send WM_PAINT again and again.
  CPaintDC dc(this);
  CRect rcClient;
  GetClientRect(&rcClient);
  const int width = rcClient.Width(), height = rcClient.Height();
  if (width <= 0 || height <= 0) return;
  HDC target = dc.GetSafeHdc();
  // All layers go into a memory bitmap and reach the screen in one copy, so no half-drawn box is
  // seen.
  HDC hdc = ::CreateCompatibleDC(target);
  HBITMAP bitmap = ::CreateCompatibleBitmap(target, width, height);
  HGDIOBJ oldBitmap = ::SelectObject(hdc, bitmap);

  HBRUSH background = ::CreateSolidBrush(m_clrBackground);
  ::FillRect(hdc, &rcClient, background);
  ::DeleteObject(background);

  if (m_hArrowBitmap != nullptr) {
    // The pictures are ordered disabled, hover, idle. With an arrow 16 wide, the idle one is read
    // from x = 32.
    const int state = m_bDisabled ? 0 : (m_bHover ? 1 : 2);
    HDC src = ::CreateCompatibleDC(target);
    HGDIOBJ oldSrc = ::SelectObject(src, m_hArrowBitmap);
    ::AlphaBlend(hdc, rcClient.right - m_nArrowWidth, (height - m_nArrowHeight) / 2, m_nArrowWidth, m_nArrowHeight, src,
                 state * m_nArrowWidth, 0, m_nArrowWidth, m_nArrowHeight, m_blend);
    ::SelectObject(src, oldSrc);
    ::DeleteDC(src);
  }

  if (IsSelector()) {
    const int current = GetCurSel();
    const BOOL icons = m_pItemData->m_bShowIcons;
    if (icons && current >= 0) {
      ITEMDATA_MX data{};
      if (m_pItemData->Lookup(current, data) && data.icon != nullptr) {
        ICONINFO ii{};
        // An icon's hotspot is its centre, so twice yHotspot is its height: 8 in a box 24 high
        // gives a top of (24 - 16) / 2 = 4. The call creates both bitmaps anew, and they must be
        // deleted here or each paint would leak them.
        if (::GetIconInfo(data.icon, &ii)) {
          ::DrawIconEx(hdc, rcClient.left + CDpiScale::ScaleX(2), (height - 2 * static_cast<int>(ii.yHotspot)) / 2,
                       data.icon, 0, 0, 0, nullptr, DI_NORMAL);
          if (ii.hbmMask) ::DeleteObject(ii.hbmMask);
          if (ii.hbmColor) ::DeleteObject(ii.hbmColor);
        }
      }
    }
    CString text;
    // With nothing selected the index is negative and the text stays empty, so only background,
    // arrow and border appear.
    if (current >= 0) GetLBText(current, text);
    if (!text.IsEmpty()) {
      HGDIOBJ oldFont = m_pFont != nullptr ? ::SelectObject(hdc, AfxSafeHandle(m_pFont)) : nullptr;
      SIZE extent{};
      ::GetTextExtentPoint32W(hdc, text, text.GetLength(), &extent);
      RECT rcText;
      // The icon column is kept free even when this item has no icon, so the text does not jump
      // between selections.
      rcText.left = rcClient.left + (icons ? CDpiScale::ScaleX(24) : CDpiScale::ScaleX(4));
      rcText.top = (height - extent.cy) / 2;
      rcText.right = width - 2 * CDpiScale::ScaleX(4) - m_nArrowWidth + CDpiScale::ScaleX(1);
      rcText.bottom = rcText.top + extent.cy;
      ::SetTextColor(hdc, m_bDisabled ? m_clrDisabledText : m_clrText);
      ::SetBkMode(hdc, TRANSPARENT);
      ::DrawTextW(hdc, text, text.GetLength(), &rcText, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
      if (oldFont != nullptr) ::SelectObject(hdc, oldFont);
    }
  }

  HPEN pen = ::CreatePen(PS_SOLID, 1, m_clrBorder);
  HGDIOBJ oldPen = ::SelectObject(hdc, pen);
  // The null brush keeps RoundRect from filling over the text and arrow drawn before it.
  HGDIOBJ oldBrush = ::SelectObject(hdc, ::GetStockObject(NULL_BRUSH));
  ::RoundRect(hdc, rcClient.left, rcClient.top, rcClient.right, rcClient.bottom, 1, 1);
  ::SelectObject(hdc, oldBrush);
  ::SelectObject(hdc, oldPen);
  ::DeleteObject(pen);

  ::BitBlt(target, 0, 0, width, height, hdc, 0, 0, SRCCOPY);
  ::SelectObject(hdc, oldBitmap);
  ::DeleteObject(bitmap);
  ::DeleteDC(hdc);
}
