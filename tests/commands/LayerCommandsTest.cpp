/*
 * Checks the commands that add, move, resize and remove filter bars in the layers of a clip, and
 * the drag that puts a filter on several clips at once. Bars of one filter kind share a layer, so
 * adding a bar may bring a layer with it and removing the last one takes the layer away. The bars
 * are built directly through the clip's layer controller, and the add, move and resize commands
 * then record a change that is already in place. States are compared as text, which includes layer
 * order and selection.
 */
#include "CommandTestSupport.h"
#include "DocumentCommandSink.h"
#include "FilterProperty.h"
#include "LayerProperty.h"
#include "LayerPropertyController.h"
#include "LayerPropertyOwner.h"
#include "PropertyLayer.h"

namespace {
// A clip that carries adjustment layers, as image and video clips will.
class CLayerCommandsTestClip : public CTElement, public ILayerPropertyOwner {
 public:
  explicit CLayerCommandsTestClip(CTElement* parent) : CTElement(parent) {
    SetTypeName(u"IMAGE");
    // The controller gets this clip as its owner and asks it for times, area and scroll position
    // through the interface below.
    m_pLayerController = std::make_unique<CLayerPropertyController>(this);
  }
  void Draw(CDC*, const RECT&) override {}
  // An empty handle, so this clip cannot be used where a command or a split needs a copy.
  CTElementHandle Clone() override { return {}; }
  int32_t CanAcceptFilter() const override { return 1; }
  int32_t GetId() const override { return CTElement::GetId(); }
  using CTElement::GetBegin;
  using CTElement::GetEnd;
  // Overriding these forms alone would hide the base getters that return the time, which is why
  // both are brought in by the using declarations above.
  void GetBegin(CTimeStamp& out) const override { out = CTElement::GetBegin(); }
  void GetEnd(CTimeStamp& out) const override { out = CTElement::GetEnd(); }
  // A fixed area without scrolling lets the controller work with no window and no layout.
  void GetClientRect(RECT& rect) const override { rect = RECT{0, 0, 1000, 100}; }
  void GetVisibleArea(RECT& rect) const override { rect = RECT{0, 0, 1000, 100}; }
  int32_t GetScrollX() const override { return 0; }
  int32_t GetScrollY() const override { return 0; }
  void RemoveFilterLayers(const std::vector<CRefHandle<CLayerProperty>>&) override {}
};

CTElement* LayerCommandsClip(CTDocument& doc, CTTrack* track) {
  CTElementHandle clip(new CLayerCommandsTestClip(track));
  clip->SetId(doc.NextElementId());
  clip->SetBegin(Sec(0));
  clip->SetEnd(Sec(20));
  track->AddChild(clip);
  return clip.Get();
}

// A committed bar of filter kind index over [begin, end) seconds.
CRefHandle<CLayerProperty> LayerCommandsBar(CTElement* clip, int index, int begin, int end) {
  CLayerPropertyController* controller = clip->GetLayerController();
  CRefHandle<CFilterProperty> bar = CreateFilterProperty(index);
  // The layer type is the filter index plus a base. An existing layer of that type is reused, so
  // three bars of kind 6 end up in one layer; otherwise a new layer is made in front of the
  // others.
  CRefHandle<CPropertyLayer> layer = controller->FindLayer(index + FilterIndexBase);
  if (layer.IsNull()) layer = controller->CreateLayer(index + FilterIndexBase, true);
  bar->SetLayer(layer.Get());
  bar->AssignId();
  bar->SetTimeRange(Sec(begin), Sec(end));
  bar->UpdateDockFlags();
  layer->AddProperty(bar);
  return CRefHandle<CLayerProperty>(bar);
}

// Layer types in order, each with its bars' ranges.
std::string LayerCommandsDump(CTElement* clip) {
  std::vector<CRefHandle<CPropertyLayer>> layers;
  clip->GetLayerController()->GetLayers(layers);
  std::string out;
  for (const auto& layer : layers) {
    out += std::to_string(layer->GetType()) + ":";
    CLayerPropertyList bars;
    layer->GetProperties(bars);
    for (const auto& bar : bars) {
      CTimeStamp b, e;
      bar->GetBeginTime(b);
      bar->GetEndTime(e);
      // The star marks a selected bar, so two dumps differ when only the selection differs.
      out += " " + CommandTestTime(b) + "-" + CommandTestTime(e) + (bar->IsSelected() ? "*" : "");
    }
    out += "; ";
  }
  return out;
}
}  // namespace

