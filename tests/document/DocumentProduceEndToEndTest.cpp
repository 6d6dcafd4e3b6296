// A whole produce: a project of two short clips with sound joined by a dissolve, an adjustment
// layer on the first and a caption over both, composed by the layer renderer and written to MP4
// through the produce graph, then probed and decoded again.
#include <unistd.h>

#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "AdjustmentLayerSettings.h"
#include "AppServices.h"
#include "CanvasDimensionSettings.h"
#include "CaptionInfo.h"
#include "CaptionOptions.h"
#include "DibFactory.h"
#include "DocumentPreviewProject.h"
#include "DocumentServices.h"
#include "DocumentTestSupport.h"
#include "EngineMediaWriter.h"
#include "FilterPropertyExposure.h"
#include "ImageProperty.h"
#include "LayerPropertyController.h"
#include "LockedOptions.h"
#include "MXTransitionCompositor.h"
#include "MediaFrameCacheManager.h"
#include "Options.h"
#include "PreviewEngineLink.h"
#include "ProduceFrameCompositor.h"
#include "ProduceParameters.h"
#include "ProduceTestSupport.h"
#include "PropertyLayer.h"
#include "QelVideoEngine.h"
#include "TransitionConnectionKey.h"
#include "support/TestTempFolder.h"

namespace {

// The clips, the canvas, the produced file and the decoded frames all use this one size, so a
// pixel position means the same place in each and no scaling blurs the levels checked.
const int kEndToEndW = 320, kEndToEndH = 240;  // the smallest canvas a caption line fits in
// Pure green stands apart from both the grey clips and the white caption text, so a pixel with
// high green and low red and blue can only belong to the box.
const COLORREF kEndToEndBox = RGB(0, 200, 0);


// One holder serves the test body, which fills it, and TearDown, which empties it so that no cache
// is carried into the next test.
std::shared_ptr<CMediaFrameCacheManager>& EndToEndCache() {
  static std::shared_ptr<CMediaFrameCacheManager> cache;
  return cache;
}

// The -1 values mark a pixel that could not be read. They lie below every lower bound in the
// checks, so a missing frame fails instead of passing as black.
struct EndToEndPixel {
  int b = -1, g = -1, r = -1;
};

}  // namespace

class DocumentProduceEndToEndTest : public DocumentTest {
 protected:
  // The base class makes the document first. The registry variable is pointed into the temporary
  // folder before the options object is constructed, and the options are registered before the
  // context borrows them.
  void SetUp() override {
    DocumentTest::SetUp();
    m_temp = std::make_unique<CTestTempFolder>("orvane-produce-e2e");
    m_folder = m_temp->Path();
    setenv("ORVANE_REGISTRY", (m_folder + "/registry.sqlite").c_str(), 1);
    CDIBFactory::CreateInstance();
    m_options = std::make_unique<COptions>(CString(u"Software\\OrvaneTest\\ProduceEndToEnd"));
    CCaptionOptions::Register(*m_options);
    m_app.SetBorrowed(AppOptions, m_options.get());
    {
      // The block ends the options lock as soon as the values are written. An opaque box and a
      // fixed font make the caption's pixels predictable enough to test by colour.
      CLockedOptionsRef ref = m_options->GetCaptionOptions();
      COptionsLock lock(ref);
      auto* o = static_cast<CCaptionOptions*>(lock.Get());
      ASSERT_NE(o, nullptr);
      o->SetFontType(u"DejaVu Sans");
      o->SetFontSize(10);
      o->SetBkgColor(kEndToEndBox);
      o->SetOpacity(100);
      o->SetTextColor(RGB(255, 255, 255));
      o->SetAlignmentPreset(0);
      o->SetPosition(0);
    }
  }
  // The context lets go of the cache and the borrowed options before their owners are reset, so it
  // is never left pointing at a destroyed object. The folder goes last, after the document whose
  // media lie in it.
  void TearDown() override {
    m_app.Clear(AppFrameCache);
    EndToEndCache().reset();
    m_app.Clear(AppOptions);
    m_options.reset();
    DocumentTest::TearDown();
    m_temp.reset();
  }

