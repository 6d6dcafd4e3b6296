/*
 * Paints a preview area with a text or a small image in one of nine cells, or with a centred
 * picture of adjustable opacity. The setters store state, and DrawItem chooses: a mode other than
 * 0 shows the picture, otherwise an empty text shows the image as a marker, otherwise the text is
 * drawn. The loaded m_image supplies the sizes, while GDI+ opens the file at m_strImagePath anew
 * for each drawing, so the file has to stay readable.
 */
#include "MXTextPosWnd.h"

#include <algorithm>

#include "DpiScale.h"
#include "MXButtonCanvas.h"
#include "SkinLoader.h"
#include "gdiplus.h"

IMPLEMENT_DYNAMIC(CMXTextPosWnd, CStatic)

namespace {

// The corner of a w x h box in cell `cell` of a W x H area: the first column and row keep
// (mx, my) from the left and top edge, the last ones from the right and bottom edge, the middle
// ones are centred.
POINT PlaceInCell(int cell, int W, int H, int w, int h, int mx, int my) {
  // Cells count row by row from the top left. Cell 5 is column 2, row 1: a 40 x 20 box in 200 x
  // 100 with a margin of 5 goes to x = 200 - 5 - 40 = 155 and y = (100 - 20) / 2 = 40.
  int column = cell % 3, row = cell / 3;
  POINT pt;
  pt.x = column == 0 ? mx : column == 1 ? (W - w) / 2 : W - mx - w;
  pt.y = row == 0 ? my : row == 1 ? (H - h) / 2 : H - my - h;
  return pt;
}

}  // namespace

CMXTextPosWnd::CMXTextPosWnd()
    : m_nPosition(0),
      m_nMode(0),
      m_nOpacity(100),
      m_blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA},
      m_clrBk(RGB(0x11, 0x17, 0x1C)),
      m_hBackground(nullptr),
      m_nBackgroundWidth(0),
      m_nBackgroundHeight(0),
      m_hFont(nullptr),
      m_clrText(RGB(255, 255, 255)),
      m_nTransparent(0),
      m_bAlpha(FALSE) {}

CMXTextPosWnd::~CMXTextPosWnd() {
  // The font is created in SetTextFont and owned here; the background bitmap is not freed.
  if (m_hFont != nullptr) ::DeleteObject(m_hFont);
}

void CMXTextPosWnd::PreSubclassWindow() {
  // The kind bits are one value, not flags: owner draw replaces the kind of the template.
  ModifyStyle(SS_TYPEMASK, SS_OWNERDRAW);
  CStatic::PreSubclassWindow();
}

void CMXTextPosWnd::Repaint() {
  // Without a window the new state is just kept for the first drawing.
  if (m_hWnd != nullptr) Invalidate(FALSE);
}

void CMXTextPosWnd::SetPosition(int cell) {
  m_nPosition = cell;
  Repaint();
}

void CMXTextPosWnd::SetOpacity(int percent) {
  m_nOpacity = percent;
  Repaint();
}

// The old image goes first, so an empty path or a failed load leaves m_image null, which the
// drawing methods test. The path is stored in either case.
void CMXTextPosWnd::LoadImage(const CString& path) {
  m_strImagePath = path;
  m_image.Destroy();
  if (!path.IsEmpty()) m_image.Load(path);
}

void CMXTextPosWnd::SetImageFile(const CString& path) {
  LoadImage(path);
  Repaint();
}

