#include <d2d1effects.h>
#include <json/json.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "D2DTransition.h"
#include "FilterPropertyBlur.h"
#include "LayerRendererTestBase.h"
#include "MXTransitionCompositor.h"
#include "MediaFrameCacheManager.h"
#include "PropertyLayer.h"
#include "TimelineElement.h"
#include "TransitionConnectionKey.h"
#include "TransitionProperty.h"

namespace {

// A clip of the timeline as the transitions see it: its range, media and neighbours.
class TransitionTestClip : public ITimelineElement {
 public:
  TransitionTestClip(int id, CTimeStamp begin, CTimeStamp end) : m_id(id), m_begin(begin), m_end(end) {}
  int GetId() const override { return m_id; }
  CTimeStamp GetBegin() const override { return m_begin; }
  CTimeStamp GetEnd() const override { return m_end; }
  CTimeStamp GetDuration() const override { return CTimeStamp::Subtract(m_end, m_begin); }
  CTimeStamp GetInternalBegin() const override { return CTimeStamp(0, 0, 30); }
  CTimeStamp GetInternalEnd() const override { return GetDuration(); }
  void SetBegin(const CTimeStamp& t) override { m_begin = t; }
  void SetEnd(const CTimeStamp& t) override { m_end = t; }
  void SetInternalBegin(const CTimeStamp&) override {}
  void SetInternalEnd(const CTimeStamp&) override {}
  void TrimEdge(int, const CTimeStamp&) override {}
  bool IsResizingLeft() const override { return false; }
  bool IsDragging() const override { return false; }
  RECT GetRect() const override { return RECT{0, 0, 0, 0}; }
  RECT GetScrolledRect() const override { return RECT{0, 0, 0, 0}; }
  int GetRight() const override { return 0; }
  CTransitionProperty* GetTransition(int side) const override { return m_transitions[side]; }
  ITimelineElement* GetAdjacentElement(int side) const override { return side == 1 ? m_previous : m_next; }

  int m_id;
  CTimeStamp m_begin, m_end;
  CTransitionProperty* m_transitions[2] = {nullptr, nullptr};
  ITimelineElement* m_previous = nullptr;
  ITimelineElement* m_next = nullptr;
};

// A transition over [begin, end) frames from its clip's begin, joined by key when one is given.
std::unique_ptr<CTransitionProperty> TransitionMake(TransitionTestClip& clip, int type, int direction, int beginFrames,
                                                    int endFrames, const char* key) {
  auto transition = std::make_unique<CTransitionProperty>(&clip, type, direction);
  Json::Value times;
  times["begintimestamp"] = beginFrames;
  times["endtimestamp"] = endFrames;
  if (key) times["connectionkey"] = key;
  transition->ReadJson(times);
  clip.m_transitions[direction] = transition.get();
  return transition;
}

bool TransitionReadAsImage(const ITimelineElement*, MXTransitionNeighbourInfo& out) {
  out.mediaId = 5;
  out.isImage = true;
  return true;
}
bool TransitionReadAsVideo(const ITimelineElement*, MXTransitionNeighbourInfo& out) {
  out.mediaId = 5;
  out.isImage = false;
  return true;
}
std::shared_ptr<CMediaFrameCacheManager>& TransitionCache() {
  static std::shared_ptr<CMediaFrameCacheManager> cache;
  return cache;
}

const COLORREF kTransitionRed = RGB(255, 0, 0);
const COLORREF kTransitionGreen = RGB(0, 255, 0);

}  // namespace

