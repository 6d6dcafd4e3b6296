/*
 * Measures the thumbnail view's content for scrolling and manages what is shown while the bin is
 * empty: a picture, a line of text and an import button. LayoutEmptyState works out two rectangles
 * and the button position from the pane size, and the two draw methods later paint from those
 * stored rectangles. An empty rectangle means the part is not drawn, which is how both hiding and
 * lack of room are expressed. The button has to be made by CreateEmptyState before a layout can
 * place it, and its click is passed on to the parent window.
 */
#include "MediaBinThumView.h"

#include "AppNames.h"
#include "DpiScale.h"
#include "MediaBinWnd.h"
#include "MediaInfoManager.h"
#include "SkinLoader.h"
#include "SkinTables.h"

IMPLEMENT_DYNAMIC(CMediaBinThumView, CMediaBinSubWnd)

BEGIN_MESSAGE_MAP(CMediaBinThumView, CMediaBinSubWnd)
ON_BN_CLICKED(IDC_MEDIABIN_EMPTY_IMPORT, OnEmptyImport)
END_MESSAGE_MAP()

namespace {

// Gives the size of one cell in a strip of button states. A horizontal strip of 400x100 with 4
// states yields 100x100. A null image or a state count below 1 yields 0x0, which also avoids a
// division by zero.
SIZE StateSize(const SKINIMAGE* image) {
  if (!image || image->stateCount < 1) return SIZE{0, 0};
  if (image->horizontal) return SIZE{image->width / image->stateCount, image->height};
  return SIZE{image->width, image->height / image->stateCount};
}

}  // namespace

void CMediaBinThumView::UpdateScrollRange(const CRect& rect) {
  CMediaInfoManager* model = GetModel();
  // The height depends on the width because items wrap into rows, so it is measured again for each
  // new rectangle. Without a model the content height is 0.
  m_nContentHeight = model ? model->GetContentHeight(0, rect.Width() - CDpiScale::ScaleXStep(17)) : 0;
  CMediaBinSubWnd::UpdateScrollRange(rect);
}

// Emptying the rectangles makes the draw methods return early. The button is hidden rather than
// destroyed, so LayoutEmptyState can show it again.
void CMediaBinThumView::HideEmptyState() {
  m_rcEmptyImage.SetRectEmpty();
  m_rcEmptyText.SetRectEmpty();
  if (m_btnImport.m_hWnd) m_btnImport.ShowWindow(SW_HIDE);
}

void CMediaBinThumView::CreateEmptyState() {
  // Repeated calls are harmless: an existing button is kept. A new one starts with no size until
  // LayoutEmptyState places it.
  if (m_btnImport.m_hWnd) return;
  if (!m_btnImport.Create(u"Import Media...", WS_CHILD | WS_VISIBLE, CRect(0, 0, 0, 0), this, IDC_MEDIABIN_EMPTY_IMPORT))
    return;
  const CString text = AppText(u"LibrarayMedia", u"IDS_LIBRARY_MEDIA_MEDIA_IMPORT", u"Import Media...");
  if (const SKINIMAGE* image = GetSkinImageMediaBinImport())
    m_btnImport.SetImage(FALSE, image->bitmap, image->GetSize(), image->stateCount, image->horizontal,
                         GetSkinColorLibraryPaneBk(), text, 0);
  m_btnImport.SetTextFont(text, FW_NORMAL, 17);
}

