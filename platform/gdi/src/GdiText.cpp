// Text through Pango and fontconfig: font resolution, metrics, measuring and drawing. Glyphs are
// drawn without antialiasing unless the font asks for ANTIALIASED_QUALITY or ClearType quality
// (then grey antialiasing); kerning and ligatures are off so widths add up per character, as GDI's do.
#include <pango/pangocairo.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "GdiShapes.h"
#include "Utf.h"

// Measures and draws text with Pango and Cairo behind the GDI text calls. The public functions
// check their arguments, take GdiTextLock and resolve the DC's font, whose results at scale 1 are
// kept in the font object. Width, Advances and RenderText then work in device pixels and go to the
// layout engine only when the caches, keyed by font, scale and text, have no entry. TextRun and
// DrawTextCore place the runs, fill backgrounds and blend glyph masks into the target. The lock
// guards engine, caches and font results, and is not recursive, so the internal helpers expect it
// to be held.
CGdiFont::~CGdiFont() {
  if (m_desc) pango_font_description_free(m_desc);
}

std::mutex& GdiTextLock() {
  // Allocated once and not freed, so the lock stays usable while other static objects are
  // destroyed at exit.
  static std::mutex* m = new std::mutex;
  return *m;
}

namespace {

// One font map with two contexts that differ in antialiasing and hinting; ContextFor picks one by
// the font's quality.
struct TextEngine {
  PangoFontMap* map = nullptr;
  PangoContext* aliased = nullptr;
  PangoContext* grey = nullptr;
};

PangoContext* MakeContext(PangoFontMap* map, cairo_antialias_t aa) {
  PangoContext* ctx = pango_font_map_create_context(map);
  cairo_font_options_t* o = cairo_font_options_create();
  cairo_font_options_set_antialias(o, aa);
  cairo_font_options_set_hint_style(o, aa == CAIRO_ANTIALIAS_NONE ? CAIRO_HINT_STYLE_FULL : CAIRO_HINT_STYLE_SLIGHT);
  // Hinted metrics together with rounded glyph positions give whole-pixel advances, so widths can
  // be added up as integers.
  cairo_font_options_set_hint_metrics(o, CAIRO_HINT_METRICS_ON);
  pango_cairo_context_set_font_options(ctx, o);
  // Pango keeps its own copy of the options, so they can be released here.
  cairo_font_options_destroy(o);
  pango_cairo_context_set_resolution(ctx, 96);
  pango_context_set_round_glyph_positions(ctx, TRUE);
  return ctx;
}

TextEngine& Engine() {
  static TextEngine* e = [] {
    auto* t = new TextEngine;
    t->map = pango_cairo_font_map_new();
    t->aliased = MakeContext(t->map, CAIRO_ANTIALIAS_NONE);
    t->grey = MakeContext(t->map, CAIRO_ANTIALIAS_GRAY);
    return t;
  }();
  return *e;
}

// Windows face names to the installed families that stand in for them.
std::string FamilyFor(const std::u16string& face, BYTE pitchAndFamily) {
  std::string f = Utf16ToUtf8(face);
  std::string lower = f;
  // The cast to unsigned char is required: bytes of a UTF-8 name above 127 may be negative as
  // char, which tolower does not accept.
  for (auto& c : lower) c = (char)std::tolower((unsigned char)c);
  static const struct {
    const char* name;
    const char* family;
  } map[] = {{"tahoma", "DejaVu Sans"},         {"ms shell dlg", "DejaVu Sans"},  {"ms shell dlg 2", "DejaVu Sans"},
             {"segoe ui", "DejaVu Sans"},       {"verdana", "DejaVu Sans"},       {"ms sans serif", "DejaVu Sans"},
             {"microsoft sans serif", "DejaVu Sans"}, {"system", "DejaVu Sans"},  {"century gothic", "DejaVu Sans"},
             {"arial", "Liberation Sans"},      {"helvetica", "Liberation Sans"}, {"times new roman", "Liberation Serif"},
             {"courier new", "Liberation Mono"}, {"consolas", "DejaVu Sans Mono"}, {"courier", "Liberation Mono"}};
  for (auto& m : map)
    if (lower == m.name) return m.family;
  // Unknown names are passed on with a fallback family, as in "Foo,DejaVu Sans", so Pango can
  // still use an installed font of that name.
  if (!f.empty()) return f + ",DejaVu Sans";
  // Without a face name the family bits decide; the low two bits hold the pitch and count only
  // when no serif or monospaced family is asked for.
  switch (pitchAndFamily & 0xF0) {
    case FF_ROMAN: return "Liberation Serif";
    case FF_MODERN: return "Liberation Mono";
    default: return (pitchAndFamily & 3) == FIXED_PITCH ? "Liberation Mono" : "DejaVu Sans";
  }
}

// Used both to choose the context and to set Cairo's mode when drawing, so that measuring and
// drawing agree.
bool Antialiased(const LOGFONTW& lf) {
  return lf.lfQuality == ANTIALIASED_QUALITY || lf.lfQuality == CLEARTYPE_QUALITY ||
         lf.lfQuality == CLEARTYPE_NATURAL_QUALITY;
}

PangoContext* ContextFor(const LOGFONTW& lf) { return Antialiased(lf) ? Engine().grey : Engine().aliased; }

// The caller owns the returned description and must free it or store it in an object that does.
PangoFontDescription* Describe(const LOGFONTW& lf, double em) {
  PangoFontDescription* d = pango_font_description_new();
  // The search is bounded because a face name may fill the whole array without a terminator.
  std::u16string face(lf.lfFaceName, std::find(lf.lfFaceName, lf.lfFaceName + LF_FACESIZE, u'\0'));
  pango_font_description_set_family(d, FamilyFor(face, lf.lfPitchAndFamily).c_str());
  // Zero means "no preference" and becomes 400; other weights are held to 100-1000.
  int weight = lf.lfWeight <= 0 ? 400 : std::clamp((int)lf.lfWeight, 100, 1000);
  pango_font_description_set_weight(d, (PangoWeight)weight);
  pango_font_description_set_style(d, lf.lfItalic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
  // An absolute size is in device units, so the context's resolution does not scale it again.
  // Pango counts 1024 units per pixel: an em of 12.5 is passed as 12800.
  pango_font_description_set_absolute_size(d, em * PANGO_SCALE);
  return d;
}

struct Metrics {
  int ascent, descent, lineGap, aveWidth;
};

Metrics MeasureFont(PangoContext* ctx, PangoFontDescription* d) {
  PangoFontMetrics* m = pango_context_get_metrics(ctx, d, pango_language_from_string("en"));
  Metrics r;
  // Ascent and descent are rounded up, so that a fraction of a pixel is not cut from the cell.
  r.ascent = (int)std::ceil(pango_font_metrics_get_ascent(m) / (double)PANGO_SCALE);
  r.descent = (int)std::ceil(pango_font_metrics_get_descent(m) / (double)PANGO_SCALE);
  int height = (int)std::ceil(pango_font_metrics_get_height(m) / (double)PANGO_SCALE);
  // The gap is whatever the line height has beyond ascent and descent; a font that reports no
  // height gets 0.
  r.lineGap = std::max(0, height - r.ascent - r.descent);
  r.aveWidth = (int)std::lround(pango_font_metrics_get_approximate_char_width(m) / (double)PANGO_SCALE);
  pango_font_metrics_unref(m);
  return r;
}

// This is the logical width, the sum of the advances, not the extent of the ink. Callers still
// have to apply xScale.
int LayoutWidth(PangoLayout* l) {
  PangoRectangle logical;
  pango_layout_get_pixel_extents(l, nullptr, &logical);
  return logical.width;
}

// Resolves a font for a device scale (pixels per logical unit); caches the unscaled case.
struct Resolved {
  PangoFontDescription* desc = nullptr;  // owned by the font when cached
  TEXTMETRICW tm = {};
  // Set when the description was made for this object alone, at a scale other than 1; the
  // destructor then frees it.
  bool owned = false;
  // Horizontal stretch that comes from lfWidth. Layouts are made unstretched, so each measured
  // width must be multiplied by it.
  double xScale = 1;
  double scale = 1;  // device pixels per logical unit the font was resolved at
  LOGFONTW log = {};
  mutable std::string key;  // FontKey's, made on first use
  ~Resolved() {
    if (owned && desc) pango_font_description_free(desc);
  }
};

// Everything a layout of this font depends on: the LOGFONT (its face name cut at its end) and the
// scale, as bytes.
const std::string& FontKey(const Resolved& f) {
  if (!f.key.empty()) return f.key;
  LOGFONTW log = f.log;
  const size_t face = std::find(log.lfFaceName, log.lfFaceName + LF_FACESIZE, u'\0') - log.lfFaceName;
  // Characters after the terminator can differ between otherwise equal fonts; clearing them lets
  // such fonts share cache entries.
  std::fill(log.lfFaceName + face, log.lfFaceName + LF_FACESIZE, u'\0');
  f.key.assign(reinterpret_cast<const char*>(&log), sizeof log);
  // The same LOGFONT at scale 1 and 1.5 has different pixels, so the scale is part of the key.
  f.key.append(reinterpret_cast<const char*>(&f.scale), sizeof f.scale);
  return f.key;
}

// Measurements, shapes and drawn masks of recent texts. A paint draws the same labels as the one
// before it, so these spare the layout engine its work; every entry is what the engine gave for
// the same font, scale and text, so the pixels stay the same. Only the text lock's holder uses them.
struct TextShape {
  PangoRectangle ink{}, logical{};
  int baseline = 0;
};
struct TextMask {
  // One coverage byte per pixel, in rows of stride bytes, which can be more than the mask's width.
  std::vector<BYTE> bits;
  int stride = 0;
};
struct TextCaches {
  static constexpr size_t kMaxEntries = 4096, kMaxMaskBytes = 16u << 20;
  std::unordered_map<std::string, int> widths;                 // device pixels, without extra spacing
  std::unordered_map<std::string, std::vector<int>> advances;  // MeasureAdvances' positions
  std::unordered_map<std::string, TextShape> shapes;
  std::unordered_map<std::string, TextMask> masks;
  // Total size of the stored masks. It must change together with the map, or the byte limit stops
  // matching what is held.
  size_t maskBytes = 0;
  template <class Map>
  static void Bound(Map& map) {
    // A full cache is emptied as a whole. That invalidates its iterators, so call this before
    // emplacing and do not use an older iterator afterwards.
    if (map.size() >= kMaxEntries) map.clear();
  }
  void BoundMasks(size_t adding) {
    // A mask bigger than the byte limit is still stored, after the clear, and the next new mask
    // then empties the cache again.
    if (masks.size() < kMaxEntries && maskBytes + adding <= kMaxMaskBytes) return;
    masks.clear();
    maskBytes = 0;
  }
};

TextCaches& Caches() {
  static TextCaches* caches = new TextCaches;
  return *caches;
}

std::string TextKeyOf(const Resolved& f, std::u16string_view text) {
  // The font part has a fixed length, so the text bytes appended to it cannot be mistaken for font
  // bytes.
  std::string key = FontKey(f);
  key.append(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(char16_t));
  return key;
}

// Font heights and widths are held to the largest surface side: no glyph larger can be seen whole,
// and the sizes of text measured with them stay within int.
constexpr double kMaxFontPixels = 16384;

// A measure in pixels, held within int's range.
int TextPixels(double v) {
  // NaN is the one value not equal to itself; it is turned into 0 because rounding it to an
  // integer has no defined result.
  if (!(v == v)) return 0;
  // The bound is 2^30, about half of int's range, which leaves room to add an offset to the
  // result.
  return (int)std::lround(std::clamp(v, -1073741824.0, 1073741824.0));
}

// Works out the em size, the metrics and the horizontal stretch for one LOGFONT at one scale. A
// negative lfHeight is the em itself; a positive one is the height of the cell, so the em has to
// be found by measuring. The caller takes over the description returned in descOut.
void ResolveInto(const LOGFONTW& lf, double scale, PangoFontDescription** descOut, TEXTMETRICW* tmOut, double* xScaleOut) {
  PangoContext* ctx = ContextFor(lf);
  double requested = std::min(std::fabs((double)lf.lfHeight) * scale, kMaxFontPixels);
  double em;
  if (lf.lfHeight < 0) {
    em = requested;
  } else {
    // Positive heights give the cell (ascent + descent); find the em that fills it.
    PangoFontDescription* probe = Describe(lf, 1000);
    Metrics m = MeasureFont(ctx, probe);
    pango_font_description_free(probe);
    // A height of 0 asks for the default, a cell of 16 logical units.
    double cell = lf.lfHeight == 0 ? 16 * scale : requested;
    // Cell height grows in proportion to the em, so one probe at 1000 is enough. If the probe's
    // ascent and descent add up to 1164, a 16 pixel cell needs an em of 16 * 1000 / 1164, about
    // 13.7.
    em = cell * 1000.0 / std::max(1, m.ascent + m.descent);
  }
  if (em < 1) em = 1;
  PangoFontDescription* d = Describe(lf, em);
  Metrics m = MeasureFont(ctx, d);
  TEXTMETRICW tm = {};
  int target = lf.lfHeight > 0 ? (int)std::lround(requested) : 0;
  // Hinting and rounding can miss the requested cell by a pixel, and the descent absorbs the
  // difference. For a request of 16 with ascent 13 and descent 4 the descent becomes 3, so
  // tmHeight is exactly what was asked for.
  if (target > 0 && m.ascent + m.descent != target) m.descent = std::max(0, target - m.ascent);
  tm.tmAscent = m.ascent;
  tm.tmDescent = m.descent;
  tm.tmHeight = m.ascent + m.descent;
  tm.tmInternalLeading = std::max(0, tm.tmHeight - (int)std::lround(em));
  tm.tmExternalLeading = m.lineGap;
  tm.tmAveCharWidth = std::max(1, m.aveWidth);
  // A width narrows or widens the glyphs so the average character is that wide.
  double xScale = 1;
  if (lf.lfWidth != 0) {
    const double width = std::min(std::fabs((double)lf.lfWidth) * scale, kMaxFontPixels);
    // Must use the natural average width, before the next line replaces it: a requested width of
    // 10 against a natural 8 gives a stretch of 1.25.
    xScale = width / tm.tmAveCharWidth;
    tm.tmAveCharWidth = std::max(1L, std::lround(width));
  }
  *xScaleOut = xScale;
  {
    PangoLayout* l = pango_layout_new(ctx);
    pango_layout_set_font_description(l, d);
    pango_layout_set_text(l, "W", -1);
    // The width of "W" stands for the widest character, and the result is not allowed below the
    // average width.
    tm.tmMaxCharWidth = std::max((int)tm.tmAveCharWidth, TextPixels(LayoutWidth(l) * xScale));
    g_object_unref(l);
  }
  tm.tmWeight = lf.lfWeight <= 0 ? FW_NORMAL : lf.lfWeight;
  tm.tmOverhang = 0;
  tm.tmDigitizedAspectX = GdiDpi();
  tm.tmDigitizedAspectY = GdiDpi();
  tm.tmFirstChar = 0x20;
  tm.tmLastChar = 0xFFFC;
  tm.tmDefaultChar = 0x1F;
  tm.tmBreakChar = 0x20;
  tm.tmItalic = lf.lfItalic ? 1 : 0;
  tm.tmUnderlined = lf.lfUnderline ? 1 : 0;
  tm.tmStruckOut = lf.lfStrikeOut ? 1 : 0;
  // Taken from the pitch the caller asked for, not from the font that was found.
  bool fixed = (lf.lfPitchAndFamily & 3) == FIXED_PITCH;
  // TMPF_FIXED_PITCH set means a variable-pitch font.
  tm.tmPitchAndFamily = (BYTE)((fixed ? 0 : TMPF_FIXED_PITCH) | TMPF_VECTOR | TMPF_TRUETYPE |
                               ((lf.lfPitchAndFamily & 0xF0) ? (lf.lfPitchAndFamily & 0xF0) : FF_SWISS));
  tm.tmCharSet = lf.lfCharSet == DEFAULT_CHARSET ? ANSI_CHARSET : lf.lfCharSet;
  *descOut = d;
  *tmOut = tm;
}

// The DC's font resolved at its mapping scale. Call with the text lock held.
void Resolve(const CGdiDC& dc, Resolved& out) {
  std::shared_ptr<CGdiFont> font = dc.m_state.font;
  // A DC without a selected font uses the stock system font.
  if (!font) font = GdiLookup<CGdiFont>(GetStockObject(SYSTEM_FONT));
  out.log = font->m_log;
  // The vertical scale alone sizes the font; character widths follow from it.
  double scale = dc.ScaleY();
  out.scale = scale;
  if (scale == 1.0) {
    // Measured once per font object and kept there; CGdiFont's destructor frees the description.
    if (!font->m_resolved) {
      ResolveInto(font->m_log, 1.0, &font->m_desc, &font->m_metrics, &font->m_xScale);
      font->m_resolved = true;
    }
    // Borrowed from the font, so the result must not be used after that font is gone.
    out.desc = font->m_desc;
    out.tm = font->m_metrics;
    out.xScale = font->m_xScale;
    out.owned = false;
    return;
  }
  // At other scales nothing is stored in the font, so the measuring is repeated on each call and
  // the description belongs to out.
  ResolveInto(font->m_log, scale, &out.desc, &out.tm, &out.xScale);
  out.owned = true;
}

// The caller must release the returned layout with g_object_unref.
PangoLayout* MakeLayout(const Resolved& f, const std::string& utf8) {
  PangoLayout* l = pango_layout_new(ContextFor(f.log));
  pango_layout_set_font_description(l, f.desc);
  PangoAttrList* attrs = pango_attr_list_new();
  // With kerning and ligatures off, a character's advance does not depend on its neighbours
  // through those features.
  pango_attr_list_insert(attrs, pango_attr_font_features_new("kern 0, liga 0, clig 0"));
  if (f.log.lfUnderline) pango_attr_list_insert(attrs, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
  if (f.log.lfStrikeOut) pango_attr_list_insert(attrs, pango_attr_strikethrough_new(TRUE));
  pango_layout_set_attributes(l, attrs);
  // The layout holds its own reference to the list, so this one can be dropped.
  pango_attr_list_unref(attrs);
  pango_layout_set_single_paragraph_mode(l, TRUE);
  pango_layout_set_text(l, utf8.data(), (int)utf8.size());
  return l;
}

std::vector<int> MeasureAdvances(const Resolved& f, std::u16string_view text);

// Pen positions before each UTF-16 unit and after the last (size n + 1), in device pixels.
std::vector<int> Advances(const Resolved& f, std::u16string_view text, int extra) {
  // Empty text still yields one entry, 0, so callers may use pos.back() without a test.
  std::vector<int> pos(text.size() + 1, 0);
  if (text.empty()) return pos;
  TextCaches& caches = Caches();
  const std::string key = TextKeyOf(f, text);
  auto found = caches.advances.find(key);
  if (found == caches.advances.end()) {
    TextCaches::Bound(caches.advances);
    found = caches.advances.emplace(key, MeasureAdvances(f, text)).first;
  }
  // The extra spacing is added outside the cache, so one entry serves each spacing: with 2 extra
  // pixels, position 3 moves by 6.
  for (size_t i = 0; i < pos.size(); ++i) pos[i] = found->second[i] + extra * (int)i;
  // Keep positions monotonic (bidirectional runs are laid out left to right here).
  for (size_t i = 1; i < pos.size(); ++i) pos[i] = std::max(pos[i], pos[i - 1]);
  return pos;
}

// The layout engine's pen positions before each UTF-16 unit and after the last, without extra
// spacing and not yet made monotonic.
std::vector<int> MeasureAdvances(const Resolved& f, std::u16string_view text) {
  std::vector<int> pos(text.size() + 1, 0);
  std::string utf8;
  // Pango indexes text by UTF-8 byte while callers count UTF-16 units; this table translates. For
  // "a", a surrogate pair and "b" it holds 0, 1, 1, 5, 6.
  std::vector<int> byteAt(text.size() + 1, 0);
  for (size_t i = 0; i < text.size(); ++i) {
    byteAt[i] = (int)utf8.size();
    char16_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size()) {
      utf8 += Utf16ToUtf8(text.substr(i, 2));
      // Both halves of a pair point at the same character, so the position between them equals the
      // one before it.
      byteAt[i + 1] = byteAt[i];
      ++i;
    } else {
      utf8 += Utf16ToUtf8(text.substr(i, 1));
    }
  }
  byteAt[text.size()] = (int)utf8.size();
  PangoLayout* l = MakeLayout(f, utf8);
  for (size_t i = 0; i < text.size(); ++i) {
    PangoRectangle r;
    pango_layout_index_to_pos(l, byteAt[i], &r);
    // A right-to-left character is reported with a negative width, so the smaller of its two edges
    // is the left one.
    pos[i] = TextPixels(std::min(r.x, r.x + r.width) * f.xScale / PANGO_SCALE);
  }
  pos[text.size()] = TextPixels(LayoutWidth(l) * f.xScale);
  g_object_unref(l);
  return pos;
}

// The extra spacing is added once per UTF-16 unit, the last one included. Widths have a cache of
// their own, so a plain width query does not compute the position of each character.
int Width(const Resolved& f, std::u16string_view text, int extra) {
  if (text.empty()) return 0;
  TextCaches& caches = Caches();
  const std::string key = TextKeyOf(f, text);
  auto found = caches.widths.find(key);
  if (found == caches.widths.end()) {
    TextCaches::Bound(caches.widths);
    PangoLayout* l = MakeLayout(f, Utf16ToUtf8(text));
    found = caches.widths.emplace(key, TextPixels(LayoutWidth(l) * f.xScale)).first;
    g_object_unref(l);
  }
  return found->second + extra * (int)text.size();
}

// Renders text with its cell's top-left at (x, y) in target pixels, clipped to clip.
void RenderText(CGdiDC& dc, const Resolved& f, std::u16string_view text, int x, int y, const CRegion& clip) {
  if (text.empty()) return;
  CPixelView v = dc.Target();
  if (!v.Valid()) return;
  TextCaches& caches = Caches();
  const std::string key = TextKeyOf(f, text);
  // Created only when the shape or the mask is missing from its cache. Each way out of the
  // function has to release it if it was made.
  PangoLayout* l = nullptr;
  auto shaped = caches.shapes.find(key);
  if (shaped == caches.shapes.end()) {
    TextCaches::Bound(caches.shapes);
    l = MakeLayout(f, Utf16ToUtf8(text));
    TextShape shape;
    pango_layout_get_pixel_extents(l, &shape.ink, &shape.logical);
    shape.baseline = pango_layout_get_baseline(l) / PANGO_SCALE;
    shaped = caches.shapes.emplace(key, shape).first;
  }
  const PangoRectangle ink = shaped->second.ink, logical = shaped->second.logical;
  double xs = f.xScale;
  // Ink can start left of the origin or end past the logical width, as slanted glyphs do, so the
  // box covers both extents plus a pixel on each side for rounding.
  int left = TextPixels(std::floor(std::min(ink.x, 0) * xs)) - 1;
  int right = TextPixels(std::ceil(std::max(ink.x + ink.width, logical.width) * xs)) + 1;
  int ascent = f.tm.tmAscent;
  int baseline = shaped->second.baseline;
  // Converts from the layout's own baseline to the cell's, which sits at tmAscent. With ink.y 2,
  // baseline 14 and ascent 13 the ink starts at row 1, and the cell's own top, less a pixel,
  // decides.
  int top = std::min(0, ink.y - baseline + ascent) - 1;
  int bottom = std::max((int)f.tm.tmHeight, ink.y + ink.height - baseline + ascent) + 1;
  RECT box = {x + left, y + top, x + right, y + bottom};
  CRegion area = CRegion::Combine(CRegion(box), clip, RGN_AND);
  // Text that is wholly clipped away costs no drawing, but a layout made above still has to be
  // released.
  if (area.Empty()) {
    if (l) g_object_unref(l);
    return;
  }
  RECT ab = area.Box();
  int w = ab.right - ab.left, h = ab.bottom - ab.top;
  // The mask is drawn for the text's offset in the painted box and the box's size.
  const int offset[4] = {x - ab.left, y + ascent - ab.top, w, h};
  const std::string maskKey = key + std::string(reinterpret_cast<const char*>(offset), sizeof offset);
  auto drawn = caches.masks.find(maskKey);
  if (drawn == caches.masks.end()) {
    // The shape may have come from the cache, in which case no layout exists yet.
    if (!l) l = MakeLayout(f, Utf16ToUtf8(text));
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, w, h);
    cairo_t* cr = cairo_create(surface);
    cairo_set_antialias(cr, Antialiased(f.log) ? CAIRO_ANTIALIAS_GRAY : CAIRO_ANTIALIAS_NONE);
    cairo_translate(cr, offset[0], offset[1]);
    // Scaling comes after the translation, so the stretch widens the glyphs but leaves the offset
    // in pixels.
    if (xs != 1) cairo_scale(cr, xs, 1);
    cairo_move_to(cr, 0, 0);
    PangoLayoutLine* line = pango_layout_get_line_readonly(l, 0);
    if (line) pango_cairo_show_layout_line(cr, line);
    cairo_destroy(cr);
    // Cairo requires a flush before the surface memory is read directly.
    cairo_surface_flush(surface);
    TextMask made;
    made.stride = cairo_image_surface_get_stride(surface);
    const BYTE* bits = cairo_image_surface_get_data(surface);
    // Copied because the surface and its memory are destroyed just below.
    made.bits.assign(bits, bits + (size_t)made.stride * h);
    cairo_surface_destroy(surface);
    // May clear the map and reset the byte count, so it has to run before the new mask is counted
    // and inserted.
    caches.BoundMasks(made.bits.size());
    caches.maskBytes += made.bits.size();
    drawn = caches.masks.emplace(maskKey, std::move(made)).first;
  }
  if (l) g_object_unref(l);
  const BYTE* m = drawn->second.bits.data();
  int stride = drawn->second.stride;
  DWORD color = PixelFromColorRef(dc.ResolveColor(dc.m_state.textColor), 0);
  std::vector<DWORD> row;
  for (const RECT& rc : area.Rects()) {
    int n = rc.right - rc.left;
    row.resize(n);
    for (int yy = rc.top; yy < rc.bottom; ++yy) {
      // The mask starts at the corner of the area's box, so the target position is taken relative
      // to ab.
      const BYTE* mr = m + (size_t)(yy - ab.top) * stride + (rc.left - ab.left);
      bool any = false;
      // Rows without ink are skipped, which saves reading and writing the target.
      for (int i = 0; i < n && !any; ++i) any = mr[i] != 0;
      if (!any) continue;
      v.ReadRow(rc.left, yy, n, row.data());
      for (int i = 0; i < n; ++i) {
        DWORD c = mr[i];
        if (!c) continue;
        if (c == 255) {
          row[i] = color;
          continue;
        }
        DWORD out = 0;
        for (int ch = 0; ch < 4; ++ch) {
          DWORD t = (color >> (8 * ch)) & 0xFF, d = (row[i] >> (8 * ch)) & 0xFF;
          // Weighted average with the coverage c out of 255. The next line divides by 255 with
          // rounding: for t = 200, d = 100 and c = 128, mix is 38300 and the result is 150.
          DWORD mix = t * c + d * (255 - c);
          out |= ((mix + 128 + ((mix + 128) >> 8)) >> 8) << (8 * ch);
        }
        row[i] = out;
      }
      v.WriteRow(rc.left, yy, n, row.data());
    }
  }
}

std::u16string_view View(LPCWSTR s, int c) {
  if (!s) return {};
  // A negative count means that the text ends at its terminator.
  if (c < 0) {
    size_t n = 0;
    while (s[n]) ++n;
    return std::u16string_view(s, n);
  }
  return std::u16string_view(s, (size_t)c);
}

void FillTarget(CGdiDC& dc, const RECT& target, COLORREF color, const CRegion* limit) {
  CGdiBrush b;
  b.m_style = BS_SOLID;
  b.m_color = color;
  int rop = dc.m_state.rop2;
  // Text backgrounds and underlines replace the pixels whatever ROP the DC has set, so the mode is
  // switched for the fill and then put back.
  dc.m_state.rop2 = R2_COPYPEN;
  GdiPaintRegion(dc, limit ? CRegion::Combine(CRegion(target), *limit, RGN_AND) : CRegion(target), b);
  dc.m_state.rop2 = rop;
}

// Device rectangle of a logical one, in target pixels.
RECT TargetRect(const CGdiDC& dc, const RECT& r) {
  RECT d = dc.ToDeviceRect(r);
  d.left += dc.m_origin.x;
  d.right += dc.m_origin.x;
  d.top += dc.m_origin.y;
  d.bottom += dc.m_origin.y;
  return d;
}

// Draws one run: the core of ExtTextOutW with the text lock held.
BOOL TextRun(CGdiDC& dc, int x, int y, UINT options, const RECT* lprect, std::u16string_view text, const INT* lpDx) {
  Resolved f;
  Resolve(dc, f);
  UINT align = dc.m_state.textAlign;
  // With TA_UPDATECP the text starts at the DC's current position, and x and y are ignored.
  POINT ref = (align & TA_UPDATECP) ? dc.m_state.curPos : POINT{x, y};
  POINT d = dc.ToDevice(ref.x, ref.y);
  int extra = (int)std::lround(dc.m_state.textCharExtra * dc.ScaleX());
  std::vector<int> pos;
  if (lpDx) {
    pos.assign(text.size() + 1, 0);
    // The caller's distances replace both the font's advances and the extra spacing. Each is
    // rounded before it is added: 3 and 3 at scale 1.5 give positions 0, 5 and 10.
    for (size_t i = 0; i < text.size(); ++i) pos[i + 1] = pos[i] + (int)std::lround(lpDx[i] * dc.ScaleX());
  } else {
    pos = Advances(f, text, extra);
  }
  int width = pos.back();
  int ox = d.x + dc.m_origin.x, oy = d.y + dc.m_origin.y;
  // TA_CENTER contains the bit of TA_RIGHT, so the masked value has to be compared as a whole and
  // not bit by bit.
  switch (align & TA_CENTER) {
    case TA_RIGHT: ox -= width; break;
    case TA_CENTER: ox -= width / 2; break;
    default: break;
  }
  // TA_BASELINE likewise contains the bit of TA_BOTTOM and must be tested first, in full.
  if ((align & TA_BASELINE) == TA_BASELINE) oy -= f.tm.tmAscent;
  else if (align & TA_BOTTOM) oy -= f.tm.tmHeight;
  CRegion clip = dc.Clip();
  if (lprect && (options & ETO_CLIPPED)) clip = CRegion::Combine(clip, CRegion(TargetRect(dc, *lprect)), RGN_AND);
  // The caller's opaque rectangle takes the place of the background fill behind the text, even in
  // OPAQUE mode.
  if (lprect && (options & ETO_OPAQUE)) FillTarget(dc, TargetRect(dc, *lprect), dc.m_state.bkColor, &clip);
  else if (dc.m_state.bkMode == OPAQUE && !text.empty())
    FillTarget(dc, RECT{ox, oy, ox + width, oy + f.tm.tmHeight}, dc.m_state.bkColor, &clip);
  if (lpDx) {
    for (size_t i = 0; i < text.size(); ++i) {
      // A surrogate pair is drawn as one character. The distance given for its second half still
      // counts towards the characters that follow.
      size_t n = (text[i] >= 0xD800 && text[i] <= 0xDBFF && i + 1 < text.size()) ? 2 : 1;
      RenderText(dc, f, text.substr(i, n), ox + pos[i], oy, clip);
      i += n - 1;
    }
  } else {
    RenderText(dc, f, text, ox, oy, clip);
  }
  if (align & TA_UPDATECP) {
    // The current position moves to the end of the text, which for right-aligned text is its left
    // end; for centred text it stays where it was.
    POINT end = dc.ToLogical(d.x + ((align & TA_CENTER) == TA_RIGHT ? -width : width), d.y);
    dc.m_state.curPos.x = (align & TA_CENTER) == TA_CENTER ? dc.m_state.curPos.x : end.x;
  }
  return TRUE;
}

// ---- DrawText ---------------------------------------------------------------------------------

struct Line {
  std::u16string text;
  int prefix = -1;  // index of the underlined character
};

// Returns the text unchanged if it fits, and otherwise shortens it around "...". Measuring and
// cutting are done in UTF-16 units and device pixels.
std::u16string Ellipsize(const Resolved& f, const std::u16string& s, int maxWidth, UINT format) {
  static const std::u16string dots = u"...";
  if (Width(f, s, 0) <= maxWidth) return s;
  if (format & DT_PATH_ELLIPSIS) {
    size_t sep = s.find_last_of(u"\\/");
    if (sep != std::u16string::npos) {
      std::u16string tail = s.substr(sep);
      std::u16string head = s.substr(0, sep);
      // Drops characters from the end of the head until it fits: C:\docs\file.txt is tried as
      // C:\docs...\file.txt, then C:\doc...\file.txt, and so on. The loop form lets the unsigned k
      // reach 0, where only the dots and the tail remain.
      for (size_t k = head.size() + 1; k-- > 0;) {
        std::u16string c = head.substr(0, k) + dots + tail;
        if (Width(f, c, 0) <= maxWidth) return c;
      }
      // Not even the last element fits: end-truncate it.
      std::u16string t = dots + tail;
      std::vector<int> pos = Advances(f, t, 0);
      // Cuts the tail from its end but stops at the dots, which are kept even if they are too wide
      // themselves.
      size_t k = t.size();
      while (k > dots.size() && pos[k] > maxWidth) --k;
      return t.substr(0, k);
    }
  }
  std::vector<int> pos = Advances(f, s, 0);
  int dotsWidth = Width(f, dots, 0);
  size_t k = s.size();
  while (k > 0 && pos[k] + dotsWidth > maxWidth) --k;
  // Avoids leaving half of a surrogate pair in front of the dots.
  if (k > 0 && s[k - 1] >= 0xD800 && s[k - 1] <= 0xDBFF) --k;
  return s.substr(0, k) + dots;
}

// Splits a paragraph into lines no wider than maxWidth at spaces; long words stay whole unless
// breakWords (edit-control behaviour) is set.
void WrapParagraph(const Resolved& f, const std::u16string& para, int maxWidth, bool breakWords, std::vector<std::u16string>& out) {
  if (para.empty()) {
    // An empty paragraph still yields a line, so blank lines keep their height.
    out.push_back(para);
    return;
  }
  std::vector<int> pos = Advances(f, para, 0);
  size_t start = 0;
  while (start < para.size()) {
    size_t end = start;
    size_t lastBreak = std::u16string::npos;
    // The paragraph is measured once and a candidate line's width is the difference of two
    // positions. With 10 pixels per character and a width of 50, "one two" stops at end = 5 with
    // the last break at 3, which gives "one" and "two".
    while (end < para.size() && pos[end + 1] - pos[start] <= maxWidth) {
      if (para[end] == u' ') lastBreak = end;
      ++end;
    }
    if (end >= para.size()) {
      out.push_back(para.substr(start));
      break;
    }
    // The space that no longer fits is still a valid place to break, so a word that exactly fills
    // the line stays on it.
    if (para[end] == u' ') lastBreak = end;
    size_t cut;
    if (lastBreak != std::u16string::npos && lastBreak > start) {
      cut = lastBreak;
    } else if (breakWords) {
      // Takes at least one character, even if it is wider than the line; otherwise the loop would
      // not advance.
      cut = std::max(end, start + 1);
    } else {
      // A word that is too long runs on to the next space and sticks out of the box.
      cut = para.find(u' ', start);
      if (cut == std::u16string::npos) cut = para.size();
    }
    std::u16string piece = para.substr(start, cut - start);
    while (!piece.empty() && piece.back() == u' ') piece.pop_back();
    out.push_back(piece);
    // The blanks at the break belong to neither line. Skipping them also moves start forward when
    // the cut was at start itself.
    start = cut;
    while (start < para.size() && para[start] == u' ') ++start;
  }
}

std::u16string ExpandTabs(const Resolved& f, const std::u16string& s, int tabWidth) {
  if (s.find(u'\t') == std::u16string::npos || tabWidth <= 0) return s;
  std::u16string out;
  for (char16_t c : s) {
    if (c != u'\t') {
      out += c;
      continue;
    }
    int w = Width(f, out, 0);
    // The stop strictly after the current width: with stops every 40 pixels, a width of 50 goes to
    // 80, and so does one of exactly 40.
    int next = (w / tabWidth + 1) * tabWidth;
    // At least 1, so that the loop below ends even if a space measures as zero. It stops before it
    // would pass the tab stop, so the text may end up slightly short of it.
    int space = std::max(1, Width(f, u" ", 0));
    while (Width(f, out, 0) + space <= next) out += u' ';
  }
  return out;
}

// Lays the text out in steps whose order matters: strip the prefix marks, split and wrap into
// lines, shorten with ellipses, then measure or draw. Works in device pixels; only rc and the
// returned height are logical. With DT_CALCRECT it changes rc and draws nothing.
int DrawTextCore(CGdiDC& dc, std::u16string_view input, RECT& rc, UINT format, LPWSTR modify, int tabChars) {
  Resolved f;
  Resolve(dc, f);
  RECT dr = dc.ToDeviceRect(rc);
  int boxWidth = dr.right - dr.left;
  int lineHeight = f.tm.tmHeight + ((format & DT_EXTERNALLEADING) ? f.tm.tmExternalLeading : 0);
  // Prefix characters.
  std::u16string text;
  int prefixAt = -1;
  bool prefixes = !(format & DT_NOPREFIX);
  for (size_t i = 0; i < input.size(); ++i) {
    // "&&" gives a literal ampersand, a single one marks the next character, and one at the end is
    // dropped. If there are several marks the last one wins. The index refers to the text after
    // the marks are removed.
    if (prefixes && input[i] == u'&') {
      if (i + 1 < input.size() && input[i + 1] == u'&') {
        text += u'&';
        ++i;
      } else if (i + 1 < input.size()) {
        prefixAt = (int)text.size();
      }
      continue;
    }
    text += input[i];
  }
  int tabWidth = (format & DT_EXPANDTABS) ? f.tm.tmAveCharWidth * (tabChars > 0 ? tabChars : 8) : 0;
  std::vector<Line> lines;
  if (format & DT_SINGLELINE) {
    Line l;
    for (char16_t c : text)
      if (c != u'\r' && c != u'\n') l.text += c;
    l.prefix = prefixAt;
    lines.push_back(l);
  } else {
    size_t start = 0;
    // Runs one past the end so that the last paragraph is stored too; empty text therefore still
    // gives one line.
    for (size_t i = 0; i <= text.size(); ++i) {
      if (i < text.size() && text[i] != u'\r' && text[i] != u'\n') continue;
      std::u16string para = text.substr(start, i - start);
      if (tabWidth) para = ExpandTabs(f, para, tabWidth);
      std::vector<std::u16string> wrapped;
      if (format & DT_WORDBREAK)
        WrapParagraph(f, para, boxWidth, (format & DT_EDITCONTROL) != 0, wrapped);
      else
        wrapped.push_back(para);
      // The underlined character is marked on the paragraph's first line only.
      bool first = true;
      for (auto& w : wrapped) {
        Line l;
        l.text = w;
        // Expanding tabs shifts the characters, so the index would no longer fit and the mark is
        // kept only without tab expansion.
        if (first && tabWidth == 0 && prefixAt >= (int)start && prefixAt < (int)(start + w.size())) l.prefix = prefixAt - (int)start;
        first = false;
        lines.push_back(l);
      }
      // A carriage return followed by a line feed is a single break.
      if (i < text.size() && text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
      start = i + 1;
    }
  }
  if (tabWidth && (format & DT_SINGLELINE)) lines[0].text = ExpandTabs(f, lines[0].text, tabWidth);
  // Ellipses.
  UINT ellipsis = format & (DT_END_ELLIPSIS | DT_PATH_ELLIPSIS | DT_WORD_ELLIPSIS);
  // When only measuring, the full text counts, not the shortened one.
  if (ellipsis && !(format & DT_CALCRECT)) {
    for (auto& l : lines) {
      std::u16string e = Ellipsize(f, l.text, boxWidth, format);
      if (e != l.text) {
        // A mark that would land on the last three characters, the dots of an end ellipsis, is
        // dropped.
        if (l.prefix >= (int)e.size() - 3) l.prefix = -1;
        l.text = e;
      }
    }
    // The shortened text is written back with a terminator, and only for a single line, so the
    // caller's buffer must have room for it.
    if (modify && (format & DT_MODIFYSTRING) && lines.size() == 1) {
      std::memcpy(modify, lines[0].text.data(), lines[0].text.size() * sizeof(WCHAR));
      modify[lines[0].text.size()] = 0;
    }
  }
  int total = (int)lines.size() * lineHeight;
  int maxWidth = 0;
  for (auto& l : lines) maxWidth = std::max(maxWidth, Width(f, l.text, 0));
  int y = dr.top;
  if (format & DT_SINGLELINE) {
    // Vertical alignment applies to a single line only; a line taller than the box starts above
    // its top.
    if (format & DT_VCENTER) y = dr.top + (dr.bottom - dr.top - lineHeight) / 2;
    else if (format & DT_BOTTOM) y = dr.bottom - lineHeight;
  }
  double sy = dc.ScaleY() == 0 ? 1 : dc.ScaleY();
  if (format & DT_CALCRECT) {
    int w = maxWidth;
    if ((format & DT_WORDBREAK) && !(format & DT_SINGLELINE)) w = std::max(maxWidth, 0);
    // Mapping two points and subtracting cancels the mapping's offset. The left and top edges of
    // rc stay as they are.
    POINT a = dc.ToLogical(dr.left, dr.top);
    POINT b = dc.ToLogical(dr.left + w, dr.top + total);
    rc.right = rc.left + (b.x - a.x);
    rc.bottom = rc.top + (b.y - a.y);
    return (int)std::lround(total / sy);
  }
  CRegion clip = dc.Clip();
  if (!(format & DT_NOCLIP)) clip = CRegion::Combine(clip, CRegion(TargetRect(dc, rc)), RGN_AND);
  for (size_t i = 0; i < lines.size(); ++i) {
    int ly = y + (int)i * lineHeight;
    // An edit control shows no partly visible last line.
    if ((format & DT_EDITCONTROL) && !(format & DT_SINGLELINE) && i > 0 && ly + lineHeight > dr.bottom) break;
    const Line& l = lines[i];
    int w = Width(f, l.text, 0);
    int lx = dr.left;
    if (format & DT_CENTER) lx = dr.left + (boxWidth - w) / 2;
    else if (format & DT_RIGHT) lx = dr.right - w;
    int tx = lx + dc.m_origin.x, ty = ly + dc.m_origin.y;
    // Each line gets its own background, only as wide as its text.
    if (dc.m_state.bkMode == OPAQUE && w > 0) FillTarget(dc, RECT{tx, ty, tx + w, ty + f.tm.tmHeight}, dc.m_state.bkColor, &clip);
    if (!(format & DT_PREFIXONLY)) RenderText(dc, f, l.text, tx, ty, clip);
    if (l.prefix >= 0 && !(format & DT_HIDEPREFIX) && l.prefix < (int)l.text.size()) {
      std::vector<int> pos = Advances(f, l.text, 0);
      int uy = ty + f.tm.tmAscent + 1;
      // One pixel high, and as wide as the marked character's advance.
      RECT u = {tx + pos[l.prefix], uy, tx + pos[l.prefix + 1], uy + 1};
      FillTarget(dc, u, dc.m_state.textColor, &clip);
    }
  }
  // Measured from the top of the box, so alignment counts: a 16 pixel line centred in a 40 pixel
  // box starts at 12 and returns 28.
  int drawnBottom = y + total - dr.top;
  return (int)std::lround(drawnBottom / sy);
}

}  // namespace

// ---- public -----------------------------------------------------------------------------------

namespace {
std::atomic<GDI_TEXT_SINK> g_textSink{nullptr};
// Callers report the text before they take the text lock, so a sink may itself call the text
// functions. Empty text is not reported.
void ToTextSink(std::u16string_view text) {
  if (GDI_TEXT_SINK sink = g_textSink.load(std::memory_order_acquire); sink && !text.empty())
    sink(text.data(), static_cast<int>(text.size()));
}
}  // namespace

// The release store pairs with the acquire load in ToTextSink, so data prepared before the sink
// was set is visible to it on other threads.
void GdiSetTextSink(GDI_TEXT_SINK sink) { g_textSink.store(sink, std::memory_order_release); }

BOOL ExtTextOutW(HDC hdc, int x, int y, UINT options, const RECT* lprect, LPCWSTR lpString, UINT c, const INT* lpDx) {
  auto dc = GdiDC(hdc);
  // A null string is accepted with a count of 0, which allows a call that just fills the rectangle
  // with ETO_OPAQUE.
  if (!dc || (c && !lpString)) return FALSE;
  if (options & ETO_GLYPH_INDEX) {
    GdiTrace("ExtTextOutW: glyph indices are not supported");  // not meaningful across substituted fonts
    return FALSE;
  }
  ToTextSink(std::u16string_view(lpString ? lpString : u"", c));
  std::lock_guard<std::mutex> guard(GdiTextLock());
  return TextRun(*dc, x, y, options, lprect, std::u16string_view(lpString ? lpString : u"", c), lpDx);
}

BOOL TextOutW(HDC hdc, int x, int y, LPCWSTR lpString, int c) {
  // Converting a negative count to unsigned would make it a huge length.
  if (c < 0) return FALSE;
  return ExtTextOutW(hdc, x, y, 0, nullptr, lpString, (UINT)c, nullptr);
}

int DrawTextExW(HDC hdc, LPWSTR lpchText, int cchText, LPRECT lprc, UINT format, LPDRAWTEXTPARAMS lpdtp) {
  auto dc = GdiDC(hdc);
  if (!dc || !lprc || (!lpchText && cchText != 0)) return 0;
  std::u16string_view text = View(lpchText, cchText);
  RECT r = *lprc;
  int tabChars = (format & DT_TABSTOP) ? (int)((format >> 8) & 0xFF) : 8;
  // Those bits also mean DT_NOCLIP, DT_CALCRECT and others, so they must be cleared before the
  // format is tested below.
  if (format & DT_TABSTOP) format &= ~0xFF00u & ~(UINT)DT_TABSTOP;  // the high byte held the tab size
  if (lpdtp) {
    // The structure's size is checked before its other fields are read.
    if (lpdtp->cbSize != sizeof(DRAWTEXTPARAMS)) return 0;
    r.left += lpdtp->iLeftMargin;
    r.right -= lpdtp->iRightMargin;
    if (lpdtp->iTabLength > 0) tabChars = lpdtp->iTabLength;
  }
  // A call that only measures draws nothing, so its text is not reported.
  if (!(format & DT_CALCRECT)) ToTextSink(text);
  std::lock_guard<std::mutex> guard(GdiTextLock());
  // The shared ellipsis copy may grow by up to four characters, as GDI allows.
  std::u16string copy(text);
  int h = DrawTextCore(*dc, copy, r, format, (format & DT_MODIFYSTRING) ? lpchText : nullptr, tabChars);
  if (format & DT_CALCRECT) {
    // Takes the margins back out, so the caller's rectangle includes them again.
    if (lpdtp) r.right += lpdtp->iRightMargin, r.left -= lpdtp->iLeftMargin;
    *lprc = r;
  }
  if (lpdtp) lpdtp->uiLengthDrawn = (UINT)text.size();
  return h;
}

int DrawTextW(HDC hdc, LPCWSTR lpchText, int cchText, LPRECT lprc, UINT format) {
  // DT_MODIFYSTRING needs a writable buffer; DrawTextW callers pass const text, so it is ignored.
  return DrawTextExW(hdc, const_cast<LPWSTR>(lpchText), cchText, lprc, format & ~(UINT)DT_MODIFYSTRING, nullptr);
}

BOOL GetTextExtentPoint32W(HDC hdc, LPCWSTR lpString, int c, LPSIZE psizl) {
  auto dc = GdiDC(hdc);
  if (!dc || !psizl || c < 0 || (c && !lpString)) return FALSE;
  std::lock_guard<std::mutex> guard(GdiTextLock());
  Resolved f;
  Resolve(*dc, f);
  int extra = (int)std::lround(dc->m_state.textCharExtra * dc->ScaleX());
  int w = Width(f, std::u16string_view(lpString ? lpString : u"", (size_t)c), extra);
  // Width returns device pixels, and the caller expects logical units.
  psizl->cx = (LONG)std::lround(w / dc->ScaleX());
  psizl->cy = (LONG)std::lround(f.tm.tmHeight / dc->ScaleY());
  return TRUE;
}

BOOL GetTextExtentPointW(HDC hdc, LPCWSTR lpString, int c, LPSIZE lpsz) {
  return GetTextExtentPoint32W(hdc, lpString, c, lpsz);
}

BOOL GetTextExtentExPointW(HDC hdc, LPCWSTR lpszString, int cchString, int nMaxExtent, LPINT lpnFit, LPINT lpnDx,
                           LPSIZE lpSize) {
  auto dc = GdiDC(hdc);
  if (!dc || !lpSize || cchString < 0 || (cchString && !lpszString)) return FALSE;
  std::lock_guard<std::mutex> guard(GdiTextLock());
  Resolved f;
  Resolve(*dc, f);
  std::u16string_view text(lpszString ? lpszString : u"", (size_t)cchString);
  std::vector<int> pos = Advances(f, text, (int)dc->m_state.textCharExtra);
  int fit = 0;
  for (int i = 0; i < cchString; ++i) {
    if (lpnDx) lpnDx[i] = pos[i + 1];
    // Positions do not decrease, so the last one within the limit gives the longest prefix that
    // fits: with positions 7, 14, 21 and a limit of 15, fit is 2. A negative limit means no limit.
    if (nMaxExtent < 0 || pos[i + 1] <= nMaxExtent) fit = i + 1;
  }
  if (lpnFit) *lpnFit = fit;
  lpSize->cx = pos.back();
  lpSize->cy = f.tm.tmHeight;
  return TRUE;
}

BOOL GetTextMetricsW(HDC hdc, LPTEXTMETRICW lptm) {
  auto dc = GdiDC(hdc);
  if (!dc || !lptm) return FALSE;
  std::lock_guard<std::mutex> guard(GdiTextLock());
  Resolved f;
  Resolve(*dc, f);
  *lptm = f.tm;
  double sy = dc->ScaleY();
  // At scale 1 device and logical units are the same, so the conversion and its rounding are
  // skipped.
  if (sy != 1.0 && sy > 0) {
    // Metrics are in logical units.
    for (LONG* v : {&lptm->tmHeight, &lptm->tmAscent, &lptm->tmDescent, &lptm->tmInternalLeading, &lptm->tmExternalLeading})
      *v = (LONG)std::lround(*v / sy);
    double sx = dc->ScaleX();
    lptm->tmAveCharWidth = (LONG)std::lround(lptm->tmAveCharWidth / sx);
    lptm->tmMaxCharWidth = (LONG)std::lround(lptm->tmMaxCharWidth / sx);
  }
  return TRUE;
}

int GetTextFaceW(HDC hdc, int c, LPWSTR lpName) {
  auto dc = GdiDC(hdc);
  if (!dc || !dc->m_state.font) return 0;
  // This is the name the font was created with, not the family standing in for it, which
  // GdiResolveFontFace reports.
  const WCHAR* face = dc->m_state.font->m_log.lfFaceName;
  int n = 0;
  while (n < LF_FACESIZE && face[n]) ++n;
  if (!lpName) return n + 1;
  if (c <= 0) return 0;
  // The count includes the terminator: with room for 5, "Tahoma" is cut to 4 characters.
  int k = std::min(n, c - 1);
  std::memcpy(lpName, face, (size_t)k * sizeof(WCHAR));
  lpName[k] = 0;
  return k;
}

BOOL GetCharWidth32W(HDC hdc, UINT iFirst, UINT iLast, LPINT lpBuffer) {
  auto dc = GdiDC(hdc);
  if (!dc || !lpBuffer || iLast < iFirst || iLast - iFirst > 0x10000) return FALSE;
  std::lock_guard<std::mutex> guard(GdiTextLock());
  Resolved f;
  Resolve(*dc, f);
  for (UINT ch = iFirst; ch <= iLast; ++ch) {
    char16_t c = (char16_t)ch;
    // Each code unit is measured alone and without the DC's extra spacing; the width cache makes
    // repeated queries cheap.
    lpBuffer[ch - iFirst] = Width(f, std::u16string_view(&c, 1), 0);
  }
  return TRUE;
}

// Loads the font that the name leads to and reads the family from the result, so the answer is
// what Pango really picked after substitution. Without a buffer it returns the length needed,
// terminator included.
int GdiResolveFontFace(LPCWSTR face, LPWSTR resolved, int cch) {
  std::lock_guard<std::mutex> guard(GdiTextLock());
  LOGFONTW lf = {};
  lf.lfHeight = -12;
  // Copies at most LF_FACESIZE - 1 characters into a zeroed structure, so the name stays
  // terminated.
  for (int i = 0; face && face[i] && i < LF_FACESIZE - 1; ++i) lf.lfFaceName[i] = face[i];
  PangoFontDescription* d = Describe(lf, 12);
  PangoFont* font = pango_font_map_load_font(Engine().map, Engine().aliased, d);
  pango_font_description_free(d);
  if (!font) return 0;
  PangoFontDescription* actual = pango_font_describe(font);
  std::u16string family = Utf8ToUtf16(pango_font_description_get_family(actual) ? pango_font_description_get_family(actual) : "");
  pango_font_description_free(actual);
  g_object_unref(font);
  if (!resolved || cch <= 0) return (int)family.size() + 1;
  int k = std::min((int)family.size(), cch - 1);
  std::memcpy(resolved, family.data(), (size_t)k * sizeof(WCHAR));
  resolved[k] = 0;
  return k;
}

// ---- DrawState --------------------------------------------------------------------------------

BOOL DrawStateW(HDC hdc, HBRUSH hbrFore, DRAWSTATEPROC qfnCallBack, LPARAM lData, WPARAM wData, int x, int y, int cx,
                int cy, UINT uFlags) {
  (void)hbrFore;
  auto dc = GdiDC(hdc);
  if (!dc) return FALSE;
  UINT kind = uFlags & 0x000F;
  if (kind == DST_TEXT || kind == DST_PREFIXTEXT) {
    LPCWSTR text = reinterpret_cast<LPCWSTR>(lData);
    // A length of 0 means that the text ends at its terminator.
    int len = wData ? (int)wData : -1;
    UINT fmt = DT_SINGLELINE | DT_NOCLIP | (kind == DST_TEXT ? DT_NOPREFIX : 0) |
               ((uFlags & DSS_HIDEPREFIX) ? DT_HIDEPREFIX : 0) | ((uFlags & DSS_PREFIXONLY) ? DT_PREFIXONLY : 0);
    // A missing width or height is taken from the measured text. The text calls here take the text
    // lock themselves, so it must not be held at this point.
    if (cx == 0 || cy == 0) {
      RECT calc = {0, 0, 0, 0};
      DrawTextW(hdc, text, len, &calc, fmt | DT_CALCRECT);
      if (cx == 0) cx = calc.right;
      if (cy == 0) cy = calc.bottom;
    }
    RECT r = {x, y, x + cx, y + cy};
    // Transparent, because an opaque background in the second pass would cover the highlight drawn
    // by the first.
    int oldMode = SetBkMode(hdc, TRANSPARENT);
    COLORREF oldColor = GetTextColor(hdc);
    if (uFlags & DSS_DISABLED) {
      // Embossed: a highlight one pixel down and right, the shadow on top.
      RECT shifted = {x + 1, y + 1, x + 1 + cx, y + 1 + cy};
      SetTextColor(hdc, RGB(255, 255, 255));
      DrawTextW(hdc, text, len, &shifted, fmt);
      SetTextColor(hdc, RGB(160, 160, 160));
    }
    DrawTextW(hdc, text, len, &r, fmt);
    SetTextColor(hdc, oldColor);
    SetBkMode(hdc, oldMode);
    return TRUE;
  }
  if (kind == DST_COMPLEX && qfnCallBack) return qfnCallBack(hdc, lData, wData, cx, cy);
  if (kind == DST_ICON) return DrawIconEx(hdc, x, y, reinterpret_cast<HICON>(lData), cx, cy, 0, nullptr, DI_NORMAL);
  if (kind == DST_BITMAP) {
    HBITMAP bmp = reinterpret_cast<HBITMAP>(lData);
    BITMAP bm;
    if (!GetObjectW(bmp, sizeof bm, &bm)) return FALSE;
    HDC mem = CreateCompatibleDC(hdc);
    HGDIOBJ old = SelectObject(mem, bmp);
    // A width or height of 0 stands for the bitmap's own size.
    BOOL ok = BitBlt(hdc, x, y, cx ? cx : bm.bmWidth, cy ? cy : bm.bmHeight, mem, 0, 0, SRCCOPY);
    // The old bitmap is selected back before the DC is deleted, so the caller's bitmap is no
    // longer tied to it.
    SelectObject(mem, old);
    DeleteDC(mem);
    return ok;
  }
  return FALSE;
}
