// The document's engine graphs: the preview's layer play option (and the canvas it feeds), the
// producible check and a real produce of a short project.
#include <json/json.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>

#include "CanvasDimensionSettings.h"
#include "CaptionInfo.h"
#include "Dib.h"
#include "DocumentPreviewProject.h"
#include "DocumentTestSupport.h"
#include "EngineMediaWriter.h"
#include "MXEditablePreviewController.h"
#include "MXMultiLayerManager.h"
#include "ProduceParameters.h"
#include "QelVideoEngine.h"
#include "TMedia.h"
#include "TransitionConnectionKey.h"
#include "support/TestTempFolder.h"

namespace {

// The folder is made at the first call and kept until the process ends, so the returned path stays
// valid. The tests here share it, which is why their files need different names.
const std::string& GraphFolder() {
  static CTestTempFolder folder("orvane-graphs");
  return folder.Path();
}

// A 64x48 clip of 10 frames at 30 fps in one grey; empty when the engine could not write it.
std::string GraphClip(const std::string& name, int grey) {
  // An empty result stands for both failures, no folder and no written video; callers assert on it
  // before using the path.
  if (GraphFolder().empty()) return std::string();
  std::string out = GraphFolder() + "/" + name;
  bool ok = testmedia::WriteVideo(out, 64, 48, 10, [grey](int, uint8_t* bgra, int w, int h) {
    // This fills all four bytes of a pixel with the grey, alpha included, so the loop after it has
    // to set alpha back to opaque.
    std::memset(bgra, grey, static_cast<size_t>(w) * h * 4);
    for (int i = 0; i < w * h; ++i) bgra[i * 4 + 3] = 255;
  });
  return ok ? out : std::string();
}

// Widens byte by byte, one UTF-16 unit for each char, so it is right for ASCII paths and not for
// multi-byte UTF-8.
CString GraphU16(const std::string& s) { return CString(std::u16string(s.begin(), s.end()).c_str()); }

// Stands in for the preview window. It counts the erasing repaints and wakes a waiting test; apart
// from passing points through unchanged, the other calls do nothing.
class CGraphTestView : public IPreviewView {
 public:
  std::mutex lock;
  std::condition_variable changed;
  int erased = 0;
  // The counter is changed under the lock, because the request may come from another thread than
  // the one that waits. The lock is let go before the notification, so a woken waiter can take it
  // at once.
  void InvalidateView(bool erase) override {
    {
      std::lock_guard<std::mutex> g(lock);
      if (erase) ++erased;
    }
    changed.notify_all();
  }
  void SetEditingAllowed(bool) override {}
  void SetDrawLayers(bool) override {}
  bool HasMoveTool() override { return false; }
  void ResetMoveTool() override {}
  void SetMoveTool(bool) override {}
  void TargetLayer(LayerId) override {}
  void SetAlignees(const std::vector<CRefHandle<CMXLayer>>&) override {}
  MXLayerPoint DisplayToView(const MXLayerPoint& p) override { return p; }
};

// Lets a job run to its end and keeps the final status. The -1 it starts with remains until the
// job reports that it has finished.
class CGraphTranscoderCallback : public QELVE::QELVETranscoderCallback {
 public:
  void OnProgress(double, double) override {}
  void OnFinished(int s) override { status = s; }
  bool ShouldContinue() override { return true; }
  int status = -1;
};

// A compositor that only counts: every frame it is asked for comes out black.
struct CGraphCompositorLog {
  // The group count starts at -1 so that a compositor whose state was never created differs from
  // one that was given an empty stack.
  int groups = -1, width = 0, height = 0, composed = 0, released = 0;
};
// Shared by the compositors made below, because their callbacks capture nothing. A test that reads
// the counts has to reset it first.
CGraphCompositorLog g_graphCompositorLog;

// A compositor that counts its calls and leaves every frame to the engine.
CProduceCompositor GraphLoggingCompositor() {
  // createState hands out the address of the log, and compose and release get it back as their
  // user pointer. It must not be null, since a null state makes Produce fail.
  CProduceCompositor compositor;
  compositor.createState = [](std::shared_ptr<CMXMultiLayerManager> layers, int w, int h) -> void* {
    g_graphCompositorLog.groups = layers->CountGroups();
    g_graphCompositorLog.width = w;
    g_graphCompositorLog.height = h;
    return &g_graphCompositorLog;
  };
  compositor.compose = [](QELVE::QELVEMediaSample**, const QELVE::QELVELayerFrames*, int, int, void* user) {
    ++static_cast<CGraphCompositorLog*>(user)->composed;
    // The sample pointer is left untouched, and the negative result says that no picture was made
    // here.
    return -1;
  };
  compositor.release = [](void* user) { ++static_cast<CGraphCompositorLog*>(user)->released; };
  return compositor;
}

class DocumentGraphTest : public DocumentTest {
 protected:
  // A media item of the bin made from a real file.
  int AddRealVideo(const std::string& path, int id) {
    // The id is set before the item enters the bin, because clips refer to their media by that
    // number. The probe is checked with EXPECT, as a gtest ASSERT cannot be used in a function
    // that returns a value.
    CRefHandle<CMediaInfo> item(new CVideoInfo(GraphU16(path)));
    item->SetMediaId(id);
    EXPECT_TRUE(item->Probe());
    doc->GetMediaInfoManager()->AddItems({item});
    return id;
  }
};

}  // namespace

