#include "DevelopParams.h"
#include "DevelopTuningPartIII.h"
#include "FilterTestBase.h"

using DevelopTuningPartIIITest = FilterTest;

namespace {

// Left half dark, right half light, in every byte.
void Step(const CDIBHandle& h, int dark, int light) {
  const int step = h->GetBitCount() / 8;
  for (int y = 0; y < h->GetHeight(); ++y)
    for (int x = 0; x < h->GetWidth(); ++x)
      std::memset(h->GetScanLine(y) + x * step, x < h->GetWidth() / 2 ? dark : light, size_t(step));
}

void Flat(const CDIBHandle& h, int value) { Step(h, value, value); }

}  // namespace

TEST_F(DevelopTuningPartIIITest, NothingToDoGivesTheInputBack) {
  CDIBHandle src = Make(40, 30, 24), out;
  Pattern(src);
  CDevelopTuningPartIII filter;
  CDevelopTuningPartIIIParams p;
  filter.Apply(out, src, &p);
  EXPECT_TRUE(SameImage(out, src));
  EXPECT_NE(out.Get(), src.Get());
}

TEST_F(DevelopTuningPartIIITest, ClarityRaisesLocalContrastAndLeavesFlatAreas) {
  CDevelopTuningPartIII filter;
  CDevelopTuningPartIIIParams p;
  p.m_dClarityStrength = 0.5;
  p.m_nBlurRadius = 4;
  CDIBHandle flat = Make(60, 20, 24), out;
  Flat(flat, 120);
  filter.Apply(out, flat, &p);
  EXPECT_TRUE(SameImage(out, flat));
  // Tables: no response at a difference of 0, full response from the cut on, weight peaks mid-tone.
  ASSERT_EQ(filter.DetailResponse().size(), 256u);
  EXPECT_EQ(filter.DetailResponse()[0], 0.0);
  EXPECT_EQ(filter.DetailResponse()[128], 1.0);
  EXPECT_EQ(filter.DetailResponse()[255], 1.0);
  EXPECT_NEAR(filter.MidtoneWeight()[127], 1.0, 0.01);
  EXPECT_LT(filter.MidtoneWeight()[0], 0.01);

  CDIBHandle edge = Make(60, 20, 24);
  Step(edge, 100, 150);
  CDevelopTuningPartIII again;
  again.Apply(out, edge, &p);
  ASSERT_FALSE(out.IsNull());
  EXPECT_LT(Pixel(out, 29, 10)[0], 100);  // the dark side of the edge darkens
  EXPECT_GT(Pixel(out, 30, 10)[1], 150);  // the light side lightens
  EXPECT_EQ(Pixel(out, 2, 10)[2], 100);   // far from the edge nothing changes

  // 16-bit tables have 65536 entries and the cut at 32767.
  CDIBHandle wide = Make(60, 20, 64);
  Step(wide, 100, 150);
  CDevelopTuningPartIII deep;
  deep.Apply(out, wide, &p);
  ASSERT_EQ(deep.DetailResponse().size(), 65536u);
  EXPECT_EQ(deep.DetailResponse()[32767], 1.0);
}

TEST_F(DevelopTuningPartIIITest, VignetteReachesBlackOrWhiteOutsideTheShapeAndCentresOnTheCrop) {
  for (double strength : {-1.0, 1.0}) {
    SCOPED_TRACE(strength);
    CDIBHandle src = Make(200, 100, 64), out;
    Flat(src, 0x80);
    CDevelopTuningPartIII filter;
    CDevelopTuningPartIIIParams p;
    p.m_dVignetteStrength = strength;
    p.m_dVignetteRadius = 0.0;
    filter.Apply(out, src, &p);
    ASSERT_FALSE(out.IsNull());
    const WORD corner = strength < 0 ? 0 : 65535;
    EXPECT_EQ(Pixel16(out, 0, 0)[0], corner);
    EXPECT_EQ(Pixel16(out, 199, 99)[2], corner);
    EXPECT_EQ(Pixel16(out, 100, 50)[1], 0x8080);  // deep inside
    EXPECT_EQ(Pixel16(out, 0, 0)[3], 0x8080);     // alpha untouched
  }
  // With a crop only the crop changes, and its own corners take the full strength.
  CDIBHandle src = Make(200, 100, 24), out;
  Flat(src, 128);
  CDevelopTuningPartIII filter;
  CDevelopTuningPartIIIParams p;
  p.m_dVignetteStrength = -1.0;
  p.m_dVignetteRadius = 0.0;
  p.m_rcCrop = RECT{100, 0, 200, 100};  // the right half (top-down)
  filter.Apply(out, src, &p);
  ASSERT_FALSE(out.IsNull());
  EXPECT_EQ(Pixel(out, 0, 0)[0], 128);
  EXPECT_EQ(Pixel(out, 99, 50)[0], 128);
  EXPECT_EQ(Pixel(out, 100, 0)[0], 0);
  EXPECT_EQ(Pixel(out, 150, 50)[0], 128);
  // Roundness 0 is the ellipse positive roundness starts from.
  const auto ellipse = CDevelopTuningPartIII::MakeVignetteShape(0.5, 0.5, 0.0, 200, 100);
  const auto round = CDevelopTuningPartIII::MakeVignetteShape(0.5, 0.5, 1e-9, 200, 100);
  for (const auto& d : {std::pair<double, double>{10, 5}, {80, 0}, {0, 60}, {120, 70}})
    EXPECT_NEAR(CDevelopTuningPartIII::PostCropVignetteDistance(d.first, d.second, ellipse),
                CDevelopTuningPartIII::PostCropVignetteDistance(d.first, d.second, round), 1e-6);
}

