/*
 * Renders captions headless and checks them in two ways: the bitmap a caption layer caches, by
 * size and identity, and composed frames read back pixel by pixel. The fixture adds to the base
 * class's context, stack and renderer a set of caption options and a document that says which
 * captions are shown. A test adds a layer over a caption text, then asks for its bitmap or for a
 * whole frame. The layer keeps its bitmap until told otherwise, so the tests call
 * InvalidateCachedBitmap after changing text, alignment or opacity.
 */
#include <filesystem>

#include "AppServices.h"
#include "CaptionInfo.h"
#include "CaptionOptions.h"
#include "LayerRendererTestBase.h"
#include "LockedOptions.h"
#include "Options.h"
#include "PreviewTestDocument.h"

namespace {

const COLORREF kCaptionBox = RGB(0, 200, 0);
const COLORREF kCaptionCanvasBlue = RGB(0, 0, 255);

}  // namespace

class CaptionRendererTest : public LayerRendererTest {
 protected:
  void SetUp() override {
    // The base goes first because it makes m_stack, which receives the document at the end.
    LayerRendererTest::SetUp();
    char pattern[] = "/tmp/preview-caption-XXXXXX";
    // mkdtemp writes the final name into its argument, so the pattern has to be a writable array
    // and not a literal.
    m_folder = mkdtemp(pattern);
    setenv("ORVANE_REGISTRY", (m_folder + "/registry.sqlite").c_str(), 1);
    m_options = std::make_unique<COptions>(CString(u"Software\\OrvaneTest\\Captions"));
    CCaptionOptions::Register(*m_options);
    // The context only borrows the options. m_options stays the owner, so TearDown clears this
    // entry before freeing them.
    m_app.SetBorrowed(AppOptions, m_options.get());
    Style([](CCaptionOptions& o) {
      o.SetFontType(u"DejaVu Sans");
      o.SetFontSize(10);
      o.SetBkgColor(kCaptionBox);
      o.SetOpacity(100);
      o.SetTextColor(RGB(255, 255, 255));
      o.SetAlignmentPreset(0);
      o.SetPosition(0);
    });
    m_stack->SetDocument(&m_document);
  }
  void TearDown() override {
    // The stack holds a plain pointer to m_document, and the base TearDown releases the stack, so
    // the pointer is taken back first.
    m_stack->SetDocument(nullptr);
    m_app.Clear(AppOptions);
    m_options.reset();
    std::error_code ignored;
    // This overload reports failure through the error code instead of throwing, so a folder that
    // cannot be removed does not fail the test.
    std::filesystem::remove_all(m_folder, ignored);
    LayerRendererTest::TearDown();
  }
  // Runs change on the caption options while they are locked. It leaves cached bitmaps alone: a
  // change that affects the bitmap itself shows only after the layer is invalidated.
  template <class F>
  void Style(F change) {
    CLockedOptionsRef ref = m_options->GetCaptionOptions();
    COptionsLock lock(ref);
    change(*static_cast<CCaptionOptions*>(lock.Get()));
  }
  // Adds a caption covering [0 s, 10 s) and lists its element id as shown, without which a
  // composed frame leaves it out. The layer refers to info instead of copying its text, so info
  // must outlive the renders and later edits to it count.
  LayerId AddCaption(int group, CCaptionInfo* info, int elementId = 42) {
    while (m_stack->CountGroups() <= group) m_stack->AddGroup(m_stack->CountGroups());
    CMXLayerDesc desc;
    desc.begin = CTimeStamp(0, 0, 30);
    desc.duration = CTimeStamp(10, 0, 30);
    desc.elementId = elementId;
    desc.captionSource = info;
    int g = m_stack->AddLayer(desc, group, 1);
    m_document.shownCaptions.insert(elementId);
    return MakeLayerId(g, static_cast<int>(m_stack->GetGroup(g)->layers.size()) - 1);
  }
  CComPtr<ID2D1Bitmap1> CaptionBitmap(LayerId id, SIZE canvas) {
    m_context->BeginDraw();
    CComPtr<ID2D1Bitmap1> bitmap = m_renderer.RenderCaptionBitmap(m_context, id, canvas);
    m_context->EndDraw();
    return bitmap;
  }
  // Output and canvas have the same size at scale 1, so frame pixels are canvas pixels. The time,
  // 1 s, lies inside the span AddCaption gives.
  CDIBHandle RenderCanvas(SIZE canvas) {
    return ReadBack(Render(canvas, POINT{0, 0}, 1.0f, canvas, CTimeStamp(1, 0, 30)));
  }
  // Counts pixels bright in blue, green and red alike. The green box, the dark red picture and the
  // blue canvas each fail at least two channels, so only text is counted. The right and bottom
  // edges of area are exclusive.
  static int CountLight(const CDIBHandle& frame, RECT area) {
    int light = 0;
    for (int y = area.top; y < area.bottom; ++y)
      for (int x = area.left; x < area.right; ++x) {
        RendererPx p = PixelAt(frame, x, y);
        if (p[0] > 180 && p[1] > 180 && p[2] > 180) ++light;
      }
    return light;
  }
  std::string m_folder;
  std::unique_ptr<COptions> m_options;
  CPreviewTestDocument m_document;
};