TEST_F(DocumentGraphTest, PreviewOptionHasALayerPerTrackBottomFirstAndCellsOnlyForUsableMedia) {
  NewProject(2);
  CTTrack* top = doc->GetTrack(1);
  CTTrack* bottom = doc->GetTrack(2);
  CTElement* video = AddClip(top, kTestVideoId, Sec(0), Sec(2));
  auto* missing = static_cast<CTMedia*>(AddClip(top, kTestImageId, Sec(2), Sec(4)));
  // The clip stays on its track and keeps its times; this flag alone is what keeps it out of the
  // engine's layer.
  missing->SetMediaUnavailable(1);
  CTElementHandle caption;
  doc->CreateElement(caption, top, -1);
  caption->SetBegin(Sec(4));
  caption->SetEnd(Sec(6));
  top->AddChild(caption);
  CTElement* image = AddClip(bottom, kTestImageId, Sec(0), Sec(3));
  CTElement* switchedOff = AddClip(top, kTestVideoId, Sec(6), Sec(7));
  switchedOff->SetEnabled(0);
  doc->SetEnd(Sec(6));

  // In the focus column -2 stands for the id of the top video, which is not known when the table
  // is written, and -1 for no focus at all.
  struct Case {
    int topSelected, bottomSelected, bottomEnabled;
    int focus;
    int bottomCells;
  } cases[] = {
      {1, 0, 1, -2, 1},  // one selected clip with a cell: its id
      {1, 1, 1, -1, 1},  // two selected: none
      {1, 1, 0, -2, 0},  // the other one is on a disabled track: it got no cell
      {0, 0, 1, -1, 1},
  };
  for (const Case& c : cases) {
    video->SetSelected(c.topSelected);
    image->SetSelected(c.bottomSelected);
    bottom->SetEnabled(c.bottomEnabled);
    // Starts with a value that no case expects, so the call has to write the focus even when there
    // is none.
    int32_t focus = 7;
    QELVE::QELVELayerPlayOption* option = doc->BuildPreviewOption(focus);
    ASSERT_NE(option, nullptr);
    // In the third case both clips are selected, but the image sits on a disabled track and has no
    // cell. That leaves the video as the single selected clip with one, so it gets the focus.
    EXPECT_EQ(focus, c.focus == -2 ? video->GetId() : c.focus);
    ASSERT_EQ(option->GetLayerCount(), 2) << "the virtual track has no layer";
    QELVE::QELVELayer* first = option->GetLayer(0);
    QELVE::QELVELayer* second = option->GetLayer(1);
    EXPECT_EQ(first->GetIndex(), bottom->GetId()) << "the bottom track comes first";
    // A disabled track keeps its layer and loses the cells, so the layer positions stay the same
    // whether or not a track is enabled.
    EXPECT_EQ(first->GetCellCount(), c.bottomCells);
    EXPECT_EQ(second->GetIndex(), top->GetId());
    ASSERT_EQ(second->GetCellCount(), 1) << "no cell for the missing image, the caption or a disabled clip";
    EXPECT_EQ(second->GetCell(0)->GetId(), video->GetId());
    EXPECT_EQ(second->GetCell(0)->GetCellMedia()->GetMediaType(), QELVE::MediaVideo);
    // The caller owns the option it was given and has to release it, here once for each case.
    option->Release();
  }

  // A project without tracks still gets an option, with no layers.
  auto empty = MakeDocument();
  int32_t focus = 0;
  QELVE::QELVELayerPlayOption* option = empty->BuildPreviewOption(focus);
  ASSERT_NE(option, nullptr);
  EXPECT_EQ(option->GetLayerCount(), 0);
  // The focus went in as 0 and comes back as -1, so it is set even when there is no track to walk.
  EXPECT_EQ(focus, -1);
  option->Release();
}

