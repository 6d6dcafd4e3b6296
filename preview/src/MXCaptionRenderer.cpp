// The caption layer's bitmap: a rounded, semi-transparent box with the caption text laid out by
// DirectWrite across the display area, one character at a time so that every character keeps its
// own bold, italic and underline. Font, size, alignment and colours are the application's caption
// options. The bitmap is drawn top-down at display-area size and cached in the layer.
#include <d2d1helper.h>

#include <algorithm>
#include <functional>

#include "AppServices.h"
#include "CaptionInfo.h"
#include "CaptionOptions.h"
#include "CaptionParagraph.h"
#include "CharacterInfo.h"
#include "Direct2DContextWrapper.h"
#include "Direct2DUtils.h"
#include "LockedOptions.h"
#include "MXLayerRenderer.h"
#include "Options.h"

namespace {

// These defaults stand when the caption options cannot be reached, so a caption can still be
// drawn.
struct CaptionRenderStyle {
  CString font = CString(u"Tahoma");
  float size = 36.0f;
  int alignment = 0;  // 0 normal, 1 left, 2 centre, 3 right
  COLORREF background = 0;
  int opacity = 100;
  COLORREF text = 0xFFFFFF;
};

// Each value is read under its own hold of the options lock.
CaptionRenderStyle CaptionRenderReadStyle() {
  CaptionRenderStyle style;
  COptions* options = GetAppOptions();
  if (!options) return style;
  CLockedOptionsRef ref = options->GetCaptionOptions();
  if (ref.IsEmpty()) return style;
  // When the lock yields no object, the callback is not run and that field keeps its default.
  auto read = [&ref](const std::function<void(const CCaptionOptions&)>& take) {
    COptionsLock lock(ref);
    if (auto* captions = static_cast<CCaptionOptions*>(lock.Get())) take(*captions);
  };
  read([&](const CCaptionOptions& o) { style.font = o.GetFontType(); });
  read([&](const CCaptionOptions& o) { style.size = static_cast<float>(o.GetFontSize()); });
  read([&](const CCaptionOptions& o) { style.alignment = o.GetAlignmentPreset(); });
  read([&](const CCaptionOptions& o) { style.background = o.GetBkgColor(); });
  read([&](const CCaptionOptions& o) { style.opacity = o.GetOpacity(); });
  read([&](const CCaptionOptions& o) { style.text = o.GetTextColor(); });
  return style;
}

// Lines are stored in one list across paragraphs, while last counts from the start of its own
// paragraph.
struct CaptionRenderLine {
  float x = 0.0f;  // 0: the text block's left edge
  int last = 0;    // index of the line's last character in its paragraph
};

// One character laid out with its own format; false when DirectWrite gives no layout.
bool CaptionRenderLayout(IDWriteFactory* factory, const CaptionRenderStyle& style, const CCharacterInfo& c,
                         float maxWidth, float maxHeight, CComPtr<IDWriteTextLayout>& layout,
                         DWRITE_TEXT_METRICS& metrics) {
  // Bold and italic belong to the format, so each character needs a format of its own.
  CComPtr<IDWriteTextFormat> format;
  if (FAILED(factory->CreateTextFormat(style.font.GetString(), nullptr,
                                       c.IsBold() ? DWRITE_FONT_WEIGHT_BOLD : DWRITE_FONT_WEIGHT_NORMAL,
                                       c.IsItalic() ? DWRITE_FONT_STYLE_ITALIC : DWRITE_FONT_STYLE_NORMAL,
                                       DWRITE_FONT_STRETCH_NORMAL, style.size, u"", &format)) ||
      !format)
    return false;
  const CString& text = c.GetText();
  if (FAILED(factory->CreateTextLayout(text.GetString(), static_cast<UINT32>(text.GetLength()), format, maxWidth,
                                       maxHeight, &layout)) ||
      !layout)
    return false;
  metrics = DWRITE_TEXT_METRICS{};
  return SUCCEEDED(layout->GetMetrics(&metrics));
}

// Gives a line its own start for right and centre alignment; the others return 0 and use the
// block's left edge. With w 99.6, left 192 and right 1728, the width rounds to 100, so right
// alignment gives 1628 and centre gives (1628 - 192) / 2 + 192 = 910.
float CaptionRenderLineX(int alignment, float w, int left, int right) {
  int rounded = static_cast<int>(w + 0.5f);
  if (alignment == 3) return static_cast<float>(right - rounded);
  if (alignment == 2) return static_cast<float>(((right - rounded) - left) / 2 + left);
  return 0.0f;
}

}  // namespace