TEST_F(CaptionRendererTest, BitmapSpansTheDisplayAreaAndIsCachedUntilStale) {
  CCaptionInfo info;
  info.SetTextAndAttributes(u"Hello", {});
  LayerId id = AddCaption(0, &info);
  CComPtr<ID2D1Bitmap1> first = CaptionBitmap(id, SIZE{320, 240});
  ASSERT_TRUE(first);
  // margin 32, lines between x 32 and 288: the bitmap is 2 x 32 + 256 wide.
  EXPECT_EQ(first->GetPixelSize().width, 320u);
  const UINT32 oneLine = first->GetPixelSize().height;
  EXPECT_GT(oneLine, 40u);
  EXPECT_LT(oneLine, 80u);
  EXPECT_EQ(CaptionBitmap(id, SIZE{320, 240}).p, first.p) << "unchanged: the cached bitmap";

  info.SetTextAndAttributes(u"Hello\r\nWorld", {});
  // Both the text and the canvas size differ from the first call, yet neither makes the layer drop
  // its bitmap.
  EXPECT_EQ(CaptionBitmap(id, SIZE{640, 480}).p, first.p) << "not marked stale yet";
  m_stack->GetLayer(id)->InvalidateCachedBitmap();
  CComPtr<ID2D1Bitmap1> second = CaptionBitmap(id, SIZE{640, 480});
  ASSERT_TRUE(second);
  // first still holds its bitmap, so the new one cannot reuse that address and the comparison is
  // reliable.
  EXPECT_NE(second.p, first.p);
  EXPECT_GT(second->GetPixelSize().height, oneLine) << "two lines make a taller box";
  EXPECT_EQ(m_stack->GetLayer(id)->GetCachedBitmap().p, second.p);
  EXPECT_EQ(m_stack->GetLayer(id)->GetCachedBitmapValid(), 1);
}

TEST_F(CaptionRendererTest, NothingToDrawGivesNoBitmap) {
  CCaptionInfo empty;
  LayerId none = AddCaption(0, &empty);
  EXPECT_FALSE(CaptionBitmap(none, SIZE{320, 240})) << "no paragraphs";
  CCaptionInfo text;
  text.SetTextAndAttributes(u"Hello", {});
  LayerId small = AddCaption(1, &text, 43);
  EXPECT_FALSE(CaptionBitmap(small, SIZE{64, 48})) << "no room for a line on a tiny canvas";
}

TEST_F(CaptionRendererTest, LinesBreakAndTextTallerThanTheBoxIsCut) {
  CCaptionInfo one, wrapped, word, many;
  one.SetTextAndAttributes(u"short line", {});
  wrapped.SetTextAndAttributes(CString(u"word ") + CString(u"word word word word word word word word word word word") +
                                   CString(u" word word word word word word word word word word word word word"),
                               {});
  // The two literals join without a space into one long word, leaving no place to break but
  // between characters.
  word.SetTextAndAttributes(u"Wordwithoutanyspacesthatiswiderthanawholelineofthecaptionboxforsure"
                            u"Wordwithoutanyspacesthatiswiderthanawholelineofthecaptionbox",
                            {});
  many.SetTextAndAttributes(u"1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n9\r\n10\r\n11\r\n12", {});
  // 640 x 480: lines are 512 pixels wide and the text may be 80 pixels tall.
  const SIZE canvas{640, 480};
  // Each caption has its own group and element id, so each layer builds and caches a separate
  // bitmap.
  UINT32 oneH = CaptionBitmap(AddCaption(0, &one, 1), canvas)->GetPixelSize().height;
  UINT32 wrappedH = CaptionBitmap(AddCaption(1, &wrapped, 2), canvas)->GetPixelSize().height;
  UINT32 wordH = CaptionBitmap(AddCaption(2, &word, 3), canvas)->GetPixelSize().height;
  UINT32 manyH = CaptionBitmap(AddCaption(3, &many, 4), canvas)->GetPixelSize().height;
  EXPECT_GT(wrappedH, oneH) << "a line breaks after the last space that fits";
  EXPECT_GT(wordH, oneH) << "a word wider than the line breaks between characters";
  EXPECT_GT(manyH, wrappedH);
  // 80 is the limit for the text; the other 40 leave room for the box around it.
  EXPECT_LE(manyH, 80u + 40u) << "cut at the last line that fits";
}