TEST_F(DocumentGraphTest, TwoClipsReachTheCanvasThroughThePreviewController) {
  // The greys lie far apart, 40 and 200, so one pixel is enough to tell later which clip a picture
  // came from.
  const std::string dark = GraphClip("dark.mp4", 40), light = GraphClip("light.mp4", 200);
  ASSERT_FALSE(dark.empty());
  ASSERT_FALSE(light.empty());
  NewProject(1);
  CTTrack* track = doc->GetTrack(1);
  // The source has 10 frames, so the first clip covers frames 0 to 9 and the second starts at
  // frame 10, with no gap between them.
  CTElement* first = AddClip(track, AddRealVideo(dark, 40), Sec(0), Sec(0, 10));
  CTElement* second = AddClip(track, AddRealVideo(light, 41), Sec(0, 10), Sec(0, 20));
  second->SetSelected(1);
  doc->SetEnd(Sec(0, 20));

  CTDocumentPreviewProject project(doc.get());
  CGraphTestView view;
  CPreviewEngineLink link(QELVE::GetQELVedioEngine(QELVE::EngineModel::Player), true);
  auto controller = std::make_shared<CMXEditablePreviewController>(&link);
  // The project and the view are set before the preview starts, so the controller has its source
  // and something to repaint when the first picture arrives.
  controller->SetProject(&project);
  controller->Attach(&view);
  // StartPreview takes the controller from the application's services, so it has to be registered
  // before that call.
  m_app.Set(AppPreviewController, controller);
  EXPECT_TRUE(doc->StartPreview());
  {
    std::unique_lock<std::mutex> g(view.lock);
    // The picture may arrive before this wait begins. The condition is tested first, so an early
    // notification is not lost, and 20 seconds bound the wait if none comes.
    ASSERT_TRUE(view.changed.wait_for(g, std::chrono::seconds(20), [&] { return view.erased >= 1; }));
  }
  m_app.Clear(AppPreviewController);
  auto stack = controller->GetLayerStack();
  ASSERT_EQ(stack->CountGroups(), 1);
  ASSERT_EQ(stack->GetGroup(0)->layers.size(), 2u);
  CRefHandle<CMXLayer> shown = stack->GetGroup(0)->layers[0];
  EXPECT_EQ(shown->GetElementId(), first->GetId());
  // The selection made on the document's clip has been carried over to its canvas layer.
  EXPECT_TRUE(stack->GetGroup(0)->layers[1]->IsSelected());
  // The picture at the playhead (0 s) came from the first clip.
  CDIBHandle picture = shown->GetImage(0);
  ASSERT_FALSE(picture.IsNull());
  // Reads byte 1, the green one, of the pixel in the middle. The video was coded with loss, so 8
  // levels either way are allowed, which is far from the other clip's 200.
  EXPECT_NEAR(picture->GetScanLine(picture->GetHeight() / 2)[picture->GetWidth() / 2 * 4 + 1], 40, 8);
  // Ends the controller's work while the view, the link and the project it points to still exist.
  controller->Shutdown();
}

TEST_F(DocumentGraphTest, ProduceLayersLineUpWithTheMergeOptionLayers) {
  NewProject(2);
  AddClip(doc->GetTrack(1), kTestVideoId, Sec(0), Sec(2));
  CTElementHandle caption;
  doc->CreateElement(caption, doc->GetTrack(1), -1);
  caption->SetBegin(Sec(2));
  caption->SetEnd(Sec(3));
  doc->GetTrack(1)->AddChild(caption);
  AddClip(doc->GetTrack(2), kTestVideoId, Sec(0), Sec(2));
  doc->GetTrack(2)->SetEnabled(0);
  auto stack = doc->CreateProduceLayerStack();
  // Two groups for three children: the virtual track has none, and the disabled track keeps its
  // place so that groups and engine layers can be matched by position.
  ASSERT_EQ(stack->CountGroups(), 2);
  EXPECT_EQ(stack->GetGroup(0)->layers.size(), 0u) << "the disabled bottom track: an empty layer";
  ASSERT_EQ(stack->GetGroup(1)->layers.size(), 2u);
  EXPECT_FALSE(stack->GetGroup(1)->layers[0]->IsImageReady()) << "a video waits for the engine's frame";
  EXPECT_TRUE(stack->GetGroup(1)->layers[1]->IsCaption());

  // Without a virtual track the first track is produced too.
  doc->RemoveChildAt(0);
  // The first child is now a real track and must not be skipped: the virtual track is not simply
  // whatever stands at index 0. Skipping it would give one group here.
  EXPECT_EQ(doc->CreateProduceLayerStack()->CountGroups(), 2);
  int32_t focus = 0;
  QELVE::QELVELayerPlayOption* option = doc->BuildPreviewOption(focus);
  EXPECT_EQ(option->GetLayerCount(), 2);
  option->Release();
}

