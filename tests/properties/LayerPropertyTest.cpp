/*
 * Checks filter bars on a clip without any window: their rectangles, edge grabs, moves, resizes
 * and trims, and the settings and JSON they carry. The fixture's Bar() puts bars in one Blur row
 * and lays the row out, so that mouse points in the tests can be read directly as frames. A drag
 * begins with a press point or a hit test on an edge, and a resized bar is laid out again before
 * its next hit test. The table-driven tests further down need neither clip nor controller, because
 * a freshly created property can be written, read and copied by itself.
 */
#include <gtest/gtest.h>
#include <json/json.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "AdjustmentLayerBlackAndWhiteSettings.h"
#include "AdjustmentLayerBlurSettings.h"
#include "AdjustmentLayerExposureSettings.h"
#include "AdjustmentLayerLCESettings.h"
#include "AdjustmentLayerPhotoEffectSettings.h"
#include "AdjustmentLayerRGBSettings.h"
#include "AdjustmentLayerSharpenSettings.h"
#include "AdjustmentLayerVibranceSettings.h"
#include "AdjustmentLayerVignetteSettings.h"
#include "AdjustmentLayerWhiteBalanceSettings.h"
#include "DpiScale.h"
#include "ImageFilterNames.h"
#include "LayerPropertyController.h"
#include "LayerTestOwner.h"

namespace {

// RECT has no equality operator of its own, so the sides go into a vector, which gtest can compare
// and print.
std::vector<LONG> LayerRectSides(const RECT& r) { return {r.left, r.top, r.right, r.bottom}; }

class LayerPropertyTest : public ::testing::Test {
protected:
  // The expected pixel values below, such as 16 for a grip's width, hold at 96 dpi, so the scale
  // is fixed before any bar is laid out.
  void SetUp() override { CDpiScale::OverrideDpi(96, 96); }

  // A committed Blur bar over [begin, end) frames, laid out in a row at y 0..17.
  CRefHandle<CFilterProperty> Bar(int beginFrames, int endFrames) {
    // The Blur row is reused once it exists. Bars made by successive calls therefore share a row
    // and act as neighbours, which the move and resize tests depend on.
    CRefHandle<CPropertyLayer> layer = controller.FindLayer(FilterIdBlur);
    if (layer.IsNull())
      layer = controller.CreateLayer(FilterIdBlur, true);
    CRefHandle<CFilterProperty> property = CreateFilterProperty(6);
    property->SetLayer(layer.Get());
    property->AssignId();
    property->SetTimeRange(CTimeStamp::FromFrames(beginFrames), CTimeStamp::FromFrames(endFrames));
    // The dock flags depend on the range set just before: Bar(150, 300) comes out right docked
    // because the clip ends at frame 300, while Bar(30, 90) touches neither end.
    property->UpdateDockFlags();
    layer->AddProperty(property);
    // Lays out the whole controller, so bars from earlier calls get current rectangles too. A test
    // that changes a bar's times afterwards has to call Layout itself before it hit tests again.
    controller.Layout(RECT{0, 0, 1000, 17});
    return property;
  }

  static int Frames(const CTimeStamp& t) { return t.ToFrames(); }
  static int BeginOf(const CLayerProperty& p) {
    CTimeStamp b;
    p.GetBeginTime(b);
    return Frames(b);
  }
  static int EndOf(const CLayerProperty& p) {
    CTimeStamp e;
    p.GetEndTime(e);
    return Frames(e);
  }

  CLayerTestOwner owner;  // clip 0..300 frames; one pixel per frame
  // Declared after the owner because it is constructed with the owner's address; members are
  // destroyed in reverse order, so the owner outlives it.
  CLayerPropertyController controller{&owner};
};

}  // namespace

TEST_F(LayerPropertyTest, LayoutRectangles) {
  CRefHandle<CFilterProperty> bar = Bar(30, 90);
  EXPECT_EQ((std::vector<LONG>{30, 0, 90, 17}), LayerRectSides(bar->GetSpanRect()));
  // The bar leaves the lowest pixel row of its span free, hence 16 instead of 17. The label and
  // grips are inset by one more pixel at top and bottom, giving 1 to 15.
  EXPECT_EQ((std::vector<LONG>{30, 0, 90, 16}), LayerRectSides(bar->GetBarRect()));
  // The label is centred: the bar's middle is (30 + 90) / 2 = 60, and a width of 12 gives 54 to
  // 66.
  EXPECT_EQ((std::vector<LONG>{54, 1, 66, 15}), LayerRectSides(bar->GetLabelRect()));
  EXPECT_EQ((std::vector<LONG>{30, 1, 46, 15}), LayerRectSides(bar->GetLeftGripRect()));
  EXPECT_EQ((std::vector<LONG>{74, 1, 90, 15}), LayerRectSides(bar->GetRightGripRect()));
  CRefHandle<CFilterProperty> empty = Bar(120, 120);
  EXPECT_EQ(121, empty->GetSpanRect().right);  // begin = end: one pixel wide
}

