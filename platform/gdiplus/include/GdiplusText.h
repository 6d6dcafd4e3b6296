// Text classes of the GDI+ stand-in: font families and collections, fonts and string formats.
// Included by gdiplus.h (before Graphics); measured and drawn through Pango on Cairo.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace Gdiplus {

class Graphics;
class FontCollection;

enum FontStyle {
  FontStyleRegular = 0,
  FontStyleBold = 1,
  FontStyleItalic = 2,
  FontStyleBoldItalic = 3,
  FontStyleUnderline = 4,
  FontStyleStrikeout = 8,
};

enum TextRenderingHint {
  TextRenderingHintSystemDefault = 0,
  TextRenderingHintSingleBitPerPixelGridFit = 1,
  TextRenderingHintSingleBitPerPixel = 2,
  TextRenderingHintAntiAliasGridFit = 3,
  TextRenderingHintAntiAlias = 4,
  TextRenderingHintClearTypeGridFit = 5,
};

enum StringFormatFlags {
  StringFormatFlagsDirectionRightToLeft = 0x0001,
  StringFormatFlagsDirectionVertical = 0x0002,
  StringFormatFlagsNoFitBlackBox = 0x0004,
  StringFormatFlagsDisplayFormatControl = 0x0020,
  StringFormatFlagsNoFontFallback = 0x0400,
  StringFormatFlagsMeasureTrailingSpaces = 0x0800,
  StringFormatFlagsNoWrap = 0x1000,
  StringFormatFlagsLineLimit = 0x2000,
  StringFormatFlagsNoClip = 0x4000,
};

enum StringAlignment { StringAlignmentNear = 0, StringAlignmentCenter = 1, StringAlignmentFar = 2 };

enum StringTrimming {
  StringTrimmingNone = 0,
  StringTrimmingCharacter = 1,
  StringTrimmingWord = 2,
  StringTrimmingEllipsisCharacter = 3,
  StringTrimmingEllipsisWord = 4,
  StringTrimmingEllipsisPath = 5,
};

class FontFamily {
 public:
  FontFamily();
  // FontFamilyNotFound unless the name is an installed family (any letter case) or a Windows face
  // that the text engine substitutes (Tahoma, Arial, ...).
  FontFamily(const WCHAR* name, const FontCollection* fontCollection = nullptr);
  FontFamily(const FontFamily&) = default;
  FontFamily& operator=(const FontFamily&) = default;
  ~FontFamily() = default;

  static const FontFamily* GenericSansSerif();
  static const FontFamily* GenericSerif();
  static const FontFamily* GenericMonospace();

  FontFamily* Clone() const { return new FontFamily(*this); }
  // The name, cut to LF_FACESIZE - 1 characters and terminated.
  Status GetFamilyName(WCHAR name[LF_FACESIZE], LANGID language = 0) const;
  BOOL IsAvailable() const { return !name_.empty() && status_ == Ok; }
  BOOL IsStyleAvailable(INT style) const;
  Status GetLastStatus() const { return status_; }

  // The name handed to the text engine (the substitute of a Windows face).
  const std::u16string& Name() const { return name_; }
  const std::string& EngineName() const { return engineName_; }

 private:
  friend class FontCollection;
  friend class InstalledFontCollection;
  std::u16string name_;
  std::string engineName_;
  Status status_ = Ok;
};

class FontCollection {
 public:
  FontCollection() = default;
  virtual ~FontCollection() = default;
  FontCollection(const FontCollection&) = delete;
  FontCollection& operator=(const FontCollection&) = delete;
  INT GetFamilyCount() const { return (INT)families_.size(); }
  // Copies up to numSought families in the collection's order.
  Status GetFamilies(INT numSought, FontFamily* gpfamilies, INT* numFound) const;
  Status GetLastStatus() const { return Ok; }

 protected:
  friend class FontFamily;
  std::vector<FontFamily> families_;
};