TEST_F(DocumentGraphTest, EngineCellsAndBothLayerStacksComeFromOneWalk) {
  // Every case the walk decides: the virtual track, a child that is not a track, a disabled
  // track, a disabled clip, a clip whose file is missing, sound, a caption.
  NewProject(3);
  // The tracks are held by pointer because the stray element inserted below shifts the indexes of
  // the middle and the bottom one.
  CTTrack* top = doc->GetTrack(1);
  CTTrack* middle = doc->GetTrack(2);
  CTTrack* bottom = doc->GetTrack(3);
  CTElement* video = AddClip(top, kTestVideoId, Sec(0), Sec(2));
  AddClip(top, kTestVideoId, Sec(2), Sec(3))->SetEnabled(0);
  static_cast<CTMedia*>(AddClip(top, kTestImageId, Sec(3), Sec(4)))->SetMediaUnavailable(1);
  CTElementHandle caption;
  doc->CreateElement(caption, top, -1);
  caption->SetBegin(Sec(4));
  caption->SetEnd(Sec(5));
  top->AddChild(caption);
  AddClip(middle, kTestVideoId, Sec(0), Sec(2));
  middle->SetEnabled(0);
  CTElement* image = AddClip(bottom, kTestImageId, Sec(0), Sec(3));
  CTElement* sound = AddClip(bottom, kTestAudioId, Sec(0), Sec(3));
  CTElementHandle stray;
  doc->CreateElement(stray, top, -1);
  // Makes a caption a direct child of the document, which the walk has to pass over without giving
  // it a layer or moving the tracks' pairing.
  doc->InsertChild(stray, 2);  // between the top and the middle track
  doc->SetEnd(Sec(5));

  // For one engine layer, shown lists the elements that get a canvas layer and cells those that
  // the engine plays.
  struct Layer {
    int32_t id;
    std::vector<int32_t> shown, cells;
  };
  // The two lists differ on purpose: sound has a cell but nothing to draw, and a caption is drawn
  // but has no cell. The disabled track has an entry with both lists empty.
  const std::vector<Layer> want = {
      {bottom->GetId(), {image->GetId()}, {image->GetId(), sound->GetId()}},
      {middle->GetId(), {}, {}},
      {top->GetId(), {video->GetId(), caption->GetId()}, {video->GetId()}},
  };
  int32_t focus = 0;
  QELVE::QELVELayerPlayOption* option = doc->BuildPreviewOption(focus);
  ASSERT_EQ(option->GetLayerCount(), static_cast<int>(want.size()));
  CTDocumentPreviewProject project(doc.get());
  std::vector<CPreviewChildDesc> children;
  project.CollectPreviewChildren(children);
  ASSERT_EQ(children.size(), want.size());
  auto produce = doc->CreateProduceLayerStack();
  CGraphTestView view;
  // Without an engine link the canvas plays nothing, but it can still build its layers when asked
  // to directly.
  CMXEditablePreviewController canvas(nullptr);
  canvas.SetProject(&project);
  canvas.Attach(&view);
  canvas.RebuildLayers();
  // The produce stack and the preview stack go through the same checks, so a clip that one draws
  // and the other leaves out fails here.
  for (const auto& stack : {produce, canvas.GetLayerStack()}) {
    ASSERT_EQ(stack->CountGroups(), static_cast<int>(want.size()));
    for (size_t i = 0; i < want.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(option->GetLayer(static_cast<int>(i))->GetIndex(), want[i].id);
      std::vector<int32_t> cells;
      for (int c = 0; c < option->GetLayer(static_cast<int>(i))->GetCellCount(); ++c)
        cells.push_back(option->GetLayer(static_cast<int>(i))->GetCell(c)->GetId());
      EXPECT_EQ(cells, want[i].cells);
      EXPECT_EQ(children[i].layerId, want[i].id);
      EXPECT_EQ(stack->GetGroup(static_cast<int>(i))->layerId, want[i].id) << "groups are paired by the layer's id";
      std::vector<int32_t> shown;
      for (const CRefHandle<CMXLayer>& layer : stack->GetGroup(static_cast<int>(i))->layers)
        shown.push_back(layer->GetElementId());
      EXPECT_EQ(shown, want[i].shown);
    }
  }
  option->Release();
  canvas.Shutdown();
}

