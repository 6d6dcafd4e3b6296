/*
 * Previews how text or a picture will sit at one of nine positions, drawn by an owner-drawn static
 * control. The setters store a value and invalidate the window, and DrawItem reads the stored
 * state on the next paint. It composes the result in a memory bitmap, over the background bitmap
 * if there is one, and copies it to the screen in one step. In mode 0 it draws the text, or the
 * image file when the text is empty; in other modes it draws the loaded image, scaled and with the
 * chosen opacity.
 */
#include "capture/MXTextPosWnd.h"

#include <algorithm>
#include <cmath>

#include "DpiScale.h"
#include "SkinLoader.h"
#include "gdiplus.h"

namespace Capture {

IMPLEMENT_DYNAMIC(CMXTextPosWnd, CStatic)

namespace {

// Where a w x h box goes in the cell of the position, with margins m and n; bottom is its top in
// the bottom row. Any other position covers the whole control.
CRect PlaceBox(int position, int W, int H, int w, int h, int m, int n, int bottom) {
  // Positions run left to right, then top to bottom, so 1 to 3 are the top row. With W = 200, w =
  // 50 and m = 5, position 3 gives x = 200 - 50 - 5 = 145.
  int x, y;
  switch (position) {
    case 1: x = m, y = n; break;
    case 2: x = W / 2 - w / 2, y = n; break;
    case 3: x = W - w - m, y = n; break;
    case 4: x = m, y = H / 2 - h / 2; break;
    case 5: x = W / 2 - w / 2, y = H / 2 - h / 2; break;
    case 6: x = W - w - m, y = H / 2 - h / 2; break;
    case 7: x = m, y = bottom; break;
    case 8: x = W / 2 - w / 2, y = H - h - n; break;
    case 9: x = W - w - m, y = H - h - n; break;
    default: return CRect(0, 0, W, H);
  }
  return CRect(x, y, x + w, y + h);
}

}  // namespace

CMXTextPosWnd::CMXTextPosWnd() {
  // A positive height asks for the cell height, not the character height. This font serves until
  // SetTextFont replaces it.
  m_font.CreateFontW(CDpiScale::ScaleY(27), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_STROKE_PRECIS,
                     CLIP_STROKE_PRECIS, PROOF_QUALITY, 0, u"Tahoma");
}

CMXTextPosWnd::~CMXTextPosWnd() = default;

void CMXTextPosWnd::PreSubclassWindow() {
  // The static type is a value in the low style bits, not a set of flags, so the whole mask is
  // cleared first. Without SS_OWNERDRAW no draw request would reach DrawItem.
  ModifyStyle(SS_TYPEMASK, SS_OWNERDRAW);
  CStatic::PreSubclassWindow();
}

void CMXTextPosWnd::Repaint() {
  // The setters may run before the window exists; the stored values then show at the first paint.
  if (m_hWnd) Invalidate(TRUE);
}

void CMXTextPosWnd::SetPosition(int nPosition) {
  m_nPosition = nPosition;
  Repaint();
}

void CMXTextPosWnd::SetText(const CString& text) {
  m_strText = text;
  Repaint();
}

void CMXTextPosWnd::SetTextColor(COLORREF color) {
  m_clrText = color;
  Repaint();
}

void CMXTextPosWnd::SetBkColor(COLORREF color) {
  m_clrBk = color;
  Repaint();
}

void CMXTextPosWnd::SetTransparent(int bTransparent) {
  m_bTransparent = bTransparent;
  Repaint();
}

void CMXTextPosWnd::SetTextFont(const LOGFONTW* font) {
  if (!font) return;
  // A CFont that still holds a handle must let it go before a new one is attached.
  m_font.DeleteObject();
  m_font.CreateFontIndirect(font);
  Repaint();
}

void CMXTextPosWnd::SetOpacity(int nPercent) {
  m_nOpacity = nPercent;
  Repaint();
}

void CMXTextPosWnd::SetImageSize(int nPercent) {
  m_nImageSize = nPercent;
  Repaint();
}

void CMXTextPosWnd::SetImage(const CString& path) {
  m_strImagePath = path;
  // Dropping the old picture first means that a failed load leaves no image, not the previous one.
  m_image.Destroy();
  m_bImageHasAlpha = 0;
  // A bit depth of 32 is what leaves room for an alpha channel, and it can be read only after a
  // successful load.
  if (SUCCEEDED(m_image.Load(path)) && m_image.GetBPP() == 32) {
    int dot = path.ReverseFind(u'.');
    CString extension = dot >= 0 ? path.Mid(dot + 1) : CString();
    // "a.png" sets the flag and "a.bmp" does not; DrawItem then blends the latter by the constant
    // alpha.
    m_bImageHasAlpha = extension.CompareNoCase(u"bmp") != 0;
    PremultiplyAlpha(m_image);
  }
  Repaint();
}

CRect CMXTextPosWnd::GetTextBox(CDC* pDC, int W, int H) const {
  // The text has to be measured in the font that draws it, and the caller's font goes back
  // afterwards.
  HGDIOBJ old = ::SelectObject(pDC->m_hDC, m_font.m_hObject);
  CSize extent = pDC->GetTextExtent(m_strText);
  ::SelectObject(pDC->m_hDC, old);
  const int m = CDpiScale::ScaleX(5), n = CDpiScale::ScaleY(5), cx = extent.cx, cy = extent.cy;
  CRect box = PlaceBox(m_nPosition, W, H, cx, cy, m, n, H - cy - 2 * n);
  if (m_nPosition == 7) box.bottom = H - n;  // one margin higher than 8 and 9, reaching down as they do
  return box;
}

CRect CMXTextPosWnd::GetImageBox(int W, int H) const {
  int w = CDpiScale::ScaleX(30), h = CDpiScale::ScaleY(25);
  // A size above 0 is a percentage of the control's width and gives a square: W = 250 at 20 makes
  // 50 x 50. A 200 x 100 picture then has ratios 4 and 2, so 4 decides and the box becomes 50 x
  // 25.
  if (m_nImageSize > 0) w = h = W * m_nImageSize / 100;
  if (!m_image.IsNull() && w > 0 && h > 0) {
    // The larger ratio decides, so the whole image fits.
    double ratio = std::max((double)m_image.GetWidth() / w, (double)m_image.GetHeight() / h);
    if (ratio > 0) {
      w = (int)(m_image.GetWidth() / ratio);
      h = (int)(m_image.GetHeight() / ratio);
    }
  }
  const int m = CDpiScale::ScaleX(2), n = CDpiScale::ScaleY(2);
  return PlaceBox(m_nPosition, W, H, w, h, m, n, H - h - n);
}

void CMXTextPosWnd::DrawPreviewText(CDC* pDC, const CString& text, CRect rect) {
  pDC->SetBkMode(TRANSPARENT);
  HGDIOBJ old = ::SelectObject(pDC->m_hDC, m_font.m_hObject);
  pDC->SetTextColor(m_clrText);
  pDC->DrawText(text, &rect, DT_WORDBREAK);
  ::SelectObject(pDC->m_hDC, old);
}

void CMXTextPosWnd::DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) {
  CRect rc(lpDrawItemStruct->rcItem);
  const int W = rc.Width(), H = rc.Height();
  if (W <= 0 || H <= 0) return;
  // A callback that returns true has supplied the picture itself, so nothing is drawn over it.
  if (m_livePicture && m_livePicture(lpDrawItemStruct->hDC)) return;
  CDC* target = CDC::FromHandle(lpDrawItemStruct->hDC);
  CDC memory;
  memory.CreateCompatibleDC(target);
  CBitmap bitmap;
  // The bitmap is made from the target because a new memory DC holds a monochrome bitmap, and one
  // compatible with that would lose the colours.
  bitmap.CreateCompatibleBitmap(target, W, H);
  CBitmap* oldBitmap = memory.SelectObject(&bitmap);
  memory.FillSolidRect(0, 0, W, H, 0);
  if (m_hBackground) {
    HDC source = ::CreateCompatibleDC(memory.m_hDC);
    HGDIOBJ old = ::SelectObject(source, m_hBackground);
    ::BitBlt(memory.m_hDC, 0, 0, W, H, source, rc.left, rc.top, SRCCOPY);
    ::SelectObject(source, old);
    ::DeleteDC(source);
  }
  if (m_nMode == 0 && m_strText.IsEmpty()) {
    if (!m_strImagePath.IsEmpty()) {
      // The box takes its proportions from the image loaded by SetImage, while GDI+ reads the
      // pixels from the file again.
      CRect box = GetImageBox(W, H);
      Gdiplus::Bitmap picture(m_strImagePath);
      Gdiplus::Graphics graphics(memory.m_hDC);
      graphics.DrawImage(&picture, box.left, box.top, box.Width(), box.Height());
    }
  } else if (m_nMode == 0) {
    CRect box = GetTextBox(&memory, W, H);
    if (!m_bTransparent) {
      // A copy is inflated so that the text keeps its own box.
      CRect back = box;
      back.InflateRect(CDpiScale::ScaleX(2), CDpiScale::ScaleY(1));
      memory.FillSolidRect(&back, m_clrBk);
    }
    DrawPreviewText(&memory, m_strText, box);
  } else if (!m_image.IsNull()) {
    // Fitted into the control less a margin, never enlarged, both sides at least 1.
    const int boxW = W - CDpiScale::ScaleXStep(2), boxH = H - CDpiScale::ScaleYStep(2);
    // A 396 x 98 picture in a 198 x 98 box gives the ratios 0.5 and 1, so it is drawn at 198 x 49.
    double scale = std::min({1.0, (double)boxW / m_image.GetWidth(), (double)boxH / m_image.GetHeight()});
    int w = std::max(1, (int)std::lround(m_image.GetWidth() * scale));
    int h = std::max(1, (int)std::lround(m_image.GetHeight() * scale));
    CImage fitted;
    fitted.Create(w, h, 32, CImage::createAlphaChannel);
    HDC fittedDC = fitted.GetDC();
    m_image.Draw(fittedDC, 0, 0, w, h);
    fitted.ReleaseDC();
    BLENDFUNCTION blend = m_blend;
    // The percentage becomes a byte: 50 gives 127. Values outside 0 to 100 are clamped, as the
    // cast would wrap them.
    blend.SourceConstantAlpha = (BYTE)std::clamp(m_nOpacity * 255 / 100, 0, 255);
    if (!m_bImageHasAlpha) blend.AlphaFormat = 0;  // an opaque picture: the constant alpha alone
    HDC source = fitted.GetDC();
    ::AlphaBlend(memory.m_hDC, (W - w) / 2, (H - h) / 2, w, h, source, 0, 0, w, h, blend);
    fitted.ReleaseDC();
  }
  target->BitBlt(rc.left, rc.top, W, H, &memory, 0, 0, SRCCOPY);
  // The bitmap is destroyed before the DC, and GDI does not delete a bitmap that is still
  // selected.
  memory.SelectObject(oldBitmap);
}

}  // namespace Capture
