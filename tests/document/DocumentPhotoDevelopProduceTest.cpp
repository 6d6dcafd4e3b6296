// A developed photo through the whole editor: a JPEG whose develop text straightens it by 3
// degrees, corrects its perspective, crops it, clones a patch, removes a red eye, raises exposure
// and saturation and sharpens, is imported into the media bin, put on the timeline and produced
// to MP4; the produced frame shows the developed picture at known pixels.
#include <cmath>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "AppServices.h"
#include "CanvasDimensionSettings.h"
#include "CaptionOptions.h"
#include "DevelopGeometry.h"
#include "DevelopGeometryQueries.h"
#include "DevelopParams.h"
#include "DevelopSettings.h"
#include "DibFactory.h"
#include "DocumentPreviewProject.h"
#include "DocumentServices.h"
#include "DocumentTestSupport.h"
#include "Image.h"
#include "ImageInfo.h"
#include "MediaFrameCacheManager.h"
#include "Options.h"
#include "TestPlugInHost.h"
#include "PreviewEngineLink.h"
#include "ProduceParameters.h"
#include "ProduceTestSupport.h"
#include "QelVideoEngine.h"
#include "RAWDevelopSource.h"
#include "support/TestJpeg.h"
#include "support/TestTempFolder.h"

namespace {

const int kPhotoW = 320, kPhotoH = 240;    // the JPEG
const int kFrameW = 320, kFrameH = 240;    // the produced video
// Fractions of the photo: the patch the stroke clones from and to, and the red eye.
const double kPatchFrom[2] = {0.3, 0.7}, kPatchTo[2] = {0.65, 0.72}, kEye[2] = {0.7, 0.3};

// The develop text, as the editor keeps it for the photo.
std::u16string PhotoDevelopText() {
  auto item = [](const char* type, const std::string& key, const std::string& value) {
    return "<" + std::string(type) + " id=\"" + key + "\">" + value + "</" + type + ">";
  };
  char stroke[256];
  std::snprintf(stroke, sizeof stroke, "1, %f,%f, 0.050000, 0.200000, 0, %f,%f, %f,%f, 100", kPatchTo[0], kPatchTo[1],
                kPatchFrom[0], kPatchFrom[1], kPatchTo[0], kPatchTo[1]);
  const std::string text = "<command><parameters>" + item("int", "Rotation.Active", "1") +
                           item("float", "Rotation.StraightenAngle", "3") + item("int", "Perspective.Active", "1") +
                           item("int", "Perspective.TrapezoidH", "6") + item("int", "Crop.Active", "1") +
                           item("float", "Crop.Left", "0.1") + item("float", "Crop.Top", "0.1") +
                           item("float", "Crop.Right", "0.9") + item("float", "Crop.Bottom", "0.9") +
                           item("int", "CloneHeal.Active", "1") + item("int", "CloneHealBrushes.NumStrokes", "1") +
                           item("string", "CloneHealBrushes.[0]", stroke) + item("int", "RedEye.Active", "1") +
                           item("int", "RedEye.EyeCount", "1") +
                           item("float-array", "RedEye.EyePositionsX", "1 " + std::to_string(kEye[0])) +
                           item("float-array", "RedEye.EyePositionsY", "1 " + std::to_string(kEye[1])) +
                           item("float-array", "RedEye.EyeSizes", "1 0.03") +
                           item("float-array", "RedEye.EyeDarkeningAmounts", "1 0.8") + item("int", "Exposure.Active", "1") +
                           item("float", "Exposure.Exposure", "0.4") + item("int", "Exposure.Saturation", "30") +
                           item("int", "Sharpening.Active", "1") + item("int", "Sharpening.Amount", "40") +
                           "</parameters></command>";
  return std::u16string(text.begin(), text.end());
}

struct PhotoPixel {
  int r = -1, g = -1, b = -1;
};

}  // namespace