// Works in two passes: the first breaks the text into lines and finds its extent, the second draws
// along those lines. Both must skip, stop and advance by the same rules, or the stored character
// indices no longer match. An empty pointer means there is nothing to show or a resource failed.
CComPtr<ID2D1Bitmap1> CMXLayerRenderer::RenderCaptionBitmap(const std::shared_ptr<CDirect2DContextWrapper>& context,
                                                            LayerId id, SIZE canvasSize) {
  CComPtr<ID2D1Bitmap1> none;
  if (!m_writeFactory) {
    CComPtr<IUnknown> created;
    if (FAILED(DWriteCreateFactory(DWRITE_FACTORY_TYPE_SHARED, __uuidof(IDWriteFactory), &created)) || !created)
      return none;
    if (FAILED(created->QueryInterface(IID_PPV_ARGS(&m_writeFactory))) || !m_writeFactory) return none;
  }
  std::shared_ptr<CMXMultiLayerManager> stack = GetLayerStack();
  if (!stack || !context) return none;
  const auto* caption = static_cast<const CCaptionInfo*>(stack->GetLayerCaptionSource(id));
  if (!caption || caption->GetParagraphCount() == 0) return none;
  CRefHandle<CMXLayer> layer = stack->GetLayer(id);
  if (!layer) return none;
  CComPtr<ID2D1Bitmap1> cached = layer->GetCachedBitmap();
  // A bitmap that is present but no longer valid is kept in hand, since its surface may be reused
  // below.
  if (cached && layer->GetCachedBitmapValid()) return cached;

  const CaptionRenderStyle style = CaptionRenderReadStyle();
  const float W = static_cast<float>(canvasSize.cx);
  const double H = static_cast<double>(canvasSize.cy);
  // A tenth of the width stays free on each side: 1920 gives a margin of 192, edges at 192 and
  // 1728 and 1536 for text.
  const float margin = W * 0.1f;
  const int L = static_cast<int>(margin);
  const int R = static_cast<int>(W - margin);
  const float available = static_cast<float>(R - L);
  // Text may fill about a quarter of the height: 1080 gives 270 - 20 - 20 = 230.
  const float maxH = static_cast<float>(static_cast<int>(H * 0.25 - 20.0) - 20);
  IDWriteFactory* factory = m_writeFactory;
  const CParagraphList paragraphs = caption->GetParagraphs();

  // Measuring pass: where each line starts and which character ends it.
  std::vector<CaptionRenderLine> lines;
  float total = 0.0f, maxW = 0.0f, lineH0 = 0.0f, italicW = 0.0f;
  bool haveLineH0 = false, haveItalic = false, stop = false;
  for (const CParagraphHandle& paragraph : paragraphs) {
    if (stop || !paragraph) break;
    if (lineH0 + total > maxH) break;
    CaptionRenderLine line;
    float parH = 0.0f, w = 0.0f, spaceW = 0.0f;
    int space = -1;
    bool lineHasCharacter = false;
    const CCharacterList characters = paragraph->GetCharacters();
    // The index moves inside the body, because a line break can send it back to characters already
    // measured.
    for (int i = 0; i < static_cast<int>(characters.size());) {
      const CCharacterInfo* c = characters[i].Get();
      if (!c || !c->IsInsideCaptionBox()) break;
      CComPtr<IDWriteTextLayout> layout;
      DWRITE_TEXT_METRICS m;
      if (!CaptionRenderLayout(factory, style, *c, available, maxH, layout, m)) {
        ++i;
        continue;
      }
      // The first measured height later stands in for paragraphs without characters.
      if (!haveLineH0) lineH0 = m.height, haveLineH0 = true;
      // The width of the first italic character later widens the box, as slanted glyphs lean past
      // their advance.
      if (c->IsItalic() && !haveItalic) italicW = m.width, haveItalic = true;
      const bool isSpace = c->GetText() == u" ";
      // DirectWrite leaves trailing whitespace out of width, so a lone space would count as 0
      // there.
      const float advance = isSpace ? m.widthIncludingTrailingWhitespace : m.width;
      // A zero parH marks the paragraph's first measured character, where it is decided whether
      // even one line still fits.
      if (parH == 0.0f) {
        if (m.height + total > maxH) {
          stop = true;
          break;
        }
        parH = m.height;
      }
      w += advance;
      // Remembers the latest break point and the line's width up to and including that space.
      if (isSpace) space = i, spaceW = w;
      if (w < available) {
        line.last = i;
        lineHasCharacter = true;
        maxW = std::max(maxW, w);
        ++i;
        continue;
      }
      // The line is full. If character 30 overflows and the last space was 25, the line ends at 25
      // and measuring resumes at 26. Without a space the overflowing character is taken off again
      // and starts the next line.
      int resume = i;
      if (space >= 0) {
        w = spaceW;
        line.last = space;
        resume = space + 1;
      } else {
        w -= advance;
      }
      maxW = std::max(maxW, w);
      line.x = CaptionRenderLineX(style.alignment, w, L, R);
      // parH already includes the line just ended, so this asks whether one more fits. With a
      // limit of 230 and lines of 58, the third line ends at 174 and a fourth would need 232, so
      // the text is cut there.
      if (total + parH + m.height > maxH) {
        // The lines that fit so far are kept; the rest of the text is cut.
        lines.push_back(line);
        line = CaptionRenderLine();
        lineHasCharacter = false;
        stop = true;
        break;
      }
      parH += m.height;
      lines.push_back(line);
      line = CaptionRenderLine();
      lineHasCharacter = false;
      w = 0.0f;
      space = -1;
      i = resume;
    }
    if (stop && parH == 0.0f) break;
    // An empty paragraph takes the height of one line, or 0 when no character has been measured
    // yet.
    if (parH == 0.0f) parH = lineH0;
    // Stores the paragraph's last line, and one line for an empty paragraph too, because the
    // drawing pass moves on by one line per paragraph. After a cut the line is already stored and
    // is not added again.
    if (lineHasCharacter || !stop) {
      line.x = CaptionRenderLineX(style.alignment, w, L, R);
      lines.push_back(line);
    }
    total += parH;
  }
  if (maxW == 0.0f || total == 0.0f) return none;

  // Geometry of the bitmap and of the text block inside it.
  const int H20 = static_cast<int>(total + 20.0f);
  // A text height of 174 gives H20 194, a bitmap height of 214 and text from 20 to 194, which
  // leaves 20 above and below.
  SIZE size{static_cast<LONG>(2.0f * margin + available), static_cast<LONG>(H20 + 20)};
  const float y0 = static_cast<float>(H20) - total;
  // Normal alignment centres the block as a whole but keeps its lines flush left inside it. A
  // widest line of 600 in 1536 starts at 468 + 192 = 660.
  float left;
  if (style.alignment == 1) left = static_cast<float>(L);
  else if (style.alignment == 3) left = static_cast<float>(R) - maxW;
  else left = (available - maxW) * 0.5f + static_cast<float>(L);
  const float right = left + maxW;
  const float textBottom = y0 + total;

  CComPtr<ID2D1Bitmap1> bitmap;
  // A surface of the right size is drawn over instead of allocated again.
  if (cached && static_cast<LONG>(cached->GetSize().height) == size.cy &&
      static_cast<LONG>(cached->GetSize().width) == size.cx)
    bitmap = cached;
  cached.Release();
  if (!bitmap) bitmap = CreateFilledBitmap(context, size, D2D1_COLOR_F{0, 0, 0, 0}, DXGI_FORMAT_B8G8R8A8_UNORM);
  if (!bitmap) return none;
  CComPtr<ID2D1DeviceContext> dc;
  // Attach takes over the returned reference without adding one, so the smart pointer's release
  // balances it.
  dc.Attach(context->GetDeviceContext());
  CComPtr<ID2D1Factory1> d2dFactory;
  d2dFactory.Attach(context->GetFactory());
  if (!dc || !d2dFactory) return none;
  CComPtr<ID2D1Image> savedTarget;
  // The context is shared, so its target is remembered here and put back after drawing.
  dc->GetTarget(&savedTarget);
  dc->SetTarget(bitmap);
  // Clears to transparent, which a reused bitmap needs to lose its old caption.
  dc->Clear(nullptr);

  CComPtr<ID2D1SolidColorBrush> boxBrush;
  dc->CreateSolidColorBrush(ColorRefToD2DColor(style.background, style.opacity), &boxBrush);
  CComPtr<ID2D1RoundedRectangleGeometry> box;
  // The box reaches 8 beyond the text, and further with italics: an italic width of 30 gives 18 on
  // the left and 33 on the right.
  D2D1_ROUNDED_RECT rounded{{left - (italicW / 3.0f + 8.0f), y0 - 8.0f, right + italicW / 3.0f + 8.0f + italicW * 0.5f,
                             y0 + total + 8.0f},
                            8.0f,
                            8.0f};
  d2dFactory->CreateRoundedRectangleGeometry(&rounded, &box);
  if (box && boxBrush) dc->FillGeometry(box, boxBrush, nullptr);

  CComPtr<ID2D1SolidColorBrush> textBrush;
  dc->CreateSolidColorBrush(ColorRefToD2DColor(style.text, 100), &textBrush);

  // Drawing pass, along the lines of the measuring pass.
  float lineH = 0.0f, y = y0;
  bool haveLineH = false, done = false;
  size_t lineIndex = 0;
  auto lineStart = [&](size_t index) { return lines[index].x != 0.0f ? lines[index].x : left; };
  for (const CParagraphHandle& paragraph : paragraphs) {
    if (done || !paragraph || lineIndex >= lines.size()) break;
    float x = lineStart(lineIndex);
    const CCharacterList characters = paragraph->GetCharacters();
    for (int i = 0; i < static_cast<int>(characters.size()); ++i) {
      const CCharacterInfo* c = characters[i].Get();
      if (!c || !c->IsInsideCaptionBox()) break;
      CComPtr<IDWriteTextLayout> layout;
      DWRITE_TEXT_METRICS m;
      if (!CaptionRenderLayout(factory, style, *c, available, static_cast<float>(H20 - 20), layout, m)) continue;
      if (c->IsUnderline()) {
        // The layout holds a single character, so the range starts at 0 with length 1. The metrics
        // are read again after the change.
        layout->SetUnderline(TRUE, DWRITE_TEXT_RANGE{0, 1});
        layout->GetMetrics(&m);
      }
      const float advance = c->GetText() == u" " ? m.widthIncludingTrailingWhitespace : m.width;
      // The first drawn character sets the line step for the whole caption.
      if (!haveLineH) lineH = m.height, haveLineH = true;
      if (y + lineH > textBottom) {
        done = true;
        break;
      }
      // A new line starts after the stored last character, or when the character would pass the
      // block's right edge by more than half a unit, a margin for rounding in the sums.
      if (i > lines[lineIndex].last || x + advance > right + 0.5f) {
        y += lineH;
        // Running out of measured lines means the rest was cut in the first pass.
        if (++lineIndex >= lines.size()) {
          done = true;
          break;
        }
        x = lineStart(lineIndex);
      }
      if (textBrush) dc->DrawTextLayout(D2D1_POINT_2F{x, y}, layout, textBrush, D2D1_DRAW_TEXT_OPTIONS_NONE);
      x += advance;
    }
    ++lineIndex;
    y += lineH;
  }

  // The next call returns this bitmap for as long as the layer reports it valid.
  layer->SetCachedBitmap(bitmap);
  dc->SetTarget(savedTarget);
  return bitmap;
}