TEST_F(LayerPropertyTest, EdgeGrabs) {
  struct Case {
    int begin, end;  // frames
    int x;
    bool grabbed, left;
  };
  // In the 60-pixel bar the 16-pixel grips cover 200 to 216 and 244 to 260, so 230 hits neither.
  // In the 15-pixel bar the zones are 100 to 110 and 105 to 115, so 103 is left and 112 is right.
  // In the bar from 0 to 20 the grips are 0 to 16 and 4 to 20, and x = 5 lies in both.
  const Case cases[] = {
      {100, 115, 112, true, false},  // narrow bar: the 10-pixel zones decide
      {100, 115, 103, true, true},
      {200, 260, 205, true, true},
      {200, 260, 255, true, false},
      {200, 260, 230, false, false},
      {0, 20, 5, true, false},  // docked left, where the grips overlap: the right edge
  };
  for (const Case& c : cases) {
    CLayerPropertyController fresh(&owner);
    // Copying an empty controller over the shared one starts the case afresh; otherwise Bar()
    // would find the existing row and add to the bars of earlier cases.
    controller.CopyFrom(fresh);
    CRefHandle<CFilterProperty> bar = Bar(c.begin, c.end);
    EXPECT_EQ(c.grabbed, bar->HitTestEdges(POINT{c.x, 8})) << c.begin << " " << c.x;
    // The hit test also records its result in the bar as drag state, and a miss must leave the bar
    // not dragging.
    EXPECT_EQ(c.grabbed, bar->IsDraggingEdge());
    if (c.grabbed) {
      // The side is compared for grabbed edges only, since it says nothing when no edge was hit.
      EXPECT_EQ(c.left, bar->IsDraggingLeftEdge()) << c.begin << " " << c.x;
    }
  }
}

TEST_F(LayerPropertyTest, MovingStopsAtNeighboursAndClip) {
  CRefHandle<CFilterProperty> first = Bar(30, 60);
  CRefHandle<CFilterProperty> second = Bar(100, 150);
  second->SetMouseDownPoint(POINT{120, 8});
  // The whole bar shifts and keeps its 50 frames: 100 pixels left would begin it at 0, but the
  // neighbour ends at 60, so it becomes 60 to 110.
  second->DragMove(POINT{20, 8});  // 100 pixels left: stops at the first bar's end
  EXPECT_EQ(60, BeginOf(*second));
  EXPECT_EQ(110, EndOf(*second));
  second->DragMove(POINT{500, 8});  // far right: stops at the clip's end
  // The end is held at the clip's 300 frames, and the begin follows from the unchanged length: 300
  // - 50 = 250.
  EXPECT_EQ(250, BeginOf(*second));
  EXPECT_EQ(300, EndOf(*second));
  first->SetMouseDownPoint(POINT{40, 8});
  // Nothing is in the way here, so the 5 pixels from 40 to 35 carry over in full and 30 to 60
  // becomes 25 to 55.
  first->DragMove(POINT{35, 8});
  EXPECT_EQ(25, BeginOf(*first));
  EXPECT_EQ(55, EndOf(*first));
}