// The families fontconfig knows, sorted by name (letter case ignored), each once.
class InstalledFontCollection : public FontCollection {
 public:
  InstalledFontCollection();
};

class Font {
 public:
  Font(const FontFamily* family, REAL emSize, INT style = FontStyleRegular, Unit unit = UnitPoint);
  Font(const WCHAR* familyName, REAL emSize, INT style = FontStyleRegular, Unit unit = UnitPoint,
       const FontCollection* fontCollection = nullptr);
  // From a LOGFONT as GDI reads it (lfHeight < 0 the em height, > 0 the cell height, 0 a 16-pixel
  // cell); the font is in world units.
  Font(HDC hdc, const LOGFONTW* logfont);
  // The font selected into the DC.
  Font(HDC hdc);
  Font(HDC hdc, HFONT hfont);
  Font(const Font&) = default;
  Font& operator=(const Font&) = default;
  ~Font() = default;

  Font* Clone() const { return new Font(*this); }
  Status GetLastStatus() const { return status_; }
  BOOL IsAvailable() const { return status_ == Ok; }
  Status GetFamily(FontFamily* family) const;
  REAL GetSize() const { return size_; }
  INT GetStyle() const { return style_; }
  Unit GetUnit() const { return unit_; }
  // Line spacing in the graphics' page units (pixels here) or at a resolution.
  REAL GetHeight(const Graphics* graphics) const;
  REAL GetHeight(REAL dpi) const;
  Status GetLogFontW(const Graphics* graphics, LOGFONTW* logfont) const;

  // The em height in device pixels at 96 dpi.
  REAL PixelSize() const;

 private:
  void FromLogFont(const LOGFONTW& lf);
  FontFamily family_;
  REAL size_ = 0;
  INT style_ = FontStyleRegular;
  Unit unit_ = UnitPoint;
  Status status_ = Ok;
};

struct CharacterRange {
  CharacterRange() : First(0), Length(0) {}
  CharacterRange(INT first, INT length) : First(first), Length(length) {}
  INT First, Length;
};

class StringFormat {
 public:
  StringFormat(INT formatFlags = 0, LANGID language = 0);
  StringFormat(const StringFormat* format);
  StringFormat(const StringFormat&) = default;
  StringFormat& operator=(const StringFormat&) = default;
  ~StringFormat() = default;

  // Shared objects owned by the stand-in; Clone them before changing anything.
  static const StringFormat* GenericDefault();
  static const StringFormat* GenericTypographic();

  StringFormat* Clone() const { return new StringFormat(*this); }
  Status SetFormatFlags(INT flags) {
    flags_ = flags;
    return Ok;
  }
  INT GetFormatFlags() const { return flags_; }
  Status SetAlignment(StringAlignment align);
  StringAlignment GetAlignment() const { return align_; }
  Status SetLineAlignment(StringAlignment align);
  StringAlignment GetLineAlignment() const { return lineAlign_; }
  Status SetTrimming(StringTrimming trimming) {
    trimming_ = trimming;
    return Ok;
  }
  StringTrimming GetTrimming() const { return trimming_; }
  Status SetMeasurableCharacterRanges(INT rangeCount, const CharacterRange* ranges);
  INT GetMeasurableCharacterRangeCount() const { return (INT)ranges_.size(); }
  Status GetLastStatus() const { return Ok; }

  // Typographic formats add no padding around the text; copies keep the kind.
  bool IsTypographic() const { return typographic_; }
  const std::vector<CharacterRange>& Ranges() const { return ranges_; }

 private:
  INT flags_ = 0;
  StringAlignment align_ = StringAlignmentNear;
  StringAlignment lineAlign_ = StringAlignmentNear;
  StringTrimming trimming_ = StringTrimmingCharacter;
  bool typographic_ = false;
  std::vector<CharacterRange> ranges_;
};

}  // namespace Gdiplus