// Drops parts as the height shrinks: first the text, then the picture, with the button kept to the
// end. At 100% scale with a picture 100 high and a button 40 high, total is 5+100+28+41+28+40+5 =
// 247. A height of 400 shows everything with the picture at 81, a height of 200 drops the text,
// and a height of 170 leaves the button alone in the centre.
void CMediaBinThumView::LayoutEmptyState(const CRect& R) {
  auto s = [](int v) { return CDpiScale::ScaleYStep(v); };
  const int W = R.Width(), H = R.Height();
  const SIZE button = StateSize(GetSkinImageMediaBinImport());
  const SIZE image = StateSize(GetSkinImageMediaBinEmpty());
  const int total = s(5) + image.cy + s(28) + s(41) + s(28) + button.cy + s(5);
  CPoint at;
  if (total < H) {
    const int top = R.top + s(5) + (H - total) / 2;
    const int left = R.left + (W - image.cx) / 2;
    m_rcEmptyImage.SetRect(left, top, left + image.cx, top + image.cy);
    // The text takes the button's width and left edge, so the two line up as one column.
    const int textLeft = R.left + (W - button.cx) / 2;
    m_rcEmptyText.SetRect(textLeft, m_rcEmptyImage.bottom + s(28), textLeft + button.cx,
                          m_rcEmptyImage.bottom + s(28) + s(41));
    at = CPoint(textLeft, m_rcEmptyText.bottom + s(28));
  } else {
    // Leaving out the text frees its height and one gap. With a total of 247, a height of 200
    // gives (69+200-247)/2 = 11 to spare above the picture, while 170 gives -4 and the picture
    // goes too.
    const int o = (s(41) + s(28) + H - total) / 2;
    m_rcEmptyText.SetRectEmpty();
    if (o < 0) {
      m_rcEmptyImage.SetRectEmpty();
      at = CPoint(R.left + (W - button.cx) / 2, R.top + (H - button.cy) / 2);
    } else {
      const int top = R.top + s(5) + o;
      const int left = R.left + (W - image.cx) / 2;
      m_rcEmptyImage.SetRect(left, top, left + image.cx, top + image.cy);
      at = CPoint(R.left + (W - button.cx) / 2, m_rcEmptyImage.bottom + s(28));
    }
  }
  if (m_btnImport.m_hWnd) {
    m_btnImport.SetWindowPos(nullptr, at.x, at.y, button.cx, button.cy, SWP_NOZORDER | SWP_NOACTIVATE);
    m_btnImport.ShowWindow(SW_SHOW);
  }
}

void CMediaBinThumView::DrawEmptyImage(CDC* pDC) {
  if (m_rcEmptyImage.IsRectEmpty()) return;
  // The blend below mixes with whatever is already there, so the background has to be filled
  // first.
  pDC->FillSolidRect(&m_rcEmptyImage, GetSkinColorLibraryPaneBk());
  const SKINIMAGE* image = GetSkinImageMediaBinEmpty();
  if (!image || !image->bitmap) return;
  CDC source;
  source.CreateCompatibleDC(pDC);
  HGDIOBJ old = ::SelectObject(source.m_hDC, image->bitmap);
  // A constant alpha of 255 leaves transparency to the bitmap's own alpha channel, which
  // AlphaBlend expects to be premultiplied into the colours.
  BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  ::AlphaBlend(pDC->m_hDC, m_rcEmptyImage.left, m_rcEmptyImage.top, m_rcEmptyImage.Width(), m_rcEmptyImage.Height(),
               source.m_hDC, 0, 0, image->width, image->height, blend);
  ::SelectObject(source.m_hDC, old);
}

void CMediaBinThumView::DrawEmptyText(CDC* pDC) {
  if (m_rcEmptyText.IsRectEmpty()) return;
  CFont* old = SkinFontTahoma13 ? pDC->SelectObject(SkinFontTahoma13) : nullptr;
  pDC->SetTextColor(SkinColorAt(122));
  pDC->SetBkMode(TRANSPARENT);
  // DrawText takes a writable rectangle, so a copy protects the stored layout.
  CRect r = m_rcEmptyText;
  pDC->DrawText(AppText(u"LibrarayMedia", u"IDS_LIBRARY_MEDIA_MEDIA_INFORMATION",
                        u"Your Media Bin is Empty. Screen recordings and imported media will show up here."),
                &r, 0x2815);
  if (old) pDC->SelectObject(old);
}

void CMediaBinThumView::OnEmptyImport() {
  // SendMessage waits for the handler. In the media bin window that handler runs the modal import
  // dialog, so this call returns after the dialog closes.
  if (CWnd* pane = GetParent()) pane->SendMessage(WM_MX_MEDIABIN_IMPORT);
}
