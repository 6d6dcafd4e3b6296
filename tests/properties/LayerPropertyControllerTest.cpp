/*
 * Drives the controller of a clip's adjustment rows through dropping, moving, trimming, copying,
 * hit tests and saving, with a test owner in the clip's place. A row is looked up by its type, a
 * filter index plus FilterIndexBase, so index 6 gives 110 and index 3 gives 107. Fill builds rows
 * of committed bars, and Ranges reads back the time they leave free in a clip that starts out as 0
 * to 10 seconds. Tests that move or trim the clip change the owner's times first and then tell the
 * controller.
 */
#include <gtest/gtest.h>
#include <json/json.h>

#include <vector>

#include "DpiScale.h"
#include "AdjustmentLayerBlurSettings.h"
#include "AdjustmentLayerVignetteSettings.h"
#include "LayerPropertyController.h"
#include "LayerTestOwner.h"

namespace {

struct Span {
  int begin, end;  // seconds
};

class LayerControllerTest : public ::testing::Test {
protected:
  // A fixed 96 dpi keeps the row height and the hit-test points the same on every screen.
  void SetUp() override { CDpiScale::OverrideDpi(96, 96); }

  // A Blur row holding committed properties over the given spans.
  CRefHandle<CPropertyLayer> Fill(const std::vector<Span>& spans, int index = 6) {
    // Spans may come in any order, since the row keeps its bars sorted. With no spans the loop
    // makes no row, and the result is null unless the row was there before.
    for (const Span& span : spans) {
      CRefHandle<CFilterProperty> property = CreateFilterProperty(index);
      CRefHandle<CPropertyLayer> layer = controller.FindLayer(index + FilterIndexBase);
      if (layer.IsNull())
        layer = controller.CreateLayer(index + FilterIndexBase, true);
      property->SetLayer(layer.Get());
      property->AssignId();
      property->SetTimeRange(LayerSeconds(span.begin), LayerSeconds(span.end));
      // The flags are refreshed once the range is known. The trim test depends on them: a bar that
      // starts at the clip's begin must follow it.
      property->UpdateDockFlags();
      layer->AddProperty(property);
    }
    return controller.FindLayer(index + FilterIndexBase);
  }

  static std::vector<Span> Ranges(const CPropertyLayer& layer) {
    std::vector<Span> out;
    // The frame part is dropped, so these comparisons suit ranges that begin and end on whole
    // seconds.
    for (const auto& range : layer.GetFreeRanges())
      out.push_back({range.begin.seconds, range.end.seconds});
    return out;
  }

  CLayerTestOwner owner;
  // Declared after owner because it keeps the owner's address; members are destroyed in reverse
  // order, so the owner outlives it.
  CLayerPropertyController controller{&owner};
};

// Lets the test macros compare spans and vectors of them; it stands in the namespace of Span so
// that argument-dependent lookup finds it.
bool operator==(const Span& a, const Span& b) { return a.begin == b.begin && a.end == b.end; }

}  // namespace