TEST_F(LayerPropertyTest, ResizingKeepsMinimumAndBounds) {
  CRefHandle<CFilterProperty> bar = Bar(100, 160);
  CRefHandle<CFilterProperty> next = Bar(200, 250);
  // Narrowing from the right never goes under 16 pixels.
  ASSERT_TRUE(bar->HitTestEdges(POINT{158, 8}));
  ASSERT_FALSE(bar->IsDraggingLeftEdge());
  // The pointer goes past the bar's begin at 100, yet the end stops at 100 + 16 = 116 and the
  // edges do not swap.
  bar->DragResize(POINT{60, 8});
  EXPECT_EQ(116, EndOf(*bar));
  // Widening to the right stops at the next bar.
  controller.Layout(RECT{0, 0, 1000, 17});
  // This grab needs the new layout: in the old rectangle, 100 to 160, x = 114 would lie in the
  // left grip. In the 16-pixel bar it falls in the right zone, 106 to 116.
  ASSERT_TRUE(bar->HitTestEdges(POINT{114, 8}));
  bar->DragResize(POINT{400, 8});
  EXPECT_EQ(200, EndOf(*bar));
  // Widening to the left onto the clip's begin docks the bar there.
  controller.Layout(RECT{0, 0, 1000, 17});
  ASSERT_TRUE(bar->HitTestEdges(POINT{102, 8}));
  ASSERT_TRUE(bar->IsDraggingLeftEdge());
  EXPECT_FALSE(bar->IsLeftDocked());
  bar->DragResize(POINT{-50, 8});
  EXPECT_EQ(0, BeginOf(*bar));
  EXPECT_TRUE(bar->IsLeftDocked());
  // Narrowing from the left stops 16 pixels before the end.
  controller.Layout(RECT{0, 0, 1000, 17});
  // The bar is left docked but now 200 pixels wide, so its grips don't overlap and x = 2 still
  // grabs the left edge.
  ASSERT_TRUE(bar->HitTestEdges(POINT{2, 8}));
  ASSERT_TRUE(bar->IsDraggingLeftEdge());
  bar->DragResize(POINT{900, 8});
  // The end stays at 200, so the begin stops at 200 - 16 = 184; leaving the clip's begin also
  // clears the left dock flag.
  EXPECT_EQ(184, BeginOf(*bar));
  EXPECT_FALSE(bar->IsLeftDocked());
}

TEST_F(LayerPropertyTest, TrimFollowsDockFlags) {
  CRefHandle<CFilterProperty> docked = Bar(150, 300);
  CRefHandle<CFilterProperty> loose = Bar(30, 90);
  ASSERT_TRUE(docked->IsRightDocked());
  // The new range ends at 3 s, frame 90 at 30 frames a second. A right docked bar follows that
  // end, but frame 90 lies before its begin at 150, so it shrinks to zero length instead of
  // turning negative.
  docked->FollowTrim(LayerSeconds(0), LayerSeconds(3));
  EXPECT_EQ(150, BeginOf(*docked));
  EXPECT_EQ(150, EndOf(*docked));  // end brought back to the begin
  // An undocked bar keeps its times even when the new range, ending at frame 30, no longer covers
  // it.
  loose->FollowTrim(LayerSeconds(0), LayerSeconds(1));
  EXPECT_EQ(30, BeginOf(*loose));
  EXPECT_EQ(90, EndOf(*loose));
}

TEST_F(LayerPropertyTest, EveryBarKeepsItsOwnSettings) {
  CRefHandle<CFilterProperty> a = Bar(0, 30);
  CRefHandle<CFilterProperty> b = Bar(60, 90);
  auto shared = std::make_shared<CAdjustmentLayerBlurSettings>();
  shared->m_nRadius = 33;
  // One object handed to both bars (as an undo step does) ends up as two.
  ASSERT_TRUE(a->SetSettings(shared));
  ASSERT_TRUE(b->SetSettings(shared));
  EXPECT_NE(a->GetSettings().get(), b->GetSettings().get());
  static_cast<CAdjustmentLayerBlurSettings&>(*a->GetSettings()).m_nRadius = 80;
  EXPECT_EQ(33, static_cast<CAdjustmentLayerBlurSettings&>(*b->GetSettings()).m_nRadius);
  // A later write to the caller's object must not reach the bar either, so the bar cannot be
  // holding that object itself.
  shared->m_nRadius = 1;
  EXPECT_EQ(33, static_cast<CAdjustmentLayerBlurSettings&>(*b->GetSettings()).m_nRadius);
  // Another kind, or nothing, is refused.
  EXPECT_FALSE(a->SetSettings(std::make_shared<CAdjustmentLayerRGBSettings>()));
  EXPECT_FALSE(a->SetSettings(nullptr));
  // A refused call leaves the earlier settings in place.
  EXPECT_EQ(AdjustmentLayerKindBlur, a->GetSettings()->GetKind());
}

