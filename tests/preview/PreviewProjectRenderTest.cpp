// A small project through the playback controller's composition and its layer renderer: two
// still images joined by a fade, an adjustment layer on the second, a caption over both and the
// watermark, checked at known pixels at given times; and the renderer's cached bitmaps as the
// controller invalidates and refits them.
#include <json/json.h>

#include <algorithm>
#include <filesystem>

#include "AppServices.h"
#include "CaptionInfo.h"
#include "CaptionOptions.h"
#include "FilterPropertyExposure.h"
#include "LayerRendererTestBase.h"
#include "LockedOptions.h"
#include "MXEditablePreviewController.h"
#include "MXTransitionCompositor.h"
#include "MediaFrameCacheManager.h"
#include "Options.h"
#include "PreviewTestProject.h"
#include "PropertyLayer.h"
#include "TimelineElement.h"
#include "TransitionProperty.h"
#include "WatermarkOptions.h"
#include "atlimage.h"
#include "support/TestPlugInHost.h"
#include "support/TestTempFolder.h"

namespace {

const int kProjectRenderW = 320, kProjectRenderH = 240;
const COLORREF kProjectRenderFirst = RGB(255, 0, 0);
const COLORREF kProjectRenderSecond = RGB(0, 100, 0);
const COLORREF kProjectRenderBox = RGB(0, 200, 0);
const COLORREF kProjectRenderMark = RGB(255, 255, 0);

// A clip as its transitions see it: range and neighbours on the track.
class ProjectRenderClip : public ITimelineElement {
 public:
  ProjectRenderClip(int id, CTimeStamp begin, CTimeStamp end) : m_id(id), m_begin(begin), m_end(end) {}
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
  // Index 0 holds the transition at the clip's beginning and index 1 the one at its end. A slot
  // that AddFade has not filled gives null.
  CTransitionProperty* GetTransition(int side) const override { return m_transitions[side].get(); }
  // The numbering here is not that of the transitions: side 1 gives the previous clip, although
  // transition 1 is the one at the clip's end.
  ITimelineElement* GetAdjacentElement(int side) const override { return side == 1 ? m_previous : m_next; }

  // A fade over [begin, end) frames from the clip's begin, joined by the key.
  void AddFade(int direction, int beginFrames, int endFrames) {
    // The direction is both the slot and the transition's own direction. A second call for the
    // same direction destroys the earlier transition, so a pointer taken from GetTransition before
    // it must not be used after it.
    m_transitions[direction] = std::make_unique<CTransitionProperty>(this, MXTransitionFade, direction);
    Json::Value times;
    // Frames count from the clip's own begin, not from the project's. At 30 frames a second, 45 to
    // 60 in the first clip is 1.5 s to 2 s, while 0 to 15 in the second, which begins at 2 s, is 2
    // s to 2.5 s.
    times["begintimestamp"] = beginFrames;
    times["endtimestamp"] = endFrames;
    // Both halves of the fade carry this same key, so the two transitions can be matched as one.
    times["connectionkey"] = "fade";
    m_transitions[direction]->ReadJson(times);
  }

  int m_id;
  CTimeStamp m_begin, m_end;
  std::unique_ptr<CTransitionProperty> m_transitions[2];
  ITimelineElement* m_previous = nullptr;
  ITimelineElement* m_next = nullptr;
};

// Answers for a transition's neighbour without looking at the element, which holds here because
// both clips on the picture track are still images.
bool ProjectRenderReadNeighbour(const ITimelineElement*, MXTransitionNeighbourInfo& out) {
  out.isImage = true;
  return true;
}

// Every caption is shown.
class ProjectRenderProject : public CPreviewTestProject {
 public:
  // The base class answers false, which would report the caption of these tests as hidden.
  bool IsCaptionShownAt(int, const CTimeStamp&) override { return true; }
};

}  // namespace