// A time inside a gap gives that gap, and a time on a bar gives the nearest one. With gaps [3,4]
// and [6,7], 5 s is 1 s from both and the earlier wins; at 5 s and 15 frames, which is 5.5 s, the
// distances are 1.5 and 0.5 and the later wins.
TEST_F(LayerControllerTest, FreeRangesAndTheirSearch) {
  struct Case {
    std::vector<Span> spans;
    std::vector<Span> free;
    std::vector<std::pair<CTimeStamp, Span>> found;  // time -> range
  };
  const Case cases[] = {
      {{}, {{0, 10}}, {{LayerSeconds(3), {0, 10}}}},
      {{{2, 4}, {6, 8}}, {{0, 2}, {4, 6}, {8, 10}}, {{LayerSeconds(5), {4, 6}}, {LayerSeconds(1), {0, 2}}}},
      {{{0, 4}, {6, 10}}, {{4, 6}}, {{LayerSeconds(9), {4, 6}}, {LayerSeconds(0), {4, 6}}}},
      // Equally near ranges: the earlier wins; otherwise the nearer.
      {{{0, 3}, {4, 6}, {7, 10}}, {{3, 4}, {6, 7}}, {{LayerSeconds(5), {3, 4}}, {LayerSeconds(5, 15), {6, 7}}}},
      {{{0, 10}}, {}, {}},
  };
  for (const Case& c : cases) {
    CLayerPropertyController fresh(&owner);
    // Copying from a controller without rows empties this one, so bars of the previous case do not
    // take up time in the next.
    controller.CopyFrom(fresh);  // start without rows
    CRefHandle<CPropertyLayer> layer = Fill(c.spans);
    // The case without spans gets its row here, as Fill made none.
    if (layer.IsNull())
      layer = controller.CreateLayer(110, true);
    EXPECT_EQ(c.free, Ranges(*layer));
    for (const auto& [time, expected] : c.found) {
      CTimeStamp b, e;
      layer->FindFreeRange(time, b, e);
      EXPECT_EQ(expected, (Span{b.seconds, e.seconds})) << time.seconds << "s " << time.frame;
    }
  }
}

TEST_F(LayerControllerTest, FilterDropPendingAndCommit) {
  // No Blur row yet: a new top row with a pending bar over the whole clip, docked both ends.
  controller.CreateLayer(105, true);
  ASSERT_TRUE(controller.AddFilter(6, LayerSeconds(3)));
  // Row 105 was there first, so index 0 shows that the new row went above it.
  EXPECT_EQ(0, controller.FindLayerIndex(110));
  CRefHandle<CLayerProperty> pending = controller.GetPendingProperty();
  ASSERT_FALSE(pending.IsNull());
  EXPECT_TRUE(pending->IsPending());
  EXPECT_TRUE(pending->IsLeftDocked());
  EXPECT_TRUE(pending->IsRightDocked());
  EXPECT_EQ(700, pending->GetId());
  EXPECT_FALSE(controller.AddFilter(6, LayerSeconds(4)));  // same range
  // The pending bar occupies no time.
  EXPECT_EQ((std::vector<Span>{{0, 10}}), Ranges(*controller.FindLayer(110)));
  // Abandoned: the bar and its now empty row go.
  controller.ClearFocus(true);
  EXPECT_EQ(-1, controller.FindLayerIndex(110));
  EXPECT_TRUE(controller.GetPendingProperty().IsNull());

  // With bars at [2,4] and [6,8] the pending bar jumps between the gaps.
  Fill({{2, 4}, {6, 8}});
  // The gaps are [0,2], [4,6] and [8,10], so 5 s lands in the second and 9 s in the third.
  ASSERT_TRUE(controller.AddFilter(6, LayerSeconds(5)));
  CTimeStamp b, e;
  controller.GetPendingProperty()->GetTimeRange(b, e);
  EXPECT_EQ((Span{4, 6}), (Span{b.seconds, e.seconds}));
  ASSERT_TRUE(controller.AddFilter(6, LayerSeconds(9)));
  controller.GetPendingProperty()->GetTimeRange(b, e);
  EXPECT_EQ((Span{8, 10}), (Span{b.seconds, e.seconds}));
  std::vector<CRefHandle<CLayerProperty>> row;
  controller.FindLayer(110)->GetProperties(row);
  // Two committed bars and one pending: the second drop moved the pending bar instead of adding
  // another.
  ASSERT_EQ(3u, row.size());
  EXPECT_EQ(controller.GetPendingProperty().Get(), row.back().Get());  // kept sorted
  // Dropped: committed and occupying its time once the free ranges are recomputed.
  controller.GetPendingProperty()->SetPending(0);
  controller.ClearFocus(false);
  controller.FindLayer(110)->UpdateFreeRanges();
  // The committed bar now takes [8,10], which leaves the first two gaps.
  EXPECT_EQ((std::vector<Span>{{0, 2}, {4, 6}}), Ranges(*controller.FindLayer(110)));
  EXPECT_EQ(3, controller.FindLayer(110)->GetPropertyCount(false));

  // A row without room refuses and changes nothing; an index without a kind makes no row.
  Fill({{0, 10}}, 1);
  // Row 105 has stood empty since the start of the test, and the bar over [0,10] now fills it, so
  // there is no gap for a pending bar.
  EXPECT_FALSE(controller.AddFilter(1, LayerSeconds(5)));
  EXPECT_EQ(1, controller.FindLayer(105)->GetPropertyCount(false));
  EXPECT_FALSE(controller.AddFilter(5, LayerSeconds(5)));
  EXPECT_EQ(-1, controller.FindLayerIndex(109));
}