TEST_F(LayerPropertyTest, ReadJsonTimesAndMissingValues) {
  CRefHandle<CFilterProperty> p = CreateFilterProperty(9);  // Sharpen
  Json::Value object(Json::objectValue);
  // Times are saved as frame counts: 45 at 30 frames a second reads back as 1 s and 15 frames, and
  // 90 as 3 s and 0 frames.
  object["begintimestamp"] = 45;
  // The key is spelled this way in the saved form, and WriteJson produces the same spelling, so
  // changing it on one side would lose the end time.
  object["entimestamp"] = 90;
  EXPECT_TRUE(p->ReadJson(object));
  CTimeStamp b, e;
  p->GetTimeRange(b, e);
  EXPECT_EQ(1, b.seconds);
  EXPECT_EQ(15, b.frame);
  EXPECT_EQ(30, b.rate);
  EXPECT_EQ(3, e.seconds);
  EXPECT_EQ(0, e.frame);
  EXPECT_FALSE(p->IsLeftDocked());
  EXPECT_FALSE(p->IsRightDocked());
  // Missing values take the kind's defaults.
  EXPECT_TRUE(p->GetSettings()->IsEqual(CAdjustmentLayerSharpenSettings()));
}

namespace {

// One row per filter kind. The keys are those the kind's settings add to the four shared time and
// dock keys, and badKey has to be one of them.
struct PropertyKindCase {
  int index;
  int32_t filterId;
  const char* name;
  std::vector<const char*> keys;
  std::function<void(CAdjustmentLayerSettings&)> change;
  const char* badKey;  // set out of range in the saved form
};

int BarFrames(const CLayerProperty& p, bool begin) {
  CTimeStamp b, e;
  p.GetTimeRange(b, e);
  return (begin ? b : e).ToFrames();
}

template <class T>
T& PropertyKindAs(CAdjustmentLayerSettings& s) {
  // The cast is unchecked, so a row's lambda must name the settings class that its index creates.
  return static_cast<T&>(s);
}

std::vector<PropertyKindCase> PropertyKindCases() {
  return {
      {1, 105, "Black & White", {"red", "green", "blue", "brightness"},
       [](auto& s) { PropertyKindAs<CAdjustmentLayerBlackAndWhiteSettings>(s).m_nBlue = 77; }, "red"},
      {2, 106, "Exposure", {"brightness", "contrast"},
       [](auto& s) { PropertyKindAs<CAdjustmentLayerExposureSettings>(s).m_nContrast = -40; }, "brightness"},
      {3, 107, "RGB", {"red", "green", "blue"}, [](auto& s) { PropertyKindAs<CAdjustmentLayerRGBSettings>(s).m_nRed = 12; },
       "green"},
      {4, 108, "Photo Effect", {"filterindex"},
       [](auto& s) { PropertyKindAs<CAdjustmentLayerPhotoEffectSettings>(s).m_nLookIndex = 20; }, "filterindex"},
      {6, 110, "Blur", {"radius", "angle", "blurtype"},
       [](auto& s) { PropertyKindAs<CAdjustmentLayerBlurSettings>(s).m_nAngle = 270; }, "angle"},
      {8, 112, "Tonal Lift", {"brightening", "darkening"},
       [](auto& s) { PropertyKindAs<CAdjustmentLayerLCESettings>(s).m_fDarkening = 0.5f; }, "brightening"},
      {9, 113, "Sharpen", {"strength", "radius", "threshold", "detail"},
       [](auto& s) { PropertyKindAs<CAdjustmentLayerSharpenSettings>(s).m_nThreshold = 9; }, "radius"},
      {10, 114, "Vibrance", {"hue", "saturation", "lightness", "vibrance"},
       [](auto& s) { PropertyKindAs<CAdjustmentLayerVibranceSettings>(s).m_nVibrance = -3; }, "hue"},
      {11, 115, "Vignette", {"strength", "distance", "shape"},
       [](auto& s) { PropertyKindAs<CAdjustmentLayerVignetteSettings>(s).m_nShape = 99; }, "distance"},
      {12, 116, "White Balance", {"temperatureoffset", "tintoffset"},
       [](auto& s) { PropertyKindAs<CAdjustmentLayerWhiteBalanceSettings>(s).m_fTintOffset = -0.25f; },
       "temperatureoffset"},
  };
}

}  // namespace

