/*
 * Checks how a stack of layer groups answers questions about its layers: which one is active at a
 * time, where it is placed, what it is called and which one is selected. Tests fill a description,
 * hand it to AddLayer and then address the layer through an id built from its group index and its
 * index within that group. Placement and rotation live in an image property the test owns, so
 * writes through the stack can be read back there. Playhead lookups, caption visibility and undo
 * commits go through a document, which is attached in the constructor or with SetDocument before
 * they are used.
 */
#include <gtest/gtest.h>

#include <memory>

#include "Dib.h"
#include "DibFactory.h"
#include "ImageProperty.h"
#include "MXMultiLayerManager.h"
#include "PreviewTestDocument.h"
#include "TransitionProperty.h"

#include <json/json.h>

namespace {

// The factory instance is created before it is asked for a picture, so a test needs no set-up of
// its own. Pixels are not filled in; the tests compare only sizes and handles.
CDIBHandle LayerStackTestPicture(int w, int h) {
  CDIBFactory::CreateInstance();
  CDIBHandle out;
  CDIBFactory::GetInstance()->GetDIB(out, w, h, 32);
  return out;
}

// A transition of a clip without an owner, over [begin, end) in frames at 30 per second.
void LayerStackSetTransition(CTransitionProperty& transition, int beginFrames, int endFrames) {
  Json::Value times;
  times["begintimestamp"] = beginFrames;
  times["endtimestamp"] = endFrames;
  transition.ReadJson(times);
}

// Fields not set here keep their defaults, so the layer has no picture, image property or
// transitions until a test adds them.
CMXLayerDesc LayerStackDesc(int elementId, CTimeStamp begin, CTimeStamp duration) {
  CMXLayerDesc desc;
  desc.elementId = elementId;
  desc.begin = begin;
  desc.duration = duration;
  return desc;
}

}  // namespace

TEST(MXMultiLayerManager, GroupsFollowTheCallersCountingWhenATrackIsSkipped) {
  CMXMultiLayerManager stack;
  EXPECT_EQ(stack.AddGroup(0), 0);
  EXPECT_EQ(stack.AddGroup(2), 1);
  EXPECT_EQ(stack.GetGroup(1)->trackSlot, 2);
  // The 2 is a group index, not a track slot: the group with slot 2 sits at index 1 and is not
  // used. Index 2 does not exist yet, so AddLayer appends a group for it, whose slot stays -1.
  EXPECT_EQ(stack.AddLayer(LayerStackDesc(7, {0, 0}, {1, 0}), 2, 1), 2);
  EXPECT_EQ(stack.GetGroup(2)->trackSlot, -1);
  // Index 1 is already taken by the group added for slot 2, so slot 1 cannot be added afterwards
  // and the count stays at 3.
  EXPECT_EQ(stack.AddGroup(1), -1) << "an existing position adds nothing";
  EXPECT_EQ(stack.CountGroups(), 3);
  EXPECT_EQ(stack.AddLayer(LayerStackDesc(8, {0, 0}, {1, 0}), 0, 0), 0);
  EXPECT_EQ(stack.FindLayerByElementId(7), (MXLayerPosition{2, 0}));
  EXPECT_EQ(stack.FindLayerByElementId(8), (MXLayerPosition{0, 0}));
  // Neither layer was given a picture, so readiness does not simply mean that an image is present.
  EXPECT_FALSE(stack.IsLayerImageReady(MakeLayerId(2, 0))) << "waits for its first engine frame";
  EXPECT_TRUE(stack.IsLayerImageReady(MakeLayerId(0, 0)));
}

