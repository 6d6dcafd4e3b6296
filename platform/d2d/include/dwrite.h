// Text formats and layouts of the software renderer, on Pango: the font, size, weight and style
// of a format; a layout's line breaking within a box, its metrics and underlined ranges.
#pragma once

#include <Unknwn.h>

// Declares the text interfaces and the values that configure them. A factory from
// DWriteCreateFactory creates a text format, which carries font and alignment settings, and then a
// layout from a string, that format and a box size. The layout can be adjusted afterwards and
// measured with GetMetrics. Objects come back through out parameters as COM references that the
// caller releases.
typedef enum DWRITE_FACTORY_TYPE { DWRITE_FACTORY_TYPE_SHARED = 0, DWRITE_FACTORY_TYPE_ISOLATED = 1 } DWRITE_FACTORY_TYPE;
// The numbers lie on the usual font weight scale, where 400 is regular and 700 is bold, so they
// compare in order of heaviness.
typedef enum DWRITE_FONT_WEIGHT {
  DWRITE_FONT_WEIGHT_THIN = 100,
  DWRITE_FONT_WEIGHT_LIGHT = 300,
  DWRITE_FONT_WEIGHT_NORMAL = 400,
  DWRITE_FONT_WEIGHT_MEDIUM = 500,
  DWRITE_FONT_WEIGHT_SEMI_BOLD = 600,
  DWRITE_FONT_WEIGHT_BOLD = 700,
  DWRITE_FONT_WEIGHT_BLACK = 900
} DWRITE_FONT_WEIGHT;
typedef enum DWRITE_FONT_STYLE {
  DWRITE_FONT_STYLE_NORMAL = 0,
  DWRITE_FONT_STYLE_OBLIQUE = 1,
  DWRITE_FONT_STYLE_ITALIC = 2
} DWRITE_FONT_STYLE;
typedef enum DWRITE_FONT_STRETCH { DWRITE_FONT_STRETCH_UNDEFINED = 0, DWRITE_FONT_STRETCH_NORMAL = 5 } DWRITE_FONT_STRETCH;
// Leading and trailing follow the reading direction: leading is the left edge for left-to-right
// text and the right edge for right-to-left text.
typedef enum DWRITE_TEXT_ALIGNMENT {
  DWRITE_TEXT_ALIGNMENT_LEADING = 0,
  DWRITE_TEXT_ALIGNMENT_TRAILING = 1,
  DWRITE_TEXT_ALIGNMENT_CENTER = 2,
  DWRITE_TEXT_ALIGNMENT_JUSTIFIED = 3
} DWRITE_TEXT_ALIGNMENT;
// Places the text block vertically in the layout box for horizontal text: near is the top edge and
// far the bottom. It therefore depends on the maximum height.
typedef enum DWRITE_PARAGRAPH_ALIGNMENT {
  DWRITE_PARAGRAPH_ALIGNMENT_NEAR = 0,
  DWRITE_PARAGRAPH_ALIGNMENT_FAR = 1,
  DWRITE_PARAGRAPH_ALIGNMENT_CENTER = 2
} DWRITE_PARAGRAPH_ALIGNMENT;
typedef enum DWRITE_WORD_WRAPPING { DWRITE_WORD_WRAPPING_WRAP = 0, DWRITE_WORD_WRAPPING_NO_WRAP = 1 } DWRITE_WORD_WRAPPING;

// Holds a start and a count, not a start and an end: positions 3 to 7 inclusive are {3, 5}.
typedef struct DWRITE_TEXT_RANGE {
  UINT32 startPosition;
  UINT32 length;
} DWRITE_TEXT_RANGE;

// The left and top values are relative to the layout box. Width leaves out trailing spaces, so
// code that places a caret after a typed space needs widthIncludingTrailingWhitespace instead. The
// layoutWidth and layoutHeight fields describe the box, not the text.
typedef struct DWRITE_TEXT_METRICS {
  FLOAT left;
  FLOAT top;
  FLOAT width;
  FLOAT widthIncludingTrailingWhitespace;
  FLOAT height;
  FLOAT layoutWidth;
  FLOAT layoutHeight;
  UINT32 maxBidiReorderingDepth;
  UINT32 lineCount;
} DWRITE_TEXT_METRICS;