  // A one-second clip of one grey with a tone, as a media item of the bin.
  bool AddGreyClipWithSound(const std::string& name, int grey, int id) {
    // Picture and tone are written apart and then muxed into the one file that the bin uses. The
    // && chain stops at the first step that fails, and the caller then gets false with nothing
    // added to the bin.
    const std::string video = m_folder + "/" + name + "-video.mp4", wav = m_folder + "/" + name + ".wav";
    const std::string path = m_folder + "/" + name + ".mp4";
    const bool written = testmedia::WriteVideo(video, kEndToEndW, kEndToEndH, 30,
                                               [grey](int, uint8_t* bgra, int w, int h) {
                                                 // One memset is enough because blue, green and red
                                                 // are equal in a grey: with 40, each byte of the
                                                 // pixel becomes 40.
                                                 std::memset(bgra, grey, static_cast<size_t>(w) * h * 4);
                                               }) &&
                         testmedia::WriteToneWav(wav, 1.0, 440.0, 0.3) &&
                         testmedia::MuxVideoWithTone(video, wav, m_folder + "/" + name + ".aac", path);
    if (!written) return false;
    CRefHandle<CMediaInfo> item(new CVideoInfo(ProduceU16(path)));
    // The caller picks the id that AddClip later looks the item up by. The tests use 70 and above,
    // clear of the ids 1 to 3 given to the fixture's own items.
    item->SetMediaId(id);
    if (!item->Probe()) return false;
    doc->GetMediaInfoManager()->AddItems({item});
    return true;
  }

  static std::vector<uint8_t> FrameAt(QELVE::IQELVideoEngine*, const CString& path, const CTimeStamp& time) {
    return ProducedFrameAt(path, time, kEndToEndW, kEndToEndH);
  }
  // Rows are top-down and tightly packed, four bytes a pixel in the order B, G, R. The middle
  // pixel (160, 120) starts at byte (120 * 320 + 160) * 4 = 154240. Only an empty frame is caught,
  // so x and y must lie inside the canvas.
  static EndToEndPixel PixelOf(const std::vector<uint8_t>& frame, int x, int y) {
    if (frame.empty()) return EndToEndPixel();
    const uint8_t* p = &frame[(static_cast<size_t>(y) * kEndToEndW + x) * 4];
    return EndToEndPixel{p[0], p[1], p[2]};
  }

  std::unique_ptr<CTestTempFolder> m_temp;
  std::string m_folder;
  std::unique_ptr<COptions> m_options;
};