TEST(MXMultiLayerManager, InvalidIdsGiveNeutralResults) {
  CImageProperty property;
  property.GetRotationData().SetAngle(30.0f);
  CMXMultiLayerManager stack;
  CMXLayerDesc desc = LayerStackDesc(5, {0, 0}, {2, 0});
  desc.image = LayerStackTestPicture(8, 6);
  desc.imageProperty = &property;
  // A group index of -1 also makes a new group, which on this empty stack becomes group 0.
  stack.AddLayer(desc, -1, 0);
  // Shows that the valid id gives values other than the neutral ones, so the loop below cannot
  // pass merely because the layer is empty.
  ASSERT_EQ(stack.GetLayerImageSize(MakeLayerId(0, 0)).width, 8);
  ASSERT_FLOAT_EQ(stack.GetLayerRotation(MakeLayerId(0, 0)), 30.0f);

  // One id for each way to miss: negative group, negative layer, group past the end, layer past
  // the end. The negative ones must not turn into the real layer (0, 0) once packed.
  for (LayerId id : {MakeLayerId(-1, 0), MakeLayerId(0, -1), MakeLayerId(1, 0), MakeLayerId(0, 1)}) {
    SCOPED_TRACE(id);
    EXPECT_TRUE(stack.GetLayer(id).IsNull());
    EXPECT_TRUE(stack.GetLayerImage(id, 0).IsNull());
    EXPECT_EQ(stack.GetLayerImageSize(id).width, 0);
    EXPECT_EQ(stack.GetLayerImageSize(id).height, 0);
    EXPECT_TRUE(stack.GetLayerMatrix(id).IsIdentity());
    EXPECT_EQ(stack.GetLayerRotation(id), 0.0f);
    EXPECT_EQ(stack.GetLayerElementId(id), -1);
    EXPECT_EQ(stack.GetLayerImageProperty(id), nullptr);
    EXPECT_FALSE(stack.IsLayerActiveAt(id, {1, 0}));
    CTransitionProperty* found = nullptr;
    EXPECT_FALSE(stack.FindTransitionAt(id, {0, 0}, found));
    stack.SetLayerRotation(id, 90.0f);
  }
  EXPECT_FLOAT_EQ(property.GetRotationData().GetAngle(), 30.0f) << "writes through invalid ids change nothing";
  // This lookup takes a plain group index rather than a packed id, so its range check is tested
  // separately.
  EXPECT_EQ(stack.FindActiveLayerAt(-1, {0, 0}), -1);
  EXPECT_EQ(stack.FindActiveLayerAt(1, {0, 0}), -1);
  EXPECT_FALSE(stack.IsGroupEnabled(1));
  EXPECT_EQ(stack.FindLayerByElementId(99), (MXLayerPosition{-1, -1}));
}

TEST(MXMultiLayerManager, ActivityIsHalfOpenAndTheFirstLayerOfAGroupWins) {
  CMXMultiLayerManager stack;
  stack.AddLayer(LayerStackDesc(1, {1, 0}, {2, 15}), 0, 0);   // 1.0 .. 3.5
  stack.AddLayer(LayerStackDesc(2, {3, 0}, {1, 20}), 0, 0);   // 3.0 .. 4.667
  stack.AddLayer(LayerStackDesc(3, {0, 20}, {0, 15}), 0, 0);  // 0.667 .. 1.167 (frames carry)
  // Expected values are indices in the order of adding, not of begin times: the layer added last
  // starts first yet has index 2. At 1.0 s layers 0 and 2 overlap and at 3.0 s layers 0 and 1 do;
  // 0 wins both times. At 3 s 15 frames layer 0 has just ended, so 1 takes over.
  struct Case {
    CTimeStamp t;
    int expected;
  } cases[] = {
      {{0, 0}, -1}, {{0, 20}, 2}, {{1, 0}, 0}, {{3, 0}, 0}, {{3, 14}, 0},
      {{3, 15}, 1}, {{4, 19}, 1}, {{4, 20}, -1}, {{1, 4}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.t.ToSeconds());
    EXPECT_EQ(stack.FindActiveLayerAt(0, c.t), c.expected);
  }
  // Times at another rate compare by value.
  EXPECT_EQ(stack.FindActiveLayerAt(0, CTimeStamp(3, 12, 24)), 1);

  CPreviewTestDocument document;
  stack.SetDocument(&document);
  document.playhead = {3, 20};
  EXPECT_EQ(stack.FindActiveLayerAtPlayhead(0), 1);
  EXPECT_EQ(stack.CollectLayersAtPlayhead().size(), 1u);
  EXPECT_EQ(stack.CollectAllLayers().size(), 3u);

  CDIBHandle frame = LayerStackTestPicture(4, 4);
  // The caller names only the group and the time; the frame goes to the layer active then, here
  // index 1, and its neighbour stays without a picture.
  stack.SetGroupFrameImage(frame, 0, {3, 20});
  EXPECT_TRUE(stack.GetLayerImage(MakeLayerId(0, 1), 0) == frame);
  EXPECT_TRUE(stack.GetLayerImage(MakeLayerId(0, 0), 0).IsNull());
  stack.SetGroupFrameImage(frame, 0, {9, 0});  // no layer active: nothing
  stack.SetGroupFrameImage(frame, 5, {3, 20});
}