class TransitionCompositorTest : public LayerRendererTest {
 protected:
  void SetUp() override {
    LayerRendererTest::SetUp();
    TransitionCache() = std::make_shared<CMediaFrameCacheManager>(8.0 * 1024 * 1024 * 1024);
    m_app.Set(AppFrameCache, TransitionCache());
    m_app.SetValue(AppTransitionElementReader, &TransitionReadAsImage);
    m_placement.SetMatrix(CImageMatrix{1, 0, 0, 1, 0, 0}, 0, 0);
    // Clip A [0 s, 2 s) red and clip B [2 s, 4 s) green on one track.
    m_a.m_next = &m_b;
    m_b.m_previous = &m_a;
  }
  void TearDown() override {
    TransitionCache().reset();
    LayerRendererTest::TearDown();
  }
  // The pair joined by a 1-second cross-over (A's last second, B's first), or lone transitions.
  void MakeTransitions(int type, bool joined) {
    m_end = TransitionMake(m_a, type, 1, 30, 60, joined ? "pair" : nullptr);
    m_start = TransitionMake(m_b, type, 0, 0, 30, joined ? "pair" : nullptr);
    m_stack->AddGroup(0);
    CMXLayerDesc a;
    a.image = Picture(64, 48, kTransitionRed);
    a.begin = CTimeStamp(0, 0, 30);
    a.duration = CTimeStamp(2, 0, 30);
    a.imageProperty = &m_placement;
    a.endTransition = m_end.get();
    m_stack->AddLayer(a, 0, 0);
    CMXLayerDesc b = a;
    b.image = Picture(64, 48, kTransitionGreen);
    b.begin = CTimeStamp(2, 0, 30);
    b.endTransition = nullptr;
    b.beginTransition = m_start.get();
    m_stack->AddLayer(b, 0, 0);
  }
  CDIBHandle RenderAt(CTimeStamp time) { return ReadBack(Render(SIZE{64, 48}, POINT{0, 0}, 1.0f, SIZE{64, 48}, time)); }

  CImageProperty m_placement;
  TransitionTestClip m_a{1, CTimeStamp(0, 0, 30), CTimeStamp(2, 0, 30)};
  TransitionTestClip m_b{2, CTimeStamp(2, 0, 30), CTimeStamp(4, 0, 30)};
  std::unique_ptr<CTransitionProperty> m_end, m_start;
};

TEST_F(TransitionCompositorTest, ProgressRunsOverTheTransitionOrHalfOfAJoinedPair) {
  struct Case {
    bool joined;
    int direction;
    CTimeStamp time;
    float progress;
  };
  const Case cases[] = {
      {false, 1, CTimeStamp(1, 0, 30), 0.0f},   {false, 1, CTimeStamp(1, 15, 30), 0.5f},
      {false, 0, CTimeStamp(2, 24, 30), 0.8f},  {true, 1, CTimeStamp(1, 0, 30), 0.0f},
      {true, 1, CTimeStamp(1, 15, 30), 0.25f},  {true, 0, CTimeStamp(2, 0, 30), 0.5f},
      {true, 0, CTimeStamp(2, 15, 30), 0.75f},
  };
  for (const Case& c : cases) {
    TransitionTestClip a{1, CTimeStamp(0, 0, 30), CTimeStamp(2, 0, 30)};
    TransitionTestClip b{2, CTimeStamp(2, 0, 30), CTimeStamp(4, 0, 30)};
    a.m_next = &b;
    b.m_previous = &a;
    auto end = TransitionMake(a, 10, 1, 30, 60, c.joined ? "k" : nullptr);
    auto start = TransitionMake(b, 10, 0, 0, 30, c.joined ? "k" : nullptr);
    const CTransitionProperty& t = c.direction == 1 ? *end : *start;
    EXPECT_NEAR(ComputeTransitionProgress(t, c.time), c.progress, 1e-5)
        << (c.joined ? "joined " : "lone ") << c.direction << " at " << c.time.seconds << "+" << c.time.frame;
  }
}

namespace {

// The value the side's one effect was given first (its progress, or Pixelate's width); -1 without
// a chain.
float TransitionSideValue(const std::shared_ptr<CAdjustmentLayerEffectChain>& chain) {
  if (!chain || chain->nodes.size() != 1 || !chain->nodes[0]->effect) return -1.0f;
  return chain->nodes[0]->effect->GetValue<float>(0);
}

}  // namespace