TEST_F(DocumentProduceEndToEndTest, TwoClipsWithADissolveACaptionAndAnAdjustmentLayerProduceToMP4) {
  doc->InitNew();
  doc->GetCanvasSettings()->SetSize(kEndToEndW, kEndToEndH);
  ASSERT_TRUE(AddGreyClipWithSound("dark", 40, 70));
  ASSERT_TRUE(AddGreyClipWithSound("light", 200, 71));
  // Captions on the top track, the pictures on the one below.
  AddTrack(*doc);
  // Only one track is added by hand, so the others come from InitNew. The asserts stop the test
  // here if that count ever changes.
  CTTrack* top = doc->GetTrack(1);
  CTTrack* pictures = doc->GetTrack(2);
  ASSERT_NE(top, nullptr);
  ASSERT_NE(pictures, nullptr);
  CTElement* dark = AddClip(pictures, 70, Sec(0), Sec(1));
  CTElement* light = AddClip(pictures, 71, Sec(1), Sec(2));
  // A half-second dissolve each side of the joint.
  struct Facing {
    // Side 1 is the clip's end and side 0 its beginning, so the two entries are the edges that
    // meet at 1 s.
    CTElement* clip;
    int side;
  } facing[] = {{dark, 1}, {light, 0}};
  for (const Facing& f : facing) {
    // Each clip owns its own half of the dissolve, and the equal key text ties the halves
    // together. Fifteen frames at 30 fps are 0.5 s, so the whole dissolve runs from 0.5 s to 1.5
    // s.
    CTransitionHandle t(new CTransitionProperty(f.clip, MXTransitionFade, f.side));
    t->SetDuration(Sec(0, 15));
    t->SetPreview(0);
    t->SetConnectionKey(new CTransitionConnectionKey(u"dissolve"));
    f.clip->SetTransition(f.side, t);
  }
  // The second clip is brightened by an exposure adjustment layer.
  auto exposure = CRefHandle<CLayerProperty>(new CFilterPropertyExposure);
  // The range is given in project time and matches the clip's place on the timeline, not its
  // offset in the media.
  exposure->SetTimeRange(Sec(1), Sec(2));
  auto settings = std::make_shared<CAdjustmentLayerExposureSettings>();
  settings->m_nBrightness = 60;
  static_cast<CFilterProperty*>(exposure.Get())->SetSettings(settings);
  CRefHandle<CPropertyLayer> adjustment(new CPropertyLayer(nullptr, FilterIdExposure));
  adjustment->AddProperty(exposure);
  ASSERT_NE(light->GetLayerController(), nullptr);
  light->GetLayerController()->InsertLayer(adjustment, 0);

  CTElementHandle caption;
  // A caption has no item in the bin, hence the media id -1. The cast below confirms that this id
  // on the top track really gave a caption element.
  doc->CreateElement(caption, top, -1);
  caption->SetBegin(Sec(0));
  caption->SetEnd(Sec(2));
  top->AddChild(caption);
  auto* captionClip = dynamic_cast<CTCaption*>(caption.Get());
  ASSERT_NE(captionClip, nullptr);
  ASSERT_NE(captionClip->GetCaptionInfo(), nullptr);
  captionClip->GetCaptionInfo()->SetTextAndAttributes(u"Hello there", {});
  // Two seconds at 30 fps give the 60 frames and the 2.0 s duration expected of the file.
  doc->SetEnd(Sec(2));
  doc->SetProduceRange(false);
  ASSERT_TRUE(doc->HasProducibleContent());

  // What the program puts into its context at start-up: the document's services (the frame
  // compositor, the dissolve's other side), the open document and the main window's frame cache.
  CTDocumentPreviewProject project(doc.get());
  CPreviewEngineLink link(QELVE::GetQELVedioEngine(QELVE::EngineModel::Player), true);
  EndToEndCache() = std::make_shared<CMediaFrameCacheManager>();
  EndToEndCache()->SetFrameSize(MXLayerSize{kEndToEndW, kEndToEndH}, 1);
  EndToEndCache()->SetDecodeSources(&project, &link);
  RegisterDocumentServices(m_app);
  // The document is only lent to the context and remains the fixture's, while the cache is shared
  // with it.
  m_app.SetBorrowed(AppOpenDocument, doc.get());
  m_app.Set(AppFrameCache, EndToEndCache());

  const ProduceParameters params = Mp4ProduceParameters(kEndToEndW, kEndToEndH, 2000, m_folder + "/produced.mp4");
  CProduceTestCallback callback;
  // Produce returns when the job is over, so the status can be read straight after it without
  // waiting.
  ASSERT_TRUE(doc->Produce(params, &callback));
  EXPECT_EQ(callback.status, QELVE::StatusSuccess);

  QELVE::IQELVideoEngine* engine = QELVE::GetQELVedioEngine(QELVE::EngineModel::Editor);
  QELVE::QELVEMediaInfo* info = engine->OpenMediaInfo(params.outputPath.GetString(), 0);
  ASSERT_NE(info, nullptr);
  ASSERT_NE(info->GetVideoInfo(), nullptr);
  EXPECT_NEAR(info->GetDuration(), 2.0, 0.1);
  EXPECT_EQ(info->GetVideoInfo()->GetWidth(), kEndToEndW);
  EXPECT_EQ(info->GetVideoInfo()->GetHeight(), kEndToEndH);
  EXPECT_NEAR(info->GetVideoInfo()->GetFrameRate(), 30.0, 0.01);
  EXPECT_EQ(info->GetVideoInfo()->GetFrameCount(), 60);
  EXPECT_NE(info->GetAudioInfo(), nullptr) << "the clips' sound is mixed in";
  info->Release();

  // Grey levels in the middle of the frame, away from the caption (H.264 moves them a little).
  struct Case {
    // The bounds follow from the dissolve. At 0:24 it is 9 of 30 frames in, where an even mix of
    // 40 and 200 gives 40 + 0.3 * 160 = 88; a low of 45 rules out the untouched first clip. At
    // 1:24 the dissolve is over, and 215 can't be reached by the plain 200, so the adjustment must
    // have been applied. The 256 there sets no upper limit.
    CTimeStamp time;
    int low, high;
    const char* what;
  } cases[] = {
      {Sec(0, 6), 30, 50, "the first clip alone"},
      {Sec(0, 24), 45, 120, "the first half: the second clip's first frame shows through"},
      {Sec(1, 0), 60, 200, "mid-dissolve: some of each"},
      {Sec(1, 24), 215, 256, "the second clip, brightened by its adjustment layer"},
  };
  for (const Case& c : cases) {
    EndToEndPixel p = PixelOf(FrameAt(engine, params.outputPath, c.time), kEndToEndW / 2, kEndToEndH / 2);
    EXPECT_GE(p.g, c.low) << c.what;
    EXPECT_LE(p.g, c.high) << c.what;
    EXPECT_LE(std::abs(p.r - p.b), 12) << c.what << ": still grey";
  }
  // The caption's green box sits centred in the bottom quarter of the frame, over both clips.
  for (const CTimeStamp& time : {Sec(0, 6), Sec(1, 24)}) {
    const std::vector<uint8_t> frame = FrameAt(engine, params.outputPath, time);
    int boxRows = 0;
    for (int y = kEndToEndH * 3 / 4; y < kEndToEndH; ++y) {
      EndToEndPixel p = PixelOf(frame, kEndToEndW / 2, y);
      // Rows 180 to 239 are scanned down the middle column. Grey 40 fails on green and grey 200 on
      // red. White text crossing the column fails too, which is why a few matching rows are
      // enough.
      if (p.g > 150 && p.r < 80 && p.b < 80) ++boxRows;
    }
    EXPECT_GT(boxRows, 4) << time.seconds << " s: the caption box";
  }
}

