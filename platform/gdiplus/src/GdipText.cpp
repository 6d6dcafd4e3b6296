// Measuring and drawing strings: Pango lays the text out with unhinted (fractional) metrics;
// lines are placed by the stand-in so that trailing spaces, padding and alignment follow GDI+.
// Drawing fills the glyph outlines as a path, so brushes, clips and transforms apply to text too.
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>

#include "GdipTextEngine.h"
#include "Utf.h"

// GDI's text lock: Pango and fontconfig are shared with GDI's text and are not thread-safe.
std::mutex& GdiTextLock();

namespace Gdiplus {

namespace {

// Under the text lock.
PangoContext* TextContext() {
  // Built on the first call and kept for the life of the process. Hinting is off for both outlines
  // and metrics, and glyph positions are not rounded, so advances stay fractional and text widths
  // scale with the font size instead of jumping by whole pixels.
  static PangoContext* ctx = [] {
    PangoFontMap* map = pango_cairo_font_map_new();
    PangoContext* c = pango_font_map_create_context(map);
    cairo_font_options_t* o = cairo_font_options_create();
    cairo_font_options_set_hint_style(o, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(o, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_antialias(o, CAIRO_ANTIALIAS_GRAY);
    pango_cairo_context_set_font_options(c, o);
    cairo_font_options_destroy(o);
    pango_cairo_context_set_resolution(c, 96);
    pango_context_set_round_glyph_positions(c, FALSE);
    return c;
  }();
  return ctx;
}

// The size is absolute, in pixels times PANGO_SCALE, so the context's resolution does not scale
// it: 16 px is passed as 16384. The caller frees the description.
PangoFontDescription* TextDescription(const std::string& family, INT style, double px) {
  PangoFontDescription* d = pango_font_description_new();
  pango_font_description_set_family(d, family.c_str());
  pango_font_description_set_absolute_size(d, px * PANGO_SCALE);
  pango_font_description_set_weight(d, (style & FontStyleBold) ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
  pango_font_description_set_style(d, (style & FontStyleItalic) ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
  return d;
}

std::string TextLower(const char* s) {
  std::string l(s);
  // The cast matters because tolower is undefined for negative values, which the bytes of
  // non-ASCII UTF-8 become where char is signed.
  for (auto& c : l) c = (char)std::tolower((unsigned char)c);
  return l;
}

bool TextIsSpace(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == 0x3000; }

// One string laid out for a layout rectangle and a format, its visible lines placed.
struct TextLines {
  // The line pointers are borrowed from the layout and last no longer than it does. LayOutText
  // first stores top relative to the text, then shifts it to the layout rectangle's coordinates
  // along with setting x.
  struct Line {
    PangoLayoutLine* line;
    int first16, end16;  // UTF-16 units [first16, end16)
    double x, top, height, baseline, width;
  };
  PangoLayout* layout = nullptr;
  std::u16string text;
  std::vector<int> byteOf;  // UTF-8 offset of each UTF-16 unit, and of the end
  std::vector<Line> lines;  // visible lines only
  RectF box;
  double pad = 0;
  INT fitted = 0;

  // Releasing the layout is a Pango call, so it needs the text lock too: callers declare the lock
  // before their TextLines, which is then destroyed first.
  ~TextLines() {
    if (layout) g_object_unref(layout);
  }
  // Gives the leading edge of a unit relative to the start of the line; callers add l.x. Pango
  // indexes by UTF-8 byte, hence the trip through byteOf.
  double IndexX(const Line& l, int unit) const {
    int x = 0;
    pango_layout_line_index_to_x(l.line, byteOf[(size_t)unit], FALSE, &x);
    return (double)x / PANGO_SCALE;
  }
};

// Under the text lock. Fails with InvalidParameter for bad arguments.
Status LayOutText(const WCHAR* string, INT length, const Font* font, const RectF& rect, const StringFormat* format,
                  TextLines& out) {
  if (!string || !font || font->GetLastStatus() != Ok || length < -1) return InvalidParameter;
  if (!format) format = StringFormat::GenericDefault();
  // A length of -1 means the string ends at its NUL; otherwise exactly that many units are read.
  out.text = length == -1 ? std::u16string(string) : std::u16string(string, (size_t)length);
  // Text after a NUL is not shown, as in GDI+.
  out.text.resize(std::char_traits<char16_t>::length(out.text.c_str()));
  std::string utf8;
  // Pango works in UTF-8 bytes while callers count UTF-16 units, so the text is converted piece by
  // piece and the byte offset of each unit noted. An "a", an "é" and an emoji outside the basic
  // plane take units 0, 1 and 2 to 3, and give byteOf 0, 1, 3, 3, 7, where 7 is the end.
  out.byteOf.assign(out.text.size() + 1, 0);
  for (size_t i = 0; i < out.text.size(); ++i) {
    out.byteOf[i] = (int)utf8.size();
    char16_t c = out.text[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < out.text.size() && out.text[i + 1] >= 0xDC00 && out.text[i + 1] < 0xE000) {
      utf8 += Utf16ToUtf8(out.text.substr(i, 2));
      out.byteOf[i + 1] = out.byteOf[i];  // a pair is one character
      ++i;
    } else if (c >= 0xD800 && c < 0xE000) {
      // A surrogate without its partner has no UTF-8 form, so U+FFFD takes its place. It still
      // occupies one unit, which keeps byteOf in step with the text.
      utf8 += "\xEF\xBF\xBD";
    } else {
      utf8 += Utf16ToUtf8(std::u16string_view(&out.text[i], 1));
    }
  }
  out.byteOf[out.text.size()] = (int)utf8.size();
  FontFamily family;
  font->GetFamily(&family);
  double px = font->PixelSize();
  INT flags = format->GetFormatFlags();
  // Padding of a sixth of the font size on both sides, unless the format is typographic: a 12 px
  // font gets 2 px left and 2 px right.
  out.pad = format->IsTypographic() ? 0.0 : px / 6.0;
  out.box = RectF(rect.X, rect.Y, 0, 0);
  // Empty text succeeds with a box of zero size at the rectangle's corner, no lines and no layout.
  if (out.text.empty()) return Ok;

  out.layout = pango_layout_new(TextContext());
  PangoFontDescription* desc = TextDescription(family.EngineName(), font->GetStyle(), px);
  pango_layout_set_font_description(out.layout, desc);
  pango_font_description_free(desc);
  // The list takes ownership of the attributes inserted into it, and the layout holds its own
  // reference to the list, so a single unref below is enough.
  PangoAttrList* attrs = pango_attr_list_new();
  // GDI+ neither kerns nor joins ligatures: a string is as wide as its characters.
  pango_attr_list_insert(attrs, pango_attr_font_features_new("kern 0, liga 0, clig 0"));
  if (font->GetStyle() & FontStyleUnderline) pango_attr_list_insert(attrs, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
  if (font->GetStyle() & FontStyleStrikeout) pango_attr_list_insert(attrs, pango_attr_strikethrough_new(TRUE));
  pango_layout_set_attributes(out.layout, attrs);
  pango_attr_list_unref(attrs);
  pango_layout_set_text(out.layout, utf8.data(), (int)utf8.size());
  double wrapWidth = rect.Width - 2 * out.pad;
  // Without a width, Pango breaks at paragraph ends alone, which serves both NoWrap and a
  // rectangle of zero width, as used for drawing at a point.
  if (rect.Width > 0 && !(flags & StringFormatFlagsNoWrap)) {
    // The minimum of 1 matters because Pango reads a negative width as no wrapping. A rectangle 3
    // wide with a padding of 2 would give -1.
    pango_layout_set_width(out.layout, (int)(std::max(wrapWidth, 1.0) * PANGO_SCALE));
    pango_layout_set_wrap(out.layout, PANGO_WRAP_WORD_CHAR);
  }

  // The lines, from the top of the text.
  PangoLayoutIter* it = pango_layout_get_iter(out.layout);
  do {
    PangoRectangle logical;
    pango_layout_iter_get_line_extents(it, nullptr, &logical);
    TextLines::Line l{};
    // The read-only variant returns a line owned by the layout, which must not be altered
    // afterwards or the pointer goes stale.
    l.line = pango_layout_iter_get_line_readonly(it);
    l.top = (double)logical.y / PANGO_SCALE;
    l.height = (double)logical.height / PANGO_SCALE;
    l.baseline = (double)pango_layout_iter_get_baseline(it) / PANGO_SCALE;
    int b0 = l.line->start_index, b1 = l.line->start_index + l.line->length;
    // Maps the line's byte range back to units. lower_bound finds the first unit at an offset, so
    // a surrogate pair, whose two units share one offset, is taken from its first half.
    l.first16 = (int)(std::lower_bound(out.byteOf.begin(), out.byteOf.end(), b0) - out.byteOf.begin());
    l.end16 = (int)(std::lower_bound(out.byteOf.begin(), out.byteOf.end(), b1) - out.byteOf.begin());
    int last = l.end16;
    // Trailing spaces are left out of the width, which affects alignment and the box, but end16
    // still counts them. In "ab  " with end16 4, last falls to 2 and the width ends where the
    // first space begins.
    if (!(flags & StringFormatFlagsMeasureTrailingSpaces))
      while (last > l.first16 && TextIsSpace(out.text[(size_t)last - 1])) --last;
    if (last <= l.first16)
      l.width = 0;
    else if (last == l.end16)
      l.width = (double)logical.width / PANGO_SCALE;
    else
      l.width = out.IndexX(l, last);
    out.lines.push_back(l);
  } while (pango_layout_iter_next_line(it));
  pango_layout_iter_free(it);

  // Lines below a layout rectangle's height are cut: whole lines only with LineLimit.
  if (rect.Height > 0) {
    size_t keep = 0;
    for (const auto& l : out.lines) {
      bool fits = (flags & StringFormatFlagsLineLimit) ? l.top + l.height <= rect.Height + 0.001 : l.top < rect.Height;
      if (!fits) break;
      ++keep;
    }
    out.lines.resize(keep);
  }
  if (out.lines.empty()) return Ok;
  double textHeight = out.lines.back().top + out.lines.back().height;
  // A last line that is cut by the rectangle counts up to its edge, so the box does not grow past
  // the height and centred text does not start above the top.
  if (rect.Height > 0 && !(flags & StringFormatFlagsLineLimit)) textHeight = std::min(textHeight, (double)rect.Height);
  // Without a height, rect.Y is itself the anchor: the text is centred on it or ends at it.
  double y0 = rect.Y;
  if (format->GetLineAlignment() == StringAlignmentCenter)
    y0 = rect.Height > 0 ? rect.Y + (rect.Height - textHeight) / 2 : rect.Y - textHeight / 2;
  else if (format->GetLineAlignment() == StringAlignmentFar)
    y0 = rect.Height > 0 ? rect.Y + rect.Height - textHeight : rect.Y - textHeight;
  // Starts inverted so that the first line sets both edges. The loop is reached with at least one
  // line, as the empty case has returned above.
  double left = 1e30, right = -1e30;
  for (auto& l : out.lines) {
    switch (format->GetAlignment()) {
      case StringAlignmentCenter:
        l.x = rect.Width > 0 ? rect.X + (rect.Width - l.width) / 2 : rect.X - l.width / 2;
        break;
      case StringAlignmentFar:
        l.x = (rect.Width > 0 ? rect.X + rect.Width : rect.X) - out.pad - l.width;
        break;
      default: l.x = rect.X + out.pad;
    }
    l.top += y0;
    left = std::min(left, l.x - out.pad);
    right = std::max(right, l.x + l.width + out.pad);
  }
  out.box = RectF((REAL)left, (REAL)y0, (REAL)(right - left), (REAL)textHeight);
  // Units up to the end of the last kept line, including trailing spaces; text cut off below is
  // not counted.
  out.fitted = out.lines.back().end16;
  return Ok;
}

// The glyph outlines of the visible lines, appended to a path. Under the text lock.
void TextOutlines(const TextLines& t, GraphicsPath& path) {
  // An unbounded surface: cairo leaves out glyphs that lie outside a bounded one, so text far from
  // the origin would lose its outlines.
  cairo_surface_t* s = cairo_recording_surface_create(CAIRO_CONTENT_ALPHA, nullptr);
  cairo_t* cr = cairo_create(s);
  for (const auto& l : t.lines) {
    cairo_move_to(cr, l.x, l.top + l.baseline);
    pango_cairo_layout_line_path(cr, l.line);
  }
  cairo_path_t* p = cairo_copy_path(cr);
  // Keeps the glyphs from continuing a figure the caller left open in the path.
  path.StartFigure();
  // The data is a run of elements, each a header followed by its points; header.length counts
  // both, so the step lands on the next header.
  for (int i = 0; i < p->num_data; i += p->data[i].header.length) {
    const cairo_path_data_t& d = p->data[i];
    switch (d.header.type) {
      case CAIRO_PATH_MOVE_TO:
        // A figure of one point (cairo moves after every close) is replaced.
        if (!path.types_.empty() && (path.types_.back() & PathPointTypePathTypeMask) == PathPointTypeStart) {
          path.points_.pop_back();
          path.types_.pop_back();
        }
        path.points_.push_back(PointF((REAL)p->data[i + 1].point.x, (REAL)p->data[i + 1].point.y));
        path.types_.push_back(PathPointTypeStart);
        break;
      case CAIRO_PATH_LINE_TO:
        path.points_.push_back(PointF((REAL)p->data[i + 1].point.x, (REAL)p->data[i + 1].point.y));
        path.types_.push_back(PathPointTypeLine);
        break;
      case CAIRO_PATH_CURVE_TO:
        // Cairo stores two control points and the end point; the start is the last point already
        // in the path, as GDI+ Bezier points expect.
        for (int k = 1; k <= 3; ++k) {
          path.points_.push_back(PointF((REAL)p->data[i + k].point.x, (REAL)p->data[i + k].point.y));
          path.types_.push_back(PathPointTypeBezier);
        }
        break;
      case CAIRO_PATH_CLOSE_PATH:
        // GDI+ has no separate close element: closing is a flag on the figure's last point.
        if (!path.types_.empty()) path.types_.back() |= PathPointTypeCloseSubpath;
        break;
    }
  }
  // The move cairo adds after the final close has no successor to replace it, so it is removed
  // here. Otherwise the path would end in a stray point that counts towards its bounds.
  if (!path.types_.empty() && (path.types_.back() & PathPointTypePathTypeMask) == PathPointTypeStart) {
    path.points_.pop_back();
    path.types_.pop_back();
  }
  path.StartFigure();
  cairo_path_destroy(p);
  cairo_destroy(cr);
  cairo_surface_destroy(s);
}

}  // namespace

const std::vector<std::string>& GpInstalledFamilies() {
  // The list is built once and never freed, so the returned reference stays valid. The first call
  // takes the text lock, which is not recursive, so it must not be made by code already holding
  // it.
  static const std::vector<std::string>* names = [] {
    auto* v = new std::vector<std::string>;
    std::lock_guard<std::mutex> lock(GdiTextLock());
    PangoFontFamily** families = nullptr;
    int n = 0;
    pango_font_map_list_families(pango_context_get_font_map(TextContext()), &families, &n);
    for (int i = 0; i < n; ++i) {
      const char* name = pango_font_family_get_name(families[i]);
      std::string lower = TextLower(name);
      // Pango's own aliases are not installed families.
      if (lower == "sans" || lower == "serif" || lower == "monospace" || lower == "system-ui" || lower == "sans-serif")
        continue;
      v->push_back(name);
    }
    // The array belongs to the caller, the families in it to the font map; the names were copied
    // into strings.
    g_free(families);
    // Sorting without regard to case puts names that differ in case alone side by side, which
    // unique needs in order to drop the repeats.
    std::sort(v->begin(), v->end(), [](const std::string& a, const std::string& b) { return TextLower(a.c_str()) < TextLower(b.c_str()); });
    v->erase(std::unique(v->begin(), v->end(),
                         [](const std::string& a, const std::string& b) { return TextLower(a.c_str()) == TextLower(b.c_str()); }),
             v->end());
    return v;
  }();
  return *names;
}

// Measures ascent plus descent at 1000 px to get a ratio with little rounding: a sum of 1172 gives
// 1.172. If the font reports no height, the result is 1. Takes the text lock, so the caller must
// not hold it.
REAL GpLineSpacingPerEm(const std::string& family, INT style) {
  std::lock_guard<std::mutex> lock(GdiTextLock());
  PangoFontDescription* desc = TextDescription(family, style, 1000);
  PangoFontMetrics* m = pango_context_get_metrics(TextContext(), desc, nullptr);
  double h = (double)(pango_font_metrics_get_ascent(m) + pango_font_metrics_get_descent(m)) / PANGO_SCALE;
  pango_font_metrics_unref(m);
  pango_font_description_free(desc);
  return h > 0 ? (REAL)(h / 1000.0) : 1.0f;
}

// ---------------------------------------------------------------------------------------------
// Graphics

Status Graphics::SetTextRenderingHint(TextRenderingHint hint) {
  // The range test relies on the hints being consecutive values between these two.
  if (hint < TextRenderingHintSystemDefault || hint > TextRenderingHintClearTypeGridFit) return SetStatus(InvalidParameter);
  textHint_ = hint;
  return Ok;
}

Status Graphics::MeasureString(const WCHAR* string, INT length, const Font* font, const RectF& layoutRect,
                               const StringFormat* format, RectF* boundingBox, INT* codepointsFitted,
                               INT* linesFilled) const {
  if (!boundingBox) return SetStatus(InvalidParameter);
  // The lock comes before t so that t's layout is released while it is still held.
  std::lock_guard<std::mutex> lock(GdiTextLock());
  TextLines t;
  Status s = LayOutText(string, length, font, layoutRect, format, t);
  if (s != Ok) return SetStatus(s);
  *boundingBox = t.box;
  if (codepointsFitted) *codepointsFitted = t.fitted;
  // Counts the lines left after the cut at the rectangle's height, matching the box and the fitted
  // count. The outputs are written on success alone.
  if (linesFilled) *linesFilled = (INT)t.lines.size();
  return Ok;
}

Status Graphics::MeasureString(const WCHAR* string, INT length, const Font* font, const RectF& layoutRect,
                               RectF* boundingBox) const {
  return MeasureString(string, length, font, layoutRect, nullptr, boundingBox);
}

Status Graphics::MeasureString(const WCHAR* string, INT length, const Font* font, const PointF& origin,
                               const StringFormat* format, RectF* boundingBox) const {
  // A rectangle of zero size stands for a point: nothing wraps or is cut, and alignment is
  // relative to the origin.
  return MeasureString(string, length, font, RectF(origin.X, origin.Y, 0, 0), format, boundingBox);
}

Status Graphics::MeasureString(const WCHAR* string, INT length, const Font* font, const PointF& origin,
                               RectF* boundingBox) const {
  return MeasureString(string, length, font, RectF(origin.X, origin.Y, 0, 0), nullptr, boundingBox);
}

Status Graphics::MeasureString(const WCHAR* string, INT length, const Font* font, const SizeF& layoutRectSize,
                               const StringFormat* format, SizeF* size, INT* codepointsFitted,
                               INT* linesFilled) const {
  if (!size) return SetStatus(InvalidParameter);
  RectF box;
  // Lays out at the origin and drops the position, so just the extent is returned.
  Status s = MeasureString(string, length, font, RectF(0, 0, layoutRectSize.Width, layoutRectSize.Height), format,
                           &box, codepointsFitted, linesFilled);
  if (s == Ok) *size = SizeF(box.Width, box.Height);
  return s;
}

Status Graphics::MeasureCharacterRanges(const WCHAR* string, INT length, const Font* font, const RectF& layoutRect,
                                        const StringFormat* format, INT regionCount, Region* regions) const {
  // The regions are matched to the format's ranges by index, so the counts must be equal.
  if (!format || !regions || regionCount != format->GetMeasurableCharacterRangeCount())
    return SetStatus(InvalidParameter);
  std::lock_guard<std::mutex> lock(GdiTextLock());
  TextLines t;
  Status s = LayOutText(string, length, font, layoutRect, format, t);
  if (s != Ok) return SetStatus(s);
  const auto& ranges = format->Ranges();
  // All ranges are checked before any region is changed, so a bad one leaves the caller's regions
  // as they were. The sum is taken in size_t, where two large INT values cannot overflow.
  for (const auto& r : ranges)
    if (r.First < 0 || r.Length < 0 || (size_t)r.First + (size_t)r.Length > t.text.size()) return SetStatus(InvalidParameter);
  for (INT i = 0; i < regionCount; ++i) {
    Region& region = regions[i];
    // The region must begin empty: a union with an infinite one would stay infinite. A range that
    // meets no visible line leaves it empty.
    region.MakeEmpty();
    int a = ranges[(size_t)i].First, b = a + ranges[(size_t)i].Length;
    for (const auto& l : t.lines) {
      // The part of the range on this line: units 3 to 9 on a line holding 5 to 12 give 5 to 9. A
      // range over several lines adds one rectangle per line.
      int lo = std::max(a, l.first16), hi = std::min(b, l.end16);
      if (lo >= hi) continue;
      double x0 = t.IndexX(l, lo), x1 = t.IndexX(l, hi);
      if (hi == l.end16 && hi > lo) {
        // The end of a line: its last character's trailing edge.
        int x = 0;
        // Asks for the trailing edge of the last unit, because the offset at hi may already belong
        // to the next line. If that unit is the second half of a surrogate pair, byteOf still
        // gives the start of the character.
        pango_layout_line_index_to_x(l.line, t.byteOf[(size_t)hi - 1], TRUE, &x);
        x1 = (double)x / PANGO_SCALE;
      }
      // In right-to-left text the later unit lies further left, so the edges are put in order and
      // the width is taken as positive.
      region.Union(RectF((REAL)(l.x + std::min(x0, x1)), (REAL)l.top, (REAL)std::fabs(x1 - x0), (REAL)l.height));
    }
  }
  return Ok;
}

Status Graphics::DrawString(const WCHAR* string, INT length, const Font* font, const RectF& layoutRect,
                            const StringFormat* format, const Brush* brush) {
  if (!brush) return SetStatus(InvalidParameter);
  if (!format) format = StringFormat::GenericDefault();
  // Winding fill keeps overlapping glyph outlines solid where they run the same way; alternate
  // fill would leave holes in the overlap.
  GraphicsPath path(FillModeWinding);
  {
    // The lock covers layout and outline extraction. After this block the path holds plain points,
    // so filling needs no Pango and does not hold up other text calls.
    std::lock_guard<std::mutex> lock(GdiTextLock());
    TextLines t;
    Status s = LayOutText(string, length, font, layoutRect, format, t);
    if (s != Ok) return SetStatus(s);
    TextOutlines(t, path);
  }
  if (path.points_.empty()) return Ok;
  // Clipping needs a real rectangle: with a zero width or height, as when drawing at a point, it
  // would remove all the text.
  bool clip = !(format->GetFormatFlags() & StringFormatFlagsNoClip) && layoutRect.Width > 0 && layoutRect.Height > 0;
  // The clip, smoothing and pixel offset set below are for this call alone; Restore brings back
  // the caller's settings even when FillShape fails.
  GraphicsState state = Save();
  if (clip) IntersectClip(layoutRect);
  // Glyphs sit on world coordinates whatever the pixel offset; only the hint decides smoothing.
  bool aliased = textHint_ == TextRenderingHintSingleBitPerPixel || textHint_ == TextRenderingHintSingleBitPerPixelGridFit;
  smoothing_ = aliased ? SmoothingModeNone : SmoothingModeAntiAlias;
  pixelOffset_ = PixelOffsetModeHalf;
  Status s = FillShape(brush, path);
  Restore(state);
  return s;
}

Status Graphics::DrawString(const WCHAR* string, INT length, const Font* font, const PointF& origin,
                            const StringFormat* format, const Brush* brush) {
  return DrawString(string, length, font, RectF(origin.X, origin.Y, 0, 0), format, brush);
}

Status Graphics::DrawString(const WCHAR* string, INT length, const Font* font, const PointF& origin, const Brush* brush) {
  return DrawString(string, length, font, RectF(origin.X, origin.Y, 0, 0), nullptr, brush);
}

// ---------------------------------------------------------------------------------------------
// Paths and regions

Status GraphicsPath::AddString(const WCHAR* string, INT length, const FontFamily* family, INT style, REAL emSize,
                               const RectF& layoutRect, const StringFormat* format) {
  // The font is made before the lock is taken, since font helpers such as GpLineSpacingPerEm lock
  // the same mutex. With UnitPixel, emSize is used directly as the size in the path's units.
  Font font(family, emSize, style, UnitPixel);
  if (font.GetLastStatus() != Ok) return SetStatus(font.GetLastStatus());
  std::lock_guard<std::mutex> lock(GdiTextLock());
  TextLines t;
  Status s = LayOutText(string, length, &font, layoutRect, format, t);
  if (s != Ok) return SetStatus(s);
  TextOutlines(t, *this);
  return Ok;
}

Status GraphicsPath::AddString(const WCHAR* string, INT length, const FontFamily* family, INT style, REAL emSize,
                               const PointF& origin, const StringFormat* format) {
  return AddString(string, length, family, style, emSize, RectF(origin.X, origin.Y, 0, 0), format);
}

namespace {
// Tells a path without points from one whose box happens to be zero; r is left alone in the first
// case.
bool TextBoundsOf(const GraphicsPath* path, RectF& r) {
  if (!path || path->points_.empty()) return false;
  path->GetBounds(&r);
  return true;
}
RectF TextUnionRect(const RectF& a, const RectF& b) {
  REAL x0 = std::min(a.X, b.X), y0 = std::min(a.Y, b.Y);
  REAL x1 = std::max(a.GetRight(), b.GetRight()), y1 = std::max(a.GetBottom(), b.GetBottom());
  return RectF(x0, y0, x1 - x0, y1 - y0);
}
// Shrinks a to the overlap, or returns false and leaves a unchanged when the boxes merely touch or
// are apart.
bool TextIntersectRect(RectF& a, const RectF& b) {
  REAL x0 = std::max(a.X, b.X), y0 = std::max(a.Y, b.Y);
  REAL x1 = std::min(a.GetRight(), b.GetRight()), y1 = std::min(a.GetBottom(), b.GetBottom());
  if (x1 <= x0 || y1 <= y0) return false;
  a = RectF(x0, y0, x1 - x0, y1 - y0);
  return true;
}
}  // namespace

// Computes a box that encloses the region, not always the tightest one, by following the same
// sequence as IsVisible with rectangles in place of shapes.
Status Region::GetBounds(RectF* rect, const Graphics*) const {
  if (!rect) return InvalidParameter;
  const REAL big = 4194304.0f;
  if (empty_) {
    *rect = RectF();
    return Ok;
  }
  // While has is false the area so far is empty and b carries no meaning, so later steps must test
  // has before they use b.
  bool has = true;
  RectF b(-big, -big, 2 * big, 2 * big);  // infinite until a path limits it
  for (const GraphicsPath* p : paths_) {
    RectF r;
    if (!TextBoundsOf(p, r) || !TextIntersectRect(b, r)) has = false;
  }
  for (const auto& [mode, p] : combined_) {
    RectF r;
    bool some = TextBoundsOf(p, r);
    switch (mode) {
      case CombineModeUnion:
      case CombineModeXor:
        // The choice reads the old value of has, which is set afterwards. A box from 0 to 10
        // joined with one from 20 to 30 gives 0 to 30; if nothing was there before, the new box is
        // taken alone.
        if (some) b = has ? TextUnionRect(b, r) : r, has = true;
        break;
      case CombineModeIntersect:
        has = has && some && TextIntersectRect(b, r);
        break;
      case CombineModeComplement:
        // The result lies inside the new path, so its box is enough whatever came before.
        b = r, has = some;
        break;
      default: break;  // Exclude can only shrink the box
    }
  }
  *rect = has ? b : RectF();
  return Ok;
}

}  // namespace Gdiplus