TEST_F(TransitionCompositorTest, KindsChooseSidesOrderAndOpacities) {
  struct Case {
    int type;
    int direction;
    float progress;  // of a lone transition, from its time
    float ownValue, neighbourValue;
    int incomingBeneath, startsFromFrame, ownOpacity, neighbourOpacity;
  };
  const float none = -1.0f;
  const Case cases[] = {
      {2, 1, 0.5f, 0.5f, none, 1, 1, 100, 100},
      {9, 0, 0.2f, none, 0.2f, 1, 1, 100, 100},
      {10, 1, 0.2f, 0.2f, 0.8f, 1, 1, 100, 100},
      {10, 0, 0.2f, 0.8f, 0.2f, 1, 1, 100, 100},
      {12, 0, 0.6f, CD2DTransitionPixelate::WidthForProgress(0.6f), CD2DTransitionPixelate::WidthForProgress(0.6f), 0,
       0, 60, 40},
      {12, 1, 0.6f, CD2DTransitionPixelate::WidthForProgress(0.6f), CD2DTransitionPixelate::WidthForProgress(0.6f), 0,
       0, 39, 61},  // int(100 - 60.000002)
      {8, 1, 0.7f, 0.49f, none, 1, 0, 100, 100},
      {13, 1, 0.5f, none, none, 1, 0, 100, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << c.type << " direction " << c.direction);
    m_stack->Clear();
    MakeTransitions(c.type, false);
    LayerId id = MakeLayerId(0, c.direction == 1 ? 0 : 1);
    CTransitionProperty* transition = c.direction == 1 ? m_end.get() : m_start.get();
    CTimeStamp time = CTimeStamp::Add(transition->GetBegin(), CTimeStamp::FromFrames(static_cast<int>(c.progress * 30)));
    MXFrameParameters p;
    p.context = m_context;
    p.outputSize = SIZE{64, 48};
    p.canvasSize = SIZE{64, 48};
    p.time = time;
    CTransitionState state;
    m_context->BeginDraw();
    m_renderer.SetupTransition(p, id, transition, state);
    m_context->EndDraw();
    EXPECT_NEAR(TransitionSideValue(state.ownChain), c.ownValue, 1e-5);
    EXPECT_NEAR(TransitionSideValue(state.neighbourChain), c.neighbourValue, 1e-5);
    EXPECT_EQ(state.direction, c.direction);
    EXPECT_EQ(state.incomingBeneath, c.incomingBeneath);
    EXPECT_EQ(state.outgoingStartsFromFrame, c.startsFromFrame);
    EXPECT_EQ(state.ownOpacity, c.ownOpacity);
    EXPECT_EQ(state.neighbourOpacity, c.neighbourOpacity);
    EXPECT_TRUE(state.neighbourFrame.IsNull()) << "no partner, no neighbour picture";
  }
}

TEST_F(TransitionCompositorTest, SlidesTravelTheDisplayAreaWidthOnTheOutgoingSide) {
  struct Case {
    int type, direction;
    float scale;
    float ownDx, neighbourDx;
  };
  // Half-way through: the outgoing side has moved half of int(64 x scale) pixels.
  const Case cases[] = {
      {0, 1, 1.0f, -32.0f, 0.0f}, {1, 1, 1.0f, 32.0f, 0.0f}, {0, 0, 1.0f, 0.0f, -32.0f}, {1, 0, 0.5f, 0.0f, 16.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << c.type << " direction " << c.direction << " scale " << c.scale);
    m_stack->Clear();
    MakeTransitions(c.type, false);
    CTransitionProperty* transition = c.direction == 1 ? m_end.get() : m_start.get();
    MXFrameParameters p;
    p.context = m_context;
    p.outputSize = SIZE{64, 48};
    p.canvasSize = SIZE{64, 48};
    p.scale = c.scale;
    p.time = CTimeStamp::Add(transition->GetBegin(), CTimeStamp(0, 15, 30));
    CTransitionState state;
    m_renderer.SetupTransition(p, MakeLayerId(0, c.direction == 1 ? 0 : 1), transition, state);
    EXPECT_FLOAT_EQ(state.ownMatrix.dx, c.ownDx);
    EXPECT_FLOAT_EQ(state.neighbourMatrix.dx, c.neighbourDx);
    EXPECT_EQ(state.incomingBeneath, 1);
    EXPECT_EQ(state.outgoingStartsFromFrame, 0);
  }
}