TEST(FilterPropertyKinds, NamesKeysAndSavedForm) {
  for (const PropertyKindCase& c : PropertyKindCases()) {
    SCOPED_TRACE(c.name);
    CRefHandle<CFilterProperty> p = CreateFilterProperty(c.index);
    ASSERT_FALSE(p.IsNull());
    EXPECT_EQ(c.filterId, p->GetFilterId());
    // Widens the name one char at a time, which is right for plain ASCII names like those in the
    // table.
    EXPECT_EQ(CString(std::u16string(c.name, c.name + std::strlen(c.name)).c_str()), p->GetName());

    c.change(*p->GetSettings());
    p->SetTimeRange(CTimeStamp(2, 10), CTimeStamp(4, 0));
    Json::Value object(Json::objectValue);
    p->WriteJson(object);
    std::vector<std::string> expected = {"begintimestamp", "entimestamp", "leftdock", "rightdock"};
    expected.insert(expected.end(), c.keys.begin(), c.keys.end());
    std::vector<std::string> written = object.getMemberNames();
    // JsonCpp returns member names in sorted order, so the expected list is sorted to match.
    // Comparing whole lists also catches a key that should not be there.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(expected, written);
    EXPECT_EQ(70, object["begintimestamp"].asInt());

    CRefHandle<CFilterProperty> loaded = CreateFilterProperty(c.index);
    EXPECT_TRUE(loaded->ReadJson(object));
    EXPECT_TRUE(loaded->GetSettings()->IsEqual(*p->GetSettings()));

    // An out-of-range value and a value of the wrong type give the kind's default.
    auto defaults = CreateFilterProperty(c.index)->GetSettings();
    Json::Value bad = object;
    // A number outside the range still counts as readable, so ReadJson returns true and just falls
    // back to the default. The string further down makes it return false, with the same fallback.
    bad[c.badKey] = 1e6;
    CRefHandle<CFilterProperty> ranged = CreateFilterProperty(c.index);
    EXPECT_TRUE(ranged->ReadJson(bad));
    Json::Value rangedOut;
    ranged->WriteJson(rangedOut);
    Json::Value defaultOut;
    // Comparing saved forms lets one check serve all kinds, whatever the type of the field behind
    // the key.
    CreateFilterProperty(c.index)->WriteJson(defaultOut);
    EXPECT_EQ(defaultOut[c.badKey], rangedOut[c.badKey]);
    bad[c.badKey] = "high";
    CRefHandle<CFilterProperty> typed = CreateFilterProperty(c.index);
    EXPECT_FALSE(typed->ReadJson(bad));
    Json::Value typedOut;
    typed->WriteJson(typedOut);
    EXPECT_EQ(defaultOut[c.badKey], typedOut[c.badKey]);

    // CopyFrom copies times, docks and values into an object of its own.
    CRefHandle<CFilterProperty> copy = CreateFilterProperty(c.index);
    copy->CopyFrom(*p);
    EXPECT_NE(copy->GetSettings().get(), p->GetSettings().get());
    EXPECT_TRUE(copy->GetSettings()->IsEqual(*p->GetSettings()));
    EXPECT_EQ(70, BarFrames(*copy, true));
    // From 2 s 10 frames, frame 70, to 4 s, frame 120, is 50 frames.
    EXPECT_EQ(50, copy->GetDuration().ToFrames());
  }
  // 5 and 7 are gaps inside the table's range; the others lie below 1 or above 12. All must give a
  // null handle.
  for (int index : {-1, 0, 5, 7, 13, 1 << 30})
    EXPECT_TRUE(CreateFilterProperty(index).IsNull()) << index;
}

TEST(FilterPropertyKinds, EachLibraryFilterNamesItsProperty) {
  int count = 0;
  const ImageFilterName* names = GetImageFilterNames(&count);
  ASSERT_EQ(count, 10);
  for (int i = 0; i < count; ++i) {
    SCOPED_TRACE(names[i].filterNumber);
    CRefHandle<CFilterProperty> p = CreateFilterProperty(names[i].filterNumber);
    ASSERT_FALSE(p.IsNull());
    EXPECT_EQ(p->GetFilterId(), names[i].filterNumber + FilterIndexBase);
    EXPECT_EQ(p->GetName(), CString(names[i].name));
    // Compares addresses: the lookup has to return the entry in the same table, not an equal copy.
    EXPECT_EQ(FindImageFilterName(names[i].filterNumber), &names[i]);
  }
  for (int32_t unused : {0, 5, 7, 13}) EXPECT_EQ(FindImageFilterName(unused), nullptr) << unused;
}
