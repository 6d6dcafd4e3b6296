/*
 * Feeds hand-made decoded pictures to ComposeProduceFrame and reads the pixels of the sample it
 * returns. Both fixtures put clips on the layer stack, wrap the base fixture's renderer and
 * Direct2D context in a compose context, and ask for the frame at 1 s. The first covers refused
 * arguments, layering, and how long held frames and their memory last; the second covers when a
 * single decoded picture is handed on as the frame instead of being drawn. Samples are reference
 * counted, so the tests release both those they put in the frame list and those they get back.
 */
#include <cstring>
#include <vector>

#include "LayerRendererTestBase.h"
#include "ProduceFrameCompositor.h"
#include "QelVideoEngine.h"

namespace {

// A decoded 24-bit picture, as a decoder may hand one over.
class ProduceTestSample24 : public QELVE::QELVEMediaSample {
 public:
  // Rows are padded to a multiple of four bytes: 33 pixels take 99 bytes and get a stride of 100,
  // while 32 take exactly 96. The stride is declared before the buffer and so is ready when the
  // buffer's size is computed from it.
  ProduceTestSample24(int w, int h, COLORREF colour) : m_w(w), m_h(h), m_stride((w * 3 + 3) & ~3), m_bits(m_stride * h) {
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        uint8_t* p = m_bits.data() + y * m_stride + x * 3;
        // Bytes go in blue, green, red order.
        p[0] = GetBValue(colour), p[1] = GetGValue(colour), p[2] = GetRValue(colour);
      }
  }
  long AddRef() override { return ++m_refs; }
  long Release() override {
    // The count is copied first because the members are gone once the object deletes itself.
    long left = --m_refs;
    if (left == 0) delete this;
    return left;
  }
  int GetMediaType() override { return 1; }
  uint8_t* GetBuffer() override { return m_bits.data(); }
  uint8_t* GetData(int* length) override {
    if (length) *length = static_cast<int>(m_bits.size());
    return m_bits.data();
  }
  int GetDataLength() override { return static_cast<int>(m_bits.size()); }
  int GetDataOffset() override { return 0; }
  bool SetDataRange(int, int) override { return false; }
  int GetSize() override { return static_cast<int>(m_bits.size()); }
  int GetWidth() override { return m_w; }
  int GetHeight() override { return m_h; }
  int GetStride() override { return m_stride; }
  int GetBitsPerPixel() override { return 24; }
  int GetPixelFormat() override { return 0; }
  int GetChannels() override { return 0; }
  int GetSampleRate() override { return 0; }
  void SetTime(double) override {}
  double GetTime() override { return 0; }
  void GetTimeStamp(CTimeStamp* time) override {
    if (time) *time = CTimeStamp();
  }
  QELVE::QELVETime GetTimeCode() override { return QELVE::QELVETime(); }
  QELVE::QELVEMediaSample* GetAudioData() override { return nullptr; }

 private:
  // Private, so a sample cannot live on the stack and ends only through Release.
  virtual ~ProduceTestSample24() = default;
  // The creator holds the first reference. A new sample put straight into the frame list gives
  // that reference to the list.
  long m_refs = 1;
  int m_w, m_h, m_stride;
  std::vector<uint8_t> m_bits;
};

// An engine picture of one opaque colour, rows padded to the sample's own stride.
QELVE::QELVEMediaSample* ProduceTestSample(int w, int h, int bpp, COLORREF colour) {
  QELVE::QELVEMediaSample* sample = QELVE::CreateVideoSample(w, h, bpp, 0);
  if (!sample) return nullptr;
  uint8_t* bits = sample->GetBuffer();
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Rows are stepped by the sample's stride, which may exceed the width times the pixel size.
      uint8_t* p = bits + y * sample->GetStride() + x * (bpp / 8);
      p[0] = GetBValue(colour), p[1] = GetGValue(colour), p[2] = GetRValue(colour);
      if (bpp == 32) p[3] = 255;
    }
  return sample;
}

RendererPx ProduceTestPixel(QELVE::QELVEMediaSample* sample, int x, int y) {
  // Reads four bytes a pixel, so it suits 32-bit samples only.
  const uint8_t* p = sample->GetBuffer() + y * sample->GetStride() + x * 4;
  return RendererPx{p[0], p[1], p[2], p[3]};
}

}  // namespace