// Where playback stops, at the end of the last layer, the canvas keeps that layer's last frame;
// the end of a layer that others outlast, and the time lookups themselves, stay half-open.
TEST(MXMultiLayerManager, ThePlayheadAtTheEndOfTheLastLayerShowsItsLastFrame) {
  CMXMultiLayerManager stack;
  stack.AddLayer(LayerStackDesc(1, {0, 0}, {1, 0}), 0, 0);   // 0 .. 1.0
  stack.AddLayer(LayerStackDesc(2, {1, 0}, {0, 15}), 0, 0);  // 1.0 .. 1.5, the last
  stack.AddLayer(LayerStackDesc(3, {0, 0}, {1, 0}), 1, 0);   // 0 .. 1.0 on another track
  CPreviewTestDocument document;
  stack.SetDocument(&document);
  // The last end is taken over all groups: group 1 ends at 1.0 s, but group 0 runs on to 1.5 s, so
  // group 1 shows nothing at 1.0 s.
  struct Case {
    CTimeStamp playhead;
    int group0, group1;
    int shownFrame;  // the canvas's time in frames
  } cases[] = {
      {{1, 0}, 1, -1, 30},   // the end of the first layers: the next one is active
      {{1, 14}, 1, -1, 44},
      {{1, 15}, 1, -1, 44},  // the end of the last layer
      {{2, 0}, -1, -1, 60},  // past the end: nothing
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.playhead.ToSeconds());
    document.playhead = c.playhead;
    // Only a playhead exactly on the last end is moved back by one frame: 1 s 15 frames is frame
    // 45 and gives 44, while frame 60, past the end, stays 60.
    EXPECT_EQ(stack.GetPlayheadTime().ToFrames(), c.shownFrame);
    EXPECT_EQ(stack.FindActiveLayerAtPlayhead(0), c.group0);
    EXPECT_EQ(stack.FindActiveLayerAtPlayhead(1), c.group1);
  }
  // The same time passed in directly is not moved back, so code that needs the held last frame has
  // to ask through the playhead.
  EXPECT_EQ(stack.FindActiveLayerAt(0, {1, 15}), -1);
}

TEST(MXMultiLayerManager, LayerNamesCountOnFromTheLargestWellFormedSuffix) {
  // A bare name counts as number 1, and extra spaces around the number are accepted. A leading
  // zero, a minus sign, letters or different case make the name not count, so numbering starts
  // again at 1.
  struct Case {
    const char16_t* existing;
    const char16_t* expected;
  } cases[] = {
      {nullptr, u"Montrix Layer 1"},
      {u"Montrix Layer 3", u"Montrix Layer 4"},
      {u"Montrix Layer", u"Montrix Layer 2"},
      {u"Montrix Layer  7 ", u"Montrix Layer 8"},
      {u"Montrix Layer 03", u"Montrix Layer 1"},
      {u"Montrix Layer X", u"Montrix Layer 1"},
      {u"montrix layer 5", u"Montrix Layer 1"},
      {u"Montrix Layer -2", u"Montrix Layer 1"},
  };
  for (const Case& c : cases) {
    CMXMultiLayerManager stack;
    if (c.existing) {
      // AddLayer names the layer itself, so the name under test has to be set afterwards.
      stack.AddLayer(CMXLayerDesc(), 0, 0);
      stack.GetLayer(MakeLayerId(0, 0))->SetName(CString(c.existing));
    }
    EXPECT_EQ(stack.MakeLayerName(), CString(c.expected)) << (c.existing ? "named" : "empty");
  }
  CMXMultiLayerManager stack;
  stack.AddLayer(CMXLayerDesc(), 0, 0);
  stack.AddLayer(CMXLayerDesc(), 0, 0);
  EXPECT_EQ(stack.GetLayer(MakeLayerId(0, 1))->GetName(), CString(u"Montrix Layer 2"));
}