TEST_F(DocumentGraphTest, OnlyARangeWithAnEnabledClipInItIsProducible) {
  NewProject(2);
  AddClip(doc->GetTrack(1), kTestVideoId, Sec(2), Sec(4));
  doc->SetEnd(Sec(6));
  struct Case {
    CTimeStamp start, end;
    int enabled;
    bool producible;
  } cases[] = {
      {Sec(0), Sec(6), 1, true},      {Sec(0), Sec(6), 0, false}, {Sec(4), Sec(6), 1, false},
      {Sec(3), Sec(3), 1, false},     {Sec(3, 15), Sec(5), 1, true},
  };
  // The clip runs from 2 to 4 s. A range from 4 to 6 s merely touches its end and one from 3 to 3
  // s is empty, so neither counts, while 3 s and 15 frames to 5 s overlaps it for half a second.
  for (const Case& c : cases) {
    doc->GetSelectionStartItem()->SetTime(c.start);
    doc->GetSelectionEndItem()->SetTime(c.end);
    doc->GetTrack(1)->SetEnabled(c.enabled);
    // With true the range is taken from the two selection marks, which were set just above; with
    // false it runs to the end of the project.
    doc->SetProduceRange(true);
    CTimeStamp start, end;
    doc->GetProduceRange(start, end);
    EXPECT_TRUE(SameTime(start, c.start));
    EXPECT_EQ(doc->HasProducibleContent(), c.producible) << c.start.seconds << " " << c.enabled;
  }
  doc->SetProduceRange(false);
  CTimeStamp start, end;
  doc->GetProduceRange(start, end);
  EXPECT_TRUE(SameTime(end, Sec(6)));
  doc->SetEnd(Sec(0));
  EXPECT_FALSE(doc->HasProducibleContent()) << "an empty project";
}

TEST_F(DocumentGraphTest, ProduceWritesTheProjectAtTheProfileSize) {
  const std::string clip = GraphClip("produce-source.mp4", 120);
  ASSERT_FALSE(clip.empty());
  doc->InitNew();
  doc->GetCanvasSettings()->SetSize(63, 47);  // composed at 64 x 48
  CRefHandle<CMediaInfo> item(new CVideoInfo(GraphU16(clip)));
  // The item is added by hand with id 50, and the clip below refers to it by that number.
  item->SetMediaId(50);
  ASSERT_TRUE(item->Probe());
  doc->GetMediaInfoManager()->AddItems({item});
  AddClip(doc->GetTrack(1), 50, Sec(0), Sec(0, 10));
  doc->SetEnd(Sec(0, 10));
  doc->SetProduceRange(false);
  // Checked first, so that a failing Produce further down cannot be put down to an empty range.
  ASSERT_TRUE(doc->HasProducibleContent());

  ProduceParameters params;
  params.containerName = u"MP4";
  params.videoCodecName = u"H264";
  params.audioCodecName = u"unknown codec";  // falls back to AAC
  params.frameRate = u"5";                    // out of range: 30
  params.width = 31;
  params.height = 23;                         // made even: 32 x 24
  params.outputPath = GraphU16(GraphFolder() + "/produced.mp4");
  // Other tests use the same global log, so the counts are cleared before the job that is
  // measured.
  g_graphCompositorLog = CGraphCompositorLog();
  m_app.SetValue(AppProduceCompositor, GraphLoggingCompositor());
  CGraphTranscoderCallback callback;
  const bool produced = doc->Produce(params, &callback);
  // The service is taken out before the result is asserted, since a failed ASSERT leaves the test
  // at once.
  m_app.Clear(AppProduceCompositor);
  ASSERT_TRUE(produced);
  EXPECT_EQ(g_graphCompositorLog.groups, 1);
  // The compositor works at the canvas size, 64 x 48, while the written file gets the profile's
  // size, 32 x 24.
  EXPECT_EQ(g_graphCompositorLog.width, 64);
  EXPECT_EQ(g_graphCompositorLog.height, 48);
  // The project is 10 frames long at 30 frames a second and the output rate is 30 too, which makes
  // one call for each written frame.
  EXPECT_EQ(g_graphCompositorLog.composed, 10);
  // The state is released once for the whole job, not once for each frame.
  EXPECT_EQ(g_graphCompositorLog.released, 1);
  EXPECT_EQ(callback.status, QELVE::StatusSuccess);

  QELVE::IQELVideoEngine* engine = QELVE::GetQELVedioEngine(QELVE::EngineModel::Editor);
  // The file is opened again through the engine, so the checks read what was written and not what
  // was asked for.
  QELVE::QELVEMediaInfo* info = engine->OpenMediaInfo(params.outputPath.GetString(), 0);
  ASSERT_NE(info, nullptr);
  ASSERT_NE(info->GetVideoInfo(), nullptr);
  EXPECT_EQ(info->GetVideoInfo()->GetWidth(), 32);
  EXPECT_EQ(info->GetVideoInfo()->GetHeight(), 24);
  EXPECT_EQ(info->GetVideoInfo()->GetFrameCount(), 10);
  EXPECT_NEAR(info->GetVideoInfo()->GetFrameRate(), 30.0, 0.01);
  EXPECT_NE(info->GetAudioInfo(), nullptr) << "a video clip keeps the sound track";
  info->Release();

  // An audio extension makes a sound-only job.
  params.outputPath = GraphU16(GraphFolder() + "/produced.m4a");
  // The compositor has been cleared by now, and the job still succeeds: with no pictures to make
  // it does not need one.
  ASSERT_TRUE(doc->Produce(params, &callback));
  info = engine->OpenMediaInfo(params.outputPath.GetString(), 0);
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->GetVideoInfo(), nullptr);
  EXPECT_NE(info->GetAudioInfo(), nullptr);
  // Ten frames at 30 a second are a third of a second. The tolerance leaves room for audio being
  // written in whole blocks.
  EXPECT_NEAR(info->GetDuration(), 1.0 / 3.0, 0.05);
  info->Release();
}