TEST_F(TransitionCompositorTest, FoldClipsTheSideBeneathAtTheFoldLine) {
  MakeTransitions(8, false);
  MXFrameParameters p;
  p.context = m_context;
  p.canvasSize = SIZE{1920, 1080};
  p.outputSize = SIZE{1920, 1080};
  CTransitionState outgoing, incoming;
  p.time = CTimeStamp::Add(m_end->GetBegin(), CTimeStamp(0, 7, 30));  // p = 0.2333
  m_renderer.SetupTransition(p, MakeLayerId(0, 0), m_end.get(), outgoing);
  // The fold line at 960 + cos(0.2333 pi) x 960 = 1673.4.
  EXPECT_EQ(outgoing.incomingClip.left, 1673);
  EXPECT_EQ(outgoing.incomingClip.right, 1920);
  EXPECT_EQ(outgoing.incomingClip.bottom, 1080);

  p.time = CTimeStamp::Add(m_start->GetBegin(), CTimeStamp(0, 24, 30));  // p = 0.8
  m_renderer.SetupTransition(p, MakeLayerId(0, 1), m_start.get(), incoming);
  // Unfolding: the line at 960 - cos(0.2 pi) x 960 = 183.8.
  EXPECT_EQ(incoming.outgoingClip.right, 183);
  EXPECT_EQ(incoming.incomingBeneath, 0);
  // The unfolding side is shifted by its pixel offset.
  EXPECT_EQ(incoming.ownMatrix.dx, 183.0f);
}

TEST_F(TransitionCompositorTest, JoinedPairDrawsBothClipsAcrossTheCrossOver) {
  MakeTransitions(0, true);
  struct Case {
    CTimeStamp time;
    int x;
    COLORREF expected;
  };
  // The outgoing red clip slides left by progress x 64 pixels over the green one beneath (the
  // pair's progress: 0 at 1 s, 0.5 at the joint, the incoming clip alone from 3 s).
  const Case cases[] = {
      {CTimeStamp(1, 0, 30), 2, kTransitionRed},     {CTimeStamp(1, 0, 30), 62, kTransitionRed},
      {CTimeStamp(1, 15, 30), 40, kTransitionRed},   {CTimeStamp(1, 15, 30), 47, kTransitionRed},
      {CTimeStamp(1, 15, 30), 50, kTransitionGreen},
      {CTimeStamp(1, 15, 30), 60, kTransitionGreen}, {CTimeStamp(2, 0, 30), 10, kTransitionRed},
      {CTimeStamp(2, 0, 30), 40, kTransitionGreen},  {CTimeStamp(3, 0, 30), 2, kTransitionGreen},
  };
  for (const Case& c : cases) {
    CDIBHandle frame = RenderAt(c.time);
    ASSERT_FALSE(frame.IsNull());
    EXPECT_TRUE(Near(PixelAt(frame, c.x, 24), Opaque(c.expected), 3))
        << "at " << c.time.seconds << "+" << c.time.frame << " x " << c.x << ": " << PixelAt(frame, c.x, 24);
  }
}

