// The caption, time stamp, watermark and overlay image: drawn with GDI into a GDI capture, and
// rendered with GDI+ and blended into the frame buffer of a duplicated frame.
#include <algorithm>

#include "RecorderView.h"
#include "atlimage.h"

namespace {

// Straight-alpha pixels rendered once, blended with integers: (v + 128) x 257 >> 16 divides a
// weighted sum v of at most 255 x 255 by 255 with rounding.
inline BYTE Mix(BYTE frame, BYTE pixel, DWORD weight) {
  // Frame 100 and pixel 200 at weight 128 sum to 38300, which comes out as 150. The weight must
  // not exceed 255, or 255 - weight wraps around.
  DWORD v = (DWORD)frame * (255 - weight) + (DWORD)pixel * weight;
  return (BYTE)(((v + 128) * 257) >> 16);
}

// A COLORREF has no alpha of its own, so full opacity is set here.
Gdiplus::Color Opaque(COLORREF c) { return Gdiplus::Color(255, GetRValue(c), GetGValue(c), GetBValue(c)); }

}  // namespace

// Positions 1 to 9 fill a three by three grid row by row from the top left, with 5 pixels of
// margin at the edges; other values give the bare corner. A 200 x 50 box at 9 on a 1920 x 1080
// frame lands at 1715, 1025. A box larger than the frame can get negative coordinates, so users of
// the result have to clip.
POINT GetOverlayPosition(int position, int w, int h, int frameWidth, int frameHeight) {
  const int margin = 5;
  int centreX = frameWidth / 2 - w / 2, centreY = frameHeight / 2 - h / 2;
  int right = frameWidth - w - margin, bottom = frameHeight - h - margin;
  switch (position) {
    case 1: return POINT{margin, margin};
    case 2: return POINT{centreX, margin};
    case 3: return POINT{right, margin};
    case 4: return POINT{margin, centreY};
    case 5: return POINT{centreX, centreY};
    case 6: return POINT{right, centreY};
    case 7: return POINT{margin, bottom};
    case 8: return POINT{centreX, bottom};
    case 9: return POINT{right, bottom};
    default: return POINT{0, 0};
  }
}

// Fields after the year are padded to two digits: 9:5:3 reads 09:05:03.
CString FormatTimeStamp(const SYSTEMTIME& t) {
  CString text;
  text.Format(u"%d-%02d-%02d %02d:%02d:%02d", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond);
  return text;
}

// Blends a 32-bit image with straight alpha into a frame whose rows are packed without padding.
// The image must cover all of `where` that lies on the frame, and opacity must be 0 to 100, which
// BlendBitmap ensures.
void BlendImage(BYTE* frame, int frameWidth, int frameHeight, const BYTE* image, int pitch, const RECT& where,
                int opacity) {
  int x0 = std::max<int>(where.left, 0), y0 = std::max<int>(where.top, 0);
  int x1 = std::min<int>(where.right, frameWidth), y1 = std::min<int>(where.bottom, frameHeight);
  for (int y = y0; y < y1; ++y) {
    // Skips what was clipped away: with where.left at -10, x0 is 0 and reading starts 40 bytes
    // into the row.
    const BYTE* src = image + (size_t)(y - where.top) * pitch + (size_t)(x0 - where.left) * 4;
    BYTE* dst = frame + ((size_t)y * frameWidth + x0) * 4;
    for (int x = x0; x < x1; ++x, src += 4, dst += 4) {
      // Pixel alpha scaled by the opacity: 200 at 50 gives 100. The frame's own fourth byte is
      // left as it is.
      DWORD weight = (DWORD)src[3] * (DWORD)opacity / 100;
      if (weight == 0) continue;
      dst[0] = Mix(dst[0], src[0], weight);
      dst[1] = Mix(dst[1], src[1], weight);
      dst[2] = Mix(dst[2], src[2], weight);
    }
  }
}

// ---- GDI forms --------------------------------------------------------------------------------

