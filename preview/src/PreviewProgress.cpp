/*
 * Paints a skinned slider: a filled channel up to the position, an empty channel after it and the
 * thumb over the join. OnSize works out the channel and the thumb's row, and OnPaint turns
 * position and range into pixels on each paint. Drawing goes through a memory DC, so the
 * background is not erased separately.
 */
#include "PreviewProgress.h"

#include "DpiScale.h"
#include "MemDC2.h"

IMPLEMENT_DYNAMIC(CPreviewProgress, CMXProgress)

BEGIN_MESSAGE_MAP(CPreviewProgress, CMXProgress)
ON_WM_SIZE()
ON_WM_ERASEBKGND()
ON_WM_PAINT()
END_MESSAGE_MAP()

CPreviewProgress::CPreviewProgress() : m_blendFunction{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA} {}

void CPreviewProgress::SetBackgroundColor(COLORREF color) {
  m_clrBackground = color;
  if (m_hWnd) Invalidate();
}

void CPreviewProgress::OnSize(UINT type, int cx, int cy) {
  CMXProgress::OnSize(type, cx, cy);
  const int ch = m_sizeChannel.cy;
  const int half = m_sizeThumb.cx / 2;
  // The channel is inset by half a thumb at each side, so the thumb stays inside at both ends. At
  // width 200 with a 16-pixel thumb it runs from 8 to 192.
  m_rcChannel = CRect(half, (cy - ch) / 2, cx - half, (cy - ch) / 2 + ch);
  m_rcThumb = CRect(CPoint(m_rcThumb.left, (cy - m_sizeThumb.cy) / 2), m_sizeThumb);
  Invalidate();
  UpdateWindow();
}

BOOL CPreviewProgress::OnEraseBkgnd(CDC*) { return TRUE; }

void CPreviewProgress::Blend(HDC target, HDC source, HBITMAP image, int x, int y, int w, int h, int sx, int sw) const {
  if (!image || w <= 0 || h <= 0 || sw <= 0) return;
  HGDIOBJ old = ::SelectObject(source, image);
  ::AlphaBlend(target, x, y, w, h, source, sx, 0, sw, h, m_blendFunction);
  ::SelectObject(source, old);
}

void CPreviewProgress::OnPaint() {
  CPaintDC paint(this);
  CRect client;
  GetClientRect(&client);
  if (client.IsRectEmpty()) return;
  CMemDC2 mem(&paint, &client);
  mem.FillSolidRect(&client, m_clrBackground);
  const int max = GetRangeMax();
  // Nothing to show the position against.
  if (max <= 0) return;
  const int pos = GetPos();
  const int cl = m_rcChannel.left, ct = m_rcChannel.top, cr = m_rcChannel.right, ch = m_sizeChannel.cy;
  const int iw = m_sizeChannel.cx, cap = CDpiScale::ScaleXStep(4);
  // b counts columns in the channel bitmap and d pixels on screen. With a 100-column bitmap, a
  // 184-pixel channel, maximum 100 and position 50, b is 50 and d is 92.
  const int b = (int)((double)iw / max * pos);
  const int d = (int)((double)(cr - cl) / max * pos);
  CDC source;
  source.CreateCompatibleDC(&mem);
  HDC dc = mem.m_hDC, src = source.m_hDC;
  // Below one cap width there is no room for a separate end piece. Otherwise the bitmap's first 4
  // columns form the end and only its middle is stretched, which keeps the end's shape.
  if (d < cap) {
    Blend(dc, src, m_hFilledChannel, cl, ct, d, ch, 0, b);
  } else {
    Blend(dc, src, m_hFilledChannel, cl, ct, cap, ch, 0, 4);
    Blend(dc, src, m_hFilledChannel, cl + cap, ct, d - cap, ch, 4, iw - 8);
  }
  const int x = cl + d, w = (cr - cl) - d;
  // The mirror case: the empty part keeps the bitmap's last 4 columns at the right end.
  if (w < cap) {
    Blend(dc, src, m_hEmptyChannel, x, ct, w, ch, b, iw - b);
  } else {
    Blend(dc, src, m_hEmptyChannel, x, ct, w - cap, ch, 4, iw - 8);
    Blend(dc, src, m_hEmptyChannel, cr - cap, ct, cap, ch, iw - 4, 4);
  }
  if (m_hThumb) {
    HGDIOBJ old = ::SelectObject(src, m_hThumb);
    ::AlphaBlend(dc, x - m_sizeThumb.cx / 2, m_rcThumb.top, m_sizeThumb.cx, m_sizeThumb.cy, src, 0, 0, m_sizeThumb.cx,
                 m_sizeThumb.cy, m_blendFunction);
    ::SelectObject(src, old);
  }
}