TEST_F(LayerControllerTest, RemovingTheLastPropertyRemovesTheRow) {
  // The handle keeps the row object alive even after the controller has let go of it.
  CRefHandle<CPropertyLayer> layer = Fill({{2, 4}});
  controller.RemoveProperty(layer->GetFirstProperty());
  EXPECT_EQ(-1, controller.FindLayerIndex(110));
  EXPECT_FALSE(controller.HasLayers());
  EXPECT_EQ(0, controller.GetRowsHeight());
}

TEST_F(LayerControllerTest, ClipMovesAndTrims) {
  Fill({{0, 4}, {6, 10}, {5, 6}});
  CRefHandle<CPropertyLayer> layer = controller.FindLayer(110);
  owner.begin = LayerSeconds(2);
  owner.end = LayerSeconds(12);
  // The third argument is the shift: with 2 s added, the sorted bars [0,4], [5,6] and [6,10]
  // become [2,6], [7,8] and [8,12], and the free second [4,5] becomes [6,7].
  controller.OnElementMoved(owner.begin, owner.end, LayerSeconds(2));
  std::vector<CRefHandle<CLayerProperty>> row;
  layer->GetProperties(row);
  std::vector<Span> spans;
  for (const auto& p : row) {
    CTimeStamp b, e;
    p->GetTimeRange(b, e);
    spans.push_back({b.seconds, e.seconds});
  }
  EXPECT_EQ((std::vector<Span>{{2, 6}, {7, 8}, {8, 12}}), spans);
  EXPECT_EQ((std::vector<Span>{{6, 7}}), Ranges(*layer));

  // Trim the begin to 3 s: the left-docked bar follows, the others stay.
  owner.begin = LayerSeconds(3);
  controller.OnElementTrimmed(owner.begin, owner.end);
  CTimeStamp b, e;
  // The handles in row still refer to the same bars. The first began at the clip's old begin of 2
  // s, so its begin moves to 3 s while its end stays.
  row[0]->GetTimeRange(b, e);
  EXPECT_EQ((Span{3, 6}), (Span{b.seconds, e.seconds}));
  row[1]->GetTimeRange(b, e);
  EXPECT_EQ((Span{7, 8}), (Span{b.seconds, e.seconds}));
}

