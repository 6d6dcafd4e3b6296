/*
 * Paints the rows and the frame of the combo box's drop-down list and tells the box what happens
 * in it. The box forwards its DrawItem calls here, and the icons come from the store that it lends
 * through m_pItemData. Hiding the list and right clicks on it are reported to m_hComboWnd, while
 * OnNcPaint colours the border around the rows and the scroll bar.
 */
#include "MXComboBox_ListBox.h"

#include "DpiScale.h"
#include "SkinLoader.h"

BEGIN_MESSAGE_MAP(CMXComboBox_ListBox, CListBox)
  ON_WM_SHOWWINDOW()
  ON_WM_RBUTTONUP()
  ON_WM_NCPAINT()
END_MESSAGE_MAP()

CMXComboBox_ListBox::CMXComboBox_ListBox()
    : m_hComboWnd(nullptr),
      m_pFont(SkinFontTahoma14),
      m_pItemData(nullptr),
      m_clrFrame(RGB(0x2F, 0x59, 0x81)),
      m_clrText(RGB(0xCE, 0xD8, 0xDF)),
      m_clrSelectedText(RGB(0xCE, 0xD8, 0xDF)),
      m_clrItemBk(RGB(0x20, 0x2B, 0x32)),
      m_clrSelectedItemBk(RGB(0x33, 0x3C, 0x43)) {}

void CMXComboBox_ListBox::DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) {
  // An empty list can ask for drawing with an item index of -1, for which there is no text to
  // fetch.
  if (lpDrawItemStruct == nullptr || lpDrawItemStruct->itemID == static_cast<UINT>(-1)) return;
  const int index = static_cast<int>(lpDrawItemStruct->itemID);
  const CRect rcItem(lpDrawItemStruct->rcItem);
  const int width = rcItem.Width(), height = rcItem.Height();
  if (width <= 0 || height <= 0) return;
  HDC hdcTarget = lpDrawItemStruct->hDC;
  // The row is built in a bitmap of its own size, with coordinates starting at 0,0; only the final
  // copy uses the row's place in the list.
  HDC hdc = ::CreateCompatibleDC(hdcTarget);
  HBITMAP bitmap = ::CreateCompatibleBitmap(hdcTarget, width, height);
  HGDIOBJ oldBitmap = ::SelectObject(hdc, bitmap);
  const bool selected = (lpDrawItemStruct->itemState & ODS_SELECTED) != 0;

  RECT local{0, 0, width, height};
  HBRUSH brush = ::CreateSolidBrush(selected ? m_clrSelectedItemBk : m_clrItemBk);
  ::FillRect(hdc, &local, brush);
  ::DeleteObject(brush);
  ::SetTextColor(hdc, selected ? m_clrSelectedText : m_clrText);
  ::SetBkMode(hdc, TRANSPARENT);
  HFONT font = m_pFont != nullptr ? static_cast<HFONT>(AfxSafeHandle(m_pFont)) : nullptr;
  // Without a font from the box, the one set on the list window is used.
  if (font == nullptr) font = reinterpret_cast<HFONT>(SendMessage(WM_GETFONT));
  HGDIOBJ oldFont = font != nullptr ? ::SelectObject(hdc, font) : nullptr;

  // The store is null until the box has attached this list, and again while the box is being
  // destroyed.
  bool icons = m_pItemData != nullptr && m_pItemData->m_bShowIcons;
  if (icons) {
    ITEMDATA_MX data{};
    if (m_pItemData->Lookup(index, data) && data.icon != nullptr) {
      ICONINFO ii{};
      // The height comes from the centre hotspot: 8 in a row 22 high gives a top of (22 - 16) / 2
      // = 3. Both returned bitmaps belong to the caller and would leak with each painted row.
      if (::GetIconInfo(data.icon, &ii)) {
        ::DrawIconEx(hdc, 0, (height - 2 * static_cast<int>(ii.yHotspot)) / 2, data.icon, 0, 0, 0, nullptr, DI_NORMAL);
        if (ii.hbmMask) ::DeleteObject(ii.hbmMask);
        if (ii.hbmColor) ::DeleteObject(ii.hbmColor);
      }
    }
  }
  CString text;
  GetText(index, text);
  // The indent depends on the icon setting and not on this row's icon, so all texts start in one
  // column.
  RECT rcText{icons ? CDpiScale::ScaleX(24) : CDpiScale::ScaleX(4), 1, width - 8, height - 2};
  ::DrawTextW(hdc, text, text.GetLength(), &rcText, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);

  ::BitBlt(hdcTarget, rcItem.left, rcItem.top, width, height, hdc, 0, 0, SRCCOPY);
  // The font and bitmap are selected out first, because GDI does not delete a bitmap that is still
  // selected into a DC.
  if (oldFont != nullptr) ::SelectObject(hdc, oldFont);
  ::SelectObject(hdc, oldBitmap);
  ::DeleteObject(bitmap);
  ::DeleteDC(hdc);
}

