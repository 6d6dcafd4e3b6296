/*
 * Paints a pane's client area in its skin colour and adds a scaled separator strip on the left,
 * right or top edge; any other m_nSeparatorSide draws no strip.
 */
#include "PaneWnd.h"

#include "DpiScale.h"
#include "SkinTables.h"

IMPLEMENT_DYNAMIC(CPaneWnd, CCustomWnd)

BEGIN_MESSAGE_MAP(CPaneWnd, CCustomWnd)
ON_WM_PAINT()
END_MESSAGE_MAP()

void CPaneWnd::OnPaint() {
  CPaintDC dc(this);
  CRect client;
  GetClientRect(&client);
  // Double-buffered: the whole client area in one copy.
  CDC memory;
  memory.CreateCompatibleDC(&dc);
  CBitmap bitmap;
  bitmap.CreateCompatibleBitmap(&dc, client.Width(), client.Height());
  CBitmap* old = memory.SelectObject(&bitmap);
  memory.FillSolidRect(&client, SkinColorAt(m_nSkinColor));
  int line = CDpiScale::ScaleXStep(1);
  COLORREF separator = GetSkinColorSeparator();
  switch (m_nSeparatorSide) {
    case SeparatorLeft: memory.FillSolidRect(0, 0, line, client.Height(), separator); break;
    case SeparatorRight: memory.FillSolidRect(client.right - line, 0, line, client.Height(), separator); break;
    case SeparatorTop: memory.FillSolidRect(0, 0, client.Width(), line, separator); break;
    default: break;
  }
  dc.BitBlt(0, 0, client.Width(), client.Height(), &memory, 0, 0, SRCCOPY);
  // The bitmap is destroyed before the memory DC, and GDI cannot delete a bitmap that is still
  // selected.
  memory.SelectObject(old);
}