TEST_F(CommandTest, FilterDropUndoTakesANewLayerAwayAndRedoPutsTheSameOneBack) {
  NewProject(1);
  CTElement* clip = LayerCommandsClip(*doc, doc->GetTrack(1));
  LayerCommandsBar(clip, 6, 0, 4);
  const std::string before = LayerCommandsDump(clip);
  // The drop already made the bar in a new layer in front.
  CRefHandle<CLayerProperty> added = LayerCommandsBar(clip, 2, 2, 6);
  // This handle keeps the layer alive while it is undone. The pointer comparison after redo
  // therefore proves that the same object came back, not a new one at a reused address.
  CRefHandle<CPropertyLayer> layer = clip->GetLayerController()->FindLayer(2 + FilterIndexBase);
  const int index = clip->GetLayerController()->FindLayerIndex(2 + FilterIndexBase);
  CRefHandle<CLayerProperty> joined = LayerCommandsBar(clip, 6, 10, 12);  // into the existing layer
  // One command covers both kinds of addition: undo must remove the layer of kind 2 together with
  // its bar, but take only the bar over [10, 12) out of the layer of kind 6, which held another
  // bar before.
  Factory()->AddFilterLayerProperty(clip, {HandleOf(clip)}, {added, joined});
  const std::string after = LayerCommandsDump(clip);
  observer.kinds.clear();
  Undo()->Undo();
  EXPECT_EQ(LayerCommandsDump(clip), before);
  EXPECT_EQ(observer.kinds, (std::vector<int>{Notice::LayersChanged}));
  Undo()->Redo();
  EXPECT_EQ(LayerCommandsDump(clip), after);
  EXPECT_EQ(clip->GetLayerController()->FindLayer(2 + FilterIndexBase).Get(), layer.Get());
  EXPECT_EQ(clip->GetLayerController()->FindLayerIndex(2 + FilterIndexBase), index);
}

TEST_F(CommandTest, BarMoveAndResizeToggleBetweenTheTwoStates) {
  NewProject(1);
  CTElement* clip = LayerCommandsClip(*doc, doc->GetTrack(1));
  CRefHandle<CLayerProperty> bar = LayerCommandsBar(clip, 6, 2, 4);
  const std::string start = LayerCommandsDump(clip);
  bar->SetTimeRange(Sec(5), Sec(7));  // dragged
  // Only the old begin is passed, since a move keeps the length: going back from [5, 7) to 2 s
  // gives [2, 4).
  Factory()->MoveFilterLayerProperty(bar.Get(), Sec(2));
  const std::string moved = LayerCommandsDump(clip);
  Undo()->Undo();
  EXPECT_EQ(LayerCommandsDump(clip), start);
  Undo()->Redo();
  EXPECT_EQ(LayerCommandsDump(clip), moved);
  // Starts from the moved bar over [5, 7), as the redo left it. The first pass drags the end from
  // 7 to 9 s, the second the begin from 5 to 4 s, and the command gets the old time of whichever
  // edge was dragged.
  for (int beginEdge = 0; beginEdge < 2; ++beginEdge) {
    const std::string was = LayerCommandsDump(clip);
    CTimeStamp b, e;
    bar->GetBeginTime(b);
    bar->GetEndTime(e);
    if (beginEdge)
      bar->SetTimeRange(Sec(4), e);
    else
      bar->SetTimeRange(b, Sec(9));
    Factory()->ResizeFilterLayerProperty(bar.Get(), beginEdge, beginEdge ? b : e);
    const std::string resized = LayerCommandsDump(clip);
    Undo()->Undo();
    EXPECT_EQ(LayerCommandsDump(clip), was) << beginEdge;
    Undo()->Redo();
    EXPECT_EQ(LayerCommandsDump(clip), resized) << beginEdge;
  }
}