TEST_F(DocumentGraphTest, WithoutTheirServicesPreviewAndVideoProduceFail) {
  const std::string clip = GraphClip("unserved-source.mp4", 92);
  ASSERT_FALSE(clip.empty());
  doc->InitNew();
  AddClip(doc->GetTrack(1), AddRealVideo(clip, 52), Sec(0), Sec(0, 6));
  doc->SetEnd(Sec(0, 6));
  doc->SetProduceRange(false);
  // Shows that there is something to produce, so the failures below come from the absent services.
  ASSERT_TRUE(doc->HasProducibleContent());

  // The preview gives up with false and leaves a message naming the service it looked for.
  EXPECT_FALSE(doc->StartPreview());
  EXPECT_TRUE(m_app.Missed(u"TDocument::StartPreview: no preview controller"));

  // Without the compositor the pictures would lose captions, transitions and adjustment layers.
  ProduceParameters params;
  params.width = 64;
  params.height = 48;
  params.outputPath = GraphU16(GraphFolder() + "/uncomposed.mp4");
  CGraphTranscoderCallback callback;
  EXPECT_FALSE(doc->Produce(params, &callback));
  EXPECT_TRUE(m_app.Missed(u"TDocument::Produce: no produce compositor"));
  // A refused job must not leave a file behind, not even an empty one.
  EXPECT_FALSE(std::filesystem::exists(GraphFolder() + "/uncomposed.mp4"));
  // One that makes no compose state fails too.
  CProduceCompositor stateless = GraphLoggingCompositor();
  // One callback is replaced and the other two stay, so the null state is the sole difference from
  // the compositor that works.
  stateless.createState = [](std::shared_ptr<CMXMultiLayerManager>, int, int) -> void* { return nullptr; };
  m_app.SetValue(AppProduceCompositor, stateless);
  EXPECT_FALSE(doc->Produce(params, &callback));
  EXPECT_FALSE(std::filesystem::exists(GraphFolder() + "/uncomposed.mp4"));
}

TEST_F(DocumentGraphTest, AFrameRateOutsideTenToSixtyBecomesThirty) {
  const std::string clip = GraphClip("rate-source.mp4", 90);
  ASSERT_FALSE(clip.empty());
  doc->InitNew();
  doc->GetCanvasSettings()->SetSize(64, 48);
  CRefHandle<CMediaInfo> item(new CVideoInfo(GraphU16(clip)));
  item->SetMediaId(51);
  ASSERT_TRUE(item->Probe());
  doc->GetMediaInfoManager()->AddItems({item});
  AddClip(doc->GetTrack(1), 51, Sec(0), Sec(0, 6));
  doc->SetEnd(Sec(0, 6));
  doc->SetProduceRange(false);
  struct Case {
    const char16_t* text;
    double rate;
  } cases[] = {{u"60", 60.0}, {u"60.5", 30.0}, {u"10", 10.0}, {u"fast", 30.0}};
  QELVE::IQELVideoEngine* engine = QELVE::GetQELVedioEngine(QELVE::EngineModel::Editor);
  // The pictures do not matter here, but a job with video needs a compositor to run at all.
  m_app.SetValue(AppProduceCompositor, GraphLoggingCompositor());
  int n = 0;
  // 60 and 10 are the limits themselves and are kept. 60.5 lies just above, and the word is not a
  // number, so both become 30.
  for (const Case& c : cases) {
    ProduceParameters params;
    params.frameRate = c.text;
    params.width = 64;
    params.height = 48;
    // Each case writes its own file. The counter has moved on by the time of the check, so a
    // failure message shows 1 for the file rate0.mp4.
    params.outputPath = GraphU16(GraphFolder() + "/rate" + std::to_string(n++) + ".mp4");
    CGraphTranscoderCallback callback;
    ASSERT_TRUE(doc->Produce(params, &callback));
    QELVE::QELVEMediaInfo* info = engine->OpenMediaInfo(params.outputPath.GetString(), 0);
    ASSERT_NE(info, nullptr);
    ASSERT_NE(info->GetVideoInfo(), nullptr);
    EXPECT_NEAR(info->GetVideoInfo()->GetFrameRate(), c.rate, 0.01) << n;
    info->Release();
  }
}