class PreviewProjectRenderTest : public LayerRendererTest {
 protected:
  void SetUp() override {
    LayerRendererTest::SetUp();
    m_temp = std::make_unique<CTestTempFolder>("preview-project-render");
    m_temp->UseForRegistry();
    m_app.Use(AppPlugInManager, MakeTestPlugInHost());  // the pictures decode through it
    m_folder = m_temp->Path();
    m_options = std::make_unique<COptions>(CString(u"Software\\OrvaneTest\\ProjectRender"));
    CCaptionOptions::Register(*m_options);
    // The fixture keeps ownership through m_options, so TearDown has to clear this entry before it
    // resets the pointer.
    m_app.SetBorrowed(AppOptions, m_options.get());
    {
      // The block ends the lock's scope before the watermark options are taken below.
      CLockedOptionsRef ref = m_options->GetCaptionOptions();
      COptionsLock lock(ref);
      auto* o = static_cast<CCaptionOptions*>(lock.Get());
      o->SetFontType(u"DejaVu Sans");
      o->SetFontSize(10);
      o->SetBkgColor(kProjectRenderBox);
      // At full opacity the box keeps its own colour whatever picture is under it, and the box
      // counters below rely on that when they compare pixels with kProjectRenderBox.
      o->SetOpacity(100);
      o->SetTextColor(RGB(255, 255, 255));
      o->SetAlignmentPreset(0);
      o->SetPosition(0);
    }
    {
      CLockedOptionsRef ref = m_options->GetWatermarkOptions();
      COptionsLock lock(ref);
      auto* w = static_cast<CWatermarkOptions*>(lock.Get());
      // WriteImage builds its path from m_folder, so the temporary folder has to be set up before
      // this point.
      w->SetWatermarkPath(WriteImage("mark.png", 10, 6, kProjectRenderMark));
      w->SetWatermarkPosition(0);
      w->SetWatermarkOpacity(100);
    }
    m_app.SetValue(AppTransitionElementReader, &ProjectRenderReadNeighbour);

    // The links run both ways, so that each half of the fade can find the clip on its other side.
    m_first.m_next = &m_second;
    m_second.m_previous = &m_first;
    m_first.AddFade(1, 45, 60);  // 1.5 s to 2 s, then the second clip's 2 s to 2.5 s
    m_second.AddFade(0, 0, 15);
    auto exposure = CRefHandle<CLayerProperty>(new CFilterPropertyExposure);
    // The range is in project time and spans exactly the second clip, 2 s to 4 s.
    exposure->SetTimeRange(CTimeStamp(2, 0, 30), CTimeStamp(4, 0, 30));
    auto settings = std::make_shared<CAdjustmentLayerExposureSettings>();
    // This has to lift the second image's green from 100 to at least 111, the lower bound that the
    // first test checks at 3 s.
    settings->m_nBrightness = 60;
    static_cast<CFilterProperty*>(exposure.Get())->SetSettings(settings);
    CRefHandle<CPropertyLayer> adjustment(new CPropertyLayer(nullptr, FilterIdExposure));
    adjustment->AddProperty(exposure);
    m_caption.SetTextAndAttributes(u"Hello there", {});

    m_project.area = MXLayerSize{kProjectRenderW, kProjectRenderH};
    // The keys are the media ids. Clip() uses one number for both element and media, so the clips
    // with ids 1 and 2 find their files here.
    m_project.mediaPaths[1] = WriteImage("first.png", kProjectRenderW, kProjectRenderH, kProjectRenderFirst);
    m_project.mediaPaths[2] = WriteImage("second.png", kProjectRenderW, kProjectRenderH, kProjectRenderSecond);
    m_project.mediaTypes[1] = m_project.mediaTypes[2] = CMediaFrameCacheImageType();
    // Each clip is given by id, begin and end in seconds. The caption's id 3 is the element id by
    // which the second test later invalidates its cache.
    CPreviewClipDesc first = Clip(u"IMAGE", 1, 0, 2), second = Clip(u"IMAGE", 2, 2, 4), caption = Clip(u"CAPTION", 3, 0, 4);
    first.endTransition = m_first.GetTransition(1);
    second.beginTransition = m_second.GetTransition(0);
    second.layerProperties = {adjustment};
    // Clip() marks each clip as media. The caption has no file under its id, so the mark is taken
    // off and its text comes from captionSource instead.
    caption.isMedia = 0;
    caption.captionSource = &m_caption;
    // The order of the tracks decides both stacking and ids: the pictures are group 0 with the
    // caption, group 1, over them, and the tests build their layer ids from these indexes.
    m_project.children = {Track({first, second}), Track({caption})};

    m_cache = std::make_unique<CMediaFrameCacheManager>(1073741824.0);
    m_cache->SetFrameSize(m_project.area, 1);
    m_cache->SetDecodeSources(&m_project, nullptr);
    // The controller gets the project, the cache and the view before it is asked to build layers,
    // and the project's children, paths and types are complete by then.
    m_controller.SetProject(&m_project);
    m_controller.SetFrameCache(m_cache.get());
    m_controller.Attach(&m_view);
    m_controller.RebuildLayers();
  }
  void TearDown() override {
    // The controller stops first, while the services, the options and the picture files it draws
    // from are still there. The base fixture goes last.
    m_controller.Shutdown();
    m_app.Clear(AppTransitionElementReader);
    m_app.Clear(AppOptions);
    m_options.reset();
    m_app.Clear(AppPlugInManager);
    m_temp.reset();
    LayerRendererTest::TearDown();
  }