TEST(MXMultiLayerManager, DefaultPlacementOnlyForClipsNotPlacedBefore) {
  CMXMultiLayerManager stack;
  CImageProperty fresh;
  CMXLayerDesc desc;
  desc.image = LayerStackTestPicture(16, 8);
  desc.zoomNum = 1;
  desc.zoomDen = 2;
  desc.offsetX = 10;
  desc.offsetY = 20;
  desc.imageProperty = &fresh;
  stack.AddLayer(desc, 0, 0);
  // The zoom 1/2 becomes the scale 0.5 on both axes and the offset becomes the translation. Zoom,
  // offset and picture size are also stored in the property, which marks the clip as placed.
  MXLayerMatrix m = stack.GetLayerMatrix(MakeLayerId(0, 0));
  EXPECT_FLOAT_EQ(m._11, 0.5f);
  EXPECT_FLOAT_EQ(m._22, 0.5f);
  EXPECT_FLOAT_EQ(m._31, 10.0f);
  EXPECT_FLOAT_EQ(m._32, 20.0f);
  EXPECT_EQ(fresh.GetMatrixSize().cx, 16);
  int32_t num = 0, den = 0, x = 0, y = 0;
  fresh.GetInternalZoom(num, den);
  x = fresh.GetInternalOffset().x;
  y = fresh.GetInternalOffset().y;
  EXPECT_EQ(num, 1);
  EXPECT_EQ(den, 2);
  EXPECT_EQ(x, 10);
  EXPECT_EQ(y, 20);

  CImageProperty placed;
  MXLayerMatrix kept;
  kept._11 = 2.0f;
  kept._31 = 5.0f;
  // A property that already has a matrix keeps it, although the description still carries the zoom
  // 1/2 and the offset (10, 20) used above.
  placed.SetMatrix(ToImageMatrix(kept), 16, 8);
  placed.SetInternalOffset(3, 4);
  desc.imageProperty = &placed;
  stack.AddLayer(desc, 0, 0);
  EXPECT_TRUE(stack.GetLayerMatrix(MakeLayerId(0, 1)) == kept);
  // A placement made for a picture twice the size: scaled for this one, the translation kept.
  placed.SetMatrix(ToImageMatrix(kept), 32, 16);
  // The layer was not added again, so the size ratio is applied when the matrix is read. With 32 /
  // 16 = 2 and 16 / 8 = 2, the scales 2 and 1 become 4 and 2, while the translation stays 5.
  EXPECT_TRUE(stack.GetLayerMatrix(MakeLayerId(0, 1)) == MXLayerMatrix(4.0f, 0.0f, 0.0f, 2.0f, 5.0f, 0.0f));
  CRefHandle<CMXLayer> layer = stack.GetLayer(MakeLayerId(0, 1));
  layer->GetOffset(x, y);
  EXPECT_EQ(x, 3) << "the layer takes the stored offset";
  EXPECT_EQ(y, 4);
  placed.GetInternalZoom(num, den);
  EXPECT_EQ(num, 1) << "the stored zoom is not rewritten";
  EXPECT_EQ(den, 1);
}