class ProduceFrameCompositorTest : public LayerRendererTest {
 protected:
  void SetUp() override {
    LayerRendererTest::SetUp();
    m_compose = new CProduceComposeContext;
    // The renderer is a member of the fixture, so the deleter does nothing. The default one would
    // delete an object that did not come from new.
    m_compose->renderer = std::shared_ptr<CMXLayerRenderer>(&m_renderer, [](CMXLayerRenderer*) {});
    m_compose->context = m_context;
    m_lower = RendererPlacedAt(0, 0);
    // With its width of 32 the upper clip covers columns 32 to 63 and leaves columns 0 to 31 to
    // the lower one.
    m_upper = RendererPlacedAt(32, 0);
    // Two tracks: a full-frame lower clip and a half-width upper clip on the right.
    AddClip(0, Picture(64, 48, RGB(0, 0, 0)), &m_lower);
    AddClip(1, Picture(32, 48, RGB(0, 0, 0)), &m_upper);
  }
  void TearDown() override {
    // The context is given up through the callback's own release function, the way a holder of the
    // callback would do it, so every test in this fixture covers that path as well.
    QELVE::QELVEComposeCallback callback = MakeProduceComposeCallback(m_compose);
    EXPECT_TRUE(callback.owned);
    callback.release(callback.user);
    for (QELVE::QELVEMediaSample* s : m_frames.items)
      if (s) s->Release();
    LayerRendererTest::TearDown();
  }
  static CImageProperty RendererPlacedAt(float x, float y) {
    CImageProperty property;
    // An identity matrix with a translation, so the picture is moved but not scaled.
    property.SetMatrix(CImageMatrix{1, 0, 0, 1, x, y}, 0, 0);
    return property;
  }
  int Compose(QELVE::QELVEMediaSample** out) {
    CTimeStamp time(1, 0, 30);
    m_frames.SetTime(&time);
    return ComposeProduceFrame(out, &m_frames, 64, 48, m_compose);
  }
  CProduceComposeContext* m_compose = nullptr;
  CImageProperty m_lower, m_upper;
  QELVE::QELVELayerFrames m_frames;
};

TEST_F(ProduceFrameCompositorTest, RefusesMissingArgumentsAndEmptyFrames) {
  QELVE::QELVEMediaSample* out = nullptr;
  EXPECT_EQ(Compose(&out), -1) << "no layers";
  // With one entry, even a null one, the list is no longer empty, so each refusal below comes from
  // the argument that is null.
  m_frames.items.push_back(nullptr);
  EXPECT_EQ(ComposeProduceFrame(nullptr, &m_frames, 64, 48, m_compose), -1);
  EXPECT_EQ(ComposeProduceFrame(&out, nullptr, 64, 48, m_compose), -1);
  EXPECT_EQ(ComposeProduceFrame(&out, &m_frames, 64, 48, nullptr), -1);
  EXPECT_EQ(out, nullptr);
  // A null context is accepted and nothing is released.
  ReleaseComposeContext(nullptr);
}

TEST_F(ProduceFrameCompositorTest, ComposesTwoLayersIntoA32BitSample) {
  m_frames.items = {ProduceTestSample(64, 48, 32, RGB(255, 0, 0)), new ProduceTestSample24(32, 48, RGB(0, 255, 0))};
  QELVE::QELVEMediaSample* out = nullptr;
  ASSERT_EQ(Compose(&out), 0);
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(out->GetWidth(), 64);
  EXPECT_EQ(out->GetHeight(), 48);
  EXPECT_EQ(out->GetBitsPerPixel(), 32);
  EXPECT_GE(out->GetStride(), 64 * 4);
  // Column 10 lies under the lower clip alone and column 40 inside the upper one, so the two
  // pixels show that each picture went to its own layer.
  EXPECT_TRUE(Near(ProduceTestPixel(out, 10, 5), Opaque(RGB(255, 0, 0)))) << ProduceTestPixel(out, 10, 5);
  EXPECT_TRUE(Near(ProduceTestPixel(out, 40, 40), Opaque(RGB(0, 255, 0)))) << "the 24-bit picture came through";
  out->Release();

  // A layer without a picture this time keeps the one its group had.
  m_frames.items[1]->Release();
  // The list owned the reference just released. Left in place, the pointer would be released again
  // in TearDown.
  m_frames.items[1] = nullptr;
  m_frames.items[0]->Release();
  m_frames.items[0] = ProduceTestSample(64, 48, 32, RGB(0, 0, 255));
  ASSERT_EQ(Compose(&out), 0);
  EXPECT_TRUE(Near(ProduceTestPixel(out, 10, 5), Opaque(RGB(0, 0, 255))));
  EXPECT_TRUE(Near(ProduceTestPixel(out, 40, 40), Opaque(RGB(0, 255, 0))));
  out->Release();
}