  // The media type the frame cache decodes as an image file.
  static int32_t CMediaFrameCacheImageType() { return 3; }
  // Times are whole seconds at 30 frames a second, and the end is turned into a duration: begin 2
  // and end 4 give a clip at 2 s that lasts 2 s.
  static CPreviewClipDesc Clip(const char16_t* type, int id, int beginSeconds, int endSeconds) {
    CPreviewClipDesc clip;
    clip.typeName = type;
    clip.elementId = id;
    clip.mediaId = id;
    clip.isMedia = 1;
    clip.begin = CTimeStamp(beginSeconds, 0, 30);
    clip.duration = CTimeStamp(endSeconds - beginSeconds, 0, 30);
    // Every size equals the frame, so a picture fills it without scaling and a checked pixel shows
    // the picture's plain colour.
    clip.previewSize = clip.displayPreviewSize = clip.displaySize = clip.sourceSize =
        MXLayerSize{kProjectRenderW, kProjectRenderH};
    return clip;
  }
  static CPreviewChildDesc Track(std::vector<CPreviewClipDesc> clips) {
    CPreviewChildDesc track;
    track.clips = std::move(clips);
    return track;
  }
  CString WriteImage(const std::string& name, int w, int h, COLORREF colour) {
    CImage image;
    // These checks are EXPECT and not ASSERT because the function returns a value, and ASSERT can
    // only be used in functions that return void.
    EXPECT_TRUE(image.Create(w, h, 24));
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) image.SetPixel(x, y, colour);
    CString path((m_folder + "/" + name).c_str());
    // CImage takes the file format from the extension when none is given, so the name must end in
    // a known one such as .png.
    EXPECT_TRUE(SUCCEEDED(image.Save(path.GetString())));
    return path;
  }
  // Draws one frame at the given time and returns its pixels. It also fills the layers' cached
  // bitmaps, which the second test depends on.
  CDIBHandle RenderAt(const CTimeStamp& time) {
    const SIZE size{kProjectRenderW, kProjectRenderH};
    m_context->BeginDraw();
    CComPtr<ID2D1Bitmap1> frame = m_controller.GetRenderer()->RenderFrame(m_context, size, POINT{0, 0}, 1.0f, size, time, 1);
    // Direct2D batches its drawing, so the frame is complete only after EndDraw and must not be
    // read back earlier.
    m_context->EndDraw();
    return ReadBack(frame);
  }
  // Rows of the bottom quarter (rows from the bottom) where the centre column shows the box.
  static int CaptionBoxRows(const CDIBHandle& frame) {
    int rows = 0;
    // Row 0 is the bottom row, so the loop covers the lowest 60 of the 240 rows. Matches need not
    // touch: a row where a letter crosses the centre column is just not counted.
    for (int y = 0; y < kProjectRenderH / 4; ++y)
      if (Near(PixelAt(frame, kProjectRenderW / 2, y), Opaque(kProjectRenderBox), 8)) ++rows;
    return rows;
  }

  // The widest run of box pixels over the rows of the bottom quarter.
  static int CaptionBoxWidth(const CDIBHandle& frame) {
    int widest = 0;
    for (int y = 0; y < kProjectRenderH / 4; ++y) {
      int n = 0;
      // This counts matching pixels across the row even where letters part them. Text only lowers
      // a row's count, so the maximum comes from a row with little or no text in it.
      for (int x = 0; x < kProjectRenderW; ++x)
        if (Near(PixelAt(frame, x, y), Opaque(kProjectRenderBox), 8)) ++n;
      widest = std::max(widest, n);
    }
    return widest;
  }

  std::string m_folder;
  std::unique_ptr<CTestTempFolder> m_temp;
  std::unique_ptr<COptions> m_options;
  ProjectRenderClip m_first{1, CTimeStamp(0, 0, 30), CTimeStamp(2, 0, 30)};
  ProjectRenderClip m_second{2, CTimeStamp(2, 0, 30), CTimeStamp(4, 0, 30)};
  CCaptionInfo m_caption;
  ProjectRenderProject m_project;
  CPreviewTestView m_view;
  std::unique_ptr<CMediaFrameCacheManager> m_cache;
  // Declared last and so destroyed first, before the project, view and cache whose pointers it was
  // given.
  CMXEditablePreviewController m_controller{nullptr};
};