TEST_F(CommandTest, RemovingBarsTakesEmptiedLayersAndUndoRestoresThemDeselected) {
  NewProject(1);
  CTElement* clip = LayerCommandsClip(*doc, doc->GetTrack(1));
  CRefHandle<CLayerProperty> a = LayerCommandsBar(clip, 6, 0, 2);
  CRefHandle<CLayerProperty> b = LayerCommandsBar(clip, 6, 3, 5);
  CRefHandle<CLayerProperty> c = LayerCommandsBar(clip, 6, 6, 8);
  CRefHandle<CLayerProperty> only = LayerCommandsBar(clip, 2, 0, 4);
  const std::string before = LayerCommandsDump(clip);
  // Selected after the first dump was taken. That dump has no star, so undo matches it only if the
  // bar comes back deselected.
  a->SetSelected(1);
  Factory()->RemoveFilterLayerProperties(clip, {a, b, only});
  // Bar c keeps the layer of kind 6 in place, while the layer of kind 2 loses its only bar and
  // goes.
  EXPECT_EQ(clip->GetLayerController()->FindLayer(2 + FilterIndexBase).Get(), nullptr);
  const std::string after = LayerCommandsDump(clip);
  Undo()->Undo();
  EXPECT_EQ(LayerCommandsDump(clip), before);
  Undo()->Redo();
  EXPECT_EQ(LayerCommandsDump(clip), after);
  // Brings all four bars back, so that the command for several clips below starts with layers on
  // both of them.
  Undo()->Undo();

  CTElement* second = LayerCommandsClip(*doc, doc->GetTrack(1));
  LayerCommandsBar(second, 3, 1, 2);
  const std::string secondBefore = LayerCommandsDump(second);
  // Both clips are announced, so that what draws them takes each clip's layers again.
  struct CLayersObserver : CObserver {
    void Update(CObservable*, CUpdateNotificationData* data) override {
      if (data->m_nKind == CUpdateNotificationData::LayersChanged) announced.push_back(data->m_elements);
    }
    std::vector<std::vector<CTElement*>> announced;
  } layers;
  doc->Attach(&layers);
  Factory()->RemoveAllFilterLayerProperties({HandleOf(clip), HandleOf(second)});
  EXPECT_FALSE(clip->GetLayerController()->HasLayers());
  EXPECT_FALSE(second->GetLayerController()->HasLayers());
  Undo()->Undo();
  doc->Detach(&layers);
  const std::vector<CTElement*> both{clip, second};
  // One announcement comes from the command and one from its undo, each naming both clips in the
  // order they were given.
  EXPECT_EQ(layers.announced, (std::vector<std::vector<CTElement*>>{both, both}));
  EXPECT_EQ(LayerCommandsDump(second), secondBefore);
  EXPECT_EQ(clip->GetLayerController()->FindLayer(6 + FilterIndexBase)->GetPropertyCount(false), 3);
  Factory()->RemoveAllFilterLayerProperties({});  // an empty list changes and announces nothing
}

TEST_F(CommandTest, AFilterDroppedOnASelectedClipGoesOnEverySelectedClipInOneCommand) {
  // Registered only in this test, because DropFilter is a document method and its command goes
  // through the sink. The other tests call the factory directly.
  CDocumentCommandSink::Register(m_app);
  NewProject(2);
  CTElement* first = LayerCommandsClip(*doc, doc->GetTrack(1));
  CTElement* second = LayerCommandsClip(*doc, doc->GetTrack(2));
  CTElement* other = LayerCommandsClip(*doc, doc->GetTrack(2));
  // Moved away from [0, 20), which the second clip occupies on the same track.
  other->SetBegin(Sec(30));
  other->SetEnd(Sec(40));
  first->SetSelected(1);
  second->SetSelected(1);
  CTElementList targets;
  doc->CollectFilterTargets(other, targets);
  EXPECT_EQ(targets.size(), 1u);  // an unselected clip is its own only target
  doc->CollectFilterTargets(first, targets);
  // The list still held one clip from the call before, so a count of two also shows that it is
  // refilled and not appended to.
  EXPECT_EQ(targets.size(), 2u);
  observer.kinds.clear();
  // An x of 36 is 3 s into the clip. The preview bars appear on both selected clips, but they are
  // announced in a single notice.
  doc->FilterDragOver(first, 6, 12 * 3);
  EXPECT_EQ(observer.kinds, (std::vector<int>{Notice::LayersChanged}));
  doc->DropFilter(first);
  doc->ClearLayerFocus(0);
  // The drop makes one history entry for both clips, so a single undo must clear the two of them
  // and a single redo must restore the bars on both.
  EXPECT_EQ(Undo()->GetUndoCount(), 1);
  EXPECT_TRUE(first->GetLayerController()->HasLayers());
  EXPECT_TRUE(second->GetLayerController()->HasLayers());
  EXPECT_FALSE(other->GetLayerController()->HasLayers());
  const std::string dropped = LayerCommandsDump(first) + LayerCommandsDump(second);
  Undo()->Undo();
  EXPECT_FALSE(first->GetLayerController()->HasLayers());
  EXPECT_FALSE(second->GetLayerController()->HasLayers());
  Undo()->Redo();
  EXPECT_EQ(LayerCommandsDump(first) + LayerCommandsDump(second), dropped);
  m_app.Clear(AppEditCommandSink);
}
