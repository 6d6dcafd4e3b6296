// CCharacterInfo: one character of a caption text (one UTF-16 unit) with its bold, italic and
// underline attributes, its selection state and the results of the two layouts: a floating-point
// rectangle for the full-size editor and a whole-pixel box for the compact library view.
// Measured and drawn with GDI+: full size in the current caption style, compact in small Tahoma.
#pragma once

#include "AfxString.h"
#include "gdiplus.h"
#include "windows.h"

class CCaptionLayoutCache;
class CDC;

class CCharacterInfo {
 public:
  CCharacterInfo() = default;
  // Copies what a character value carries (attributes, text, layout rectangle, selected flag); the
  // rest takes the defaults.
  static CCharacterInfo* CopyOf(const CCharacterInfo& value);
  virtual ~CCharacterInfo() = default;

  void SetText(const CString& text) { m_strText = text; }
  const CString& GetText() const { return m_strText; }
  int IsBold() const { return m_nBold; }
  void SetBold(int bold) { m_nBold = bold; }
  int IsItalic() const { return m_nItalic; }
  void SetItalic(int italic) { m_nItalic = italic; }
  int IsUnderline() const { return m_nUnderline; }
  void SetUnderline(int underline) { m_nUnderline = underline; }
  int IsSelected() const { return m_nSelected; }
  void SetSelected(int selected) { m_nSelected = selected; }
  const Gdiplus::RectF& GetLayoutRect() const { return m_layoutRect; }
  void SetLayoutRect(const Gdiplus::RectF& rect) { m_layoutRect = rect; }
  const RECT& GetBox() const { return m_box; }
  int IsInsideCaptionBox() const { return m_nInsideCaptionBox; }
  double GetScale() const { return m_dScale; }
  void SetScale(double scale) { m_dScale = scale; }
  int IsDimmed() const { return m_nDimmed; }
  void SetDimmed(int dimmed) { m_nDimmed = dimmed; }
  bool IsSpace() const { return m_strText == u" "; }

  // Places the character at (x, y) for the editor, on the next line when it passes 80 % of the
  // canvas width; x becomes where the next character starts, y this character's top. Fonts and
  // sizes come from the cache, prepared for the current style.
  void Layout(HDC hdc, double& x, double& y, RECT area, CCaptionLayoutCache& cache);
  // Places the character for the compact view at (x, y) from the area's top-left corner; returns
  // the box's bottom.
  int LayoutCompact(HDC hdc, int& x, int& y, RECT area, const LOGFONTW* font);
  // Fills the character's glyphs in its editor font, moved up by the scroll offset, with the
  // brush of text inside or below the caption box, then its selection over them. The graphics
  // fills as drawn text does (antialiased, pixel offset half).
  void DrawStyled(Gdiplus::Graphics& graphics, int scrollY, CCaptionLayoutCache& cache, const Gdiplus::Brush& inside,
                  const Gdiplus::Brush& below) const;
  void Draw(CDC* dc, int offsetY);

  // The compact view's font: Tahoma, 14 pixels at 96 dpi.
  static LOGFONTW CompactLogFont();
  // The measuring format: typographic, counting trailing spaces.
  static Gdiplus::StringFormat MeasuringFormat();
  // The drawing format: centred in the character's box, not clipped to it.
  static Gdiplus::StringFormat DrawFormat();
  // The editor's font for a style: the caption style's family and size / scale.
  static double EditorScale(double scale) { return scale > 0 ? scale : 1.0; }

 private:
  int m_nBold = 0;
  int m_nItalic = 0;
  int m_nUnderline = 0;
  CString m_strText;
  int m_nSelected = 0;
  COLORREF m_crSelection = RGB(249, 194, 3);
  int m_nSelectionAlpha = 59;
  RECT m_box = {0, 0, 0, 0};
  int m_nInsideCaptionBox = 1;
  double m_dScale = 1.0;
  int m_nDimmed = 0;
  Gdiplus::RectF m_layoutRect;
};