TEST(MXMultiLayerManager, SelectionCaptionsTransitionsAndCommits) {
  CPreviewTestDocument document;
  CMXMultiLayerManager stack(&document);
  CImageProperty property;
  CTransitionProperty in(nullptr, 0, 0), out(nullptr, 0, 1);
  // At 30 frames per second these cover 0 to 1 s and 4 to 5 s, the first and last second of the
  // clip.
  LayerStackSetTransition(in, 0, 30);
  LayerStackSetTransition(out, 120, 150);
  CMXLayerDesc desc = LayerStackDesc(11, {0, 0}, {5, 0});
  desc.imageProperty = &property;
  desc.beginTransition = &in;
  desc.endTransition = &out;
  stack.AddLayer(desc, 0, 0);
  int captionSource = 0;
  CMXLayerDesc caption = LayerStackDesc(12, {0, 0}, {5, 0});
  caption.captionSource = &captionSource;
  stack.AddLayer(caption, 1, 1);
  const LayerId clip = MakeLayerId(0, 0), title = MakeLayerId(1, 0);

  CTransitionProperty* found = nullptr;
  EXPECT_TRUE(stack.FindTransitionAt(clip, {0, 10}, found));
  EXPECT_EQ(found, &in);
  EXPECT_TRUE(stack.FindTransitionAt(clip, {4, 0}, found));
  EXPECT_EQ(found, &out);
  EXPECT_FALSE(stack.FindTransitionAt(clip, {1, 0}, found)) << "the end of a transition is outside it";

  EXPECT_TRUE(stack.IsCaptionLayer(title));
  EXPECT_EQ(stack.GetLayerCaptionSource(title), &captionSource);
  EXPECT_FALSE(stack.IsCaptionShownAt(title, {1, 0}));
  document.shownCaptions.insert(12);
  // The clip's element is listed as well, so the false result for it below comes from its not
  // being a caption layer, not from the document.
  document.shownCaptions.insert(11);
  EXPECT_TRUE(stack.IsCaptionShownAt(title, {1, 0}));
  EXPECT_FALSE(stack.IsCaptionShownAt(clip, {1, 0})) << "only caption layers ask the document";

  stack.SelectLayerByElementId(12);
  EXPECT_EQ(stack.FindSelectedLayer(), (MXLayerPosition{1, 0}));
  stack.SelectLayerByElementId(11);
  EXPECT_EQ(stack.FindSelectedLayer(), (MXLayerPosition{0, 0}));
  // An element id that no layer has clears the selection. Finding nothing afterwards also shows
  // that selecting 11 had deselected 12.
  stack.SelectLayerByElementId(-1);
  EXPECT_EQ(stack.FindSelectedLayer(), (MXLayerPosition{-1, -1}));

  MXLayerMatrix a, b;
  b._31 = 1.0f;
  // Commits take the value before and the value after, and reach the document only when the two
  // differ.
  stack.CommitLayerTransform(clip, a, a);
  stack.CommitLayerRotation(clip, 10.0f, 10.0f);
  EXPECT_TRUE(document.commandElements.empty()) << "unchanged values make no undo step";
  stack.CommitLayerTransform(clip, a, b);
  stack.CommitLayerRotation(clip, 10.0f, 45.0f);
  // Commands carry the element id, not the layer id, and the value recorded second is the new one.
  ASSERT_EQ(document.commandElements, (std::vector<int>{11, 11}));
  EXPECT_TRUE(document.transforms[0].second == b);
  EXPECT_FLOAT_EQ(document.rotations[0].second, 45.0f);

  stack.SetLayerMatrix(clip, b);
  stack.SetLayerRotation(clip, 200.0f);
  EXPECT_TRUE(stack.GetLayerMatrix(clip) == b);
  // The angle is limited, not wrapped: 200 degrees reads back as 180, not as -160.
  EXPECT_FLOAT_EQ(stack.GetLayerRotation(clip), 180.0f);
}

TEST(MXMultiLayerManager, HandlesOutliveAClear) {
  // Held by a shared pointer so that the stack can be destroyed while the layer handle is still in
  // scope.
  auto stack = std::make_shared<CMXMultiLayerManager>();
  CMXLayerDesc desc;
  desc.image = LayerStackTestPicture(4, 4);
  stack->AddLayer(desc, 0, 0);
  CRefHandle<CMXLayer> layer = stack->GetLayer(MakeLayerId(0, 0));
  stack->Clear();
  EXPECT_EQ(stack->CountGroups(), 0);
  EXPECT_TRUE(stack->GetLayer(MakeLayerId(0, 0)).IsNull());
  ASSERT_TRUE(layer);
  EXPECT_EQ(layer->GetImageSize().width, 4);
  stack.reset();
  // A count of 1 shows that the test's handle is the last one: neither Clear nor the destructor
  // left a reference behind.
  EXPECT_EQ(layer.GetCount(), 1);
}