TEST_F(TransitionCompositorTest, VideoNeighbourComesFromTheFrameCache) {
  m_app.SetValue(AppTransitionElementReader, &TransitionReadAsVideo);
  MakeTransitions(0, true);
  // B's first frame, as the engine link would have cached it ahead of the cross-over.
  TransitionCache()->Put(MakeFrameCacheKey(5, CTimeStamp(0, 0, 30)), Picture(64, 48, RGB(255, 255, 0)), 0);
  CDIBHandle frame = RenderAt(CTimeStamp(1, 15, 30));
  EXPECT_TRUE(Near(PixelAt(frame, 60, 24), Opaque(RGB(255, 255, 0)), 3)) << PixelAt(frame, 60, 24);

  // A miss that cannot be decoded leaves the neighbour out: only the outgoing clip is drawn.
  TransitionCache()->Clear();
  frame = RenderAt(CTimeStamp(1, 15, 30));
  EXPECT_TRUE(Near(PixelAt(frame, 10, 24), Opaque(kTransitionRed), 3));
  EXPECT_TRUE(Near(PixelAt(frame, 60, 24), Opaque(RGB(0, 0, 255)), 3)) << PixelAt(frame, 60, 24);
}

TEST_F(TransitionCompositorTest, AProduceLetsGoOfAPassedTransitionsPicturesTheEditorKeepsThem) {
  m_app.SetValue(AppTransitionElementReader, &TransitionReadAsVideo);
  MakeTransitions(0, true);
  // B's first frame and A's last, as the prefetch cached them ahead of the cross-over.
  const uint64_t first = MakeFrameCacheKey(5, CTimeStamp(0, 0, 30));
  const uint64_t last = MakeFrameCacheKey(5, CTimeStamp(1, 29, 30));
  const LayerId a = MakeLayerId(0, 0);
  for (bool produce : {false, true}) {
    SCOPED_TRACE(produce ? "produce" : "editor");
    m_renderer.SetRunsForwardOnce(produce);
    TransitionCache()->Clear();
    TransitionCache()->Put(first, Picture(64, 48, RGB(255, 255, 0)), 0);
    TransitionCache()->Put(last, Picture(64, 48, RGB(0, 255, 255)), 0);
    CDIBHandle held;
    TransitionCache()->GetFrame(first, held, 1);
    m_stack->GetLayer(a)->SetFrame(Picture(64, 48, kTransitionRed), 0, 0);
    // Both sides of the cross-over read the cache; nothing goes while a transition is drawn.
    for (CTimeStamp t : {CTimeStamp(1, 15, 30), CTimeStamp(2, 10, 30)}) {
      ASSERT_FALSE(RenderAt(t).IsNull());
      EXPECT_FALSE(m_renderer.ReleasePassedPictures(t));
    }
    EXPECT_EQ(TransitionCache()->GetCount(), 2);
    EXPECT_FALSE(m_stack->GetLayerImage(a, 0).IsNull());

    // Past the transition: a produce lets go of both cached pictures and of A's last one; the
    // editor can seek back and keeps them. A picture still held elsewhere stays whole.
    const CTimeStamp after(3, 0, 30);
    EXPECT_EQ(m_renderer.ReleasePassedPictures(after), produce);
    EXPECT_EQ(TransitionCache()->Contains(first), !produce);
    EXPECT_EQ(TransitionCache()->Contains(last), !produce);
    EXPECT_EQ(m_stack->GetLayerImage(a, 0).IsNull(), produce);
    EXPECT_TRUE(Near(PixelAt(held, 10, 24), Opaque(RGB(255, 255, 0)), 0)) << PixelAt(held, 10, 24);
    CDIBHandle frame = RenderAt(after);
    EXPECT_TRUE(Near(PixelAt(frame, 10, 24), Opaque(kTransitionGreen), 3)) << PixelAt(frame, 10, 24);
    EXPECT_FALSE(m_renderer.ReleasePassedPictures(CTimeStamp(3, 15, 30)));
  }
}

TEST_F(TransitionCompositorTest, LoneStartTransitionPlaysTheBackgroundAsTheOutgoingSide) {
  MakeTransitions(0, false);
  CDIBHandle frame = RenderAt(CTimeStamp(2, 15, 30));  // halfway through B's own start transition
  ASSERT_FALSE(frame.IsNull());
  EXPECT_TRUE(Near(PixelAt(frame, 10, 24), Opaque(RGB(0, 0, 255)), 3)) << PixelAt(frame, 10, 24);
  EXPECT_TRUE(Near(PixelAt(frame, 50, 24), Opaque(kTransitionGreen), 3)) << PixelAt(frame, 50, 24);
}

