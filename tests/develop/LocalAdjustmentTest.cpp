// Local-adjustment lists: activity, the shown entry, settings in use, strokes, the combined masks,
// mask rotation, and the mask sets the stages gather from them.
#include <gtest/gtest.h>

#include "Dib.h"
#include "DevelopParams.h"
#include "LocalMaskSet.h"
#include "develop/DevelopTestSupport.h"

namespace {

// Readiness takes all three fields together: the tests that set only Mask and Active get an entry
// that is used but does not count as ready to be shown.
class LocalAdjustmentTest : public DevelopTest {
 protected:
  // An entry with a mask, Active and Enabled (ready to be shown).
  void Ready(LocalAdjustmentEntry& entry, int width = 4, int height = 3) {
    entry.Mask = Mask(width, height);
    entry.Active = 1;
    entry.Enabled = 1;
  }
};

// The steps share one list and build on each other: entry 0 stays ready until its Enabled is
// cleared near the end, so moving a step changes what the later ones prove.
TEST_F(LocalAdjustmentTest, ActivityNeedsTheListAndAShownReadyEntry) {
  LocalAdjustmentList list;
  Ready(list.Entries[0]);
  list.Entries[0].Exposure = 1.0;
  EXPECT_FALSE(list.IsActive());  // the list is off
  EXPECT_EQ(list.GetFirstShownEntry(), -1);
  list.Active = 1;
  EXPECT_TRUE(list.IsActive());

  // With the exposure back at zero, ShowMask becomes the only thing that can make the list active.
  list.Entries[0].Exposure = 0.0;
  EXPECT_FALSE(list.IsActive());  // no setting, no mask shown
  list.Entries[0].ShowMask = 1;
  EXPECT_TRUE(list.IsActive());
  EXPECT_EQ(list.GetFirstShownEntry(), 0);

  // A second entry that is used but not enabled supplies the setting.
  list.Entries[0].ShowMask = 0;
  list.Entries[3].Mask = Mask();
  list.Entries[3].Active = 1;
  list.Entries[3].Exposure = 0.5;
  EXPECT_TRUE(list.IsActive());
  // Without a shown-ready entry nothing counts.
  list.Entries[0].Enabled = 0;
  // Entry 3 still has its mask and its exposure of 0.5 here, so the result shows that a setting
  // counts only while some entry, not necessarily its own, is ready.
  EXPECT_FALSE(list.IsActive());
}

// Only entry 2 is in use, and Sharpness is the one setting written on it. Its negative value still
// counts as set. Codes 0, 6 and 8 all match, so a code does not stand for exactly one setting.
TEST_F(LocalAdjustmentTest, SettingCodes) {
  LocalAdjustmentList list;
  list.Active = 1;
  list.Entries[2].Mask = Mask();
  list.Entries[2].Active = 1;
  list.Entries[2].Sharpness = -20;
  list.Entries[4].Clarity = 5;  // not used: no mask
  struct {
    int code;
    bool match;
  } cases[] = {{0, true}, {1, false}, {2, false}, {3, false}, {4, false}, {5, false},
               {6, true}, {7, false}, {8, true},  {9, false}, {12, false}, {-1, false}};
  for (const auto& c : cases)
    EXPECT_EQ(list.HasSetting(c.code), c.match) << c.code;
  // Entry 2 is unchanged, so the list's own switch alone turns the match off.
  list.Active = 0;
  EXPECT_FALSE(list.HasSetting(8));
}

// Valid indexes run from 0 to 6. Index 7 is the first past the end and -1 lies below the start;
// both are dropped without growing the list, which the final size check confirms.
TEST_F(LocalAdjustmentTest, StrokesGoToTheirEntry) {
  LocalAdjustmentList list;
  list.AddStroke(6, u"last");
  list.AddStroke(7, u"ignored");
  list.AddStroke(-1, u"ignored");
  EXPECT_EQ(list.Entries[6].Strokes, std::vector<CString>{u"last"});
  for (int i = 0; i < 6; ++i)
    EXPECT_TRUE(list.Entries[size_t(i)].Strokes.empty());
  EXPECT_EQ(list.Entries.size(), 7u);
}

// Both lists have a shown entry, so the choice between them is visible. The mask comes from the
// radial list, while the expected colour is the one set on the brushes.
TEST_F(LocalAdjustmentTest, TuningMaskTakesTheLastSelectedListAndItsColour) {
  CDevelopParams params;
  params.TuningBrushes.Active = params.TuningRadialGradients.Active = 1;
  params.TuningBrushes.MaskColor = 0x102030;  // blue 0x10, green 0x20, red 0x30
  Ready(params.TuningBrushes.Entries[1]);
  Ready(params.TuningRadialGradients.Entries[5]);
  params.TuningBrushes.Entries[1].ShowMask = params.TuningRadialGradients.Entries[5].ShowMask = 1;

  CDIBHandle mask;
  BYTE colour8[3] = {};
  // Starts at 1 so that the zero expected in the fourth element proves it was written. This array
  // runs red, green, blue, the reverse of colour8, with each byte moved up eight bits: 0x30
  // becomes 0x3000.
  WORD colour16[4] = {1, 1, 1, 1};
  params.GetTuningMask(mask, true, true, true, colour8, colour16);
  EXPECT_TRUE(mask == params.TuningRadialGradients.Entries[5].Mask);
  EXPECT_EQ(colour8[0], 0x10);
  EXPECT_EQ(colour8[1], 0x20);
  EXPECT_EQ(colour8[2], 0x30);
  EXPECT_EQ(colour16[0], 0x3000);
  EXPECT_EQ(colour16[1], 0x2000);
  EXPECT_EQ(colour16[2], 0x1000);
  EXPECT_EQ(colour16[3], 0);
  params.GetTuningMask(mask, true, false, false);
  EXPECT_TRUE(mask == params.TuningBrushes.Entries[1].Mask);
  // The handle still holds the brush mask from the call before, so a null result shows that
  // finding nothing clears the output.
  params.GetDetailMask(mask, true, true, true);
  EXPECT_TRUE(mask.IsNull());

  EXPECT_TRUE(params.HasTuningMask());
  EXPECT_FALSE(params.HasDetailMask());
  params.DetailBrushes.Active = 1;
  Ready(params.DetailBrushes.Entries[0]);
  params.DetailBrushes.Entries[0].ShowMask = 1;
  EXPECT_TRUE(params.HasDetailMask());
}

// The list's own Active is never set here, yet its entries are gathered: the collectors go by each
// entry's mask and Active.
TEST_F(LocalAdjustmentTest, CollectorsGatherUsedEntriesInOrder) {
  CDevelopParams params;
  LocalAdjustmentList& list = params.TuningGradients;
  list.Entries[2].Mask = Mask();
  list.Entries[2].Active = 1;
  list.Entries[2].Exposure = 0.25;
  list.Entries[2].Saturation = -10;
  list.Entries[5].Mask = Mask();
  list.Entries[5].Active = 1;  // not enabled: still gathered
  list.Entries[5].Exposure = -1.5;
  list.Entries[5].Saturation = 30;
  // Sits between the two gathered entries, so taking it by mistake would change both the count and
  // the second value.
  list.Entries[3].Mask = Mask();  // not active
  list.Entries[3].Exposure = 9.0;

  LocalMaskSet exposures;
  ASSERT_TRUE(CollectTuningGradientMasks(&params, &exposures, LocalMaskExposure));
  ASSERT_EQ(exposures.Count, 2);
  EXPECT_TRUE(exposures.Masks[0] == list.Entries[2].Mask);
  EXPECT_TRUE(exposures.Masks[1] == list.Entries[5].Mask);
  EXPECT_EQ(exposures.DoubleValues[0], 0.25);
  EXPECT_EQ(exposures.DoubleValues[1], -1.5);
  // Exposures fill DoubleValues and saturations fill Values; the array that does not apply stays
  // null, so callers must read the one that fits the kind they asked for.
  EXPECT_EQ(exposures.Values, nullptr);

  LocalMaskSet saturations;
  ASSERT_TRUE(CollectTuningGradientMasks(&params, &saturations, LocalMaskSaturation));
  EXPECT_EQ(saturations.Values[0], -10);
  EXPECT_EQ(saturations.Values[1], 30);
  // Collecting again into a filled set replaces it.
  ASSERT_TRUE(CollectTuningGradientMasks(&params, &saturations, LocalMaskExposure));
  EXPECT_EQ(saturations.Values, nullptr);
  EXPECT_EQ(saturations.Count, 2);

  LocalMaskSet none;
  EXPECT_FALSE(CollectTuningBrushMasks(&params, &none, LocalMaskClarity));
  EXPECT_EQ(none.Count, 0);
  EXPECT_EQ(none.Masks, nullptr);
  EXPECT_FALSE(CollectTuningBrushMasks(nullptr, &none, LocalMaskClarity));

  params.DetailRadialGradients.Entries[0].Mask = Mask();
  params.DetailRadialGradients.Entries[0].Active = 1;
  params.DetailRadialGradients.Entries[0].Sharpness = 40;
  LocalMaskSet detail;
  ASSERT_TRUE(CollectDetailRadialMasks(&params, &detail));
  EXPECT_EQ(detail.Count, 1);
  EXPECT_EQ(detail.Values[0], 40);
  // Releases the mask array only; the values remain in the set.
  FreeLocalMaskArray(detail);
  EXPECT_EQ(detail.Masks, nullptr);
  EXPECT_NE(detail.Values, nullptr);
}

// The two masks differ in size, 10 by 10 against 6 by 5, so the answer tells which list it was
// read from.
TEST_F(LocalAdjustmentTest, MaskSizeOfTheFirstActiveList) {
  CDevelopParams params;
  SIZE size{0, 0};
  params.TuningBrushes.Entries[0].Mask = Mask(10, 10);  // the list is not active
  params.TuningBrushes.Entries[0].Active = 1;
  params.TuningGradients.Active = 1;
  Ready(params.TuningGradients.Entries[4], 6, 5);
  params.TuningGradients.Entries[4].Contrast = 3;
  EXPECT_FALSE(GetLocalAdjustmentMaskSize(1, &params, &size));
  EXPECT_FALSE(GetLocalAdjustmentMaskSize(3, &params, &size));
  ASSERT_TRUE(GetLocalAdjustmentMaskSize(2, &params, &size));
  EXPECT_EQ(size.cx, 6);
  EXPECT_EQ(size.cy, 5);
  EXPECT_TRUE(params.HasActiveTuningList());
}

TEST_F(LocalAdjustmentTest, RotatingMasks) {
  LocalAdjustmentList list;
  list.Active = 1;
  // The mask is deliberately not square: a quarter turn must swap 4 by 2 into 2 by 4.
  Ready(list.Entries[0], 4, 2);
  list.Entries[0].ShowMask = 1;
  list.Entries[1].Mask = Mask(4, 2);  // not used: released
  list.MaskRotationPending = 1;
  const CDIBHandle before = list.Entries[0].Mask;
  ASSERT_TRUE(list.RotateMasks(90));
  EXPECT_EQ(list.MaskRotationPending, 0);
  ASSERT_FALSE(list.Entries[0].Mask.IsNull());
  EXPECT_FALSE(list.Entries[0].Mask == before);
  EXPECT_EQ(list.Entries[0].Mask->GetWidth(), 2);
  EXPECT_EQ(list.Entries[0].Mask->GetHeight(), 4);
  EXPECT_TRUE(list.Entries[1].Mask.IsNull());

  // Nothing pending: every mask goes.
  ASSERT_TRUE(list.RotateMasks(90));
  // The first call cleared the pending mark, so repeating the same call released the mask instead
  // of turning it again. The mark has to be set before each rotation.
  EXPECT_TRUE(list.Entries[0].Mask.IsNull());

  // A rotation that fails stops at that entry and keeps the pending mark on the first.
  Ready(list.Entries[0]);
  list.Entries[0].ShowMask = 1;
  // Without this the call would take the releasing path above and never try the 45 degree turn.
  list.MaskRotationPending = 1;
  EXPECT_FALSE(list.RotateMasks(45));
  EXPECT_EQ(list.MaskRotationPending, 1);
  EXPECT_FALSE(list.Entries[0].Mask.IsNull());
}

TEST_F(LocalAdjustmentTest, RectangleRelativeToAnother) {
  RECT out{};
  // The first rectangle's left and top are subtracted from the second's edges: 15 - 10 = 5, 30 -
  // 20 = 10, 60 - 10 = 50 and 90 - 20 = 70.
  RectRelativeTo(RECT{10, 20, 110, 220}, RECT{15, 30, 60, 90}, out);
  EXPECT_EQ(out.left, 5);
  EXPECT_EQ(out.top, 10);
  EXPECT_EQ(out.right, 50);
  EXPECT_EQ(out.bottom, 70);
}

}  // namespace