TEST_F(PreviewProjectRenderTest, ImagesFadeUnderTheCaptionAndTheWatermark) {
  ASSERT_TRUE(m_controller.GetRenderer());
  EXPECT_EQ(m_controller.GetRenderer()->GetLayerStack(), m_controller.GetLayerStack());
  // One group for each track.
  ASSERT_EQ(m_controller.GetLayerStack()->CountGroups(), 2);

  // The fade runs from 1.5 s to 2.5 s, so 2 s is its middle: equal parts would give red near 128
  // and green near 50 before any brightening, and 20 to 235 accepts any clear mixture. At 3 s the
  // lower bound of 111 for green rules out the plain 100 of the second image.
  struct Case {
    CTimeStamp time;
    int redLow, redHigh, greenLow, greenHigh;
    const char* what;
  } cases[] = {
      {CTimeStamp(1, 0, 30), 253, 255, 0, 2, "the first image alone"},
      {CTimeStamp(2, 0, 30), 20, 235, 20, 235, "mid-fade: some of each"},
      {CTimeStamp(3, 0, 30), 0, 100, 111, 255, "the second image, brightened by its adjustment layer"},
  };
  // 256 is above any channel value, so the first case passes. From then on red must fall strictly
  // from one time to the next.
  int previousRed = 256;
  for (const Case& c : cases) {
    CDIBHandle frame = RenderAt(c.time);
    ASSERT_FALSE(frame.IsNull()) << c.what;
    // The centre lies above the caption's quarter and away from the watermark, so it shows the
    // pictures alone. Pixels are in blue, green, red order: index 2 is red and index 1 is green.
    RendererPx centre = PixelAt(frame, kProjectRenderW / 2, kProjectRenderH / 2);
    EXPECT_GE(centre[2], c.redLow) << c.what << " " << centre;
    EXPECT_LE(centre[2], c.redHigh) << c.what << " " << centre;
    EXPECT_GE(centre[1], c.greenLow) << c.what << " " << centre;
    EXPECT_LE(centre[1], c.greenHigh) << c.what << " " << centre;
    EXPECT_LT(centre[2], previousRed) << c.what << ": the first image gives way";
    previousRed = centre[2];
    EXPECT_GT(CaptionBoxRows(frame), 4) << c.what << ": the caption box lies over the pictures";
    // The watermark: 4 pixels in from the top-left corner, 10 x 6.
    EXPECT_TRUE(Near(PixelAt(frame, 8, kProjectRenderH - 7), Opaque(kProjectRenderMark)))
        << c.what << " " << PixelAt(frame, 8, kProjectRenderH - 7);
    // Rows count from the bottom. 240 - 7 = 233 is row 6 from the top, inside the mark's rows 4 to
    // 9, while 240 - 12 = 228 is row 11, just below it.
    EXPECT_FALSE(Near(PixelAt(frame, 8, kProjectRenderH - 12), Opaque(kProjectRenderMark))) << c.what;
  }
}

