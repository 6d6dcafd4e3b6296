// The layer stack built from the project's children, default placement, refitting and the
// alignment points of the move tool.
#include <gtest/gtest.h>

#include "Dib.h"
#include "ImageProperty.h"
#include "MXEditablePreviewController.h"
#include "MXMultiLayerManager.h"
#include "MediaFrameCacheManager.h"
#include "PreviewTestProject.h"

namespace {

// Makes a five-second clip starting at 0. preview is the size of the decoded picture and native
// the size of the media; they differ when the preview is reduced. Any type but CAPTION counts as
// media.
CPreviewClipDesc CompositionClip(const char16_t* type, int id, MXLayerSize preview, MXLayerSize native) {
  CPreviewClipDesc clip;
  clip.typeName = type;
  clip.elementId = id;
  clip.begin = CTimeStamp(0, 0, 30);
  clip.duration = CTimeStamp(5, 0, 30);
  clip.isMedia = CString(type) != u"CAPTION";
  // Static because the returned clip carries its address beyond this call.
  static const int captionText = 0;
  if (!clip.isMedia) clip.captionSource = &captionText;
  clip.mediaId = id;
  clip.previewSize = clip.displayPreviewSize = preview;
  clip.displaySize = clip.sourceSize = native;
  return clip;
}

// Wraps clips as one child of the project. layerId is the engine layer's id, which need not match
// the track's position.
CPreviewChildDesc CompositionTrack(std::vector<CPreviewClipDesc> clips, int enabled = 1, int layerId = -1) {
  CPreviewChildDesc track;
  track.layerId = layerId;
  track.enabled = enabled;
  track.clips = std::move(clips);
  return track;
}

// Runs the controller on a test project and view with no engine link, so engine pictures are
// handed in by the test. A change to the project reaches the layers only through RebuildLayers or
// RefitLayers.
class PreviewCompositionTest : public testing::Test {
 protected:
  void SetUp() override {
    controller.SetProject(&project);
    controller.Attach(&view);
  }
  CRefHandle<CMXLayer> Layer(int group, int index) {
    return controller.GetLayerStack()->GetLayer(MakeLayerId(group, index));
  }
  CPreviewTestProject project;
  CPreviewTestView view;
  // Declared last and so destroyed first, while the project and view it points to still exist.
  CMXEditablePreviewController controller{nullptr};
};

}  // namespace

// The zoom, num / den, applies to the preview picture, while the native size decides whether the
// media fits. In the third case 4000 x 1000 is too large, so the 2000-wide preview is scaled by
// 1920 / 2000 = 0.96 to a height of 480, and y is (1080 - 480) / 2 = 300. In the fourth, 800 x 600
// fits, so the 400-wide preview is doubled and x is (1920 - 800) / 2 = 560. The last zoom,
// 0.66666, is cut to 6666, not rounded.
TEST(PreviewComposition, DefaultPlacementShowsSmallMediaAtItsSizeAndFitsLargeMedia) {
  struct Case {
    MXLayerSize area, preview, native;
    int32_t zoom, x, y;
  } cases[] = {
      {{1920, 1080}, {640, 360}, {640, 360}, 10000, 640, 360},
      {{1920, 1080}, {1920, 1080}, {3840, 2160}, 10000, 0, 0},
      {{1920, 1080}, {2000, 500}, {4000, 1000}, 9600, 0, 300},
      {{1920, 1080}, {400, 300}, {800, 600}, 20000, 560, 240},  // a reduced preview of small media
      {{1280, 720}, {1920, 1080}, {1920, 1080}, 6666, 0, 0},
  };
  for (const Case& c : cases) {
    // x and y start at -1 so that an expected 0 shows they were really written.
    int32_t num = 0, den = 0, x = -1, y = -1;
    CMXEditablePreviewController::ComputeDefaultPlacementIn(c.area, c.preview, c.native, num, den, x, y);
    EXPECT_EQ(num, c.zoom) << c.native.width;
    EXPECT_EQ(den, 10000);
    EXPECT_EQ(x, c.x) << c.native.width;
    EXPECT_EQ(y, c.y) << c.native.width;
  }
}