struct IDWriteFontCollection : IUnknown {};

// The font size, weight and style have getters but no setters, so changing one of them means
// creating another format.
struct IDWriteTextFormat : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE SetTextAlignment(DWRITE_TEXT_ALIGNMENT textAlignment) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetParagraphAlignment(DWRITE_PARAGRAPH_ALIGNMENT paragraphAlignment) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetWordWrapping(DWRITE_WORD_WRAPPING wordWrapping) = 0;
  virtual DWRITE_TEXT_ALIGNMENT STDMETHODCALLTYPE GetTextAlignment() = 0;
  virtual DWRITE_PARAGRAPH_ALIGNMENT STDMETHODCALLTYPE GetParagraphAlignment() = 0;
  virtual DWRITE_WORD_WRAPPING STDMETHODCALLTYPE GetWordWrapping() = 0;
  virtual FLOAT STDMETHODCALLTYPE GetFontSize() = 0;
  virtual DWRITE_FONT_WEIGHT STDMETHODCALLTYPE GetFontWeight() = 0;
  virtual DWRITE_FONT_STYLE STDMETHODCALLTYPE GetFontStyle() = 0;
};

// Inherits the format's methods, so alignment and wrapping are set on a layout through the same
// calls, and a layout can be passed where a format is expected.
struct IDWriteTextLayout : IDWriteTextFormat {
  virtual HRESULT STDMETHODCALLTYPE SetMaxWidth(FLOAT maxWidth) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetMaxHeight(FLOAT maxHeight) = 0;
  virtual FLOAT STDMETHODCALLTYPE GetMaxWidth() = 0;
  virtual FLOAT STDMETHODCALLTYPE GetMaxHeight() = 0;
  // The flag applies to the given range alone, so underlining two separate words takes two calls.
  virtual HRESULT STDMETHODCALLTYPE SetUnderline(BOOL hasUnderline, DWRITE_TEXT_RANGE textRange) = 0;
  // The result depends on the box and the wrapping mode, so read it again after changing either; a
  // narrower box can raise lineCount and height.
  virtual HRESULT STDMETHODCALLTYPE GetMetrics(DWRITE_TEXT_METRICS* textMetrics) = 0;
};

struct IDWriteFactory : IUnknown {
  // The size is in device-independent pixels of 1/96 inch, not points: 12 points correspond to 16.
  virtual HRESULT STDMETHODCALLTYPE CreateTextFormat(const WCHAR* fontFamilyName, IDWriteFontCollection* fontCollection,
                                                     DWRITE_FONT_WEIGHT fontWeight, DWRITE_FONT_STYLE fontStyle,
                                                     DWRITE_FONT_STRETCH fontStretch, FLOAT fontSize,
                                                     const WCHAR* localeName, IDWriteTextFormat** textFormat) = 0;
  // The length is passed separately, so a part of a longer string can be laid out without copying
  // it.
  virtual HRESULT STDMETHODCALLTYPE CreateTextLayout(const WCHAR* string, UINT32 stringLength,
                                                     IDWriteTextFormat* textFormat, FLOAT maxWidth, FLOAT maxHeight,
                                                     IDWriteTextLayout** textLayout) = 0;
};

ORVANE_COM_IID(IDWriteFontCollection, 0xe76720df, 0x0c55, 0x1062, 0x67, 0x84, 0x15, 0x45, 0x6c, 0x8b, 0xef, 0x24)
ORVANE_COM_IID(IDWriteTextFormat, 0x17fc3197, 0x4845, 0x1f1c, 0xe2, 0x88, 0x50, 0x17, 0x99, 0x75, 0x5e, 0xee)
ORVANE_COM_IID(IDWriteTextLayout, 0xb56c8a80, 0x9cc5, 0xbbee, 0xf9, 0xd3, 0x6b, 0xaa, 0x4f, 0xd0, 0x9a, 0xeb)
ORVANE_COM_IID(IDWriteFactory, 0x823816bf, 0x0ca1, 0x25b2, 0xa2, 0x32, 0xdb, 0xb3, 0xe4, 0x5c, 0xa2, 0x77)

HRESULT WINAPI DWriteCreateFactory(DWRITE_FACTORY_TYPE factoryType, REFIID iid, IUnknown** factory);