namespace {

// A line of text in its box at a grid position: the box is the text's size with an "A" more
// (a margin on the right), filled unless transparent; the text goes over it.
void DrawTextBoxGdi(HDC dc, const CString& text, const LOGFONTW& lf, int position, BOOL transparent, COLORREF textColor,
                    COLORREF bkColor, UINT format, int frameWidth, int frameHeight) {
  HFONT font = CreateFontIndirectW(&lf);
  // The old font is kept because a GDI object must not be deleted while selected; it goes back in
  // before DeleteObject.
  HGDIOBJ oldFont = SelectObject(dc, font);
  CString measured = text + u"A";
  SIZE size{};
  GetTextExtentPointW(dc, measured, measured.GetLength(), &size);
  POINT at = GetOverlayPosition(position, size.cx, size.cy, frameWidth, frameHeight);
  RECT rc = {at.x, at.y, at.x + size.cx, at.y + size.cy};
  if (!transparent) {
    HBRUSH brush = CreateSolidBrush(bkColor);
    FillRect(dc, &rc, brush);
    DeleteObject(brush);
  }
  // Always over the box: an opaque text background would paint the DC's own background colour
  // behind the glyphs instead of the box's.
  int oldMode = SetBkMode(dc, TRANSPARENT);
  COLORREF oldColor = SetTextColor(dc, textColor);
  DrawTextW(dc, text, text.GetLength(), &rc, format);
  // The DC is the caller's and may serve further overlays, so its colour and mode are put back.
  SetTextColor(dc, oldColor);
  SetBkMode(dc, oldMode);
  SelectObject(dc, oldFont);
  DeleteObject(font);
}

}  // namespace

// Without DT_CENTER the text starts at the left of its box, leaving the extra "A" of width on the
// right. The time stamp is centred, which splits that space between both sides.
void CRecorderView::DrawCaptionGdi(HDC dc) {
  const CaptionOverlay& c = m_pSettings->m_caption;
  DrawTextBoxGdi(dc, c.m_strText.Get(), c.m_lf, c.m_nPosition, c.m_bBkTransparent, c.m_clrText, c.m_clrBk,
                 DT_NOPREFIX | DT_SINGLELINE | DT_VCENTER, Video().m_nWidth, Video().m_nHeight);
}

void CRecorderView::DrawTimeStampGdi(HDC dc) {
  const RecorderSettings& s = *m_pSettings;
  SYSTEMTIME now{};
  GetLocalTime(&now);
  DrawTextBoxGdi(dc, FormatTimeStamp(now), s.m_lfTimeStamp, s.m_nTimeStampPosition, s.m_bTimeStampBkTransparent,
                 s.m_clrTimeStampText, s.m_clrTimeStampBk, DT_NOPREFIX | DT_SINGLELINE | DT_VCENTER | DT_CENTER,
                 Video().m_nWidth, Video().m_nHeight);
}

// m_pImage supplies only the size; the pixels are loaded again from m_strPath, drawn into a memory
// bitmap and blended from there.
void CRecorderView::DrawWatermarkGdi(HDC dc) {
  const WatermarkOverlay& w = m_pSettings->m_watermark;
  const VideoParams& v = Video();
  if (!w.m_pImage || w.m_pImage->IsNull()) return;
  int width = w.m_pImage->GetWidth(), height = w.m_pImage->GetHeight();
  if (width <= 0 || height <= 0) return;
  POINT at = GetOverlayPosition(w.m_nPosition, width, height, v.m_nWidth, v.m_nHeight);
  HDC mem = CreateCompatibleDC(dc);
  // Made from dc, not mem: a new memory DC holds a monochrome bitmap, and one compatible with it
  // would be monochrome too.
  HBITMAP bitmap = CreateCompatibleBitmap(dc, width, height);
  HGDIOBJ old = SelectObject(mem, bitmap);
  Gdiplus::Bitmap file(w.m_strPath.GetString());
  bool drawn = false;
  // The block ends the life of `graphics` before AlphaBlend reads the same memory DC.
  if (file.GetLastStatus() == Gdiplus::Ok) {
    Gdiplus::Graphics graphics(mem);
    drawn = graphics.DrawImage(&file, 0, 0, width, height) == Gdiplus::Ok;
  }
  if (drawn) {
    // Held to 0 .. 100 as on the other path: a stored value beyond it would overflow the weight.
    BLENDFUNCTION blend = {AC_SRC_OVER, 0, (BYTE)(std::clamp(w.m_nOpacity, 0, 100) * 255 / 100), AC_SRC_ALPHA};
    // The constant opacity multiplies the alpha of each pixel; 50 percent becomes 127.
    AlphaBlend(dc, at.x, at.y, width, height, mem, 0, 0, width, height, blend);
  }
  SelectObject(mem, old);
  DeleteObject(bitmap);
  DeleteDC(mem);
}