TEST_F(LayerControllerTest, CopyIsDeep) {
  Fill({{1, 3}, {5, 6}}, 6);
  Fill({{0, 10}}, 3);
  auto& blurSettings = static_cast<CAdjustmentLayerBlurSettings&>(
      *static_cast<CFilterProperty*>(controller.FindLayer(110)->GetFirstProperty())->GetSettings());
  // A value unlike the default marks the source, so the last edit of the copy can be shown not to
  // reach it.
  blurSettings.m_nRadius = 42;

  CLayerTestOwner otherOwner;
  otherOwner.id = 9;
  CLayerPropertyController copy(&otherOwner);
  copy.CopyFrom(controller);
  std::vector<CRefHandle<CPropertyLayer>> rows;
  copy.GetLayers(rows);
  ASSERT_EQ(2u, rows.size());
  EXPECT_EQ(110, rows[0]->GetType());
  EXPECT_EQ(107, rows[1]->GetType());
  std::vector<CRefHandle<CLayerProperty>> source, copied;
  controller.GetAllProperties(source);
  copy.GetAllProperties(copied);
  ASSERT_EQ(3u, copied.size());
  // Pairing by position works because the copy keeps the order of rows and bars. Each pair must
  // have equal settings in separate objects.
  for (size_t i = 0; i < copied.size(); ++i) {
    // Ids start at 900 for an owner whose id is 9, so the copied bars are numbered for their new
    // owner.
    EXPECT_EQ(900 + static_cast<int>(i), copied[i]->GetId());
    CTimeStamp sb, se, cb, ce;
    source[i]->GetTimeRange(sb, se);
    copied[i]->GetTimeRange(cb, ce);
    EXPECT_TRUE(sb == cb && se == ce);
    auto s = static_cast<CFilterProperty*>(source[i].Get())->GetSettings();
    auto c = static_cast<CFilterProperty*>(copied[i].Get())->GetSettings();
    EXPECT_NE(s.get(), c.get());
    EXPECT_TRUE(s->IsEqual(*c));
  }
  // A later edit of the copy leaves the source alone.
  static_cast<CAdjustmentLayerBlurSettings&>(*static_cast<CFilterProperty*>(copied[0].Get())->GetSettings())
      .m_nRadius = 5;
  EXPECT_EQ(42, blurSettings.m_nRadius);
  // Copying from itself keeps everything.
  copy.CopyFrom(copy);
  // Cleared so that the count comes from the second call alone.
  copied.clear();
  copy.GetAllProperties(copied);
  EXPECT_EQ(3u, copied.size());
}

TEST_F(LayerControllerTest, HitTestsAndSelection) {
  Fill({{2, 4}, {6, 8}});
  Fill({{0, 10}}, 3);
  // The rows start at y 100 and are 17 pixels high at this dpi, so the second begins at 117 and
  // the space below them at 134. At 30 frames per second x 90 is 3 s, inside the bar [2,4], and x
  // 150 is 5 s, in the gap of the upper row but on the long bar of the lower one.
  controller.Layout(RECT{0, 100, 300, 200});
  const int row = CDpiScale::ScaleYStep(17);
  // Built-in scale: one pixel per frame.
  CLayerProperty* hit = controller.HitTestProperty(POINT{90, 105});
  ASSERT_NE(nullptr, hit);
  EXPECT_EQ(110, hit->GetFilterId());
  EXPECT_EQ(nullptr, controller.HitTestProperty(POINT{150, 105}));  // between two bars
  ASSERT_NE(nullptr, controller.HitTestProperty(POINT{150, 100 + row}));
  EXPECT_EQ(107, controller.HitTestProperty(POINT{150, 100 + row})->GetFilterId());
  EXPECT_EQ(nullptr, controller.HitTestProperty(POINT{150, 100 + 2 * row}));  // below the last row

  hit->SetSelected(1);
  std::vector<CRefHandle<CPropertyLayer>> withSelection;
  controller.GetLayersWithSelection(withSelection);
  ASSERT_EQ(1u, withSelection.size());
  EXPECT_EQ(110, withSelection[0]->GetType());
  withSelection[0]->RemoveSelectedProperties();
  // The row hands its selected bars to the owner in one batch, which the test owner records.
  ASSERT_EQ(1u, owner.removed.size());
  ASSERT_EQ(1u, owner.removed[0].size());
  EXPECT_EQ(hit, owner.removed[0][0].Get());
  controller.SelectAllProperties(0);
  std::vector<CRefHandle<CLayerProperty>> selected;
  controller.GetSelectedProperties(selected);
  EXPECT_TRUE(selected.empty());
}