TEST_F(TransitionCompositorTest, JoinedFadeAtItsStartMiddleAndEnd) {
  MakeTransitions(10, true);
  struct Case {
    CTimeStamp time;
    RendererPx expected;
  };
  const Case cases[] = {
      {CTimeStamp(1, 0, 30), Opaque(kTransitionRed)},
      // At the joint both sides are half faded, the outgoing one over the incoming one over the
      // frame beneath (blue).
      {CTimeStamp(2, 0, 30), RendererPx{64, 64, 128, 255}},
      {CTimeStamp(3, 0, 30), Opaque(kTransitionGreen)},
  };
  for (const Case& c : cases) {
    CDIBHandle frame = RenderAt(c.time);
    ASSERT_FALSE(frame.IsNull());
    for (int x : {2, 32, 61})
      EXPECT_TRUE(Near(PixelAt(frame, x, 24), c.expected, 3))
          << "at " << c.time.seconds << "+" << c.time.frame << " x " << x << ": " << PixelAt(frame, x, 24);
  }
  CDIBHandle late = RenderAt(CTimeStamp(2, 29, 30));
  EXPECT_GT(PixelAt(late, 32, 24)[1], 200) << "nearly all incoming near the end";
  EXPECT_LT(PixelAt(late, 32, 24)[2], 20);
}

// A canvas at half size runs each side's adjustments on its picture shrunk to the size it shows,
// with the blur's radius made for it: the frame stays the whole frame drawn at half size.
TEST_F(TransitionCompositorTest, AHalfSizeCanvasShowsBothSidesAdjustedAtHalfSize) {
  MakeTransitions(10, true);
  auto blur = CRefHandle<CLayerProperty>(new CFilterPropertyBlur);
  blur->SetTimeRange(CTimeStamp(0, 0, 30), CTimeStamp(4, 0, 30));
  auto settings = std::make_shared<CAdjustmentLayerBlurSettings>();
  settings->m_nRadius = 3;
  static_cast<CFilterProperty*>(blur.Get())->SetSettings(settings);
  CRefHandle<CPropertyLayer> blurred(new CPropertyLayer(nullptr, FilterIdBlur));
  blurred->AddProperty(blur);
  // Stripes of two widths, which a blur of the wrong radius would show at another contrast.
  auto stripes = [](int width, COLORREF a, COLORREF b) {
    CDIBHandle d = Picture(64, 48, a);
    for (int y = 0; y < 48; ++y)
      for (int x = 0; x < 64; ++x)
        if ((x / width) % 2) {
          BYTE* p = d->GetBits() + y * d->GetStride() + x * 4;
          p[0] = GetBValue(b), p[1] = GetGValue(b), p[2] = GetRValue(b);
        }
    return d;
  };
  const CDIBHandle pictures[2] = {stripes(4, kTransitionRed, RGB(255, 255, 255)),
                                  stripes(6, kTransitionGreen, RGB(0, 0, 0))};
  for (int i = 0; i < 2; ++i) {
    m_stack->GetLayer(MakeLayerId(0, i))->SetFrame(pictures[i], 0, 0);
    m_stack->GetLayer(MakeLayerId(0, i))->SetLayerProperties({blurred});
  }
  for (const CTimeStamp& time : {CTimeStamp(1, 20, 30), CTimeStamp(2, 10, 30)}) {
    SCOPED_TRACE(testing::Message() << "at " << time.seconds << "+" << time.frame);
    CDIBHandle whole = RenderAt(time);
    CDIBHandle half = ReadBack(Render(SIZE{32, 24}, POINT{0, 0}, 0.5f, SIZE{64, 48}, time));
    ASSERT_FALSE(whole.IsNull());
    ASSERT_FALSE(half.IsNull());
    // In quarter levels: each shown pixel against the mean of the four it covers.
    int worst = 0;
    double total = 0;
    for (int y = 0; y < 24; ++y)
      for (int x = 0; x < 32; ++x)
        for (int k = 0; k < 3; ++k) {
          const int sum = PixelAt(whole, 2 * x, 2 * y)[k] + PixelAt(whole, 2 * x + 1, 2 * y)[k] +
                          PixelAt(whole, 2 * x, 2 * y + 1)[k] + PixelAt(whole, 2 * x + 1, 2 * y + 1)[k];
          const int d = std::abs(PixelAt(half, x, y)[k] * 4 - sum);
          worst = std::max(worst, d);
          total += d;
        }
    EXPECT_LE(total / (32 * 24 * 3), 4 * 0.5);
    EXPECT_LE(worst, 4 * 8);
  }
}

