// Placement of a produce that was never previewed: a project of ordinary media (a 6000 x 4000
// JPEG still between two clips of 1280 x 720 video at 60 fps, joined by dissolves into and out of
// the still) is saved, opened and produced at once; then the project is shown on the canvas, and
// the produced frames are compared at known pixels with the canvas's composition of the same times.
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "AppServices.h"
#include "CaptionOptions.h"
#include "Dib.h"
#include "DibFactory.h"
#include "Direct2DContextWrapper.h"
#include "Direct2DManager.h"
#include "DocumentPreviewProject.h"
#include "DocumentServices.h"
#include "CanvasDimensionSettings.h"
#include "DocumentTestSupport.h"
#include "EngineMediaWriter.h"
#include "ImageProperty.h"
#include "MXEditablePreviewController.h"
#include "MXLayerRenderer.h"
#include "MXTransitionCompositor.h"
#include "MediaFrameCacheManager.h"
#include "Options.h"
#include "TestPlugInHost.h"
#include "PreviewEngineLink.h"
#include "ProduceFrameCompositor.h"
#include "ProduceParameters.h"
#include "ProduceTestSupport.h"
#include "ProjectFile.h"
#include "QelVideoEngine.h"
#include "TransitionConnectionKey.h"
#include "preview/PreviewTestProject.h"
#include "support/TestJpeg.h"

namespace {

const int kPlacementW = 640, kPlacementH = 360;
const int kStillW = 6000, kStillH = 4000;
// The still: the top eighth green, below it the left half red and the right half blue.
const uint8_t kStillGreen[3] = {30, 200, 30}, kStillRed[3] = {220, 30, 30}, kStillBlue[3] = {30, 30, 220};


std::shared_ptr<CMediaFrameCacheManager>& PlacementCache() {
  static std::shared_ptr<CMediaFrameCacheManager> cache;
  return cache;
}

// B, G, R of a picture whose rows are top-down, rows stride bytes apart.
struct PlacementPx {
  int b = -1, g = -1, r = -1;
};

}  // namespace

class DocumentProducePlacementTest : public DocumentTest {
 protected:
  void SetUp() override {
    DocumentTest::SetUp();
    char pattern[] = "/tmp/orvane-produce-placement-XXXXXX";
    const char* made = mkdtemp(pattern);
    ASSERT_NE(made, nullptr);
    m_folder = made;
    setenv("ORVANE_REGISTRY", (m_folder + "/registry.sqlite").c_str(), 1);
    StartProcessPlugInHost();
    CDIBFactory::CreateInstance();
    m_options = std::make_unique<COptions>(CString(u"Software\\OrvaneTest\\ProducePlacement"));
    CCaptionOptions::Register(*m_options);
    m_app.SetBorrowed(AppOptions, m_options.get());
  }
  void TearDown() override {
    m_app.Clear(AppFrameCache);
    m_app.Clear(AppOpenDocument);
    PlacementCache().reset();
    m_app.Clear(AppOptions);
    m_options.reset();
    DocumentTest::TearDown();
    std::error_code ignored;
    std::filesystem::remove_all(m_folder, ignored);
  }

  static std::unique_ptr<CTDocument> EmptyDocument() {
    auto d = std::make_unique<CTDocument>(nullptr);
    d->SetMediaInfoManager(new CMediaInfoManager());
    return d;
  }