TEST_F(DocumentGraphTest, AMissingFileTakesItsClipOutUntilItComesBack) {
  NewProject(1);
  auto* clip = static_cast<CTMedia*>(AddClip(doc->GetTrack(1), kTestVideoId, Sec(0), Sec(2)));
  doc->SetEnd(Sec(2));
  // The clip gets its item from the bin, so changing the state here is what a vanished file would
  // look like to the document.
  CMediaInfo* item = clip->GetMediaInfo();
  ASSERT_NE(item, nullptr);
  // The test sets the item's state itself: the bin's decoder must not set it meanwhile.
  doc->GetMediaInfoManager()->StopWorkers();
  item->SetState(CMediaInfo::StateMissing);
  // The redraws are compared with this starting value, because the setup may already have caused
  // some.
  const int redraws = viewer.redraws;
  // Carries the state of the media items over to the clips that use them, and redraws when a
  // clip's flag has changed.
  doc->RefreshMediaAvailability();
  EXPECT_EQ(clip->IsMediaUnavailable(), 1);
  EXPECT_EQ(viewer.redraws, redraws + 1);
  int32_t focus = 0;
  QELVE::QELVELayerPlayOption* option = doc->BuildPreviewOption(focus);
  // The track keeps its layer; just the cell of the missing clip is gone.
  EXPECT_EQ(option->GetLayer(0)->GetCellCount(), 0);
  option->Release();

  doc->RefreshMediaAvailability();
  EXPECT_EQ(viewer.redraws, redraws + 1) << "nothing changed: no rebuild";
  item->SetState(CMediaInfo::StateReady);
  doc->RefreshMediaAvailability();
  // The clip itself was never taken off its track, so its cell returns with the file and nothing
  // has to be added again.
  EXPECT_EQ(clip->IsMediaUnavailable(), 0);
  option = doc->BuildPreviewOption(focus);
  EXPECT_EQ(option->GetLayer(0)->GetCellCount(), 1);
  option->Release();
}

TEST_F(DocumentGraphTest, ThePrefetchListNamesTheClipsJoinedByTransitions) {
  NewProject(1);
  CTTrack* track = doc->GetTrack(1);
  CTElement* picture = AddClip(track, kTestImageId, Sec(0), Sec(2));
  CTElement* video = AddClip(track, kTestVideoId, Sec(2), Sec(4));
  // The in-point differs from zero and from the clip's place on the timeline, so the prefetch
  // entry cannot match it by accident.
  video->SetInternalBegin(Sec(1, 3));
  video->SetInternalEnd(Sec(3, 3));
  CTElement* lone = AddClip(track, kTestVideoId, Sec(6), Sec(8));
  // A dissolve at the joint: the two facing transitions share a connection key.
  struct Facing {
    // Side 1 is the end of a clip and side 0 its begin, so the picture's end faces the video's
    // begin.
    CTElement* clip;
    int side;
  } facing[] = {{picture, 1}, {video, 0}};
  for (const Facing& f : facing) {
    CTransitionHandle t(new CTransitionProperty(f.clip, 10, f.side));
    t->SetDuration(Sec(1));
    t->SetPreview(0);
    // Each transition gets a key object of its own with the same text, so the pair is recognised
    // by what the keys hold and not by a shared pointer.
    t->SetConnectionKey(new CTransitionConnectionKey(u"joint"));
    f.clip->SetTransition(f.side, t);
  }
  // This transition gets no connection key, so it stays open although it sits at the begin of a
  // clip like the video's.
  CTransitionHandle open(new CTransitionProperty(lone, 10, 0));
  open->SetDuration(Sec(1));
  open->SetPreview(0);
  lone->SetTransition(0, open);

  // The list is returned by raw pointer and the caller has to delete it, which the unique_ptr does
  // here.
  std::unique_ptr<std::vector<CTransitionPrefetchClip>> list(
      CTDocumentPreviewProject::MakeTransitionPrefetchList(
          {CTElementHandle(), track->GetChild(0), track->GetChild(1), track->GetChild(2)}));
  // An empty handle still gets an entry, so entry i of the result belongs to element i of the
  // input.
  ASSERT_EQ(list->size(), 4u);
  EXPECT_FALSE((*list)[0].beginNeighbour.present);
  // The picture's end transition joins the video, whose first frame is its in-point.
  EXPECT_FALSE((*list)[1].beginNeighbour.present);
  ASSERT_TRUE((*list)[1].endNeighbour.present);
  EXPECT_FALSE((*list)[1].endNeighbour.isImage);
  EXPECT_EQ((*list)[1].endNeighbour.mediaId, kTestVideoId);
  EXPECT_TRUE(SameTime((*list)[1].endNeighbour.internalBegin, Sec(1, 3)));
  // The video's begin transition joins the picture.
  ASSERT_TRUE((*list)[2].beginNeighbour.present);
  EXPECT_TRUE((*list)[2].beginNeighbour.isImage);
  // The neighbour relation is seen from both sides: the picture named the video above, and the
  // video names the picture here.
  EXPECT_EQ((*list)[2].beginNeighbour.mediaId, kTestImageId);
  EXPECT_FALSE((*list)[2].endNeighbour.present);
  EXPECT_FALSE((*list)[3].beginNeighbour.present) << "a transition without a partner joins nothing";
}