TEST_F(ProduceFrameCompositorTest, WithoutAStackTheFrameFails) {
  m_frames.items = {ProduceTestSample(64, 48, 32, RGB(255, 0, 0))};
  m_renderer.SetLayerStack(nullptr);
  QELVE::QELVEMediaSample* out = nullptr;
  EXPECT_EQ(Compose(&out), -1);
  EXPECT_EQ(out, nullptr);
}

TEST_F(ProduceFrameCompositorTest, HeldSamplesKeepTheirPicturesAfterLaterFramesAndTheContext) {
  // A compose state as a produce makes one: its own renderer and Direct2D context on the layers.
  void* state = CreateProduceComposeState(m_renderer.GetLayerStack(), 64, 48);
  ASSERT_NE(state, nullptr);
  CTimeStamp time(1, 0, 30);
  m_frames.SetTime(&time);
  m_frames.items = {ProduceTestSample(64, 48, 32, RGB(255, 0, 0))};
  QELVE::QELVEMediaSample* red = nullptr;
  ASSERT_EQ(ComposeProduceFrame(&red, &m_frames, 64, 48, state), 0);
  // The input goes while the frame made from it is still held, so that frame must not depend on
  // the list's reference.
  m_frames.items[0]->Release();
  m_frames.items[0] = ProduceTestSample(64, 48, 32, RGB(0, 0, 255));
  QELVE::QELVEMediaSample* blue = nullptr;
  ASSERT_EQ(ComposeProduceFrame(&blue, &m_frames, 64, 48, state), 0);
  EXPECT_NE(red->GetBuffer(), blue->GetBuffer()) << "a frame still held is not drawn over";
  EXPECT_TRUE(Near(ProduceTestPixel(red, 10, 5), Opaque(RGB(255, 0, 0)))) << ProduceTestPixel(red, 10, 5);
  EXPECT_TRUE(Near(ProduceTestPixel(blue, 10, 5), Opaque(RGB(0, 0, 255)))) << ProduceTestPixel(blue, 10, 5);

  // The encoder may drop its frames after the produce has released the compositor.
  ReleaseComposeContext(state);
  // Read after the state is released: a held sample has to keep its pixels alive by itself.
  EXPECT_TRUE(Near(ProduceTestPixel(red, 10, 40), Opaque(RGB(255, 0, 0))));
  red->Release();
  blue->Release();
}

TEST_F(ProduceFrameCompositorTest, AReleasedFrameTakesItsReadBackBitmapWithIt) {
  // The read-back shares the composed frame's pixels; a bitmap kept for later frames would keep
  // them beside the next frame's own.
  m_frames.items = {ProduceTestSample(64, 48, 32, RGB(255, 0, 0))};
  // Four bytes for each of 64 x 48 pixels, 12288 in all.
  const SIZE_T frameBytes = 64 * 48 * 4;
  std::vector<QELVE::QELVEMediaSample*> samples;
  for (int i = 0; i < 3; ++i) {
    QELVE::QELVEMediaSample* out = nullptr;
    ASSERT_EQ(Compose(&out), 0);
    samples.push_back(out);
  }
  // All three frames come from the same input and are held together, so equal buffers would mean
  // that one was reused too early.
  EXPECT_NE(samples[0]->GetBuffer(), samples[2]->GetBuffer()) << "a frame still held is not drawn over";
  for (QELVE::QELVEMediaSample* s : samples) {
    // Measured anew for each sample, so every release on its own must free exactly one frame. The
    // pixel is read before that release, while the memory must still be there.
    const SIZE_T before = OrvaneD2DGetBitmapMemoryInUse();
    EXPECT_TRUE(Near(ProduceTestPixel(s, 10, 5), Opaque(RGB(255, 0, 0))));
    s->Release();
    EXPECT_EQ(before - OrvaneD2DGetBitmapMemoryInUse(), frameBytes);
  }

  // Frames after that are read back as before.
  QELVE::QELVEMediaSample* again = nullptr;
  ASSERT_EQ(Compose(&again), 0);
  EXPECT_TRUE(Near(ProduceTestPixel(again, 10, 5), Opaque(RGB(255, 0, 0))));
  again->Release();
}