class DocumentPhotoDevelopProduceTest : public DocumentTest {
 protected:
  void SetUp() override {
    DocumentTest::SetUp();
    m_temp = std::make_unique<CTestTempFolder>("orvane-photo-develop");
    m_folder = m_temp->Path();
    setenv("ORVANE_REGISTRY", (m_folder + "/registry.sqlite").c_str(), 1);
    StartProcessPlugInHost();
    CDIBFactory::CreateInstance();
    m_options = std::make_unique<COptions>(CString(u"Software\\OrvaneTest\\PhotoDevelop"));
    CCaptionOptions::Register(*m_options);
    m_app.SetBorrowed(AppOptions, m_options.get());
  }
  void TearDown() override {
    m_app.Clear(AppFrameCache);
    m_cache.reset();
    m_app.Clear(AppOptions);
    m_options.reset();
    DocumentTest::TearDown();
    m_temp.reset();
  }

  std::unique_ptr<CTestTempFolder> m_temp;
  std::string m_folder;
  std::unique_ptr<COptions> m_options;
  std::shared_ptr<CMediaFrameCacheManager> m_cache;
};

TEST_F(DocumentPhotoDevelopProduceTest, AStraightenedCroppedRetouchedPhotoProducesToMP4) {
  CDevelopParams params(0);
  ReadDevelopSettings(CString(PhotoDevelopText().c_str()), params);
  const SIZE photo{kPhotoW, kPhotoH};
  CDevelopGeometry geometry(&params, photo, 0, 0, 0, nullptr);
  geometry.Compute();
  const SIZE developed = geometry.finalSize;
  ASSERT_EQ(developed.cx, GetDevelopOutputSize(photo, 0, params, RAWDevelopSource()).cx);
  // Where a point of the photo lands in the developed picture (-1 outside it).
  auto developedPoint = [&](double x, double y) { return geometry.MapPoint(POINT{LONG(x + 0.5), LONG(y + 0.5)}); };

  // The photo: sky above a tilted horizon that the develop makes level (its row in the developed
  // picture is the middle one), ground below; a yellow border the crop takes away; a magenta
  // patch to clone; a grey face with a red pupil.
  const int horizon = developed.cy / 2;
  const std::string jpeg = TestJpegBytesPainted(kPhotoW, kPhotoH, [&](int y, unsigned char* row) {
    for (int x = 0; x < kPhotoW; ++x) {
      unsigned char* p = row + x * 3;
      const POINT q = developedPoint(x, y);
      const bool sky = q.y < horizon;
      p[0] = sky ? 60 : 40, p[1] = sky ? 110 : 150, p[2] = sky ? 200 : 40;
      if (x < kPhotoW * 0.025 || x >= kPhotoW * 0.975 || y < kPhotoH * 0.025 || y >= kPhotoH * 0.975)
        p[0] = 230, p[1] = 220, p[2] = 20;
      if (std::hypot(x - kPatchFrom[0] * kPhotoW, y - kPatchFrom[1] * kPhotoH) < 10) p[0] = 220, p[1] = 20, p[2] = 220;
      const double eye = std::hypot(x - kEye[0] * kPhotoW, y - kEye[1] * kPhotoH);
      if (eye < 16) p[0] = p[1] = p[2] = 150;
      if (eye < 5) p[0] = 200, p[1] = 25, p[2] = 25;
    }
  });
  const std::string file = m_folder + "/photo.jpg";
  {
    std::ofstream out(file, std::ios::binary);
    out << jpeg;
  }

  // Into the media bin, with the develop text the editor keeps for it, and onto the timeline.
  doc->InitNew();
  doc->GetCanvasSettings()->SetSize(kFrameW, kFrameH);
  std::vector<CString> failed;
  doc->GetMediaInfoManager()->ImportFiles({ProduceU16(file)}, failed, 0);
  ASSERT_TRUE(failed.empty());
  ASSERT_EQ(doc->GetMediaInfoManager()->GetCount(0), 1);
  CRefHandle<CMediaInfo> item = doc->GetMediaInfoManager()->GetItemAt(0);
  auto* image = dynamic_cast<CImageInfo*>(item.Get());
  ASSERT_NE(image, nullptr);
  image->GetImage()->SetDevelopText(PhotoDevelopText().c_str());
  CTTrack* track = AddTrack(*doc);
  AddClip(*doc, track, item->GetMediaId(), Sec(0), Sec(1));
  doc->SetEnd(Sec(1));
  doc->SetProduceRange(false);

  CTDocumentPreviewProject project(doc.get());
  CPreviewEngineLink link(QELVE::GetQELVedioEngine(QELVE::EngineModel::Player), true);
  m_cache = std::make_shared<CMediaFrameCacheManager>();
  m_cache->SetFrameSize(MXLayerSize{kFrameW, kFrameH}, 1);
  m_cache->SetDecodeSources(&project, &link);
  RegisterDocumentServices(m_app);
  m_app.SetBorrowed(AppOpenDocument, doc.get());
  m_app.Set(AppFrameCache, m_cache);
  const ProduceParameters produce = Mp4ProduceParameters(kFrameW, kFrameH, 4000, m_folder + "/photo.mp4");
  CProduceTestCallback callback;
  ASSERT_TRUE(doc->Produce(produce, &callback));
  ASSERT_EQ(callback.status, QELVE::StatusSuccess);
  const std::vector<uint8_t> frame = ProducedFrameAt(produce.outputPath, Sec(0, 15), kFrameW, kFrameH);
  ASSERT_EQ(frame.size(), size_t(kFrameW) * kFrameH * 4);

  // The developed picture is fitted into the frame and centred.
  const double f = std::min(double(kFrameW) / developed.cx, double(kFrameH) / developed.cy);
  const double left = (kFrameW - developed.cx * f) / 2, top = (kFrameH - developed.cy * f) / 2;
  auto framePixel = [&](double x, double y) {
    const int fx = int(left + x * f), fy = int(top + y * f);
    const uint8_t* p = &frame[(size_t(fy) * kFrameW + fx) * 4];
    return PhotoPixel{p[2], p[1], p[0]};
  };
  auto photoPixel = [&](double fx, double fy) {
    const POINT q = developedPoint(fx * kPhotoW, fy * kPhotoH);
    return framePixel(q.x, q.y);
  };

  // A level horizon: four pixels above the developed middle row are sky, four below are ground,
  // across the whole width.
  for (double x : {0.05, 0.25, 0.5, 0.75, 0.95}) {
    const PhotoPixel sky = framePixel(x * developed.cx, horizon - 4), ground = framePixel(x * developed.cx, horizon + 4);
    EXPECT_GT(sky.b, sky.g + 40) << x;
    EXPECT_GT(ground.g, ground.b + 60) << x;
    EXPECT_GT(ground.g, ground.r + 60) << x;
  }
  // The crop took the yellow border away: at the developed picture's edges there is sky and ground.
  for (const PhotoPixel& edge : {framePixel(2, 2), framePixel(developed.cx - 3, 2),
                                 framePixel(2, developed.cy - 3), framePixel(developed.cx - 3, developed.cy - 3)}) {
    EXPECT_FALSE(edge.r > 150 && edge.g > 150 && edge.b < 90) << edge.r << " " << edge.g << " " << edge.b;
  }
  // The cropped picture is wider than the frame: black above and below it.
  ASSERT_GE(top, 1.5);
  const uint8_t* above = &frame[size_t(kFrameW / 2) * 4];
  EXPECT_LT(above[0] + above[1] + above[2], 40);
  // The cloned patch is at the stroke's target, and still at its source.
  const PhotoPixel cloned = photoPixel(kPatchTo[0], kPatchTo[1]), original = photoPixel(kPatchFrom[0], kPatchFrom[1]);
  for (const PhotoPixel& patch : {cloned, original}) {
    EXPECT_GT(patch.r, 150);
    EXPECT_GT(patch.b, 150);
    EXPECT_LT(patch.g, 90);
  }
  // No red pupil: the eye is dark, not red.
  const PhotoPixel pupil = photoPixel(kEye[0], kEye[1]);
  EXPECT_LT(pupil.r, pupil.g + 40) << pupil.r << " " << pupil.g << " " << pupil.b;
  // Exposure and saturation: the ground is brighter and greener than the photo's.
  const PhotoPixel ground = photoPixel(0.5, 0.85);
  EXPECT_GT(ground.g, 165);
  EXPECT_LT(ground.r, 45);
}