TEST_F(LayerControllerTest, SavedFormRoundTrip) {
  // Without rows the value is left null instead of becoming an empty array, and null reads back as
  // a valid state with no rows.
  Json::Value none;
  controller.WriteJson(none);
  EXPECT_TRUE(none.isNull());
  EXPECT_TRUE(controller.ReadJson(none));
  EXPECT_FALSE(controller.HasLayers());

  Fill({{1, 3}, {5, 6}}, 6);
  controller.CreateLayer(113, true);  // a row without properties
  static_cast<CAdjustmentLayerBlurSettings&>(
      *static_cast<CFilterProperty*>(controller.FindLayer(110)->GetFirstProperty())->GetSettings())
      .m_nBlurType = 1;
  Json::Value array;
  controller.WriteJson(array);
  ASSERT_TRUE(array.isArray());
  ASSERT_EQ(2u, array.size());
  EXPECT_EQ(0, array[0]["index"].asInt());
  EXPECT_EQ(110u, array[0]["layertype"].asUInt());
  EXPECT_EQ(2, array[0]["propertycount"].asInt());
  // Times are saved as frame counts: 1 s at 30 frames per second is 30.
  EXPECT_EQ(30, array[0]["layerproperties"][0]["begintimestamp"].asInt());
  EXPECT_EQ(1, array[0]["layerproperties"][0]["blurtype"].asInt());
  // A row without bars is still saved, with null in place of the list, and must survive the round
  // trip.
  EXPECT_TRUE(array[1]["layerproperties"].isNull());

  CLayerTestOwner otherOwner;
  CLayerPropertyController loaded(&otherOwner);
  EXPECT_TRUE(loaded.ReadJson(array));
  Json::Value again;
  loaded.WriteJson(again);
  // Comparing the whole array also covers the fields that are not checked one by one above.
  EXPECT_EQ(array, again);
}

TEST_F(LayerControllerTest, SavedFormOfOtherShapes) {
  Json::Value array(Json::arrayValue);
  Json::Value unknown(Json::objectValue);
  unknown["layertype"] = 109;  // no kind: an empty row of its type
  unknown["layerproperties"].append(Json::Value(Json::objectValue));
  array.append(unknown);
  Json::Value badType(Json::objectValue);
  badType["layertype"] = "blur";
  array.append(badType);
  Json::Value good(Json::objectValue);
  good["layertype"] = 115;
  Json::Value property(Json::objectValue);
  property["begintimestamp"] = "soon";  // wrong type: read as 0
  // The saved form spells this key without the d, and 60 frames read as 2 s.
  property["entimestamp"] = 60;
  property["strength"] = 500;  // out of range: the default
  good["layerproperties"].append(property);
  array.append(good);
  array.append(Json::Value("not a row"));

  // The result is false because some entries were refused, yet the usable rows are kept: of four
  // entries, the one with a text type and the plain string are dropped.
  EXPECT_FALSE(controller.ReadJson(array));
  std::vector<CRefHandle<CPropertyLayer>> rows;
  controller.GetLayers(rows);
  ASSERT_EQ(2u, rows.size());
  EXPECT_EQ(109, rows[0]->GetType());
  EXPECT_EQ(0, rows[0]->GetPropertyCount(false));
  CFilterProperty* vignette = static_cast<CFilterProperty*>(rows[1]->GetFirstProperty());
  ASSERT_NE(nullptr, vignette);
  CTimeStamp b, e;
  vignette->GetTimeRange(b, e);
  EXPECT_EQ(0, b.seconds);
  EXPECT_EQ(2, e.seconds);
  EXPECT_EQ(50, static_cast<CAdjustmentLayerVignetteSettings&>(*vignette->GetSettings()).m_nStrength);
  // A value that is neither null nor an array is refused as a whole.
  EXPECT_FALSE(controller.ReadJson(Json::Value("layers")));
}