  // The project, built in code and saved; its media beside it.
  std::string WriteProject() {
    const std::string still = m_folder + "/still.jpg", clip = m_folder + "/clip.mp4";
    {
      std::ofstream out(still, std::ios::binary);
      out << TestJpegBytesPainted(kStillW, kStillH, [](int y, unsigned char* row) {
        for (int x = 0; x < kStillW; ++x) {
          const uint8_t* c = y < kStillH / 8 ? kStillGreen : x < kStillW / 2 ? kStillRed : kStillBlue;
          std::memcpy(row + x * 3, c, 3);
        }
      });
    }
    // Left half light, right half dark, in every frame.
    if (!testmedia::WriteVideo(clip, 1280, 720, 26, testmedia::HalvesPainter(200, 60), 60)) return std::string();

    std::unique_ptr<CTDocument> d = EmptyDocument();
    d->InitNew();
    d->GetCanvasSettings()->SetSize(kPlacementW, kPlacementH);
    std::vector<CString> failed;
    d->GetMediaInfoManager()->ImportFiles({ProduceU16(clip), ProduceU16(still)}, failed, 0);
    if (!failed.empty()) return std::string();
    int clipId = -1, stillId = -1;
    for (int32_t i = 0; i < d->GetMediaInfoManager()->GetCount(0); ++i) {
      if (CRefHandle<CMediaInfo> item = d->GetMediaInfoManager()->GetItemAt(i))
        (item->GetType() == CMediaInfo::TypeImage ? stillId : clipId) = item->GetMediaId();
    }
    CTTrack* track = AddTrack(*d);
    CTElement* in = AddClip(*d, track, clipId, Sec(0), Sec(0, 12));
    CTElement* photo = AddClip(*d, track, stillId, Sec(0, 12), Sec(0, 24));
    CTElement* out = AddClip(*d, track, clipId, Sec(0, 24), Sec(1, 6));
    // Dissolves of 4 frames each side: into the still and out of it.
    struct Facing {
      CTElement* clip;
      int side;
      const char16_t* key;
    } facing[] = {{in, 1, u"into"}, {photo, 0, u"into"}, {photo, 1, u"out of"}, {out, 0, u"out of"}};
    for (const Facing& f : facing) {
      CTransitionHandle t(new CTransitionProperty(f.clip, MXTransitionFade, f.side));
      t->SetDuration(Sec(0, 4));
      t->SetPreview(0);
      t->SetConnectionKey(new CTransitionConnectionKey(f.key));
      f.clip->SetTransition(f.side, t);
    }
    d->SetEnd(Sec(1, 6));
    const std::string path = m_folder + "/placement.mtxpx";
    return WriteProjectFile(*d, ProduceU16(path), 0, 0) ? path : std::string();
  }

  static std::unique_ptr<CTDocument> Open(const std::string& path) {
    std::unique_ptr<CTDocument> d = EmptyDocument();
    Json::Value root;
    if (!ReadProjectFile(ProduceU16(path), root) || !d->LoadProject(root, nullptr, ProduceU16(path))) return nullptr;
    d->SetFilePath(ProduceU16(path));
    return d;
  }

  static PlacementPx PixelOf(const std::vector<uint8_t>& frame, int x, int y) {
    if (frame.size() != size_t(kPlacementW) * kPlacementH * 4) return PlacementPx();
    const uint8_t* p = &frame[(size_t(y) * kPlacementW + x) * 4];
    return PlacementPx{p[0], p[1], p[2]};
  }

  std::string m_folder;
  std::unique_ptr<COptions> m_options;
};