TEST_F(TransitionCompositorTest, TransitionFramesTakeNoMoreOfTheBitmapPoolThanPlainOnes) {
  // A pooled bitmap stays taken until EndDraw: a transition's uploads and layer targets are plain
  // bitmaps that go as soon as the next step has them, so its frames leave the pool as a plain
  // frame leaves it rather than holding every bitmap they made.
  MakeTransitions(10, true);
  ASSERT_FALSE(RenderAt(CTimeStamp(0, 15, 30)).IsNull());
  const size_t plain = m_context->GetPoolSize();
  for (CTimeStamp t : {CTimeStamp(1, 15, 30), CTimeStamp(2, 0, 30), CTimeStamp(2, 15, 30)}) {
    ASSERT_FALSE(RenderAt(t).IsNull());
    EXPECT_LE(m_context->GetPoolSize(), plain) << "at " << t.seconds << "+" << t.frame;
  }
}

// The dissolve with a blur on both clips, whose neighbour side (a still picture) the renderer
// keeps adjusted across the frames; a second renderer with nothing kept draws each frame afresh.
class HeldSideTest : public TransitionCompositorTest {
 protected:
  void SetUp() override {
    TransitionCompositorTest::SetUp();
    MakeTransitions(10, true);
    m_blur = CRefHandle<CLayerProperty>(new CFilterPropertyBlur);
    m_blur->SetTimeRange(CTimeStamp(0, 0, 30), CTimeStamp(4, 0, 30));
    SetRadius(3);
    CRefHandle<CPropertyLayer> blurred(new CPropertyLayer(nullptr, FilterIdBlur));
    blurred->AddProperty(m_blur);
    for (int i = 0; i < 2; ++i) {
      // Stripes, which a blur of another radius would show at another contrast.
      CDIBHandle d = Picture(64, 48, i ? kTransitionGreen : kTransitionRed);
      for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x)
          if ((x / (4 + 2 * i)) % 2) std::fill_n(d->GetBits() + y * d->GetStride() + x * 4, 3, BYTE(i ? 0 : 255));
      m_stack->GetLayer(MakeLayerId(0, i))->SetFrame(d, 0, 0);
      m_stack->GetLayer(MakeLayerId(0, i))->SetLayerProperties({blurred});
    }
    m_layers = {blurred};
    m_fresh.SetLayerStack(m_stack);
    m_fresh.GetHeldSideCache().SetEnabled(false);
  }
  void TearDown() override {
    m_fresh.SetLayerStack(nullptr);
    TransitionCompositorTest::TearDown();
  }
  void SetRadius(int radius) {
    auto settings = std::make_shared<CAdjustmentLayerBlurSettings>();
    settings->m_nRadius = radius;
    static_cast<CFilterProperty*>(m_blur.Get())->SetSettings(settings);
  }
  CDIBHandle Draw(CMXLayerRenderer& renderer, float scale, CTimeStamp time) {
    const SIZE output{static_cast<LONG>(64 * scale), static_cast<LONG>(48 * scale)};
    m_context->BeginDraw();
    CComPtr<ID2D1Bitmap1> frame = renderer.RenderFrame(m_context, output, POINT{0, 0}, scale, SIZE{64, 48}, time, 0);
    m_context->EndDraw();
    return ReadBack(frame);
  }
  static bool SameBytes(const CDIBHandle& a, const CDIBHandle& b) {
    if (a.IsNull() || b.IsNull() || a->GetWidth() != b->GetWidth() || a->GetHeight() != b->GetHeight()) return false;
    for (int y = 0; y < a->GetHeight(); ++y)
      if (std::memcmp(a->GetScanLine(y), b->GetScanLine(y), static_cast<size_t>(a->GetWidth()) * 4) != 0) return false;
    return true;
  }

  CRefHandle<CLayerProperty> m_blur;
  std::vector<CRefHandle<CPropertyLayer>> m_layers;
  CMXLayerRenderer m_fresh;
};

