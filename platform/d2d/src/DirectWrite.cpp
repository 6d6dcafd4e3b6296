/*
 * Provides DirectWrite text formats and layouts on top of Pango and Cairo. The factory fills a
 * TextStyle inside a format, and creating a layout copies that style, so later changes to the
 * format do not reach layouts already made. A layout keeps only its UTF-16 text, style, limits and
 * underlines. Every measurement or draw builds a fresh Pango layout from them, so setters merely
 * store values and no cached result can go stale. Drawing code reaches a layout through
 * TextLayoutSource, which is separate from its COM interface.
 */
#include "DirectWrite.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <cfloat>
#include <string>
#include <vector>

#include <Utf.h>

#include "D2DInternal.h"

namespace d2dsw {
namespace {

// Settings shared by formats and layouts. It is a plain value, so copying it gives a layout its
// own independent style.
struct TextStyle {
  std::string family;
  DWRITE_FONT_WEIGHT weight = DWRITE_FONT_WEIGHT_NORMAL;
  DWRITE_FONT_STYLE style = DWRITE_FONT_STYLE_NORMAL;
  float size = 12.0f;
  DWRITE_TEXT_ALIGNMENT alignment = DWRITE_TEXT_ALIGNMENT_LEADING;
  DWRITE_PARAGRAPH_ALIGNMENT paragraph = DWRITE_PARAGRAPH_ALIGNMENT_NEAR;
  DWRITE_WORD_WRAPPING wrapping = DWRITE_WORD_WRAPPING_WRAP;
};

template <class I>
class CTextFormatBase : public OrvaneComObject<I> {
 public:
  HRESULT STDMETHODCALLTYPE SetTextAlignment(DWRITE_TEXT_ALIGNMENT a) override {
    if (a > DWRITE_TEXT_ALIGNMENT_JUSTIFIED) return E_INVALIDARG;
    m_style.alignment = a;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetParagraphAlignment(DWRITE_PARAGRAPH_ALIGNMENT a) override {
    if (a > DWRITE_PARAGRAPH_ALIGNMENT_CENTER) return E_INVALIDARG;
    m_style.paragraph = a;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetWordWrapping(DWRITE_WORD_WRAPPING w) override {
    // Values above NO_WRAP are refused, so Build only has to tell WRAP from everything else.
    if (w > DWRITE_WORD_WRAPPING_NO_WRAP) return E_INVALIDARG;
    m_style.wrapping = w;
    return S_OK;
  }
  DWRITE_TEXT_ALIGNMENT STDMETHODCALLTYPE GetTextAlignment() override { return m_style.alignment; }
  DWRITE_PARAGRAPH_ALIGNMENT STDMETHODCALLTYPE GetParagraphAlignment() override { return m_style.paragraph; }
  DWRITE_WORD_WRAPPING STDMETHODCALLTYPE GetWordWrapping() override { return m_style.wrapping; }
  FLOAT STDMETHODCALLTYPE GetFontSize() override { return m_style.size; }
  DWRITE_FONT_WEIGHT STDMETHODCALLTYPE GetFontWeight() override { return m_style.weight; }
  DWRITE_FONT_STYLE STDMETHODCALLTYPE GetFontStyle() override { return m_style.style; }
  TextStyle m_style;
};

class CTextFormat final : public CTextFormatBase<IDWriteTextFormat> {};

class CTextLayout final : public CTextFormatBase<IDWriteTextLayout>, public TextLayoutSource {
 public:
  CTextLayout(std::u16string text, const TextStyle& style, float maxWidth, float maxHeight)
      : m_text(std::move(text)), m_maxWidth(maxWidth), m_maxHeight(maxHeight) {
    m_style = style;
  }
  HRESULT STDMETHODCALLTYPE SetMaxWidth(FLOAT w) override {
    // Written as a negated comparison so that NaN fails along with negative widths. Zero is
    // accepted.
    if (!(w >= 0)) return E_INVALIDARG;
    m_maxWidth = w;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetMaxHeight(FLOAT h) override {
    if (!(h >= 0)) return E_INVALIDARG;
    m_maxHeight = h;
    return S_OK;
  }
  FLOAT STDMETHODCALLTYPE GetMaxWidth() override { return m_maxWidth; }
  FLOAT STDMETHODCALLTYPE GetMaxHeight() override { return m_maxHeight; }
  HRESULT STDMETHODCALLTYPE SetUnderline(BOOL on, DWRITE_TEXT_RANGE range) override {
    // Ranges are stored as given, neither merged nor checked against the text; Build clamps them
    // when it converts them to byte offsets.
    m_underlines.push_back({range, on != 0});
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetMetrics(DWRITE_TEXT_METRICS* m) override {
    if (!m) return E_INVALIDARG;
    // Left, height and line count come from the full text; only the narrower width comes from the
    // trimmed copy. With "ab" plus two spaces, width covers "ab" while the other width covers all
    // four characters. Only blanks at the very end of the text are removed, not those ending
    // earlier lines.
    Measure measured = MeasureText(m_text);
    // Trailing spaces count only in the wider width.
    std::u16string trimmed = m_text;
    while (!trimmed.empty() && (trimmed.back() == u' ' || trimmed.back() == u'\t')) trimmed.pop_back();
    // Nothing was trimmed when the sizes match, which includes empty text, so the second Pango
    // pass is skipped.
    Measure narrow = trimmed.size() == m_text.size() ? measured : MeasureText(trimmed);
    m->left = measured.left;
    m->top = 0;
    m->width = narrow.width;
    m->widthIncludingTrailingWhitespace = measured.width;
    m->height = measured.height;
    m->layoutWidth = m_maxWidth;
    m->layoutHeight = m_maxHeight;
    m->maxBidiReorderingDepth = 1;
    m->lineCount = measured.lines;
    return S_OK;
  }

  void DrawOn(cairo_t* cr, double x, double y) override {
    PangoLayout* layout = Build(cr, m_text);
    PangoRectangle logical;
    pango_layout_get_extents(layout, nullptr, &logical);
    double height = logical.height / static_cast<double>(PANGO_SCALE);
    double dy = 0;
    // A limit of FLT_MAX / 2 or more counts as unbounded, and there is then no box to align in. In
    // a box 100 high, text 40 high moves down 30 when centred and 60 when far. Text taller than
    // the box gives a negative shift: 40 in a box of 20, centred, starts 10 above y.
    if (m_maxHeight < FLT_MAX / 2) {
      if (m_style.paragraph == DWRITE_PARAGRAPH_ALIGNMENT_CENTER) dy = (m_maxHeight - height) / 2;
      else if (m_style.paragraph == DWRITE_PARAGRAPH_ALIGNMENT_FAR) dy = m_maxHeight - height;
    }
    cairo_move_to(cr, x, y + dy);
    pango_cairo_show_layout(cr, layout);
    g_object_unref(layout);
  }
  void GetBox(float* width, float* height) override {
    // Each side is the larger of the text's extent and its limit, with an unbounded limit counting
    // as 0. Text 40 wide, centred by wrapping at 100, has left 30, so 30 + 40 = 70 loses to 100.
    Measure m = MeasureText(m_text);
    *width = std::max(m.width + std::max(m.left, 0.0f), m_maxWidth < FLT_MAX / 2 ? m_maxWidth : 0.0f);
    *height = std::max(m.height, m_maxHeight < FLT_MAX / 2 ? m_maxHeight : 0.0f);
  }

 private:
  struct Measure {
    float left, width, height;
    UINT32 lines;
  };
  struct Underline {
    DWRITE_TEXT_RANGE range;
    bool on;
  };

  // Pango needs a Cairo context to build a layout, so a throwaway 1x1 surface supplies one;
  // nothing is drawn on it. Extents arrive as integers in Pango units and are divided by
  // PANGO_SCALE. The text is a parameter so that GetMetrics can also measure its trimmed copy.
  Measure MeasureText(const std::u16string& text) {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1);
    cairo_t* cr = cairo_create(s);
    PangoLayout* layout = Build(cr, text);
    PangoRectangle logical;
    pango_layout_get_extents(layout, nullptr, &logical);
    Measure m{logical.x / static_cast<float>(PANGO_SCALE), logical.width / static_cast<float>(PANGO_SCALE),
              logical.height / static_cast<float>(PANGO_SCALE), static_cast<UINT32>(pango_layout_get_line_count(layout))};
    g_object_unref(layout);
    cairo_destroy(cr);
    cairo_surface_destroy(s);
    return m;
  }

  // Byte offset in UTF-8 of a UTF-16 position of `text`.
  static int Utf8Offset(const std::u16string& text, UINT32 position) {
    // Clamping keeps the view inside the text, so ranges that run past the end stop there. In
    // "éa", position 1 becomes byte 2, because é takes two bytes in UTF-8.
    position = std::min<UINT32>(position, static_cast<UINT32>(text.size()));
    return static_cast<int>(Utf16ToUtf8(std::u16string_view(text.data(), position)).size());
  }

  // Turns the stored state into a Pango layout for the given text. The caller owns the result and
  // must release it with g_object_unref.
  PangoLayout* Build(cairo_t* cr, const std::u16string& text) {
    PangoLayout* layout = pango_cairo_create_layout(cr);
    PangoFontDescription* font = pango_font_description_new();
    pango_font_description_set_family(font, m_style.family.empty() ? "Sans" : m_style.family.c_str());
    // The cast works because both libraries use the same numeric weight scale, such as 400 for
    // normal and 700 for bold.
    pango_font_description_set_weight(font, static_cast<PangoWeight>(m_style.weight));
    pango_font_description_set_style(font, m_style.style == DWRITE_FONT_STYLE_ITALIC    ? PANGO_STYLE_ITALIC
                                           : m_style.style == DWRITE_FONT_STYLE_OBLIQUE ? PANGO_STYLE_OBLIQUE
                                                                                        : PANGO_STYLE_NORMAL);
    // An absolute size is in device units rather than points, so font resolution does not scale
    // it. A size of 12 is passed as 12 * PANGO_SCALE.
    pango_font_description_set_absolute_size(font, m_style.size * PANGO_SCALE);
    pango_layout_set_font_description(layout, font);
    pango_font_description_free(font);
    std::string utf8 = Utf16ToUtf8(text);
    pango_layout_set_text(layout, utf8.c_str(), static_cast<int>(utf8.size()));
    if (m_maxWidth < FLT_MAX / 2) {
      // Without wrapping the width only places aligned lines; Pango gets it for wrapping only.
      if (m_style.wrapping == DWRITE_WORD_WRAPPING_WRAP) {
        pango_layout_set_width(layout, static_cast<int>(m_maxWidth * PANGO_SCALE));
        // Lines break between words where possible, and inside a word only when it does not fit on
        // a line by itself.
        pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
      }
      pango_layout_set_alignment(layout, m_style.alignment == DWRITE_TEXT_ALIGNMENT_TRAILING ? PANGO_ALIGN_RIGHT
                                         : m_style.alignment == DWRITE_TEXT_ALIGNMENT_CENTER ? PANGO_ALIGN_CENTER
                                                                                             : PANGO_ALIGN_LEFT);
      pango_layout_set_justify(layout, m_style.alignment == DWRITE_TEXT_ALIGNMENT_JUSTIFIED);
    }
    if (!m_underlines.empty()) {
      PangoAttrList* attrs = pango_attr_list_new();
      for (const Underline& u : m_underlines) {
        PangoAttribute* a = pango_attr_underline_new(u.on ? PANGO_UNDERLINE_SINGLE : PANGO_UNDERLINE_NONE);
        // Pango counts attribute positions in UTF-8 bytes. Offsets are taken from the text
        // parameter, not m_text, since the trimmed copy may be shorter.
        a->start_index = static_cast<guint>(Utf8Offset(text, u.range.startPosition));
        // The cap stops "to the end" lengths from wrapping around. Start 5 with length 0xFFFFFFFF
        // would sum to 4, before the start; capped, it sums to 0x80000004, which Utf8Offset cuts
        // to the text length.
        a->end_index = static_cast<guint>(Utf8Offset(text, u.range.startPosition + std::min<UINT32>(u.range.length, 0x7FFFFFFF)));
        // The list takes ownership of the attribute, so it is not freed here.
        pango_attr_list_insert(attrs, a);
      }
      pango_layout_set_attributes(layout, attrs);
      // The layout holds its own reference to the list, so this one can be dropped.
      pango_attr_list_unref(attrs);
    }
    return layout;
  }

  bool QueryExtra(REFIID riid, void** ppv) override {
    // IDWriteTextLayout extends IDWriteTextFormat, so a layout can also be handed out as a format.
    if (riid == __uuidof(IDWriteTextFormat)) {
      *ppv = static_cast<IDWriteTextLayout*>(this);
      return true;
    }
    return false;
  }

  std::u16string m_text;
  // Values of FLT_MAX / 2 or more mean no limit.
  float m_maxWidth, m_maxHeight;
  std::vector<Underline> m_underlines;
};

// Finds the style behind a format pointer, which may be a plain format or a layout. Null and
// foreign implementations yield null. The result points into the object and is valid only while
// that object lives.
const TextStyle* StyleOf(IDWriteTextFormat* format) {
  if (auto* f = dynamic_cast<CTextFormat*>(format)) return &f->m_style;
  if (auto* l = dynamic_cast<CTextLayout*>(format)) return &l->m_style;
  return nullptr;
}

class CWriteFactory final : public OrvaneComObject<IDWriteFactory> {
 public:
  HRESULT STDMETHODCALLTYPE CreateTextFormat(const WCHAR* family, IDWriteFontCollection* collection,
                                             DWRITE_FONT_WEIGHT weight, DWRITE_FONT_STYLE style, DWRITE_FONT_STRETCH,
                                             FLOAT size, const WCHAR*, IDWriteTextFormat** format) override {
    if (!format) return E_INVALIDARG;
    *format = nullptr;
    // Custom font collections are refused; stretch and locale are accepted but ignored. An empty
    // family passes, and Build then falls back to "Sans".
    if (!family || collection || !(size > 0)) return E_INVALIDARG;
    auto* f = new CTextFormat();
    f->m_style.family = Utf16ToUtf8(family);
    f->m_style.weight = weight;
    f->m_style.style = style;
    f->m_style.size = size;
    *format = f;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE CreateTextLayout(const WCHAR* text, UINT32 length, IDWriteTextFormat* format, FLOAT maxWidth,
                                             FLOAT maxHeight, IDWriteTextLayout** layout) override {
    if (!layout) return E_INVALIDARG;
    *layout = nullptr;
    const TextStyle* style = StyleOf(format);
    // Null text is allowed only with length 0, giving an empty layout. A null or foreign format
    // fails here through StyleOf.
    if ((!text && length) || !style || !(maxWidth >= 0) || !(maxHeight >= 0)) return E_INVALIDARG;
    *layout = new CTextLayout(std::u16string(text ? text : u"", length), *style, maxWidth, maxHeight);
    return S_OK;
  }
};

}  // namespace

// The two base classes of a layout are unrelated, so the cross-cast needs dynamic_cast. It returns
// null for layouts of another implementation and adds no reference.
TextLayoutSource* AsTextLayout(IDWriteTextLayout* layout) {
  return layout ? dynamic_cast<TextLayoutSource*>(layout) : nullptr;
}

}  // namespace d2dsw

HRESULT WINAPI DWriteCreateFactory(DWRITE_FACTORY_TYPE, REFIID iid, IUnknown** factory) {
  if (!factory) return E_INVALIDARG;
  *factory = nullptr;
  CComPtr<IDWriteFactory> f;
  // Attach adopts the new object's reference without adding one, and CComPtr releases it on
  // return. The factory therefore outlives this call only through the reference QueryInterface
  // gives the caller, and is freed if the interface is refused.
  f.Attach(new d2dsw::CWriteFactory());
  return f->QueryInterface(iid, reinterpret_cast<void**>(factory));
}
