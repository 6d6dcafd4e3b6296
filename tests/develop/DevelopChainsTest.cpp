// The interactive chains (render modes 1 to 4), which the develop entry never asks for: which
// stages run again after a change of one group, their empty results, and the vignette and
// defringe steps they share with the full chain.
#include <cmath>

#include "DevelopProcessor.h"
#include "DibConvert.h"
#include "EdgeDetect.h"
#include "GaussianBlur.h"
#include "develop/DevelopTestSupport.h"
#include "develop/ProcessorTestSupport.h"

namespace {

class DevelopChainsTest : public DevelopTest {
 protected:
  CDIBHandle Run(CDevelopProcessor& processor, const CDIBHandle& source, CDevelopParams& p) {
    CDIBHandle out;
    processor.Run(out, source, &p);
    return out;
  }
};

CDIBHandle Picture(int w, int h) {
  return MakeImage24(w, h, [](int x, int y, BYTE* p) {
    p[0] = BYTE(40 + 3 * x), p[1] = BYTE(60 + 2 * y), p[2] = BYTE(((x / 6 + y / 6) % 2) * 120 + 60);
  });
}

const BYTE* Pixel24(const CDIBHandle& image, int x, int y) {
  return image->GetScanLine(image->GetHeight() - 1 - y) + size_t(x) * 3;
}

TEST_F(DevelopChainsTest, CachedToneRunsTheToneStageOnceForDetailChanges) {
  const CDIBHandle picture = Picture(48, 36);
  RAWDevelopSource record;
  record.RenderMode = 2;
  record.FinalRender = 1;
  record.ThirdImage = picture;
  CDevelopProcessor processor;
  processor.SetSource(record);
  CDevelopParams p(0);
  p.Exposure->Active = 1, p.Exposure->Exposure = 0.5;
  p.Sharpening->Active = 1, p.Sharpening->Amount = 50;
  const CDIBHandle first = Run(processor, picture, p);
  ASSERT_FALSE(first.IsNull());
  const CDIBHandle toned = processor.CacheSlot(2);
  ASSERT_FALSE(toned.IsNull());
  // The cached image is never handed out.
  EXPECT_FALSE(first == toned);
  // Only the sharpening changes: the tone stage's result stays, the detail stage runs again.
  p.Sharpening->Amount = 150;
  const CDIBHandle second = Run(processor, picture, p);
  ASSERT_FALSE(second.IsNull());
  EXPECT_TRUE(processor.CacheSlot(2) == toned);
  bool differs = false;
  for (int y = 0; y < 36 && !differs; ++y) differs = std::memcmp(first->GetScanLine(y), second->GetScanLine(y), 48 * 3) != 0;
  EXPECT_TRUE(differs);
  // A tone change makes the stage run again.
  p.Exposure->Exposure = 1.0;
  ASSERT_FALSE(Run(processor, picture, p).IsNull());
  EXPECT_FALSE(processor.CacheSlot(2) == toned);
  // Previewing at quality 1 there is nothing to give.
  record.FinalRender = 0;
  record.RenderQuality = 1;
  processor.SetSource(record);
  EXPECT_TRUE(Run(processor, picture, p).IsNull());
}

TEST_F(DevelopChainsTest, RetoneHasNothingToDoAtQualityOneWithAValidAnalysis) {
  const CDIBHandle picture = Picture(24, 18);
  RAWDevelopSource record;
  record.RenderMode = 1;
  record.RenderQuality = 1;
  record.ThirdImage = picture;
  CDevelopProcessor processor;
  processor.SetSource(record);
  CDevelopParams p(0);
  p.Exposure->Active = 1, p.Exposure->Exposure = 0.5;
  // Without a valid analysis the third image is toned again.
  const CDIBHandle toned = Run(processor, picture, p);
  ASSERT_FALSE(toned.IsNull());
  EXPECT_NE(Pixel24(toned, 3, 3)[1], Pixel24(picture, 3, 3)[1]);
  processor.FinishLightingAnalysis(p);
  EXPECT_TRUE(Run(processor, picture, p).IsNull());
  // A detail setting still has something to render.
  p.Sharpening->Active = 1, p.Sharpening->Amount = 50;
  EXPECT_FALSE(Run(processor, picture, p).IsNull());
}

TEST_F(DevelopChainsTest, ToneFirstRunsOnlyTheGeometryAfterAStraightenChange) {
  const CDIBHandle picture = Picture(60, 40);
  RAWDevelopSource record;
  record.RenderMode = 3;
  record.FirstImage = picture;
  CDevelopProcessor processor;
  processor.SetSource(record);
  CDevelopParams p(0);
  p.Exposure->Active = 1, p.Exposure->Exposure = 0.5;
  p.Rotation->Active = 1, p.Rotation->StraightenAngle = 2;
  const CDIBHandle first = Run(processor, picture, p);
  ASSERT_FALSE(first.IsNull());
  const CDIBHandle toned = processor.CacheSlot(0);
  ASSERT_FALSE(toned.IsNull());
  EXPECT_EQ(toned->GetWidth(), 60);
  p.Rotation->StraightenAngle = 6;
  const CDIBHandle second = Run(processor, picture, p);
  ASSERT_FALSE(second.IsNull());
  EXPECT_TRUE(processor.CacheSlot(0) == toned);
  EXPECT_GT(second->GetWidth(), first->GetWidth());
  // The exposure is a tone change: the tone stage runs again.
  p.Exposure->Exposure = 0.7;
  ASSERT_FALSE(Run(processor, picture, p).IsNull());
  EXPECT_FALSE(processor.CacheSlot(0) == toned);
}

TEST_F(DevelopChainsTest, APreviewsPostCropVignetteSitsOnTheCropInsideTheWholePicture) {
  const CDIBHandle picture = MakeImage24(80, 60, [](int, int, BYTE* p) { p[0] = p[1] = p[2] = 160; });
  RAWDevelopSource record;
  record.RenderMode = 3;
  record.FirstImage = picture;
  CDevelopProcessor processor;
  processor.SetSource(record);
  CDevelopParams p(0);
  p.Crop->Active = 1, p.Crop->Left = 0.25, p.Crop->Top = 0.25, p.Crop->Right = 0.75, p.Crop->Bottom = 0.75;
  p.PostCropVignette->Active = 1, p.PostCropVignette->Strength = -80;
  const CDIBHandle out = Run(processor, picture, p);
  ASSERT_FALSE(out.IsNull());
  // Previewing, the picture is not cropped; the vignette darkens the crop's corners, not the
  // picture's.
  ASSERT_EQ(out->GetWidth(), 80);
  EXPECT_EQ(Pixel24(out, 40, 30)[1], 160);
  EXPECT_LT(Pixel24(out, 21, 16)[1], 140);
  EXPECT_EQ(Pixel24(out, 2, 2)[1], 160);
  // The final render crops, and the vignette follows the cropped picture.
  record.FinalRender = 1;
  CDevelopProcessor final;
  final.SetSource(record);
  const CDIBHandle cropped = Run(final, picture, p);
  ASSERT_FALSE(cropped.IsNull());
  EXPECT_EQ(cropped->GetWidth(), 40);
  EXPECT_LT(Pixel24(cropped, 1, 1)[1], 140);
}

TEST_F(DevelopChainsTest, TheBrushAreaAndItsDevelopBody) {
  // An empty cache rectangle gives nothing.
  const CDIBHandle third = Picture(40, 30);
  RAWDevelopSource record;
  record.RenderMode = 4;
  record.ThirdImage = third;
  CDevelopProcessor processor;
  processor.SetSource(record);
  CDevelopParams p(0);
  p.CloneHeal->CacheImage = third;
  EXPECT_TRUE(Run(processor, third, p).IsNull());
  // Without a brush the complete develop of the third image is kept in slot 4, and handed out as a
  // copy.
  p.CloneHeal->CacheImage.Release();
  p.Exposure->Active = 1, p.Exposure->Exposure = 0.3;
  const CDIBHandle whole = Run(processor, third, p);
  ASSERT_FALSE(whole.IsNull());
  ASSERT_FALSE(processor.CacheSlot(4).IsNull());
  EXPECT_FALSE(whole == processor.CacheSlot(4));

  // The body replays strokes at the first image's size times the factor: 1001 x 667 at 0.5 is
  // 501 x 334, the third image's size, so the clone lands on its pixels (at the first image's
  // size it would fall outside).
  const CDIBHandle small = MakeImage24(501, 334, [](int x, int y, BYTE* q) {
    const bool red = std::abs(x - 100) <= 12 && std::abs(y - 100) <= 12;
    q[0] = q[1] = red ? 20 : 128, q[2] = red ? 230 : 128;
  });
  CDIBHandle first;
  m_factory->GetDIB(first, 1001, 667, 24);
  RAWDevelopSource body;
  body.RenderMode = 4;
  body.Factor = 0.5;
  body.FirstImage = first;
  body.ThirdImage = small;
  CDevelopProcessor scaled;
  scaled.SetSource(body);
  CDevelopParams strokes(0);
  strokes.CloneHeal->Active = 1;
  strokes.CloneHeal->Strokes = {u"1, 0.700000,0.600000, 0.020000, 0.300000, 0, 0.199601,0.299401, 0.700000,0.600000, 100"};
  CDIBHandle out;
  scaled.DevelopScaled(out, small, strokes, small->GetRect(), 0, 0);
  ASSERT_FALSE(out.IsNull());
  ASSERT_EQ(out->GetWidth(), 501);
  const BYTE* target = Pixel24(out, LONG(501 * 0.7 + 0.5), LONG(334 * 0.6 + 0.5));
  EXPECT_GT(target[2], 200);
  EXPECT_LT(target[0], 60);
}

TEST_F(DevelopChainsTest, VignetteAndDefringeMasks) {
  CDevelopProcessor processor;
  processor.SetSource(RAWDevelopSource());
  const CDIBHandle flat = MakeImage24(64, 48, [](int, int, BYTE* p) { p[0] = p[1] = p[2] = 100; });
  CDevelopParams p(0);
  p.Vignette->Active = 1, p.Vignette->Strength = 60;
  CDIBHandle corrected;
  processor.ApplyVignetteCorrection(corrected, 0, flat, p, nullptr, nullptr);
  ASSERT_FALSE(corrected.IsNull());
  EXPECT_EQ(corrected->GetAttributes() & DevelopMarkVignette, DWORD(DevelopMarkVignette));
  EXPECT_NEAR(Pixel24(corrected, 32, 24)[1], 100, 1);
  EXPECT_GT(Pixel24(corrected, 0, 0)[1], 110);
  EXPECT_EQ(Pixel24(flat, 0, 0)[1], 100);  // not in place

  // The defringe mask is the blurred 8-bit edge map; a radius of 1 at scale 0.25 is raised to a
  // blur of 1.0.
  const CDIBHandle edges = MakeImage24(64, 48, [](int x, int, BYTE* q) { q[0] = q[1] = q[2] = x < 32 ? 30 : 220; });
  p.ChromaticAberration->bActive = 1, p.ChromaticAberration->nDefringeStrength = 50, p.ChromaticAberration->nDefringeRadius = 1;
  CDIBHandle mask;
  processor.MakeDefringeMask(mask, edges, p, 0.25f, 1);
  ASSERT_FALSE(mask.IsNull());
  EXPECT_EQ(mask->GetFormat(), DIB_FORMAT_GREY8);
  CEdgeDetect detect;
  CEdgeDetectParams none;
  CDIBHandle edge;
  detect.Apply(edge, edges, &none);
  CGaussianBlur blur;
  CGaussianBlurParams radius;
  radius.Radius = 1.0f;
  radius.Mode = 0;
  CDIBHandle expected;
  blur.Apply(expected, ConvertDIBFormat(edge, DIB_FORMAT_GREY8), &radius);
  ASSERT_FALSE(expected.IsNull());
  for (int x : {0, 30, 31, 32, 33, 63}) EXPECT_EQ(mask->GetScanLine(20)[x], expected->GetScanLine(20)[x]) << x;
  EXPECT_GT(mask->GetScanLine(20)[32], mask->GetScanLine(20)[10]);
  // Kept, it comes back for a picture of the same size without recomputing.
  CDIBHandle again;
  processor.MakeDefringeMask(again, flat, p, 0.25f, 1);
  EXPECT_TRUE(again == mask);
  processor.MakeDefringeMask(again, Picture(32, 24), p, 0.25f, 1);
  EXPECT_FALSE(again == mask);
}

}  // namespace
