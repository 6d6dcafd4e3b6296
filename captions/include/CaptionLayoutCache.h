// CCaptionLayoutCache: the editor fonts and character measurements of a caption text, made once
// and reused by every layout and paint while the caption style's family and size and the canvas
// stay the same. Fonts are kept per scale and style, measurements per scale, style and character.
#pragma once

#include <map>
#include <memory>
#include <tuple>

#include "AfxString.h"
#include "gdiplus.h"
#include "windows.h"

class CCaptionLayoutCache {
 public:
  CCaptionLayoutCache() = default;
  // A copy starts empty (it is made again where the copy is laid out); an assigned one keeps what
  // it holds, which depends on the style alone.
  CCaptionLayoutCache(const CCaptionLayoutCache&) {}
  CCaptionLayoutCache& operator=(const CCaptionLayoutCache&) { return *this; }

  // Reads the caption style's family and size and the canvas size; forgets every font and
  // measurement made for other values.
  void Prepare();

  int GetCanvasWidth() const { return m_nCanvasWidth; }
  int GetCanvasHeight() const { return m_nCanvasHeight; }
  int GetFontSize() const { return m_nFontSize; }

  // The editor font for a scale (of 1 or more) and GDI+ style bits: the style's size / scale.
  const Gdiplus::Font& EditorFont(double scale, INT style);
  // Width and height of a character in its editor font; nothing when the font cannot be made.
  Gdiplus::SizeF MeasureEditor(HDC hdc, const CString& text, double scale, INT style);
  // Height of "A" in the style's font at full size (an empty paragraph's line).
  double LineHeight(HDC hdc);
  // The outlines of a character in its editor font, centred in a box at (0, 0) as drawn text is;
  // empty when the font cannot be made.
  const Gdiplus::GraphicsPath& GlyphPath(const CString& text, double scale, INT style, const Gdiplus::SizeF& box);

 private:
  typedef std::tuple<double, INT> FontKey;
  typedef std::tuple<double, INT, std::u16string> MeasureKey;
  CString m_strFontName;
  int m_nFontSize = -1;
  int m_nCanvasWidth = -1;
  int m_nCanvasHeight = -1;
  bool m_bPrepared = false;
  Gdiplus::FontFamily m_family;
  std::map<FontKey, Gdiplus::Font> m_fonts;
  std::map<MeasureKey, Gdiplus::SizeF> m_sizes;
  typedef std::tuple<double, INT, std::u16string, Gdiplus::REAL, Gdiplus::REAL> GlyphKey;
  std::map<GlyphKey, std::shared_ptr<const Gdiplus::GraphicsPath>> m_glyphs;
  double m_dLineHeight = -1;
};