TEST_F(DocumentProducePlacementTest, ANeverPreviewedProjectProducesWhatTheCanvasShows) {
  const std::string project = WriteProject();
  ASSERT_FALSE(project.empty());

  // What the program puts into its context: the document's services (the frame compositor, the
  // neighbours of transitions), the open document and the frame cache.
  std::unique_ptr<CTDocument> produced = Open(project);
  ASSERT_NE(produced, nullptr);
  CTDocumentPreviewProject producedProject(produced.get());
  CPreviewEngineLink cacheLink(QELVE::GetQELVedioEngine(QELVE::EngineModel::Player), true);
  PlacementCache() = std::make_shared<CMediaFrameCacheManager>();
  PlacementCache()->SetFrameSize(MXLayerSize{kPlacementW, kPlacementH}, 1);
  PlacementCache()->SetDecodeSources(&producedProject, &cacheLink);
  RegisterDocumentServices(m_app);
  m_app.SetBorrowed(AppOpenDocument, produced.get());
  m_app.Set(AppFrameCache, PlacementCache());

  // Opened and produced at once: nothing has placed a clip.
  produced->SetProduceRange(false);
  const ProduceParameters params = Mp4ProduceParameters(kPlacementW, kPlacementH, 6000, m_folder + "/produced.mp4");
  CProduceTestCallback callback;
  ASSERT_TRUE(produced->Produce(params, &callback));
  ASSERT_EQ(callback.status, QELVE::StatusSuccess);
  CTElementList clips;
  produced->CollectElements(clips);
  for (const CTElementHandle& clip : clips) {
    const CImageProperty* property = clip->GetImageProperty();
    EXPECT_TRUE(!property || property->GetMatrix() == CImageMatrix()) << "producing placed nothing in the project";
  }

  // The canvas's composition of the same times, now that the project is shown: its layer stack,
  // its engine pictures, its renderer.
  CTDocumentPreviewProject& shownProject = producedProject;
  CTDocument* shown = produced.get();
  CPreviewEngineLink link(QELVE::GetQELVedioEngine(QELVE::EngineModel::Player), true);
  CPreviewTestView view;
  CMXEditablePreviewController canvas(&link);
  canvas.SetProject(&shownProject);
  canvas.SetFrameCache(PlacementCache().get());
  canvas.Attach(&view);
  canvas.RebuildLayers();
  int32_t focus = -1;
  QELVE::QELVELayerPlayOption* option = shown->BuildPreviewOption(focus);
  ASSERT_TRUE(link.Play(option));
  option->Release();
  CDirect2DManager::CreateInstance();
  std::shared_ptr<CDirect2DContextWrapper> context;
  CComPtr<ID3D11Device1> device;
  CComPtr<IDXGIDevice> dxgi;
  CDirect2DManager::GetInstance()->CreateDirect2DDeviceContext(context, device, dxgi, false, false);
  ASSERT_TRUE(context);
  auto canvasFrameAt = [&](const CTimeStamp& time) {
    CPreviewFrame frame;
    EXPECT_TRUE(link.Seek(&time));
    if (link.ReadLayerFrames(frame)) canvas.DistributeFrame(frame);
    const SIZE size{kPlacementW, kPlacementH};
    context->BeginDraw();
    CComPtr<ID2D1Bitmap1> bitmap = canvas.GetRenderer()->RenderFrame(context, size, POINT{0, 0}, 1.0f, size, time, 0);
    context->EndDraw();
    CDIBHandle dib;
    if (bitmap) context->GetDIBFromD2DBitmap(dib, bitmap, false);
    std::vector<uint8_t> out;
    if (dib.IsNull() || dib->GetWidth() != kPlacementW || dib->GetHeight() != kPlacementH) return out;
    out.resize(size_t(kPlacementW) * kPlacementH * 4);
    for (int y = 0; y < kPlacementH; ++y)  // composed frames are bottom-up
      std::memcpy(&out[size_t(y) * kPlacementW * 4], dib->GetBits() + size_t(kPlacementH - 1 - y) * dib->GetStride(),
                  size_t(kPlacementW) * 4);
    return out;
  };

  // The still fits the height and is centred: 540 x 360 at x 50. The clips fill the frame.
  struct Case {
    CTimeStamp time;
    const char* what;
  } cases[] = {
      {Sec(0, 4), "the first clip"},
      {Sec(0, 10), "the first half of the dissolve into the still"},
      {Sec(0, 13), "the second half of the dissolve into the still"},
      {Sec(0, 18), "the still alone"},
      {Sec(0, 22), "the first half of the dissolve out of the still"},
      {Sec(0, 25), "the second half of the dissolve out of the still"},
      {Sec(1, 2), "the last clip"},
  };
  const int xs[] = {20, 100, 300, 340, 560, 620}, ys[] = {15, 180, 330};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<uint8_t> mine = ProducedFrameAt(params.outputPath, c.time, kPlacementW, kPlacementH);
    const std::vector<uint8_t> want = canvasFrameAt(c.time);
    ASSERT_FALSE(mine.empty());
    ASSERT_FALSE(want.empty());
    for (int y : ys) {
      for (int x : xs) {
        const PlacementPx a = PixelOf(mine, x, y), b = PixelOf(want, x, y);
        EXPECT_LE(std::abs(a.b - b.b) + std::abs(a.g - b.g) + std::abs(a.r - b.r), 36)
            << "at " << x << ", " << y << ": produced " << a.b << " " << a.g << " " << a.r << ", canvas " << b.b << " "
            << b.g << " " << b.r;
      }
    }
  }
  // And what the canvas shows is the placement asked for: the still alone, letterboxed.
  const std::vector<uint8_t> still = ProducedFrameAt(params.outputPath, Sec(0, 18), kPlacementW, kPlacementH);
  const PlacementPx band = PixelOf(still, 20, 180), red = PixelOf(still, 200, 180), blue = PixelOf(still, 440, 180),
                    green = PixelOf(still, 320, 15);
  EXPECT_LT(band.r + band.g + band.b, 40) << "the background beside the still";
  EXPECT_GT(red.r, 180);
  EXPECT_LT(red.b, 70);
  EXPECT_GT(blue.b, 180);
  EXPECT_LT(blue.r, 70);
  EXPECT_GT(green.g, 160) << "the still's top at the frame's top";
  // Late in the first half of the dissolve into the still, the incoming picture is the placed
  // still too: its red half adds red, not green, to the clip's grey (drawn uncropped from its
  // corner, the still's green top would cover the frame). Beside the still is the clip alone.
  const std::vector<uint8_t> early = ProducedFrameAt(params.outputPath, Sec(0, 11), kPlacementW, kPlacementH);
  const PlacementPx over = PixelOf(early, 200, 180), beside = PixelOf(early, 20, 180);
  EXPECT_GT(over.r - beside.r, over.g - beside.g + 15) << "the still's red half under the first clip";
  canvas.Shutdown();
  context.reset();
}
