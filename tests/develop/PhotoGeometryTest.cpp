// The geometry of a photo develop: the stage's rules, where points go and come back from, the
// region develop against the whole one, masks following the image, and clone and heal strokes
// landing where they were drawn through rotation and crop.
#include <cmath>
#include <functional>

#include "CloneHealCacheMgr.h"
#include "DevelopGeometry.h"
#include "DevelopGeometryQueries.h"
#include "DevelopProcessor.h"
#include "ImageMath.h"
#include "develop/DevelopTestSupport.h"
#include "develop/ProcessorTestSupport.h"

namespace {

struct GeometryCase {
  const char* name;
  std::function<void(CDevelopParams&)> set;
};

void Straighten(CDevelopParams& p, double angle) {
  p.Rotation->Active = 1;
  p.Rotation->StraightenAngle = angle;
}

void CropTo(CDevelopParams& p, double left, double top, double right, double bottom) {
  p.Crop->Active = 1;
  p.Crop->Left = left, p.Crop->Top = top, p.Crop->Right = right, p.Crop->Bottom = bottom;
}

// Every geometry group alone, and combinations; lens corrections that the reverse mapping shares
// with the stage (a negative correction, or the legacy scale).
const GeometryCase kGroups[] = {
    {"quarter turn", [](CDevelopParams& p) { p.Rotation->Active = 1, p.Rotation->Rotate90 = 1; }},
    {"quarter turn back", [](CDevelopParams& p) { p.Rotation->Active = 1, p.Rotation->Rotate90 = -1; }},
    {"straighten 3", [](CDevelopParams& p) { Straighten(p, 3); }},
    {"straighten -5", [](CDevelopParams& p) { Straighten(p, -5); }},
    {"perspective", [](CDevelopParams& p) { p.Perspective->Active = 1, p.Perspective->Vertical = 20; }},
    {"perspective H and V",
     [](CDevelopParams& p) { p.Perspective->Active = 1, p.Perspective->Horizontal = -15, p.Perspective->TrapezoidV = 10; }},
    {"lens -25", [](CDevelopParams& p) { p.LensDistortion->bActive = 1, p.LensDistortion->nCorrection = -25; }},
    {"lens 28 legacy",
     [](CDevelopParams& p) {
       p.LensDistortion->bActive = 1, p.LensDistortion->nCorrection = 28, p.LensDistortion->bLegacyScaleCalculation = 1;
     }},
    {"crop", [](CDevelopParams& p) { CropTo(p, 0.1, 0.2, 0.8, 0.9); }},
    {"straighten and crop", [](CDevelopParams& p) { Straighten(p, 3), CropTo(p, 0.1, 0.1, 0.9, 0.9); }},
    {"perspective and crop",
     [](CDevelopParams& p) { p.Perspective->Active = 1, p.Perspective->Vertical = 20, CropTo(p, 0.1, 0.1, 0.9, 0.9); }},
    {"all",
     [](CDevelopParams& p) {
       p.Rotation->Active = 1, p.Rotation->Rotate90 = 1, p.Rotation->StraightenAngle = 3;
       p.Perspective->Active = 1, p.Perspective->Vertical = 10;
       p.LensDistortion->bActive = 1, p.LensDistortion->nCorrection = -20;
       CropTo(p, 0.1, 0.1, 0.9, 0.9);
     }},
};

class PhotoGeometryTest : public DevelopTest {
 protected:
  CDIBHandle Geometry(CDevelopProcessor& processor, CDIBHandle image, CDevelopParams& p) {
    CDIBHandle out;
    processor.ApplyGeometry(out, &image, p, 0, 0, 0, 0, 1, CloneHealCacheRef(), 0);
    return out;
  }
};

// The centre of the green above a floor in a 64-bit picture.
void Centroid(const CDIBHandle& image, double& cx, double& cy) {
  double sx = 0, sy = 0, sw = 0;
  for (int y = 0; y < image->GetHeight(); ++y)
    for (int x = 0; x < image->GetWidth(); ++x) {
      const double v = std::max(0, int(Pixel64(image, x, y)[1]) - 5000);
      sx += v * x, sy += v * y, sw += v;
    }
  cx = sw > 0 ? sx / sw : -1;
  cy = sw > 0 ? sy / sw : -1;
}

TEST_F(PhotoGeometryTest, TheStagesRules) {
  CDevelopProcessor processor;
  processor.SetSource(RAWDevelopSource());
  const CDIBHandle image = MakeImage64(40, 30, [](int x, int y, WORD* q) {
    q[0] = WORD(1000 * x), q[1] = WORD(1500 * y), q[2] = 30000, q[3] = 65535;
  });
  struct SizeCase {
    const char* name;
    std::function<void(CDevelopParams&)> set;
    SIZE size;
  };
  const SizeCase sizes[] = {
      {"no change", [](CDevelopParams&) {}, {40, 30}},
      {"Rotate90 3 turns nothing", [](CDevelopParams& p) { p.Rotation->Active = 1, p.Rotation->Rotate90 = 3; }, {40, 30}},
      {"Rotate90 2", [](CDevelopParams& p) { p.Rotation->Active = 1, p.Rotation->Rotate90 = 2; }, {40, 30}},
      {"Rotate90 1", [](CDevelopParams& p) { p.Rotation->Active = 1, p.Rotation->Rotate90 = 1; }, {30, 40}},
      {"full crop", [](CDevelopParams& p) { CropTo(p, 0, 0, 1, 1); }, {40, 30}},
      {"crop", [](CDevelopParams& p) { CropTo(p, 0.25, 0.1, 0.75, 0.9); }, {20, 24}},
  };
  for (const SizeCase& c : sizes) {
    CDevelopParams p(0);
    c.set(p);
    const CDIBHandle out = Geometry(processor, image, p);
    ASSERT_FALSE(out.IsNull()) << c.name;
    EXPECT_EQ(out->GetWidth(), c.size.cx) << c.name;
    EXPECT_EQ(out->GetHeight(), c.size.cy) << c.name;
    // The result is never the image it was given.
    EXPECT_FALSE(out == image) << c.name;
  }
  // A negative straighten angle turns by 360 plus the angle.
  CDevelopParams minus(0), turned(0);
  Straighten(minus, -2);
  Straighten(turned, 358);
  const CDIBHandle a = Geometry(processor, image, minus), b = Geometry(processor, image, turned);
  ASSERT_FALSE(a.IsNull());
  ASSERT_FALSE(b.IsNull());
  ASSERT_EQ(a->GetSize().cx, b->GetSize().cx);
  for (int y = 0; y < a->GetHeight(); ++y) EXPECT_EQ(0, std::memcmp(a->GetScanLine(y), b->GetScanLine(y), size_t(a->GetWidth()) * 8));

  CDevelopParams p(0);
  CropTo(p, 0.1, 0.1, 0.9, 0.9);
  const RECT r = DevelopCropRect(*p.Crop, SIZE{1001, 1001});
  EXPECT_EQ(r.left, 100);
  EXPECT_EQ(r.top, 100);
  EXPECT_EQ(r.right, 901);
  EXPECT_EQ(r.bottom, 901);

  struct ScaleCase {
    int32_t correction, legacy;
    bool legacyOnly;
    int32_t scale;
  };
  for (const ScaleCase& c : {ScaleCase{-25, 0, false, 102}, ScaleCase{28, 1, false, 98}, ScaleCase{28, 0, true, 98},
                             ScaleCase{0, 0, false, 100}}) {
    LensDistortionGroup lens;
    lens.nCorrection = c.correction;
    lens.bLegacyScaleCalculation = c.legacy;
    EXPECT_EQ(DevelopLensScale(lens, SIZE{4000, 3000}, c.legacyOnly), c.scale) << c.correction;
  }
  // The modern scale zooms in on a pincushion correction just as far as the short side needs.
  LensDistortionGroup lens;
  lens.nCorrection = 28;
  EXPECT_LT(DevelopLensScale(lens, SIZE{4000, 3000}, false), 100);
}

TEST_F(PhotoGeometryTest, OutputSizesAndSourceSizes) {
  const RAWDevelopSource photo;
  CDevelopParams turn(0);
  turn.Rotation->Active = 1, turn.Rotation->Rotate90 = 1;
  EXPECT_EQ(GetDevelopOutputSize(SIZE{4000, 3000}, 0, turn, photo).cx, 3000);
  EXPECT_EQ(GetDevelopOutputSize(SIZE{4000, 3000}, 0, turn, photo).cy, 4000);
  // Modes other than 0 and 3 keep the size.
  EXPECT_EQ(GetDevelopOutputSize(SIZE{4000, 3000}, 2, turn, photo).cx, 4000);
  // A RAW camera orientation adds to the turn.
  RAWDevelopSource raw;
  raw.IsRAW = 1;
  raw.RAWInput.Orientation = 90;
  EXPECT_EQ(GetDevelopOutputSize(SIZE{4000, 3000}, 0, turn, raw).cx, 4000);

  CDevelopParams crop(0);
  CropTo(crop, 0, 0, 0.5, 0.5);
  // A source whose develop already fits is kept; without geometry the target is the answer.
  EXPECT_EQ(FitDevelopSourceSize(SIZE{3000, 3000}, SIZE{4000, 3000}, crop, photo).cx, 4000);
  EXPECT_EQ(FitDevelopSourceSize(SIZE{300, 200}, SIZE{4000, 3000}, CDevelopParams(0), photo).cx, 300);
  // Otherwise one per-cent step above the first scale whose develop fits: 80 % develops to
  // 1600 x 1200, so 81 % is asked for.
  const SIZE fitted = FitDevelopSourceSize(SIZE{1600, 1200}, SIZE{4000, 3000}, crop, photo);
  EXPECT_EQ(fitted.cx, 4000 * 81 / 100);
  EXPECT_EQ(fitted.cy, 3000 * 81 / 100);
}

TEST_F(PhotoGeometryTest, PointsGoForwardAndComeBack) {
  const SIZE size{160, 120};
  const POINT points[] = {{80, 60}, {40, 30}, {120, 90}, {30, 100}};
  for (const GeometryCase& g : kGroups) {
    CDevelopParams p(0);
    g.set(p);
    CDevelopProcessor processor;
    processor.SetSource(RAWDevelopSource());
    CDevelopGeometry map(&p, size, 0, 0, 0, nullptr);
    map.Compute();
    for (const POINT& point : points) {
      // A blob at the point goes where the point map says, and the reverse mapping brings the
      // developed pixel back to the point.
      const CDIBHandle image = MakeImage64(size.cx, size.cy, [&](int x, int y, WORD* q) {
        q[0] = q[1] = q[2] = std::abs(x - point.x) <= 1 && std::abs(y - point.y) <= 1 ? 60000 : 1000;
        q[3] = 65535;
      });
      const CDIBHandle out = Geometry(processor, image, p);
      ASSERT_FALSE(out.IsNull()) << g.name;
      const SIZE developed = GetDevelopOutputSize(size, 0, p, RAWDevelopSource());
      EXPECT_EQ(out->GetWidth(), developed.cx) << g.name;
      EXPECT_EQ(out->GetHeight(), developed.cy) << g.name;
      EXPECT_EQ(map.finalSize.cx, developed.cx) << g.name;
      double cx, cy;
      Centroid(out, cx, cy);
      const POINT q = map.MapPoint(point);
      if (q.x < 0 || q.y < 0 || q.x >= developed.cx || q.y >= developed.cy) continue;  // cropped off
      EXPECT_NEAR(cx, q.x, 1.0) << g.name << " " << point.x << "," << point.y;
      EXPECT_NEAR(cy, q.y, 1.0) << g.name << " " << point.x << "," << point.y;
      RECT back;
      processor.GeometryReverseTransformROI(back, p, size, RECT{q.x, q.y, q.x + 1, q.y + 1});
      // Each step maps whole pixels, rounding: the way back lands within a pixel.
      EXPECT_NEAR((back.left + back.right - 1) / 2.0, point.x, 1.0) << g.name << " " << point.x;
      EXPECT_NEAR((back.top + back.bottom - 1) / 2.0, point.y, 1.0) << g.name << " " << point.y;
      EXPECT_TRUE(back.left <= point.x && point.x < back.right && back.top <= point.y && point.y < back.bottom)
          << g.name << " " << point.x << "," << point.y;
    }
    // The whole output needs at most the whole source.
    RECT all;
    processor.GeometryReverseTransformROI(all, p, size, RECT{0, 0, map.finalSize.cx, map.finalSize.cy});
    EXPECT_TRUE(all.left >= 0 && all.top >= 0 && all.right <= size.cx && all.bottom <= size.cy) << g.name;
  }
}

TEST_F(PhotoGeometryTest, TheRegionOfARectangleIsTheWholeDevelopCroppedToIt) {
  const SIZE size{160, 120};
  const CDIBHandle image = MakeImage64(size.cx, size.cy, [&](int x, int y, WORD* q) {
    q[0] = WORD(400 * x), q[1] = WORD(500 * y), q[2] = WORD(((x / 8 + y / 8) % 2) * 30000 + 10000), q[3] = 65535;
  });
  std::vector<GeometryCase> cases(std::begin(kGroups), std::end(kGroups));
  cases.push_back({"vignette", [](CDevelopParams& p) { p.Vignette->Active = 1, p.Vignette->Strength = 40; }});
  RAWDevelopSource flipped;
  flipped.IsRAW = 1;
  flipped.RAWInput.Flip = 1;
  flipped.RAWInput.Orientation = 90;
  flipped.RAWInput.WhiteLevel = 65535;
  for (int raw = 0; raw < 2; ++raw) {
    for (const GeometryCase& g : cases) {
      if (raw && std::string(g.name) != "crop" && std::string(g.name) != "straighten 3") continue;
      CDevelopParams p(0);
      g.set(p);
      RAWDevelopSource record = raw ? flipped : RAWDevelopSource();
      CDevelopProcessor whole;
      whole.SetSource(record);
      const CDIBHandle full = Geometry(whole, image, p);
      ASSERT_FALSE(full.IsNull()) << g.name;
      const RECT want{full->GetWidth() / 4, full->GetHeight() / 3, full->GetWidth() * 3 / 4, full->GetHeight() * 2 / 3};
      record.FirstImage = image;
      record.ThirdImage = full;  // the output at the developed size
      record.SourceRect = want;
      CDevelopProcessor region;
      region.SetSource(record);
      CDIBHandle out;
      region.ApplyRegionGeometry(out, p);
      ASSERT_FALSE(out.IsNull()) << g.name;
      ASSERT_EQ(out->GetWidth(), want.right - want.left) << g.name;
      ASSERT_EQ(out->GetHeight(), want.bottom - want.top) << g.name;
      // The filters see less of the picture around a cut-out: two pixels at its edge may differ.
      int worst = 0;
      for (int y = 2; y < out->GetHeight() - 2; ++y)
        for (int x = 2; x < out->GetWidth() - 2; ++x)
          for (int k = 0; k < 3; ++k)
            worst = std::max(worst, std::abs(int(Pixel64(out, x, y)[k]) - int(Pixel64(full, x + want.left, y + want.top)[k])));
      EXPECT_LE(worst, 2) << g.name << (raw ? " (flipped RAW)" : "");
    }
  }
}

TEST_F(PhotoGeometryTest, MasksFollowTheImage) {
  const SIZE size{160, 120};
  const POINT dot{100, 40};
  auto withMask = [&](CDevelopParams& p) {
    LocalAdjustmentEntry& e = p.TuningBrushes.Entries[0];
    m_factory->CreateGrey8(e.Mask, size.cx, size.cy);
    for (int y = 0; y < size.cy; ++y)
      for (int x = 0; x < size.cx; ++x)
        e.Mask->GetScanLine(size.cy - 1 - y)[x] = std::abs(x - dot.x) <= 1 && std::abs(y - dot.y) <= 1 ? 255 : 0;
    e.Active = e.Enabled = 1;
    e.Exposure = 1.0;
    p.TuningBrushes.Active = 1;
  };
  CDevelopProcessor processor;
  processor.SetSource(RAWDevelopSource());
  CDevelopParams p(0);
  Straighten(p, 3);
  CropTo(p, 0.1, 0.1, 0.9, 0.9);
  p.Vignette->Active = 1, p.Vignette->Strength = 80;
  withMask(p);
  const CDIBHandle image = MakeImage64(size.cx, size.cy, [&](int x, int y, WORD* q) {
    q[0] = q[1] = q[2] = std::abs(x - dot.x) <= 1 && std::abs(y - dot.y) <= 1 ? 60000 : 0;
    q[3] = 65535;
  });
  const CDIBHandle out = Geometry(processor, image, p);
  processor.TransformLocalAdjustmentMasks(p.TuningBrushes, p, RAWDevelopSource(), 0);
  const CDIBHandle mask = p.TuningBrushes.Entries[0].Mask;
  ASSERT_FALSE(mask.IsNull());
  ASSERT_EQ(mask->GetWidth(), out->GetWidth());
  ASSERT_EQ(mask->GetHeight(), out->GetHeight());
  double ix, iy, mx = 0, my = 0, mw = 0;
  Centroid(out, ix, iy);
  for (int y = 0; y < mask->GetHeight(); ++y)
    for (int x = 0; x < mask->GetWidth(); ++x) {
      const double v = mask->GetScanLine(mask->GetHeight() - 1 - y)[x];
      mx += v * x, my += v * y, mw += v;
    }
  EXPECT_NEAR(mx / mw, ix, 0.5);
  EXPECT_NEAR(my / mw, iy, 0.5);

  // Masks get no vignette correction: alone, it leaves a mask as it was.
  CDevelopParams vignette(0);
  vignette.Vignette->Active = 1, vignette.Vignette->Strength = 80;
  withMask(vignette);
  const CDIBHandle before = vignette.TuningBrushes.Entries[0].Mask;
  processor.TransformLocalAdjustmentMasks(vignette.TuningBrushes, vignette, RAWDevelopSource(), 0);
  const CDIBHandle after = vignette.TuningBrushes.Entries[0].Mask;
  ASSERT_FALSE(after.IsNull());
  for (int y = 0; y < size.cy; ++y) EXPECT_EQ(0, std::memcmp(after->GetScanLine(y), before->GetScanLine(y), size_t(size.cx)));

  // A list whose masks wait for another rotation keeps them; an inactive list drops them.
  CDevelopParams pending(0);
  Straighten(pending, 3);
  withMask(pending);
  pending.TuningBrushes.MaskRotationPending = 2;
  const CDIBHandle kept = pending.TuningBrushes.Entries[0].Mask;
  processor.TransformLocalAdjustmentMasks(pending.TuningBrushes, pending, RAWDevelopSource(), 1);
  EXPECT_TRUE(pending.TuningBrushes.Entries[0].Mask == kept);
  pending.TuningBrushes.Active = 0;
  processor.TransformLocalAdjustmentMasks(pending.TuningBrushes, pending, RAWDevelopSource(), 1);
  EXPECT_TRUE(pending.TuningBrushes.Entries[0].Mask.IsNull());
}

// A grey 24-bit picture with a red square around the clone source and a blue speck to heal.
const POINTF kCloneFrom{0.3f, 0.3f}, kCloneTo{0.7f, 0.6f}, kSpeck{0.45f, 0.75f};

CDIBHandle RetouchPicture(SIZE size) {
  return MakeImage24(size.cx, size.cy, [&](int x, int y, BYTE* bgr) {
    const int sx = int(kCloneFrom.x * size.cx), sy = int(kCloneFrom.y * size.cy);
    const int bx = int(kSpeck.x * size.cx), by = int(kSpeck.y * size.cy);
    bgr[0] = bgr[1] = bgr[2] = 128;
    if (std::abs(x - sx) <= 6 && std::abs(y - sy) <= 6) bgr[0] = 20, bgr[1] = 20, bgr[2] = 230;
    if (std::abs(x - bx) <= 2 && std::abs(y - by) <= 2) bgr[0] = 230, bgr[1] = 20, bgr[2] = 20;
  });
}

CString Stroke(POINTF at, POINTF from, POINTF to, int kind, double brush = 0.02) {
  CString text;
  text.Format(u"1, %f,%f, %f, 0.300000, %d, %f,%f, %f,%f, 100", at.x, at.y, brush, kind, from.x, from.y, to.x, to.y);
  return text;
}

TEST_F(PhotoGeometryTest, CloneAndHealStrokesLandWhereDrawn) {
  const SIZE size{240, 180};
  for (int geometry = 0; geometry < 2; ++geometry) {
    CDevelopParams p(0);
    if (geometry) {
      Straighten(p, 3);
      CropTo(p, 0.05, 0.05, 0.95, 0.95);
    }
    p.CloneHeal->Active = 1;
    p.CloneHeal->Strokes = {Stroke(kCloneTo, kCloneFrom, kCloneTo, 0), Stroke(kSpeck, POINTF{0.45f, 0.55f}, kSpeck, 11)};
    CDevelopProcessor processor;
    processor.SetSource(RAWDevelopSource());
    const CDIBHandle out = Geometry(processor, RetouchPicture(size), p);
    ASSERT_FALSE(out.IsNull());
    EXPECT_EQ(out->GetAttributes() & DevelopMarkCloneHeal, DWORD(DevelopMarkCloneHeal));
    CDevelopGeometry map(&p, size, 0, 0, 0, nullptr);
    map.Compute();
    auto at = [&](POINTF f) {
      const POINT q = map.MapPoint(POINT{LONG(f.x * size.cx + 0.5), LONG(f.y * size.cy + 0.5)});
      return out->GetScanLine(out->GetHeight() - 1 - q.y) + size_t(q.x) * 3;
    };
    // The red square shows at the clone's target; the speck is gone.
    const BYTE* cloned = at(kCloneTo);
    EXPECT_GT(cloned[2], 200) << geometry;
    EXPECT_LT(cloned[0], 60) << geometry;
    const BYTE* healed = at(kSpeck);
    EXPECT_NEAR(healed[0], 128, 20) << geometry;
    EXPECT_NEAR(healed[2], 128, 20) << geometry;
    // Beside the strokes nothing changed.
    const BYTE* aside = at(POINTF{0.15f, 0.8f});
    EXPECT_EQ(aside[0], 128) << geometry;
  }
}

TEST_F(PhotoGeometryTest, TheCloneHealCacheHoldsWhatIsApplied) {
  const SIZE size{120, 90};
  CDevelopProcessor processor;
  processor.SetSource(RAWDevelopSource());
  CDevelopParams p(0);
  p.CloneHeal->Active = 1;
  const CString outside = Stroke(POINTF{1.5f, 1.5f}, kCloneFrom, POINTF{1.5f, 1.5f}, 0);
  const CString clone = Stroke(kCloneTo, kCloneFrom, kCloneTo, 0);
  // A brush below a pixel at this size paints nothing and fails nothing.
  const CString tiny = Stroke(kSpeck, kCloneFrom, kSpeck, 11, 0.001);
  p.CloneHeal->Strokes = {outside, tiny, clone};
  CloneHealCacheRef cache;
  SetCloneHealCacheRef(cache, new CCloneHealCacheMgr());
  const CDIBHandle picture = RetouchPicture(size);
  cache->SetImage(picture);
  CDIBHandle first;
  processor.ApplyCloneHeal(first, p, cache, size);
  ASSERT_FALSE(first.IsNull());
  EXPECT_FALSE(first == picture);
  // The strokes outside the image or without a brush stay out of the list.
  ASSERT_EQ(cache->GetStrokeCount(), 1);
  EXPECT_EQ(CString(cache->GetStroke(0).c_str()), clone);
  EXPECT_TRUE(cache->GetImage() == first);
  // Replayed on its own result, the applied stroke is not applied twice.
  CDIBHandle second;
  processor.ApplyCloneHeal(second, p, cache, size);
  ASSERT_FALSE(second.IsNull());
  for (int y = 0; y < size.cy; ++y) EXPECT_EQ(0, std::memcmp(second->GetScanLine(y), first->GetScanLine(y), size_t(size.cx) * 3));
  // Strokes equal to the cache's list (ignoring case) give the cache's image itself.
  p.CloneHeal->Strokes = {clone};
  EXPECT_TRUE(processor.ApplyCloneHeal(second, p, cache, size) == cache->GetImage());
  // Strokes of an inactive group: the cache loses its image and the stage gives nothing.
  p.CloneHeal->Active = 0;
  cache->Clear();
  cache->SetImage(picture);
  EXPECT_TRUE(processor.ApplyCloneHeal(second, p, cache, size).IsNull());
  EXPECT_TRUE(cache->GetImage().IsNull());

  // A clone whose source area is cut at the top left pastes what is left at the matching offset:
  // the brush (21 pixels, 27 with its feather) at (60, 45) takes its pixels from around (10, 10),
  // so the area moved there starts 17 pixels outside the image.
  const CDIBHandle corner = MakeImage24(size.cx, size.cy, [](int x, int y, BYTE* bgr) {
    bgr[0] = BYTE(x), bgr[1] = BYTE(y), bgr[2] = 50;
  });
  p.CloneHeal->Active = 1;
  p.CloneHeal->Strokes = {Stroke(POINTF{0.5f, 0.5f}, POINTF{10.0f / 120, 10.0f / 90}, POINTF{0.5f, 0.5f}, 0, 0.1)};
  cache->Clear();
  cache->SetImage(corner);
  CDIBHandle cut;
  processor.ApplyCloneHeal(cut, p, cache, size);
  ASSERT_FALSE(cut.IsNull());
  for (const POINT q : {POINT{60, 45}, POINT{58, 43}, POINT{61, 46}}) {
    const BYTE* pixel = cut->GetScanLine(size.cy - 1 - q.y) + size_t(q.x) * 3;
    EXPECT_EQ(pixel[0], q.x - 50) << q.x;
    EXPECT_EQ(pixel[1], q.y - 35) << q.y;
  }
}

TEST_F(PhotoGeometryTest, RawStrokesWorkInTheRepairSpace) {
  CDevelopProcessor processor;
  RAWDevelopSource raw = MakeRawSource();
  raw.AsShotMultipliers[0] = 2.0, raw.AsShotMultipliers[2] = 1.5;
  processor.SetSource(raw);
  const CDIBHandle image = MakeImage64(120, 90, [](int x, int y, WORD* q) {
    q[0] = WORD(300 * x + 1000), q[1] = WORD(400 * y + 1000), q[2] = 20000, q[3] = 65535;
  });
  CDevelopParams p(0);
  p.CloneHeal->Active = 1;
  p.CloneHeal->Strokes = {Stroke(kCloneTo, kCloneFrom, kCloneTo, 0, 0.1)};
  CloneHealCacheRef cache;
  SetCloneHealCacheRef(cache, new CCloneHealCacheMgr());
  cache->SetImage(image);
  CDIBHandle out;
  processor.ApplyCloneHeal(out, p, cache, SIZE{120, 90});
  ASSERT_FALSE(out.IsNull());
  // Away from the stroke the pixels come back from the repair space as they went in.
  for (const POINT q : {POINT{5, 5}, POINT{110, 10}, POINT{20, 80}})
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(Pixel64(out, q.x, q.y)[k], Pixel64(image, q.x, q.y)[k], 40) << k;
  // At the target the clone source's values arrive, back in the image's own space.
  EXPECT_NEAR(Pixel64(out, 84, 54)[0], Pixel64(image, 36, 27)[0], 400);
  EXPECT_NEAR(Pixel64(out, 84, 54)[1], Pixel64(image, 36, 27)[1], 400);
}

}  // namespace
