// Font families, collections, fonts and string formats of the GDI+ stand-in.
#include <algorithm>
#include <cctype>
#include <cstring>

#include "GdipTextEngine.h"
#include "Utf.h"

namespace Gdiplus {

namespace {

// Both sides of each family name comparison pass through here, which makes matching
// case-insensitive. It works on single UTF-8 bytes, and the cast to unsigned char is needed
// because tolower is undefined for negative values other than EOF.
std::string FontLower(std::string s) {
  for (auto& c : s) c = (char)std::tolower((unsigned char)c);
  return s;
}

// Windows faces the Parts name, drawn with the families the set-up installs (as GDI does).
const char* FontSubstitute(const std::string& lower) {
  // The face column must stay in lower case: the lookup is an exact comparison against an already
  // lowered name.
  static const struct {
    const char* face;
    const char* family;
  } table[] = {{"tahoma", "DejaVu Sans"},          {"ms shell dlg", "DejaVu Sans"},   {"ms shell dlg 2", "DejaVu Sans"},
               {"segoe ui", "DejaVu Sans"},        {"verdana", "DejaVu Sans"},        {"ms sans serif", "DejaVu Sans"},
               {"microsoft sans serif", "DejaVu Sans"}, {"system", "DejaVu Sans"},   {"century gothic", "DejaVu Sans"},
               {"arial", "Liberation Sans"},       {"helvetica", "Liberation Sans"},  {"times new roman", "Liberation Serif"},
               {"courier new", "Liberation Mono"}, {"consolas", "DejaVu Sans Mono"}, {"courier", "Liberation Mono"}};
  for (auto& t : table)
    if (lower == t.face) return t.family;
  return nullptr;
}

// The substituted faces a Windows system lists among its installed families, as it spells them.
const char* const kListedFaces[] = {"Arial",     "Consolas",        "Courier New",          "Microsoft Sans Serif",
                                    "Segoe UI",  "Tahoma",          "Times New Roman",      "Verdana"};

}  // namespace

// ---------------------------------------------------------------------------------------------
// Families and collections

FontFamily::FontFamily() {}

// With a collection, only its own entries can match. Without one, an installed family wins over
// the substitution table, so a real Arial is used when present, and otherwise "Arial" is drawn
// with Liberation Sans.
FontFamily::FontFamily(const WCHAR* name, const FontCollection* collection) {
  std::u16string wanted = name ? std::u16string(name) : std::u16string();
  std::string lower = FontLower(Utf16ToUtf8(wanted));
  const std::vector<std::string>& installed = GpInstalledFamilies();
  if (collection) {
    for (const FontFamily& f : collection->families_)
      if (FontLower(Utf16ToUtf8(f.name_)) == lower) {
        *this = f;
        return;
      }
  } else {
    for (const std::string& f : installed)
      if (FontLower(f) == lower) {
        name_ = Utf8ToUtf16(f);
        engineName_ = f;
        return;
      }
    if (const char* sub = FontSubstitute(lower)) {
      // The caller's spelling is kept as the reported name while the engine gets the substitute:
      // "ARIAL" stays "ARIAL" but draws as Liberation Sans. A match among the installed families
      // takes the installed spelling instead.
      name_ = wanted;
      engineName_ = sub;
      return;
    }
  }
  status_ = FontFamilyNotFound;
}

namespace {
const FontFamily* GenericFamily(const char16_t* face) {
  // Leaked on purpose: handed out for the life of the process.
  return new FontFamily(face);
}
}  // namespace

// The static is set on the first call and the same object is returned from then on, so callers
// share it and must not delete it.
const FontFamily* FontFamily::GenericSansSerif() {
  static const FontFamily* f = GenericFamily(u"Microsoft Sans Serif");
  return f;
}
const FontFamily* FontFamily::GenericSerif() {
  static const FontFamily* f = GenericFamily(u"Times New Roman");
  return f;
}
const FontFamily* FontFamily::GenericMonospace() {
  static const FontFamily* f = GenericFamily(u"Courier New");
  return f;
}

// Names longer than LF_FACESIZE - 1 units are cut so that the terminator fits. The buffer is
// filled even for a family that was not found, and the returned status tells the two cases apart.
Status FontFamily::GetFamilyName(WCHAR name[LF_FACESIZE], LANGID) const {
  if (!name) return InvalidParameter;
  size_t n = std::min<size_t>(name_.size(), LF_FACESIZE - 1);
  std::memcpy(name, name_.data(), n * sizeof(WCHAR));
  name[n] = 0;
  return status_;
}

BOOL FontFamily::IsStyleAvailable(INT) const { return IsAvailable(); }

// numFound receives the number copied, not the number held: asking for 3 out of 10 families yields
// 3.
Status FontCollection::GetFamilies(INT numSought, FontFamily* gpfamilies, INT* numFound) const {
  if (numSought < 0 || !gpfamilies || !numFound) return InvalidParameter;
  INT n = std::min<INT>(numSought, (INT)families_.size());
  for (INT i = 0; i < n; ++i) gpfamilies[i] = families_[(size_t)i];
  *numFound = n;
  return Ok;
}

InstalledFontCollection::InstalledFontCollection() {
  const std::vector<std::string>& installed = GpInstalledFamilies();
  std::vector<std::pair<std::string, std::string>> listed;  // name, engine family
  for (const std::string& name : installed) listed.push_back({name, name});
  // The Windows faces the Parts name are installed there: they are listed under their own names
  // when the family drawing them is installed and no family of that name is.
  for (const char* face : kListedFaces) {
    std::string lower = FontLower(face);
    const char* sub = FontSubstitute(lower);
    bool real = false, drawn = false;
    for (const std::string& name : installed) {
      real = real || FontLower(name) == lower;
      // A face without a table entry has a null sub and can never count as drawn, which also keeps
      // a null pointer out of the string built below.
      drawn = drawn || (sub && FontLower(name) == FontLower(sub));
    }
    if (!real && drawn) listed.push_back({face, sub});
  }
  // Sorting on lowered names keeps capitals from affecting the order of the list.
  std::sort(listed.begin(), listed.end(), [](const auto& a, const auto& b) { return FontLower(a.first) < FontLower(b.first); });
  for (const auto& [name, engine] : listed) {
    FontFamily f;
    f.name_ = Utf8ToUtf16(name);
    f.engineName_ = engine;
    families_.push_back(f);
  }
}

// ---------------------------------------------------------------------------------------------
// Fonts

Font::Font(const FontFamily* family, REAL emSize, INT style, Unit unit) : size_(emSize), style_(style), unit_(unit) {
  // The family is judged before the size and unit, so an unavailable family with a bad size
  // reports FontFamilyNotFound. Writing the test as !(emSize > 0) also rejects NaN. On failure
  // family_ keeps its default value.
  if (!family || !family->IsAvailable())
    status_ = family ? FontFamilyNotFound : InvalidParameter;
  else if (!(emSize > 0) || unit == UnitDisplay || unit < UnitWorld || unit > UnitMillimeter)
    status_ = InvalidParameter;
  else
    family_ = *family;
}

Font::Font(const WCHAR* familyName, REAL emSize, INT style, Unit unit, const FontCollection* collection)
    : size_(emSize), style_(style), unit_(unit) {
  // An unknown name fails with FontFamilyNotFound here; only the LOGFONT route falls back to a
  // default face.
  FontFamily family(familyName, collection);
  *this = Font(&family, emSize, style, unit);
}

Font::Font(HDC, const LOGFONTW* logfont) {
  if (!logfont) {
    status_ = InvalidParameter;
    return;
  }
  FromLogFont(*logfont);
}

Font::Font(HDC hdc) : Font(hdc, (HFONT)GetCurrentObject(hdc, OBJ_FONT)) {}

Font::Font(HDC, HFONT hfont) {
  LOGFONTW lf;
  if (!hfont || GetObjectW(hfont, sizeof lf, &lf) != (int)sizeof lf) {
    status_ = InvalidParameter;
    return;
  }
  FromLogFont(lf);
}

void Font::FromLogFont(const LOGFONTW& lf) {
  // A face name may fill the whole array with no terminator, so the search is bounded by
  // LF_FACESIZE.
  std::u16string face(lf.lfFaceName, std::find(lf.lfFaceName, lf.lfFaceName + LF_FACESIZE, u'\0'));
  FontFamily family(face.c_str());
  // GDI falls back to another face where GDI+ refuses; keep drawing in the default face.
  if (!family.IsAvailable()) family = FontFamily(u"Tahoma");
  // Family and style must be set before the size, because a positive height is converted with the
  // line spacing of that face and style.
  family_ = family;
  unit_ = UnitWorld;
  style_ = (lf.lfWeight >= FW_SEMIBOLD ? FontStyleBold : 0) | (lf.lfItalic ? FontStyleItalic : 0) |
           (lf.lfUnderline ? FontStyleUnderline : 0) | (lf.lfStrikeOut ? FontStyleStrikeout : 0);
  // A negative height is the em size itself: -16 gives 16. A positive one is divided by the
  // spacing, so 20 with a spacing of 1.25 also gives 16. Zero is treated as a cell height of 16.
  if (lf.lfHeight < 0)
    size_ = -(REAL)lf.lfHeight;  // negated as a float: -INT_MIN has no int
  else  // a cell height: the em is the cell less the internal leading
    size_ = (REAL)(lf.lfHeight ? lf.lfHeight : 16) / GpLineSpacingPerEm(family_.EngineName(), style_);
}

Status Font::GetFamily(FontFamily* family) const {
  if (!family) return InvalidParameter;
  *family = family_;
  return status_;
}

// Physical units are converted at a fixed 96 dpi: 12 points become 16 pixels. World and pixel
// sizes pass through unchanged.
REAL Font::PixelSize() const {
  switch (unit_) {
    case UnitPoint: return size_ * 96.0f / 72.0f;
    case UnitInch: return size_ * 96.0f;
    case UnitDocument: return size_ * 96.0f / 300.0f;
    case UnitMillimeter: return size_ * 96.0f / 25.4f;
    default: return size_;
  }
}

// World and pixel fonts ignore dpi, while physical units scale with it: 12 points at 192 dpi give
// 16 * 192 / 96 = 32 before line spacing is applied.
REAL Font::GetHeight(REAL dpi) const {
  if (status_ != Ok) return 0;
  REAL px = unit_ == UnitWorld || unit_ == UnitPixel ? size_ : PixelSize() * dpi / 96.0f;
  return px * GpLineSpacingPerEm(family_.EngineName(), style_);
}

REAL Font::GetHeight(const Graphics* graphics) const { return GetHeight(graphics ? graphics->GetDpiY() : 96.0f); }

Status Font::GetLogFontW(const Graphics*, LOGFONTW* lf) const {
  if (!lf) return InvalidParameter;
  std::memset(lf, 0, sizeof *lf);
  // The height is rounded to the nearest pixel and negated to mark it as an em size: 10 points are
  // 13.33 pixels and give -13. FromLogFont then reads it back without dividing by the line
  // spacing.
  lf->lfHeight = -(LONG)(PixelSize() + 0.5f);
  lf->lfWeight = (style_ & FontStyleBold) ? FW_BOLD : FW_NORMAL;
  lf->lfItalic = (style_ & FontStyleItalic) ? 1 : 0;
  lf->lfUnderline = (style_ & FontStyleUnderline) ? 1 : 0;
  lf->lfStrikeOut = (style_ & FontStyleStrikeout) ? 1 : 0;
  lf->lfCharSet = DEFAULT_CHARSET;
  // This writes the reported name, not the engine's, so a substituted face goes through the same
  // lookup again when the LOGFONT is turned back into a font.
  family_.GetFamilyName(lf->lfFaceName);
  return status_;
}

// ---------------------------------------------------------------------------------------------
// String formats

StringFormat::StringFormat(INT formatFlags, LANGID) : flags_(formatFlags) {}

// A null format leaves the member defaults in place.
StringFormat::StringFormat(const StringFormat* format) {
  if (format) *this = *format;
}

const StringFormat* StringFormat::GenericDefault() {
  static const StringFormat* f = new StringFormat(0, 0);
  return f;
}

// The lambda runs once, so the object is fully set up before any caller sees it. It is shared and
// const; copy it to change settings.
const StringFormat* StringFormat::GenericTypographic() {
  static const StringFormat* f = [] {
    auto* s = new StringFormat(StringFormatFlagsNoFitBlackBox | StringFormatFlagsLineLimit | StringFormatFlagsNoClip);
    s->trimming_ = StringTrimmingNone;
    s->typographic_ = true;
    return s;
  }();
  return f;
}

Status StringFormat::SetAlignment(StringAlignment align) {
  if (align < StringAlignmentNear || align > StringAlignmentFar) return InvalidParameter;
  align_ = align;
  return Ok;
}

Status StringFormat::SetLineAlignment(StringAlignment align) {
  if (align < StringAlignmentNear || align > StringAlignmentFar) return InvalidParameter;
  lineAlign_ = align;
  return Ok;
}

Status StringFormat::SetMeasurableCharacterRanges(INT rangeCount, const CharacterRange* ranges) {
  // GDI+ measures at most 32 ranges at once.
  if (rangeCount < 0 || rangeCount > 32 || (rangeCount && !ranges)) return InvalidParameter;
  // Each call replaces the earlier ranges, and a count of zero clears them, even with a null
  // pointer.
  ranges_.assign(ranges, ranges + rangeCount);
  return Ok;
}

}  // namespace Gdiplus