// Placed by the watermark's position setting, but its opacity setting is not applied here.
void CRecorderView::DrawImageOverlayGdi(HDC dc) {
  const WatermarkOverlay& w = m_pSettings->m_watermark;
  const VideoParams& v = Video();
  CImage* image = w.m_pOverlayImage;
  if (!image || image->IsNull()) return;
  POINT at = GetOverlayPosition(w.m_nPosition, image->GetWidth(), image->GetHeight(), v.m_nWidth, v.m_nHeight);
  image->Draw(dc, at.x, at.y, image->GetWidth(), image->GetHeight());
}

// ---- GDI+ forms -------------------------------------------------------------------------------

bool CRecorderView::MakeTextBitmap(const CString& text, const LOGFONTW& lf, int position, BOOL transparent,
                                   COLORREF textColor, COLORREF bkColor, bool pathBounds, Gdiplus::Bitmap** bitmap,
                                   RECT* where) {
  // Renders text to a new bitmap that the caller must delete, also when false is returned. An
  // earlier pointer in *bitmap is overwritten, not freed. `where` stays empty until the drawing
  // has worked, and BlendBitmap skips an empty rectangle.
  const VideoParams& v = Video();
  *bitmap = nullptr;
  *where = RECT{0, 0, 0, 0};
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  ReleaseDC(nullptr, screen);
  HFONT font = CreateFontIndirectW(&lf);
  HGDIOBJ old = SelectObject(dc, font);
  CString measured = text + u"A";
  SIZE size{};
  GetTextExtentPointW(dc, measured, measured.GetLength(), &size);
  // Built while the DC still exists, as GDI+ needs it to turn the LOGFONT into a font.
  Gdiplus::Font gdiplusFont(dc, &lf);
  SelectObject(dc, old);
  DeleteObject(font);
  DeleteDC(dc);
  int width = size.cx, height = size.cy;
  // GDI+ outlines can be larger than the extent GDI measured, so the larger of the two is taken in
  // each direction to keep glyphs from being cut.
  if (pathBounds) {
    Gdiplus::FontFamily family;
    gdiplusFont.GetFamily(&family);
    Gdiplus::GraphicsPath path;
    Gdiplus::StringFormat format;
    format.SetAlignment(Gdiplus::StringAlignmentCenter);
    path.AddString(measured, measured.GetLength(), &family, gdiplusFont.GetStyle(), gdiplusFont.GetSize(),
                   Gdiplus::PointF(0, 0), &format);
    Gdiplus::RectF bounds;
    path.GetBounds(&bounds);
    width = std::max(width, (int)bounds.Width);
    height = std::max(height, (int)bounds.Height);
  }
  if (width <= 0 || height <= 0) return false;
  POINT at = GetOverlayPosition(position, width, height, v.m_nWidth, v.m_nHeight);
  *bitmap = new Gdiplus::Bitmap(width, height, PixelFormat32bppARGB);
  Gdiplus::Graphics graphics(*bitmap);
  // A new bitmap starts fully transparent; without this fill only the glyphs carry alpha, and
  // BlendImage passes over the rest.
  if (!transparent) {
    Gdiplus::SolidBrush background(Opaque(bkColor));
    graphics.FillRectangle(&background, 0, 0, width, height);
  }
  Gdiplus::SolidBrush brush(Opaque(textColor));
  if (graphics.DrawString(text, text.GetLength(), &gdiplusFont, Gdiplus::PointF(0, 0), &brush) != Gdiplus::Ok)
    return false;
  *where = RECT{at.x, at.y, at.x + width, at.y + height};
  return true;
}

// A null bitmap or empty rectangle draws nothing, which is how an overlay that failed to render is
// left out.
void CRecorderView::BlendBitmap(Gdiplus::Bitmap* bitmap, const RECT& where, BYTE* frame) {
  if (!bitmap || where.right <= where.left || where.bottom <= where.top) return;
  const VideoParams& v = Video();
  // Only the watermark has a stored opacity; text is blended at 100.
  int opacity = bitmap == m_pWatermarkBitmap ? m_pSettings->m_watermark.m_nOpacity : 100;
  opacity = std::clamp(opacity, 0, 100);
  Gdiplus::Rect all(0, 0, (INT)bitmap->GetWidth(), (INT)bitmap->GetHeight());
  Gdiplus::BitmapData data;
  if (bitmap->LockBits(&all, Gdiplus::ImageLockModeRead, PixelFormat32bppARGB, &data) != Gdiplus::Ok) return;
  BlendImage(frame, v.m_nWidth, v.m_nHeight, static_cast<const BYTE*>(data.Scan0), data.Stride, where, opacity);
  bitmap->UnlockBits(&data);
}