TEST_F(CaptionRendererTest, DrawnInItsBoxAboveEveryPictureLayer) {
  struct Case {
    int alignment;
    // The box reaches from 32 - 8 = 24 on the left to 288 + 8 = 296 on the right. So 26 and 294
    // fall inside, 22 and 298 just beside it.
    int boxX, outsideX;  // a column inside the box and one beside it
  };
  // Left: the text starts at x 32, the box 8 pixels before it. Right: it ends at x 288.
  const Case cases[] = {{1, 26, 22}, {3, 294, 298}};
  CImageProperty full;
  // The identity matrix lets the 320 x 240 picture cover the whole canvas, so a caption pixel in
  // the frame proves that the caption was drawn over it.
  full.SetMatrix(CImageMatrix{1, 0, 0, 1, 0, 0}, 0, 0);
  CCaptionInfo info;
  info.SetTextAndAttributes(u"Hi there", {});
  AddCaption(0, &info);
  AddClip(3, Picture(320, 240, RGB(128, 0, 0)), &full);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "alignment " << c.alignment);
    Style([&](CCaptionOptions& o) { o.SetAlignmentPreset(c.alignment); });
    m_stack->GetLayer(MakeLayerId(0, 0))->InvalidateCachedBitmap();
    CDIBHandle frame = RenderCanvas(SIZE{320, 240});
    ASSERT_FALSE(frame.IsNull());
    // Position 0 puts the box on the bottom edge: its middle row is a little above row 20.
    EXPECT_TRUE(Near(PixelAt(frame, c.boxX, 25), Opaque(kCaptionBox), 3)) << PixelAt(frame, c.boxX, 25);
    EXPECT_TRUE(Near(PixelAt(frame, c.outsideX, 25), Opaque(RGB(128, 0, 0)))) << PixelAt(frame, c.outsideX, 25);
    EXPECT_TRUE(Near(PixelAt(frame, 160, 120), Opaque(RGB(128, 0, 0)))) << "the picture above the caption";
    // Rows count from the bottom, so rows 5 to 59 are the strip along the lower edge where the box
    // lies.
    EXPECT_GT(CountLight(frame, RECT{20, 5, 300, 60}), 10) << "the text is drawn in white";
  }

  // A half-transparent box shows half of the picture beneath it.
  Style([](CCaptionOptions& o) { o.SetOpacity(50); });
  m_stack->GetLayer(MakeLayerId(0, 0))->InvalidateCachedBitmap();
  CDIBHandle half = RenderCanvas(SIZE{320, 240});
  // Half of the box's green 200 gives 100 and half of the picture's red 128 gives 64. Column 294
  // is still inside, as the last case left the text aligned right.
  EXPECT_TRUE(Near(PixelAt(half, 294, 25), RendererPx{0, 100, 64, 255}, 3)) << PixelAt(half, 294, 25);
  Style([](CCaptionOptions& o) { o.SetOpacity(100); });
  m_stack->GetLayer(MakeLayerId(0, 0))->InvalidateCachedBitmap();

  // Position 1 centres the box on the picture.
  Style([](CCaptionOptions& o) { o.SetPosition(1); });
  CDIBHandle middle = RenderCanvas(SIZE{320, 240});
  EXPECT_TRUE(Near(PixelAt(middle, 294, 120), Opaque(kCaptionBox), 3)) << PixelAt(middle, 294, 120);
  EXPECT_TRUE(Near(PixelAt(middle, 294, 25), Opaque(RGB(128, 0, 0))));

  // Position 2 moves the box to the top edge of the picture.
  Style([](CCaptionOptions& o) { o.SetPosition(2); });
  // The layer was not invalidated after the render at position 1, so the new position has to take
  // effect with the cached bitmap in place.
  CDIBHandle top = RenderCanvas(SIZE{320, 240});
  // Row 240 - 25 = 215 mirrors row 25 at the top edge.
  EXPECT_TRUE(Near(PixelAt(top, 294, 240 - 25), Opaque(kCaptionBox), 3)) << PixelAt(top, 294, 215);
  EXPECT_TRUE(Near(PixelAt(top, 294, 25), Opaque(RGB(128, 0, 0))));

  // Only the document's list changes; the layer and its bitmap stay. The picture must reappear
  // where the box was in the last frame.
  m_document.shownCaptions.clear();
  CDIBHandle hidden = RenderCanvas(SIZE{320, 240});
  EXPECT_TRUE(Near(PixelAt(hidden, 294, 215), Opaque(RGB(128, 0, 0)))) << "a caption not shown at the time";
}