void CMXComboBox_ListBox::OnShowWindow(BOOL bShow, UINT nStatus) {
  CListBox::OnShowWindow(bShow, nStatus);
  // This covers each way of closing, by choice, by key or by a click elsewhere, as they all end in
  // hiding the window.
  if (!bShow && m_hComboWnd != nullptr) ::SendMessageW(m_hComboWnd, WM_MX_COMBO_LIST_CLOSED, 0, 0);
}

void CMXComboBox_ListBox::OnRButtonUp(UINT nFlags, CPoint point) {
  // Stays -1 when the click is below the last row; it travels as a WPARAM, so a receiver has to
  // cast it back to int.
  int index = -1;
  if (m_hComboWnd != nullptr && ::IsWindow(m_hComboWnd)) {
    const int count = GetCount();
    for (int i = 0; i < count; ++i) {
      CRect rc;
      if (GetItemRect(i, &rc) != LB_ERR && rc.PtInRect(point)) {
        index = i;
        break;
      }
    }
    ::PostMessageW(m_hComboWnd, WM_MX_COMBO_LIST_RBUTTONUP, static_cast<WPARAM>(index), 0);
  }
  CListBox::OnRButtonUp(nFlags, point);
}

void CMXComboBox_ListBox::OnNcPaint() {
  Default();  // the scroll bar, when there is one
  CRect rcWindow, rcClient;
  GetWindowRect(&rcWindow);
  GetClientRect(&rcClient);
  const int ncWidth = rcWindow.Width() - rcClient.Width();
  const int ncHeight = rcWindow.Height() - rcClient.Height();
  int frameX = ncWidth / 2;
  const int frameY = ncHeight / 2;
  int excludedWidth = rcClient.Width();
  const int scrollWidth = ::GetSystemMetrics(SM_CXVSCROLL);
  // The extra width shows whether the bar is there. With a window 200 wide, a client of 181 and a
  // bar of 17, the difference is 19, so the frame is (19 - 17) / 2 = 1 and 198 pixels are left out
  // of the fill.
  if (ncWidth >= scrollWidth) {
    // The list shows its scroll bar: the frame is what is left, the bar stays unpainted.
    frameX = (ncWidth - scrollWidth) / 2;
    excludedWidth += scrollWidth;
  }
  // The window DC starts at the window's corner and not at the client's, which is why the excluded
  // rectangle begins at the frame's thickness.
  HDC hdc = ::GetWindowDC(m_hWnd);
  if (hdc == nullptr) return;
  ::ExcludeClipRect(hdc, frameX, frameY, frameX + excludedWidth, frameY + rcClient.Height());
  RECT all{0, 0, rcWindow.Width(), rcWindow.Height()};
  HBRUSH brush = ::CreateSolidBrush(m_clrFrame);
  ::FillRect(hdc, &all, brush);
  ::DeleteObject(brush);
  ::ReleaseDC(m_hWnd, hdc);
}