void CRecorderView::DrawCaptionGdiPlus(BYTE* frame) {
  // Later changes to the caption settings don't show, since the first bitmap and its rectangle are
  // reused for each frame.
  const CaptionOverlay& c = m_pSettings->m_caption;
  if (!m_bCaptionTried) {
    // Rendered once per recording; a failed drawing leaves the caption out from then on.
    m_bCaptionTried = true;
    MakeTextBitmap(c.m_strText.Get(), c.m_lf, c.m_nPosition, c.m_bBkTransparent, c.m_clrText, c.m_clrBk, true,
                   &m_pCaptionBitmap, &m_rcCaption);
  }
  BlendBitmap(m_pCaptionBitmap, m_rcCaption, frame);
}

void CRecorderView::DrawTimeStampGdiPlus(BYTE* frame) {
  const RecorderSettings& s = *m_pSettings;
  SYSTEMTIME now{};
  GetLocalTime(&now);
  MakeTextBitmap(FormatTimeStamp(now), s.m_lfTimeStamp, s.m_nTimeStampPosition, s.m_bTimeStampBkTransparent,
                 s.m_clrTimeStampText, s.m_clrTimeStampBk, false, &m_pTimeStampBitmap, &m_rcTimeStamp);
  BlendBitmap(m_pTimeStampBitmap, m_rcTimeStamp, frame);
  // Has to be freed here, because MakeTextBitmap would overwrite the pointer on the next frame.
  delete m_pTimeStampBitmap;  // the next frame shows the next time
  m_pTimeStampBitmap = nullptr;
}

void CRecorderView::DrawWatermarkGdiPlus(BYTE* frame) {
  const WatermarkOverlay& w = m_pSettings->m_watermark;
  const VideoParams& v = Video();
  if (!m_bWatermarkTried) {
    // Set before the checks, so a missing image or unreadable file is not tried again for each
    // frame.
    m_bWatermarkTried = true;
    if (!w.m_pImage || w.m_pImage->IsNull()) return;
    int width = w.m_pImage->GetWidth(), height = w.m_pImage->GetHeight();
    POINT at = GetOverlayPosition(w.m_nPosition, width, height, v.m_nWidth, v.m_nHeight);
    // Only the part on the frame is kept: a 400 wide image centred on a 300 wide frame sits at x =
    // -50, so the clip is 0 to 300 and drawing starts at source column 50.
    RECT clip = {std::max<LONG>(at.x, 0), std::max<LONG>(at.y, 0), std::min<LONG>(at.x + width, v.m_nWidth),
                 std::min<LONG>(at.y + height, v.m_nHeight)};
    if (clip.right <= clip.left || clip.bottom <= clip.top) return;
    Gdiplus::Bitmap file(w.m_strPath.GetString());
    if (file.GetLastStatus() != Gdiplus::Ok) return;
    // With its alpha, so that what is transparent in the file stays so, as on GDI frames.
    m_pWatermarkBitmap = new Gdiplus::Bitmap(clip.right - clip.left, clip.bottom - clip.top, PixelFormat32bppARGB);
    Gdiplus::Graphics graphics(m_pWatermarkBitmap);
    // Copies the file's alpha as it is instead of compositing over the empty bitmap.
    graphics.SetCompositingMode(Gdiplus::CompositingModeSourceCopy);
    graphics.DrawImage(&file, 0, 0, at.x < 0 ? -at.x : 0, at.y < 0 ? -at.y : 0, clip.right - clip.left,
                       clip.bottom - clip.top, Gdiplus::UnitPixel);
    // Stored with the bitmap already cropped, so its top left pixel matches the clip's corner as
    // BlendImage expects.
    m_rcWatermark = clip;
  }
  BlendBitmap(m_pWatermarkBitmap, m_rcWatermark, frame);
}