void CMXTextPosWnd::SetImage(const CString& path) {
  LoadImage(path);
  m_bAlpha = FALSE;
  if (!m_image.IsNull() && m_image.GetBPP() == 32) {
    // AlphaBlend expects colours already multiplied by their alpha, which only a 32 bit image
    // carries.
    PremultiplyAlpha(m_image);
    int dot = path.ReverseFind(u'.');
    // The comparison ignores case, so "a.BMP" counts as having no alpha, while "a.png" or a name
    // without a dot counts as having it.
    m_bAlpha = dot < 0 || path.Mid(dot + 1).CompareNoCase(u"bmp") != 0;
  }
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

void CMXTextPosWnd::SetTextFont(const LOGFONT& font) {
  // If creation fails, m_hFont becomes null and the text is drawn in the DC's default font.
  HFONT created = ::CreateFontIndirectW(&font);
  if (m_hFont != nullptr) ::DeleteObject(m_hFont);
  m_hFont = created;
  Repaint();
}

void CMXTextPosWnd::SetBkColor(COLORREF color) {
  m_clrBk = color;
  Repaint();
}

void CMXTextPosWnd::SetTransparent(int transparent) {
  m_nTransparent = transparent;
  Repaint();
}

// Unlike the other setters it does not repaint. The handle stays with the caller and must be valid
// whenever the control is drawn.
void CMXTextPosWnd::SetBackgroundBitmap(HBITMAP bitmap, SIZE size) {
  m_hBackground = bitmap;
  m_nBackgroundWidth = size.cx;
  m_nBackgroundHeight = size.cy;
}

void CMXTextPosWnd::DrawItem(LPDRAWITEMSTRUCT lpDIS) {
  CMXButtonCanvas canvas(lpDIS, FALSE);
  if (canvas.IsEmpty()) return;
  HDC dc = canvas.m_hDC;
  int w = canvas.m_cx, h = canvas.m_cy;

  canvas.Fill(m_clrBk);
  // Copied unscaled from the top left corner; where it does not reach, the fill colour remains
  // visible.
  if (m_hBackground != nullptr) {
    HDC src = ::CreateCompatibleDC(dc);
    HGDIOBJ old = ::SelectObject(src, m_hBackground);
    ::BitBlt(dc, 0, 0, m_nBackgroundWidth, m_nBackgroundHeight, src, 0, 0, SRCCOPY);
    ::SelectObject(src, old);
    ::DeleteDC(src);
  }

  if (m_nMode != 0)
    DrawPicture(dc, w, h);
  else if (m_strText.IsEmpty())
    DrawMarker(dc, w, h);
  else
    DrawTextPreview(dc, w, h);
  // The canvas copies itself onto the item when it goes.
}

void CMXTextPosWnd::DrawMarker(HDC dc, int w, int h) {
  if (m_strImagePath.IsEmpty()) return;
  int boxWidth = CDpiScale::ScaleX(30), boxHeight = CDpiScale::ScaleY(25);
  // The full box is the fallback size when m_image could not be loaded.
  int markerWidth = boxWidth, markerHeight = boxHeight;
  if (!m_image.IsNull()) {
    // Fitted to the box with its aspect kept; a small image is enlarged.
    double ratio = std::max((double)m_image.GetWidth() / boxWidth, (double)m_image.GetHeight() / boxHeight);
    markerWidth = (int)(m_image.GetWidth() / ratio + 0.5);
    markerHeight = (int)(m_image.GetHeight() / ratio + 0.5);
  }
  POINT pt = PlaceInCell(m_nPosition, w, h, markerWidth, markerHeight, CDpiScale::ScaleX(2), CDpiScale::ScaleY(2));
  Gdiplus::Image image(m_strImagePath);
  Gdiplus::Graphics graphics(dc);
  graphics.DrawImage(&image, (INT)pt.x, (INT)pt.y, markerWidth, markerHeight);
}

void CMXTextPosWnd::DrawTextPreview(HDC dc, int w, int h) {
  // Selected before measuring, because the extent depends on the font in the DC.
  HGDIOBJ oldFont = m_hFont != nullptr ? ::SelectObject(dc, m_hFont) : nullptr;
  SIZE extent{0, 0};
  ::GetTextExtentPoint32W(dc, m_strText, m_strText.GetLength(), &extent);
  POINT pt = PlaceInCell(m_nPosition, w, h, extent.cx, extent.cy, CDpiScale::ScaleX(5), CDpiScale::ScaleY(5));
  RECT box{pt.x, pt.y, pt.x + extent.cx, pt.y + extent.cy};
  // Zero puts a patch of the background colour, slightly larger than the text, behind it, so a
  // background bitmap does not show through around the letters.
  if (m_nTransparent == 0) {
    RECT highlight = box;
    ::InflateRect(&highlight, CDpiScale::ScaleX(2), CDpiScale::ScaleY(1));
    HBRUSH brush = ::CreateSolidBrush(m_clrBk);
    ::FillRect(dc, &highlight, brush);
    ::DeleteObject(brush);
  }
  ::SetBkMode(dc, TRANSPARENT);
  ::SetTextColor(dc, m_clrText);
  ::DrawTextW(dc, m_strText, -1, &box, DT_WORDBREAK);
  if (oldFont != nullptr) ::SelectObject(dc, oldFont);
}

void CMXTextPosWnd::DrawPicture(HDC dc, int w, int h) {
  if (m_image.IsNull()) return;
  int imageWidth = m_image.GetWidth(), imageHeight = m_image.GetHeight();
  // Only ever made smaller, to fit inside a margin of two pixels.
  float m = std::min((float)(w - CDpiScale::ScaleXStep(2)) / imageWidth,
                     (float)(h - CDpiScale::ScaleYStep(2)) / imageHeight);
  int targetWidth = imageWidth, targetHeight = imageHeight;
  if (m < 1.0f) {
    // At least one pixel remains: a 400 x 1 image scaled by 0.25 would otherwise round to height
    // 0.
    targetWidth = std::max(1, (int)(imageWidth * m + 0.5f));
    targetHeight = std::max(1, (int)(imageHeight * m + 0.5f));
  }

  // The picture is first drawn at its target size into a bitmap of its own, as the opacity is
  // applied when that bitmap is blended as a whole.
  HDC picture = ::CreateCompatibleDC(dc);
  HBITMAP bitmap = ::CreateCompatibleBitmap(dc, targetWidth, targetHeight);
  HGDIOBJ old = ::SelectObject(picture, bitmap);
  {
    // The inner scope ends the GDI+ objects before the DC is read by AlphaBlend and deleted.
    Gdiplus::Image image(m_strImagePath);
    Gdiplus::Graphics graphics(picture);
    graphics.DrawImage(&image, 0, 0, targetWidth, targetHeight);
  }
  // Turns percent into 0 to 255: 100 gives 255 and 50 gives 127. The percent has to lie between 0
  // and 100 for the result to fit a BYTE.
  m_blend.SourceConstantAlpha = (BYTE)(m_nOpacity * 255 / 100);
  ::AlphaBlend(dc, (w - targetWidth) / 2, (h - targetHeight) / 2, targetWidth, targetHeight, picture, 0, 0,
               targetWidth, targetHeight, m_blend);
  ::SelectObject(picture, old);
  ::DeleteObject(bitmap);
  ::DeleteDC(picture);
}