namespace {

// An opaque 64 x 48 engine picture whose every pixel differs from its neighbours, so that a
// flipped, moved or altered frame shows; `alpha` at pixel (5, 7), premultiplied.
QELVE::QELVEMediaSample* ProducePatternSample(int alpha = 255) {
  QELVE::QELVEMediaSample* sample = QELVE::CreateVideoSample(64, 48, 32, 0);
  if (!sample) return nullptr;
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 64; ++x) {
      uint8_t* p = sample->GetBuffer() + y * sample->GetStride() + x * 4;
      // Blue changes by 4 with each column and green by 5 with each row, with largest values 252
      // and 235 that fit a byte. Red may wrap: 63 * 47 = 2961 is stored as 145.
      p[0] = static_cast<uint8_t>(x * 4), p[1] = static_cast<uint8_t>(y * 5), p[2] = static_cast<uint8_t>(x * y), p[3] = 255;
    }
  uint8_t* p = sample->GetBuffer() + 7 * sample->GetStride() + 5 * 4;
  // Premultiplying scales the colours along with alpha. The pixel holds 20, 35, 35; an alpha of
  // 128 makes that 10, 17, 17, and 255 leaves it as it was.
  for (int k = 0; k < 3; ++k) p[k] = static_cast<uint8_t>(p[k] * alpha / 255);
  p[3] = static_cast<uint8_t>(alpha);
  return sample;
}

// Compares all four bytes of each pixel, row by row in the same order, each sample by its own
// stride. A skip position of (-1, -1) matches no pixel, so everything is compared.
bool ProduceSameRowsExcept(QELVE::QELVEMediaSample* a, QELVE::QELVEMediaSample* b, int skipX, int skipY) {
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 64; ++x)
      if ((x != skipX || y != skipY) &&
          std::memcmp(a->GetBuffer() + y * a->GetStride() + x * 4, b->GetBuffer() + y * b->GetStride() + x * 4, 4))
        return false;
  return true;
}

}  // namespace

// One track of one full-frame clip, as most of a produce is.
class ProducePassThroughTest : public LayerRendererTest {
 protected:
  void SetUp() override {
    LayerRendererTest::SetUp();
    m_compose = new CProduceComposeContext;
    m_compose->renderer = std::shared_ptr<CMXLayerRenderer>(&m_renderer, [](CMXLayerRenderer*) {});
    m_compose->context = m_context;
    m_property.SetMatrix(CImageMatrix{1, 0, 0, 1, 0, 0}, 0, 0);
    AddClip(0, Picture(64, 48, RGB(0, 0, 0)), &m_property);
  }
  void TearDown() override {
    ReleaseComposeContext(m_compose);
    for (QELVE::QELVEMediaSample* s : m_frames.items)
      if (s) s->Release();
    LayerRendererTest::TearDown();
  }
  // Takes over the references of the new pictures and releases those of the old ones, so a test
  // must not use an earlier list picture unless it holds a reference of its own.
  void Show(std::vector<QELVE::QELVEMediaSample*> items) {
    for (QELVE::QELVEMediaSample* s : m_frames.items)
      if (s) s->Release();
    m_frames.items = std::move(items);
  }
  QELVE::QELVEMediaSample* Compose() {
    CTimeStamp time(1, 0, 30);
    m_frames.SetTime(&time);
    QELVE::QELVEMediaSample* out = nullptr;
    // A failure is recorded without ending the test, since this function returns a value. The
    // callers then stop on the null pointer.
    EXPECT_EQ(ComposeProduceFrame(&out, &m_frames, 64, 48, m_compose), 0);
    return out;
  }
  CProduceComposeContext* m_compose = nullptr;
  CImageProperty m_property;
  QELVE::QELVELayerFrames m_frames;
};