TEST_F(PreviewCompositionTest, GroupsLineUpWithTheEngineLayers) {
  // No engine layer: nothing to show.
  project.children = {};
  controller.RebuildLayers();
  EXPECT_EQ(controller.GetLayerStack()->CountGroups(), 0);

  CMediaFrameCacheManager cache(1073741824.0);
  cache.SetDecodeSources(&project, nullptr);  // no file for media 3: the image cannot be loaded
  controller.SetFrameCache(&cache);
  // The document's walk has already left out what does not show; each entry is an engine layer.
  project.children = {
      CompositionTrack({CompositionClip(u"VIDEO", 2, {64, 48}, {64, 48})}, 0, 12),
      CompositionTrack({CompositionClip(u"VIDEO", 1, {64, 48}, {64, 48}), CompositionClip(u"IMAGE", 3, {40, 30}, {80, 60}),
                        CompositionClip(u"CAPTION", 4, {}, {}), CompositionClip(u"AUDIO", 6, {}, {})},
                       1, 11),
  };
  controller.RebuildLayers();
  auto stack = controller.GetLayerStack();
  ASSERT_EQ(stack->CountGroups(), 2);
  EXPECT_EQ(stack->GetGroup(0)->layers.size(), 0u) << "a disabled track keeps an empty group";
  EXPECT_EQ(stack->GetGroup(0)->layerId, 12);
  EXPECT_EQ(stack->GetGroup(1)->layerId, 11) << "each group knows its engine layer";
  ASSERT_EQ(stack->GetGroup(1)->layers.size(), 3u) << "no layer for sound";
  EXPECT_EQ(Layer(1, 0)->GetElementId(), 1);
  EXPECT_FALSE(Layer(1, 0)->IsImageReady()) << "a video layer waits for its first engine picture";
  EXPECT_EQ(Layer(1, 1)->GetElementId(), 3);
  EXPECT_TRUE(Layer(1, 1)->IsStill());
  MXLayerSize black = Layer(1, 1)->GetImageSize();
  EXPECT_EQ(black.width, 40);
  EXPECT_EQ(black.height, 30);
  EXPECT_EQ(Layer(1, 1)->GetImage(0)->GetScanLine(0)[3], 0) << "a picture that cannot load is black";
  EXPECT_TRUE(Layer(1, 2)->IsCaption());
  EXPECT_TRUE(Layer(1, 2)->GetAlignPoints().empty()) << "a caption has no alignment points";
  // The four corners and the centre.
  EXPECT_EQ(Layer(1, 0)->GetAlignPoints().size(), 5u);

  // Engine pictures find their group by the layer's id, whatever its position.
  CDIBHandle picture = Layer(1, 0)->GetImage(0);
  CPreviewFrame frame;
  frame.time = CTimeStamp(1, 0, 30);
  // The first entry has index 0 but layer id 11, which belongs to group 1. Matching by index would
  // send the picture to the empty group of layer 12.
  frame.images = {CPreviewLayerImage{0, 11, picture}, CPreviewLayerImage{1, 12, CDIBHandle()}};
  controller.DistributeFrame(frame);
  EXPECT_TRUE(Layer(1, 0)->IsImageReady()) << "layer 11's picture reached the second group";
}

TEST_F(PreviewCompositionTest, RefitMovesCentredLayersAndTheirAlignmentPointsFollow) {
  CImageProperty placement;
  CPreviewClipDesc clip = CompositionClip(u"VIDEO", 1, {640, 360}, {640, 360});
  clip.imageProperty = &placement;
  project.children = {CompositionTrack({clip})};
  view.viewScale = 0.5f;
  controller.RebuildLayers();
  // This handle is kept across the refit below, so the checks after it also show that RefitLayers
  // changes the existing layer instead of building a new one.
  CRefHandle<CMXLayer> layer = Layer(0, 0);
  ASSERT_TRUE(layer);
  int32_t x = 0, y = 0;
  layer->GetOffset(x, y);
  EXPECT_EQ(x, 640);
  EXPECT_EQ(y, 360);
  std::vector<MXLayerPoint> points = layer->GetAlignPoints();
  ASSERT_EQ(points.size(), 5u);
  // Alignment points are in view pixels, the canvas position times viewScale. The layer spans 640
  // to 1280 by 360 to 720, which halves to 320 to 640 by 180 to 360, with its centre at 480, 270.
  const float want[5][2] = {{320, 180}, {640, 180}, {640, 360}, {320, 360}, {480, 270}};
  for (int i = 0; i < 5; ++i) {
    EXPECT_FLOAT_EQ(points[i].x, want[i][0]) << i;
    EXPECT_FLOAT_EQ(points[i].y, want[i][1]) << i;
  }

  // Only the width grows: x becomes (2120 - 640) / 2 = 740 and y stays 360. The matrix holds the
  // canvas offset 740, the alignment point its half, 370.
  project.area = MXLayerSize{2120, 1080};
  controller.RefitLayers();
  layer->GetOffset(x, y);
  EXPECT_EQ(x, 740);
  EXPECT_EQ(y, 360);
  EXPECT_FLOAT_EQ(layer->GetMatrix()._31, 740.0f);
  EXPECT_FLOAT_EQ(layer->GetAlignPoints()[0].x, 370.0f);

  // Forwarding by element id.
  controller.SelectLayer(1);
  EXPECT_TRUE(layer->IsSelected());
  controller.SelectLayerInView(1);
  // No layer has element 99, so the view is not told and targeted keeps its single entry.
  controller.SelectLayerInView(99);
  ASSERT_EQ(view.targeted.size(), 1u);
  EXPECT_EQ(view.targeted[0], MakeLayerId(0, 0));
  view.moveTool = true;
  // The clip covers 0 s to 5 s: 1 s falls inside it, and 9 s below falls outside, which must empty
  // the earlier list.
  project.SetPlayhead(CTimeStamp(1, 0, 30));
  controller.RefreshAlignmentGuides();
  EXPECT_EQ(view.alignees.size(), 1u);
  project.SetPlayhead(CTimeStamp(9, 0, 30));
  controller.RefreshAlignmentGuides();
  EXPECT_TRUE(view.alignees.empty()) << "only layers at the playhead align";
}
