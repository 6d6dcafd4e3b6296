/*
 * Measures, places and paints one caption character in two independent forms. Layout and
 * DrawStyled use m_layoutRect with sizes and outlines from the layout cache, while LayoutCompact
 * and Draw use m_box with plain GDI+ text. Each layout must run before its drawing method. Both
 * take the pen position by reference and move it on, so characters are laid out in text order.
 */
#include "CharacterInfo.h"

#include <cmath>
#include <memory>

#include "AfxGdi.h"
#include "CaptionLayoutCache.h"
#include "DpiScale.h"
#include "SkinTables.h"

using namespace Gdiplus;

namespace {

// Opaque ARGB from a COLORREF (red in the low byte).
ARGB CharacterArgb(COLORREF c, BYTE alpha = 255) {
  // COLORREF and ARGB hold red and blue in opposite places: 0x00FF8040 becomes 0xFF4080FF.
  return ((ARGB)alpha << 24) | ((ARGB)GetRValue(c) << 16) | ((ARGB)GetGValue(c) << 8) | GetBValue(c);
}

INT CharacterStyle(const CCharacterInfo& c) {
  return (c.IsBold() ? FontStyleBold : 0) | (c.IsItalic() ? FontStyleItalic : 0) |
         (c.IsUnderline() ? FontStyleUnderline : 0);
}

}  // namespace

// The caller owns the new object. Scale, dimming and the compact box are not copied; SetScale,
// SetDimmed and LayoutCompact have to supply them.
CCharacterInfo* CCharacterInfo::CopyOf(const CCharacterInfo& value) {
  auto* c = new CCharacterInfo;
  c->m_nBold = value.m_nBold;
  c->m_nItalic = value.m_nItalic;
  c->m_nUnderline = value.m_nUnderline;
  c->m_strText = value.m_strText;
  c->m_layoutRect = value.m_layoutRect;
  c->m_nSelected = value.m_nSelected;
  return c;
}

StringFormat CCharacterInfo::DrawFormat() {
  StringFormat format(0, 0);
  format.SetAlignment(StringAlignmentCenter);
  format.SetFormatFlags(StringFormatFlagsNoClip);
  return format;
}

StringFormat CCharacterInfo::MeasuringFormat() {
  StringFormat format(StringFormat::GenericTypographic());
  // Without this flag a space would measure as zero wide and words would run together.
  format.SetFormatFlags(StringFormatFlagsMeasureTrailingSpaces);
  return format;
}

LOGFONTW CCharacterInfo::CompactLogFont() {
  LOGFONTW lf = {};
  lf.lfHeight = CDpiScale::ScaleXStep(14);
  lf.lfWeight = FW_NORMAL;
  lf.lfCharSet = DEFAULT_CHARSET;
  lf.lfOutPrecision = OUT_STROKE_PRECIS;
  lf.lfClipPrecision = CLIP_STROKE_PRECIS;
  lf.lfQuality = PROOF_QUALITY;
  const char16_t face[] = u"Tahoma";
  // The array size counts the closing zero, so the terminator is copied as well.
  for (size_t i = 0; i < sizeof face / sizeof face[0]; ++i) lf.lfFaceName[i] = face[i];
  return lf;
}