TEST_F(HeldSideTest, KeptSideDrawsTheBytesOfAFreshOneAndGoesWhenTheTransitionEnds) {
  struct Case {
    float scale;
    int opacity;
    int blend;
    bool adjusted;
  } cases[] = {{1.0f, 100, 0, true},  {0.5f, 100, 0, true},  {0.5f, 60, 0, true},
               {1.0f, 80, 1, true},   {0.5f, 100, 0, false}, {1.0f, 100, 0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "scale " << c.scale << " opacity " << c.opacity << " blend " << c.blend
                                    << (c.adjusted ? " blurred" : " plain"));
    m_placement.SetOpacity(c.opacity);
    m_placement.SetBlendMode(c.blend);
    for (int i = 0; i < 2; ++i)
      m_stack->GetLayer(MakeLayerId(0, i))
          ->SetLayerProperties(c.adjusted ? m_layers : std::vector<CRefHandle<CPropertyLayer>>());
    // Both halves of the cross-over: B's first frame held beside A, then A's last beside B.
    for (int frame : {35, 40, 52, 59, 60, 61, 75, 88}) {
      const CTimeStamp time(frame / 30, frame % 30, 30);
      CDIBHandle kept = Draw(m_renderer, c.scale, time);
      // Only an adjusted side is worth keeping: a plain one would be a copy of its picture.
      EXPECT_EQ(m_renderer.GetHeldSideCache().GetCount(), c.adjusted ? 1u : 0u) << "frame " << frame;
      EXPECT_TRUE(SameBytes(kept, Draw(m_fresh, c.scale, time))) << "frame " << frame;
    }
    // A frame past the transition lets the kept picture go.
    ASSERT_FALSE(Draw(m_renderer, c.scale, CTimeStamp(3, 15, 30)).IsNull());
    EXPECT_EQ(m_renderer.GetHeldSideCache().GetCount(), 0u);
  }
}

TEST_F(HeldSideTest, ASettingChangedNewOrInPlaceIsDrawnAtOnce) {
  const CTimeStamp time(1, 20, 30);
  const CDIBHandle before = Draw(m_renderer, 0.5f, time);
  ASSERT_TRUE(SameBytes(before, Draw(m_renderer, 0.5f, time)));
  // A new settings object, then one changed in place (as the property panel's live changes may).
  SetRadius(1);
  const CDIBHandle replaced = Draw(m_renderer, 0.5f, time);
  EXPECT_FALSE(SameBytes(replaced, before));
  EXPECT_TRUE(SameBytes(replaced, Draw(m_fresh, 0.5f, time)));
  auto* settings =
      static_cast<CAdjustmentLayerBlurSettings*>(static_cast<CFilterProperty*>(m_blur.Get())->GetSettings().get());
  settings->m_nRadius = 6;
  const CDIBHandle changed = Draw(m_renderer, 0.5f, time);
  EXPECT_FALSE(SameBytes(changed, replaced));
  EXPECT_TRUE(SameBytes(changed, Draw(m_fresh, 0.5f, time)));
}