TEST_F(DevelopTuningPartIIITest, IdentityMatrixBetweenTheDefaultTransfersTruncatesByOne) {
  CDIBHandle src = Make(4, 2, 24), out;
  Flat(src, 255);
  std::memset(src->GetScanLine(0), 128, 12);
  CDevelopTuningPartIII filter;
  CDevelopTuningPartIIIParams p;
  p.m_colorMatrix = dng_matrix(3, 3);
  for (int i = 0; i < 3; ++i) p.m_colorMatrix[i][i] = 1.0;
  filter.Apply(out, src, &p);
  ASSERT_FALSE(out.IsNull());
  EXPECT_EQ(Pixel(out, 0, 1)[0], 254);
  EXPECT_EQ(Pixel(out, 0, 0)[2], 127);
}

TEST_F(DevelopTuningPartIIITest, BrushClarityFollowsItsMaskRowsAcrossTheFrame) {
  const int W = 80, H = 40;
  CDevelopParams dev(0);
  dev.Exposure->Active = 1;
  CDIBHandle mask = Make(W / 2, H / 2, 8);
  // Mask painted on the bottom half of the frame only (stored rows are bottom-up).
  for (int y = 0; y < H / 2; ++y) std::memset(mask->GetScanLine(y), y < H / 4 ? 255 : 0, size_t(W / 2));
  LocalAdjustmentList& brushes = dev.TuningBrushes;
  brushes.Active = 1;
  brushes.Entries[0].Mask = mask;
  brushes.Entries[0].Active = 1;
  brushes.Entries[0].Enabled = 1;
  brushes.Entries[0].Clarity = 100;

  CDIBHandle src = Make(W, H, 24), out;
  Step(src, 100, 150);
  CDevelopTuningPartIIIParams p;
  p.m_pDevelopParams = &dev;
  p.m_nBlurRadius = 4;
  {
    // Without the full size the masks are ignored.
    CDevelopTuningPartIII filter;
    filter.Apply(out, src, &p);
    EXPECT_TRUE(SameImage(out, src));
  }
  p.m_fullSize = IntPair(W, H);
  CDevelopTuningPartIII filter;
  filter.Apply(out, src, &p);
  ASSERT_FALSE(out.IsNull());
  // Painted rows (bottom) gain contrast at the edge; unpainted rows (top) stay.
  EXPECT_LT(Pixel(out, W / 2 - 1, 2)[0], 100);
  EXPECT_EQ(Pixel(out, W / 2 - 1, H - 3)[0], 100);
  EXPECT_EQ(Pixel(out, W / 2, H - 3)[0], 150);
}

TEST_F(DevelopTuningPartIIITest, CancelledInPlaceRunKeepsRowsAndReturnsNothing) {
  CDIBHandle src = Make(40, 200, 24), out;
  Flat(src, 128);
  CDevelopTuningPartIII filter;
  CDevelopTuningPartIIIParams p;
  p.InPlace = 1;
  p.m_dVignetteStrength = -1.0;
  p.m_dVignetteRadius = 0.0;
  p.Progress = [](void*, int32_t, int32_t) -> int32_t { return 0; };
  omp_set_num_threads(1);
  filter.Run(out, src, &p);
  EXPECT_TRUE(out.IsNull());
  EXPECT_EQ(Pixel(src, 0, 0)[0], 0);      // the first row was processed
  EXPECT_EQ(Pixel(src, 0, 199)[0], 128);  // rows after the cancel were not
}