void CCharacterInfo::Layout(HDC hdc, double& x, double& y, RECT area, CCaptionLayoutCache& cache) {
  int canvasWidth = cache.GetCanvasWidth(), canvasHeight = cache.GetCanvasHeight();
  double scale = EditorScale(m_dScale);
  // A font that cannot be made (an uninstalled family, a size of 0) measures as nothing.
  SizeF size = cache.MeasureEditor(hdc, m_strText, scale, CharacterStyle(*this));
  REAL w = size.Width, h = size.Height;
  m_layoutRect = RectF((REAL)x, (REAL)y, w, h);
  // The line limit is 80% of the canvas width in editor units: for 1920 at an editor scale of 2 it
  // is 768, so a character 30 wide at 750 wraps. It wraps at most once, so one wider than the
  // limit stays at the line start.
  if (m_layoutRect.X + w > canvasWidth * 0.8 / scale)
    m_layoutRect = RectF((REAL)area.left, m_layoutRect.Y + h, w, h);
  // Chooses the brush in DrawStyled. For a canvas 1080 high at an editor scale of 2 the limit is
  // (270 - 40) / 2 = 115, compared with the character's bottom after any wrap.
  m_nInsideCaptionBox = m_layoutRect.Y + h <= (canvasHeight * 0.25 - 40) / scale ? 1 : 0;
  x = m_layoutRect.X + w;
  y = m_layoutRect.Y;
}

int CCharacterInfo::LayoutCompact(HDC hdc, int& x, int& y, RECT area, const LOGFONTW* logFont) {
  Graphics graphics(hdc);
  Font font = logFont ? Font(hdc, logFont) : Font(hdc);
  StringFormat format = MeasuringFormat();
  RectF bounds;
  graphics.MeasureString(m_strText, m_strText.GetLength(), &font, RectF(0, 0, 0, 0), &format, &bounds);
  // Rounding up keeps neighbours from overlapping by a fraction of a pixel.
  int w = (int)std::ceil(bounds.Width), h = (int)std::ceil(bounds.Height);
  m_box = {area.left + x, area.top + y, area.left + x + w, area.top + y + h};
  if (m_box.right > area.right) {
    LONG bottom = m_box.bottom;
    m_box = {area.left, bottom, area.left + w, bottom + h};
  }
  // Handed back relative to the area, as they came in; a wrap shows as a larger y, which the
  // paragraph's line breaking looks for.
  x = m_box.right - area.left;
  y = m_box.top - area.top;
  return m_box.bottom;
}

void CCharacterInfo::DrawStyled(Graphics& graphics, int scrollY, CCaptionLayoutCache& cache, const Brush& inside,
                                const Brush& below) const {
  RectF rect(m_layoutRect.X, m_layoutRect.Y - (REAL)scrollY, m_layoutRect.Width, m_layoutRect.Height);
  const GraphicsPath& glyph = cache.GlyphPath(m_strText, EditorScale(m_dScale), CharacterStyle(*this),
                                              SizeF(m_layoutRect.Width, m_layoutRect.Height));
  if (glyph.GetPointCount()) {
    // The cached outline lies at the origin and serves other characters too, so a clone is moved
    // and the cached path stays as it is.
    std::unique_ptr<GraphicsPath> placed(glyph.Clone());
    Matrix move(1, 0, 0, 1, rect.X, rect.Y);
    placed->Transform(&move);
    graphics.FillPath(m_nInsideCaptionBox ? &inside : &below, placed.get());
  }
  if (m_nSelected) {
    // Painted after the glyph, so the selection alpha must let the text show through.
    SolidBrush selection(Color(CharacterArgb(m_crSelection, (BYTE)m_nSelectionAlpha)));
    graphics.FillRectangle(&selection, rect);
  }
}

void CCharacterInfo::Draw(CDC* dc, int offsetY) {
  HDC hdc = dc->GetSafeHdc();
  Graphics graphics(hdc);
  graphics.SetTextRenderingHint(TextRenderingHintAntiAlias);
  LOGFONTW lf = CompactLogFont();
  Font font(hdc, &lf);
  RectF rect((REAL)m_box.left, (REAL)(m_box.top - offsetY), (REAL)(m_box.right - m_box.left),
             (REAL)(m_box.bottom - m_box.top));
  StringFormat format = DrawFormat();
  COLORREF colour = m_nDimmed ? GetSkinColorCaptionTextDimmed() : GetSkinColorCaptionText();
  SolidBrush brush(Color(CharacterArgb(colour)));
  graphics.DrawString(m_strText, -1, &font, rect, &format, &brush);
}
