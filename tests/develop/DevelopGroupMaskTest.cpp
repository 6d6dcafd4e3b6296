// The group mask: the packed bit of each flag, unpacking, intersection, copying only the
// selected groups and stamping their versions.
#include <gtest/gtest.h>

#include "DevelopGroupMask.h"
#include "DevelopParams.h"
#include "develop/DevelopTestSupport.h"

namespace {

// Drives packing, copying and version stamping from one kind of mask, whose flags can be reached
// by name or by position. A new mask selects everything, so the tests clear it with SetAll(0)
// before choosing single flags. Selection is not uniform: a flag for one Exposure field also
// brings the group's Active and Version, and the style follows its cross-process flag but not its
// photo-effect flag.
class DevelopGroupMaskTest : public DevelopTest {};

TEST_F(DevelopGroupMaskTest, PackedBits) {
  const DevelopGroupMask all;
  uint64_t expected = 0;
  // The 64-bit one is needed because the bits run up to 42, past the width of an int. Bits 5, 6
  // and 13 belong to no flag.
  for (int bit = 0; bit <= 42; ++bit)
    if (bit != 5 && bit != 6 && bit != 13)
      expected |= uint64_t(1) << bit;
  EXPECT_EQ(all.Pack(), expected);

  // Each flag alone, by its declared position.
  const int bits[DevelopGroupMask::FlagCount] = {0,  1,  2,  3,  4,  7,  41, 8,  9,  10, 11, 12, 14, 15,
                                                 16, 17, 18, 19, 20, 24, 21, 22, 23, 25, 26, 27, 28, 29,
                                                 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 42};
  // Position and bit number differ: position 6 packs to bit 41 and position 19 to bit 24, so
  // neither can stand in for the other.
  for (int i = 0; i < DevelopGroupMask::FlagCount; ++i) {
    DevelopGroupMask one;
    one.SetAll(0);
    one.Flag(i) = 5;  // any nonzero value counts
    EXPECT_EQ(one.Pack(), uint64_t(1) << bits[i]) << i;
    DevelopGroupMask back;
    // `back` starts with every flag set, so Unpack must clear flags as well as set them. The 5
    // stored above comes back as 1.
    back.Unpack(one.Pack());
    for (int j = 0; j < DevelopGroupMask::FlagCount; ++j)
      EXPECT_EQ(back.Flag(j), j == i ? 1 : 0);
  }
  DevelopGroupMask named;
  named.SetAll(0);
  named.ExposureDehaze = named.Vignette = named.SkinTune = 1;
  EXPECT_EQ(named.Pack(), (uint64_t(1) << 41) | (uint64_t(1) << 24) | (uint64_t(1) << 42));
  DevelopGroupMask unused;
  // Sets only bits without a flag: 5, 6, 13 and everything from 43 up. Unpack ignores them and
  // clears the flags that were on by default, so nothing is left to pack.
  unused.Unpack((uint64_t(1) << 5) | (uint64_t(1) << 6) | (uint64_t(1) << 13) | ~((uint64_t(1) << 43) - 1));
  EXPECT_EQ(unused.Pack(), 0u);
}

TEST_F(DevelopGroupMaskTest, Intersection) {
  DevelopGroupMask mask, tone;
  tone.SetAll(0);
  tone.ToneCurves = 1;
  // Changes `mask` in place; from a full mask only the flag that `tone` also has remains, bit 11.
  mask.IntersectWith(tone);
  EXPECT_EQ(mask.Pack(), uint64_t(1) << 11);
}

TEST_F(DevelopGroupMaskTest, CopiesOnlyTheSelected) {
  // The values set here differ from the defaults, so a copied group can be told from an untouched
  // one.
  CDevelopParams source;
  source.Exposure->Active = 1;
  source.Exposure->Version = 4;
  source.Exposure->Exposure = 1.5;
  source.Exposure->Contrast = 20;
  source.Vignette->Strength = 30;
  source.Style->EnablePhotoEffect = 1;
  source.CloneHeal->Strokes = {u"stroke"};
  source.CloneHeal->CacheImage = Mask();
  source.CloneHeal->CacheRect = RECT{1, 2, 3, 4};
  source.DetailBrushes.Active = 1;
  source.DetailBrushes.MaskColor = 7;
  source.DetailBrushes.Entries[3].Sharpness = 9;
  source.RedEye->EyeSizes = {0.2};

  // Plain function pointers are enough because these lambdas capture nothing.
  struct {
    const char* name;
    void (*select)(DevelopGroupMask&);
    bool (*check)(const CDevelopParams&);
  } cases[] = {
      {"one Exposure field with Active and Version", [](DevelopGroupMask& m) { m.ExposureExposure = 1; },
       [](const CDevelopParams& p) {
         // Contrast is 20 in the source but stays 0 here, which shows that the group is copied
         // field by field.
         return p.Exposure->Exposure == 1.5 && p.Exposure->Active == 1 && p.Exposure->Version == 4 &&
                p.Exposure->Contrast == 0 && p.Vignette->Strength == 0;
       }},
      {"a whole group", [](DevelopGroupMask& m) { m.Vignette = 1; },
       [](const CDevelopParams& p) { return p.Vignette->Strength == 30 && p.Exposure->Active == 0; }},
      {"the style by its cross-process flag", [](DevelopGroupMask& m) { m.StyleCrossProcess = 1; },
       [](const CDevelopParams& p) { return p.Style->EnablePhotoEffect == 1; }},
      {"the style's reading-only flags copy nothing", [](DevelopGroupMask& m) { m.StylePhotoEffect = 1; },
       [](const CDevelopParams& p) { return p.Style->EnablePhotoEffect == 0; }},
      {"clone and heal with its cache", [](DevelopGroupMask& m) { m.CloneHeal = 1; },
       [](const CDevelopParams& p) {
         return p.CloneHeal->Strokes.size() == 1 && !p.CloneHeal->CacheImage.IsNull() && p.CloneHeal->CacheRect.right == 3;
       }},
      {"a list with its fields", [](DevelopGroupMask& m) { m.DetailBrushes = 1; },
       [](const CDevelopParams& p) {
         // Entry 3 is checked to show that the copy reaches beyond the first entry.
         return p.DetailBrushes.Active == 1 && p.DetailBrushes.MaskColor == 7 && p.DetailBrushes.Entries[3].Sharpness == 9 &&
                p.DetailGradients.Active == 0;
       }},
      {"red eyes", [](DevelopGroupMask& m) { m.RedEye = 1; },
       [](const CDevelopParams& p) { return p.RedEye->EyeSizes.size() == 1; }},
  };
  for (const auto& c : cases) {
    DevelopGroupMask mask;
    mask.SetAll(0);
    c.select(mask);
    // A new destination for each case keeps earlier copies out of the check.
    CDevelopParams destination;
    CopySelectedGroups(source, destination, mask);
    EXPECT_TRUE(c.check(destination)) << c.name;
  }
  CDevelopParams everything;
  // The full mask includes the cross-process flag, so the style comes along and the sets compare
  // equal.
  CopySelectedGroups(source, everything, DevelopGroupMask());
  EXPECT_TRUE(everything.IsEqual(source));
}

TEST_F(DevelopGroupMaskTest, StampsSelectedVersions) {
  // Without parameters the answer is 0; a stamped set answers 1.
  EXPECT_EQ(StampGroupVersions(nullptr, 9, DevelopGroupMask()), 0);
  CDevelopParams params;
  DevelopGroupMask mask;
  mask.SetAll(0);
  // A single clarity flag is enough to stamp the whole Exposure group. SkinTune and the photo
  // effect are selected too, yet their groups keep version 9, the same as the unselected vignette.
  mask.ExposureClarityStrength = mask.Crop = mask.TuningGradients = mask.SkinTune = mask.StylePhotoEffect = 1;
  EXPECT_EQ(StampGroupVersions(&params, 3, mask), 1);
  EXPECT_EQ(params.Exposure->Version, 3);
  EXPECT_EQ(params.Crop->Version, 3);
  EXPECT_EQ(params.TuningGradients.Version, 3);
  EXPECT_EQ(params.SkinTune->Version, 9);
  EXPECT_EQ(params.Style->Version, 9);
  EXPECT_EQ(params.Vignette->Version, 9);
  // With every flag set the style is stamped as well, while SkinTune still keeps its 9.
  StampGroupVersions(&params, 2, DevelopGroupMask());
  EXPECT_EQ(params.CloneHeal->Version, 2);
  EXPECT_EQ(params.Style->Version, 2);
  EXPECT_EQ(params.DetailRadialGradients.Version, 2);
  EXPECT_EQ(params.SkinTune->Version, 9);
}

}  // namespace