TEST_F(DocumentProduceEndToEndTest, AProduceDrawsTheProjectAsItWasWhenItStarted) {
  // The job runs on a worker thread while the UI thread keeps changing what it draws: the clip's
  // opacity, blend mode and placement, its adjustment layer's settings and the caption's text.
  doc->InitNew();
  doc->GetCanvasSettings()->SetSize(kEndToEndW, kEndToEndH);
  ASSERT_TRUE(AddGreyClipWithSound("grey", 40, 72));
  AddTrack(*doc);
  CTTrack* top = doc->GetTrack(1);
  CTTrack* pictures = doc->GetTrack(2);
  CTElement* clip = AddClip(pictures, 72, Sec(0), Sec(1));
  auto exposure = CRefHandle<CLayerProperty>(new CFilterPropertyExposure);
  exposure->SetTimeRange(Sec(0), Sec(1));
  auto brighter = std::make_shared<CAdjustmentLayerExposureSettings>();
  brighter->m_nBrightness = 60;
  // This raw pointer stays usable because the layer keeps the property alive. The loop below uses
  // it to swap the settings while the job runs.
  auto* filter = static_cast<CFilterProperty*>(exposure.Get());
  filter->SetSettings(brighter);
  CRefHandle<CPropertyLayer> adjustment(new CPropertyLayer(nullptr, FilterIdExposure));
  adjustment->AddProperty(exposure);
  clip->GetLayerController()->InsertLayer(adjustment, 0);
  CTElementHandle caption;
  doc->CreateElement(caption, top, -1);
  caption->SetBegin(Sec(0));
  caption->SetEnd(Sec(1));
  top->AddChild(caption);
  auto* captionClip = dynamic_cast<CTCaption*>(caption.Get());
  ASSERT_NE(captionClip, nullptr);
  captionClip->GetCaptionInfo()->SetTextAndAttributes(u"Hello there", {});
  doc->SetEnd(Sec(1));
  doc->SetProduceRange(false);

  RegisterDocumentServices(m_app);
  m_app.SetBorrowed(AppOpenDocument, doc.get());
  const ProduceParameters params = Mp4ProduceParameters(kEndToEndW, kEndToEndH, 2000, m_folder + "/as-started.mp4");

  // Reports the frames done; the UI side starts changing things once the job is drawing.
  class CStartedCallback : public CProduceTestCallback {
   public:
    // This runs on the job's thread, so the frame count is written under the lock that the waiting
    // test thread holds when it reads it.
    void OnProgress(double done, double) override {
      std::lock_guard<std::mutex> g(lock);
      frames = static_cast<int>(done);
      changed.notify_all();
    }
    void OnFinished(int s) override {
      // The base call comes first, so whoever sees finished set can rely on the base's own
      // handling being complete.
      CProduceTestCallback::OnFinished(s);
      std::lock_guard<std::mutex> g(lock);
      finished = true;
      changed.notify_all();
    }
    std::mutex lock;
    std::condition_variable changed;
    int frames = 0;
    bool finished = false;
  } callback;
  // The worker writes this without a lock. It may be read only after the join, which orders the
  // write before the read.
  bool produced = false;
  std::thread job([&] { produced = doc->Produce(params, &callback); });
  {
    std::unique_lock<std::mutex> g(callback.lock);
    // Three frames done show that drawing is under way. Testing finished as well keeps the wait
    // from hanging when the job ends before the third frame.
    callback.changed.wait(g, [&] { return callback.frames >= 3 || callback.finished; });
  }
  CImageProperty* look = clip->GetImageProperty();
  ASSERT_NE(look, nullptr);
  for (int round = 0;; ++round) {
    {
      // The lock is held only for this test and not during the changes, so the job can report
      // progress while they are made.
      std::lock_guard<std::mutex> g(callback.lock);
      if (callback.finished) break;
    }
    // Each value differs visibly from the starting state: opacity 30 or 0, a quarter-size picture
    // and a brightness of -100 to -98. If one reached the job, the later frames would show it.
    look->SetOpacity(round % 2 ? 0 : 30);
    look->SetBlendMode(round % 5);
    look->SetMatrix(CImageMatrix{0.25f, 0, 0, 0.25f, float(round % 7), 3}, kEndToEndW, kEndToEndH);
    // A new settings object is made in each round and swapped in whole; the one set before is not
    // edited in place.
    auto darker = std::make_shared<CAdjustmentLayerExposureSettings>();
    darker->m_nBrightness = -100 + round % 3;
    filter->SetSettings(darker);
    CCaptionInfo text;
    text.SetTextAndAttributes(round % 2 ? u"Changed" : u"", {});
    captionClip->SetCaptionInfo(text);
  }
  job.join();
  ASSERT_TRUE(produced);
  EXPECT_EQ(callback.status, QELVE::StatusSuccess);

  // The last frame as the project stood when the job began: the whole picture brightened, the box.
  QELVE::IQELVideoEngine* engine = QELVE::GetQELVedioEngine(QELVE::EngineModel::Editor);
  // Frame 28 of 30 comes long after the third, when the changes began, so it is among the frames
  // most exposed to them.
  const std::vector<uint8_t> last = FrameAt(engine, params.outputPath, Sec(0, 28));
  // Columns 10, 160 and 310 span the width, so a shrunken picture would miss some of them. The low
  // of 45 lies above the clip's own 40, so brightening is needed to pass.
  for (int x : {10, kEndToEndW / 2, kEndToEndW - 10}) {
    EndToEndPixel p = PixelOf(last, x, kEndToEndH / 3);
    EXPECT_GE(p.g, 45) << x << ": brightened, opaque, in place";
    EXPECT_LE(p.g, 140) << x;
  }
  int boxRows = 0;
  for (int y = kEndToEndH * 3 / 4; y < kEndToEndH; ++y) {
    EndToEndPixel p = PixelOf(last, kEndToEndW / 2, y);
    if (p.g > 150 && p.r < 80 && p.b < 80) ++boxRows;
  }
  EXPECT_GT(boxRows, 4) << "the caption as it was";
}