TEST_F(PreviewProjectRenderTest, CachedBitmapsAreDrawnAgainAfterInvalidationAndRefit) {
  std::shared_ptr<CMXMultiLayerManager> stack = m_controller.GetLayerStack();
  // The ids are made of the group and the layer within it, not of the element ids.
  const LayerId image = MakeLayerId(0, 0), caption = MakeLayerId(1, 0);
  // The first frame has to be drawn before the cache is read, since drawing is what fills it.
  const int shortBox = CaptionBoxWidth(RenderAt(CTimeStamp(1, 0, 30)));
  int32_t valid = 0;
  // This keeps its own reference to the caption's bitmap, so the bitmap outlives the refit and can
  // be set on the layer again at the end.
  CComPtr<ID2D1Bitmap1> drawn = stack->GetLayerCachedBitmap(caption, valid);
  ASSERT_TRUE(drawn);
  EXPECT_EQ(valid, 1);
  ASSERT_TRUE(stack->GetLayerCachedBitmap(image, valid)) << "the uploaded still image is kept";

  // A changed caption is drawn again once its element's cache is invalidated.
  m_caption.SetTextAndAttributes(u"Hello there, everybody", {});
  // The text has changed but the box has its old width, which shows that the frame came from the
  // cached bitmap.
  EXPECT_EQ(CaptionBoxWidth(RenderAt(CTimeStamp(1, 0, 30))), shortBox) << "not invalidated yet";
  // The argument is the caption's element id, not its layer id.
  m_controller.InvalidateLayerCache(3);
  stack->GetLayerCachedBitmap(caption, valid);
  EXPECT_EQ(valid, 0);
  // The margin of 20 pixels makes sure that the growth comes from the longer text and not from a
  // stray edge pixel.
  EXPECT_GT(CaptionBoxWidth(RenderAt(CTimeStamp(1, 0, 30))), shortBox + 20) << "the longer text's box";
  stack->GetLayerCachedBitmap(caption, valid);
  EXPECT_EQ(valid, 1);

  // A new display area drops every cached bitmap; the next frame makes them again.
  m_controller.RefitLayers();
  // A refit takes the bitmaps away altogether, whereas after the invalidation above only the valid
  // flag was checked.
  EXPECT_FALSE(stack->GetLayerCachedBitmap(image, valid));
  EXPECT_FALSE(stack->GetLayerCachedBitmap(caption, valid));
  CDIBHandle frame = RenderAt(CTimeStamp(1, 0, 30));
  EXPECT_TRUE(Near(PixelAt(frame, kProjectRenderW / 2, kProjectRenderH / 2), Opaque(kProjectRenderFirst)));
  EXPECT_TRUE(stack->GetLayerCachedBitmap(image, valid));

  // The stack's own writes: a bitmap set on a layer is kept and marked valid; an unknown id is ignored.
  stack->SetLayerCachedBitmap(MakeLayerId(5, 5), drawn);
  stack->SetLayerCachedBitmap(caption, drawn);
  EXPECT_EQ(stack->GetLayerCachedBitmap(caption, valid).p, drawn.p);
  EXPECT_EQ(valid, 1);
  EXPECT_FALSE(stack->GetLayerCachedBitmap(MakeLayerId(5, 5), valid));
  // The flag was 1 from the caption just before, so the 0 shows that a failed lookup writes it
  // too.
  EXPECT_EQ(valid, 0);
}