TEST_F(ProducePassThroughTest, AnOpaquePlainPictureIsTheFrameAsTheRendererWouldDrawIt) {
  Show({ProducePatternSample()});
  QELVE::QELVEMediaSample* passed = Compose();
  ASSERT_NE(passed, nullptr);
  EXPECT_EQ(passed, m_frames.items[0]) << "the decoded picture itself, not a composed copy";
  // The returned picture carries a reference of its own. The list still holds another and releases
  // it in the next Show.
  passed->Release();

  // The same picture with one pixel not quite opaque is drawn by the renderer; every other pixel
  // comes out as the picture has it, in the same rows, so passing the picture on is exact.
  Show({ProducePatternSample(128)});
  QELVE::QELVEMediaSample* drawn = Compose();
  ASSERT_NE(drawn, nullptr);
  // One translucent pixel is enough to rule out passing the picture on.
  EXPECT_NE(drawn, m_frames.items[0]);
  QELVE::QELVEMediaSample* reference = ProducePatternSample();
  // Pixel (5, 7) is left out because its alpha of 128 differs from the opaque reference.
  EXPECT_TRUE(ProduceSameRowsExcept(drawn, reference, 5, 7));
  reference->Release();
  drawn->Release();
}

TEST_F(ProducePassThroughTest, AFrameWithoutAPictureStillShowsTheLastOnePassedOn) {
  Show({ProducePatternSample()});
  QELVE::QELVEMediaSample* passed = Compose();
  ASSERT_NE(passed, nullptr);
  passed->Release();
  // The test's reference is already gone and this drops the list's, so the picture can be shown
  // again only if composing kept hold of it or of its pixels.
  Show({nullptr});
  QELVE::QELVEMediaSample* drawn = Compose();
  ASSERT_NE(drawn, nullptr);
  QELVE::QELVEMediaSample* reference = ProducePatternSample();
  EXPECT_TRUE(ProduceSameRowsExcept(drawn, reference, -1, -1)) << "not the clip's first picture, nor the background";
  reference->Release();
  drawn->Release();
}

TEST_F(ProducePassThroughTest, FramesTheRendererChangesAreComposed) {
  // Each case departs from a plain opaque picture in one respect only, so each shows that its own
  // departure is enough to have the frame composed.
  struct Case {
    const char* what;
    int opacity, blend;
    float dx;
    int alpha;
    bool secondTrack;
  };
  const Case cases[] = {
      {"half opacity", 50, 0, 0, 255, false},  {"another blend mode", 100, 1, 0, 255, false},
      {"moved by a pixel", 100, 0, 1, 255, false}, {"a translucent pixel", 100, 0, 0, 254, false},
      {"a second track showing", 100, 0, 0, 255, true},
  };
  for (const Case& c : cases) {
    // Opacity, blend mode and position are all set again for each case, so nothing carries over
    // from the one before.
    m_property.SetOpacity(c.opacity);
    m_property.SetBlendMode(c.blend);
    m_property.SetMatrix(CImageMatrix{1, 0, 0, 1, c.dx, 0}, 0, 0);
    // The position is set on the layer as well as in the property, so that the two agree.
    m_stack->SetLayerMatrix(MakeLayerId(0, 0), MXLayerMatrix(1, 0, 0, 1, c.dx, 0));
    // The added track stays on the stack, so this case has to come last.
    if (c.secondTrack) AddClip(1, Picture(16, 16, RGB(0, 255, 0)), nullptr);
    Show({ProducePatternSample(c.alpha)});
    QELVE::QELVEMediaSample* out = Compose();
    ASSERT_NE(out, nullptr) << c.what;
    // Only the identity of the sample is checked here, not its pixels.
    EXPECT_NE(out, m_frames.items[0]) << c.what;
    out->Release();
  }
}