TEST_F(DocumentGraphTest, TheCompositorSeesCaptionTextAndTheClipAcrossATransition) {
  NewProject(1);
  CTTrack* track = doc->GetTrack(1);
  CTElement* picture = AddClip(track, kTestImageId, Sec(0), Sec(2));
  CTElement* video = AddClip(track, kTestVideoId, Sec(2), Sec(4));
  CTElementHandle caption;
  doc->CreateElement(caption, track, -1);
  caption->SetBegin(Sec(4));
  caption->SetEnd(Sec(6));
  track->AddChild(caption);
  {
    // The block ends the local handle, so from then on the transition is kept alive by its owners
    // and not by this test.
    CTransitionHandle fade(new CTransitionProperty(picture, 10, 1));
    fade->SetDuration(Sec(1));
    picture->SetTransition(1, fade);
  }

  // The caption's layer draws from the clip's own text model.
  CTDocumentPreviewProject project(doc.get());
  std::vector<CPreviewChildDesc> children;
  project.CollectPreviewChildren(children);
  ASSERT_EQ(children.size(), 1u) << "one engine layer: the virtual track has none";
  ASSERT_EQ(children[0].clips.size(), 3u);
  auto* captionClip = dynamic_cast<CTCaption*>(caption.Get());
  ASSERT_NE(captionClip, nullptr);
  // The source is passed on as an untyped pointer to the caption's own text model, without a copy
  // of the text.
  EXPECT_EQ(children[0].clips[2].captionSource, static_cast<const void*>(captionClip->GetCaptionInfo()));
  EXPECT_EQ(children[0].clips[0].captionSource, nullptr);
  // Reading the caption again replaces its text model; the layer's one stays alive with it.
  captionClip->GetCaptionInfo()->SetTextAndAttributes(u"Before", {});
  Json::Value reread;
  reread["attributes"]["text"] = "After";
  captionClip->ReadCaptionJson(reread);
  // The cast back is valid because the pointer was shown above to be this caption's CCaptionInfo.
  const auto* kept = static_cast<const CCaptionInfo*>(children[0].clips[2].captionSource);
  // The old model still has the old text although the caption already uses a new one, because the
  // collected child keeps it alive.
  EXPECT_EQ(kept->GetText(0), CString(u"Before"));
  EXPECT_EQ(captionClip->GetText(), CString(u"After"));
  // A transition taken off the clip (an undone one freed with the redo list) stays readable for a
  // layer that still points to it until the canvas takes the next project.
  CTransitionProperty* fade = children[0].clips[0].endTransition;
  ASSERT_NE(fade, nullptr);
  // Putting an empty handle in the slot takes the transition off the clip. The raw pointer fetched
  // above is read after this on purpose.
  picture->SetTransition(1, CTransitionHandle());
  EXPECT_TRUE(SameTime(fade->GetDuration(), Sec(1)));

  struct Case {
    const ITimelineElement* element;
    bool read, isImage;
    int mediaId;
  } cases[] = {
      {picture, true, true, kTestImageId},
      {video, true, false, kTestVideoId},
      {caption.Get(), false, false, -1},
      {nullptr, false, false, -1},
  };
  for (const Case& c : cases) {
    MXTransitionNeighbourInfo info;
    // Starts with a wrong id, so a refused element has to reset the field to -1 and not just
    // return false.
    info.mediaId = 99;
    // A picture and a video can be read as neighbours. A caption has no media to fetch, and null
    // stands for no clip across the joint; both give false.
    EXPECT_EQ(CTDocumentPreviewProject::ReadTransitionNeighbour(c.element, info), c.read) << c.mediaId;
    EXPECT_EQ(info.isImage, c.isImage) << c.mediaId;
    EXPECT_EQ(info.mediaId, c.mediaId);
  }
}
