/*
 * Keeps the fonts, text sizes and glyph outlines of the caption editor, so that each is made once
 * per scale and style and then reused. Prepare compares the current style and canvas with those
 * last used and empties the cache when they differ.
 */
#include "CaptionLayoutCache.h"

#include "CaptionServices.h"
#include "CharacterInfo.h"

using namespace Gdiplus;

void CCaptionLayoutCache::Prepare() {
  CString name = GetCaptionStyleFontName();
  int size = GetCaptionStyleFontSize();
  int width = 0, height = 0;
  GetCaptionCanvasSize(width, height);
  if (m_bPrepared && name == m_strFontName && size == m_nFontSize && width == m_nCanvasWidth &&
      height == m_nCanvasHeight)
    return;
  m_strFontName = name;
  m_nFontSize = size;
  m_nCanvasWidth = width;
  m_nCanvasHeight = height;
  m_bPrepared = true;
  // Clearing ends the fonts and paths handed out by reference, so Prepare must not run while a
  // caller still uses one.
  m_family = FontFamily(m_strFontName);
  m_fonts.clear();
  m_sizes.clear();
  m_glyphs.clear();
  // A negative height marks the line height as not yet measured.
  m_dLineHeight = -1;
}

const Font& CCaptionLayoutCache::EditorFont(double scale, INT style) {
  if (!m_bPrepared) Prepare();
  FontKey key(scale, style);
  auto it = m_fonts.find(key);
  if (it == m_fonts.end())
    it = m_fonts.emplace(key, Font(&m_family, (REAL)(m_nFontSize / scale), style, UnitPixel)).first;
  return it->second;
}

SizeF CCaptionLayoutCache::MeasureEditor(HDC hdc, const CString& text, double scale, INT style) {
  MeasureKey key(scale, style, std::u16string(text.GetString(), (size_t)text.GetLength()));
  auto it = m_sizes.find(key);
  if (it != m_sizes.end()) return it->second;
  const Font& font = EditorFont(scale, style);
  Graphics graphics(hdc);
  graphics.SetTextRenderingHint(TextRenderingHintAntiAlias);
  StringFormat format = CCharacterInfo::MeasuringFormat();
  RectF bounds;
  graphics.MeasureString(text, text.GetLength(), &font, RectF(0, 0, 0, 0), &format, &bounds);
  SizeF size(bounds.Width, bounds.Height);
  m_sizes.emplace(std::move(key), size);
  return size;
}

double CCaptionLayoutCache::LineHeight(HDC hdc) {
  if (!m_bPrepared) Prepare();
  if (m_dLineHeight >= 0) return m_dLineHeight;
  Graphics graphics(hdc);
  // Measured at the unscaled font size, so one value per style is enough.
  Font font(&m_family, (REAL)m_nFontSize, FontStyleRegular, UnitPixel);
  StringFormat format = CCharacterInfo::MeasuringFormat();
  RectF bounds;
  graphics.MeasureString(u"A", 1, &font, RectF(0, 0, 0, 0), &format, &bounds);
  m_dLineHeight = bounds.Height;
  return m_dLineHeight;
}

const GraphicsPath& CCaptionLayoutCache::GlyphPath(const CString& text, double scale, INT style, const SizeF& box) {
  // The box size belongs to the key because the drawing format centres the glyphs in it. The path
  // starts at the origin, so the caller has to move it into place.
  GlyphKey key(scale, style, std::u16string(text.GetString(), (size_t)text.GetLength()), box.Width, box.Height);
  auto it = m_glyphs.find(key);
  if (it != m_glyphs.end()) return *it->second;
  const Font& font = EditorFont(scale, style);
  auto path = std::make_shared<GraphicsPath>(FillModeWinding);
  // Without a usable font an empty path is stored, and drawing it fills nothing.
  if (font.IsAvailable()) {
    FontFamily family;
    font.GetFamily(&family);
    StringFormat format = CCharacterInfo::DrawFormat();
    path->AddString(text, -1, &family, style, font.GetSize(), RectF(0, 0, box.Width, box.Height), &format);
  }
  return *m_glyphs.emplace(std::move(key), std::move(path)).first->second;
}
