/*
 * Tests the counted handle and the element container built on it. The first test drives CRefHandle
 * with a probe whose destructor counts; the rest fill a small concrete container with caption
 * leaves and check which ids remain, which handles come back and how long an element lives. Each
 * test builds its own containers, so nothing carries over. Within a test the order matters,
 * because later expectations rest on the indexes left by earlier inserts and removals.
 */
#include <gtest/gtest.h>

#include "DocumentTestSupport.h"

namespace {

// The counter lives outside the probe, so it can still be read once the object is gone; it has to
// outlive the probes that point to it.
struct CContainerTestProbe {
  explicit CContainerTestProbe(int* deaths) : deaths(deaths) {}
  virtual ~CContainerTestProbe() { ++*deaths; }
  int* deaths;
};

TEST(RefHandleInContainer, CountsSharesAndDestroysWithTheLastHandle) {
  int deaths = 0;
  CRefHandle<CContainerTestProbe> a(new CContainerTestProbe(&deaths));
  EXPECT_EQ(a.GetCount(), 1);
  {
    CRefHandle<CContainerTestProbe> b = a;
    EXPECT_EQ(a.GetCount(), 2);
    EXPECT_TRUE(b == a);
    CRefHandle<CContainerTestProbe>& alias = b;
    b = alias;  // assigning the same cell changes nothing
    EXPECT_EQ(a.GetCount(), 2);
  }
  EXPECT_EQ(a.GetCount(), 1);
  CRefHandle<CContainerTestProbe> other(new CContainerTestProbe(&deaths));
  EXPECT_FALSE(other == a);
  // The second probe had this one handle, so overwriting it destroys that probe at once, and the
  // first probe gains a second share.
  other = a;  // releases the other object
  EXPECT_EQ(deaths, 1);
  EXPECT_EQ(a.GetCount(), 2);
  // This gives up one share of two. The object lives on through the other handle, so the death
  // count stays at 1 until that one is released as well.
  a.Release();
  EXPECT_TRUE(a.IsEmpty());
  EXPECT_EQ(deaths, 1);
  other.Release();
  EXPECT_EQ(deaths, 2);
  CRefHandle<CContainerTestProbe> empty(nullptr);
  EXPECT_TRUE(empty.IsEmpty());
  EXPECT_EQ(empty.GetCount(), 0);
}

// A plain container of caption leaves.
class CContainerTestBox : public CTContainer {
 public:
  CContainerTestBox() : CTContainer(nullptr) {}
  // Looks through the direct children alone and gives an empty handle when no id matches.
  CTElementHandle FindElementById(int32_t id) override {
    for (const auto& c : m_children)
      if (c->GetId() == id) return c;
    return {};
  }
  CTElementHandle Clone() override { return {}; }
};

// The leaf starts without a parent; adding it to a container sets one. The explicit id lets the
// tests name a leaf without relying on a counter.
CTElementHandle ContainerLeaf(int id, CTimeStamp b = CTimeStamp(), CTimeStamp e = CTimeStamp()) {
  CTElementHandle h(new CTCaption(nullptr));
  h->SetId(id);
  h->SetBegin(b);
  h->SetEnd(e);
  return h;
}

std::vector<int> ContainerIds(const CTContainer& c) {
  std::vector<int> ids;
  for (const auto& h : c.GetChildren()) ids.push_back(h->GetId());
  return ids;
}

TEST(Container, AddInsertRemoveRefuseBadArguments) {
  CContainerTestBox box;
  EXPECT_FALSE(box.AddChild(CTElementHandle()));
  EXPECT_FALSE(box.InsertChild(CTElementHandle(), 0));
  EXPECT_TRUE(box.AddChild(ContainerLeaf(1)));
  EXPECT_FALSE(box.InsertChild(ContainerLeaf(9), -1));
  EXPECT_TRUE(box.InsertChild(ContainerLeaf(2), 0));
  EXPECT_TRUE(box.InsertChild(ContainerLeaf(3), 2));   // at the count: appended
  EXPECT_TRUE(box.InsertChild(ContainerLeaf(4), 99));  // past it too
  // Traced: 1, then 2 in front gives 2 1, then 3 at index 2, which equals the count, gives 2 1 3,
  // and index 99 puts 4 last.
  EXPECT_EQ(ContainerIds(box), (std::vector<int>{2, 1, 3, 4}));
  EXPECT_EQ(box.GetChild(0)->GetParent(), &box);
  EXPECT_FALSE(box.RemoveChildAt(4));
  EXPECT_FALSE(box.RemoveChildAt(-1));
  // Removal goes by the object itself, unlike the neighbour search below, which goes by id.
  EXPECT_FALSE(box.RemoveChild(ContainerLeaf(1)));  // same id, other object
  EXPECT_FALSE(box.RemoveChild(CTElementHandle()));
  EXPECT_TRUE(box.RemoveChild(box.GetChild(1)));
  EXPECT_TRUE(box.RemoveChildAt(0));
  // Index 1 held id 1, which left 2 3 4; removing index 0 then took id 2.
  EXPECT_EQ(ContainerIds(box), (std::vector<int>{3, 4}));
  EXPECT_TRUE(box.GetChild(2).IsEmpty());
  EXPECT_TRUE(box.GetChild(-1).IsEmpty());
  EXPECT_EQ(box.IndexOfChild(box.GetChild(1).Get()), 1);
  EXPECT_EQ(box.IndexOfChild(nullptr), -1);
}

TEST(Container, NeighboursMatchById) {
  CContainerTestBox box, other;
  for (int id : {1, 2, 3}) box.AddChild(ContainerLeaf(id));
  other.AddChild(ContainerLeaf(2));
  other.AddChild(ContainerLeaf(7));
  EXPECT_EQ(box.GetNextChild(box.GetChild(0).Get())->GetId(), 2);
  EXPECT_TRUE(box.GetNextChild(box.GetChild(2).Get()).IsEmpty());
  EXPECT_TRUE(box.GetPreviousChild(box.GetChild(0).Get()).IsEmpty());
  EXPECT_EQ(box.GetPreviousChild(other.GetChild(0).Get())->GetId(), 1);  // id 2 of another container
  // Id 7 does not occur in this box, so there is no position to step from.
  EXPECT_TRUE(box.GetNextChild(other.GetChild(1).Get()).IsEmpty());
}

TEST(Container, ContentEndAndCollectByTime) {
  CContainerTestBox box;
  CTimeStamp end;
  box.GetContentEnd(end);
  EXPECT_TRUE(SameTime(end, Sec(0)));
  box.AddChild(ContainerLeaf(1, Sec(1), Sec(5)));
  box.AddChild(ContainerLeaf(2, Sec(2), Sec(4, 29)));
  box.AddChild(ContainerLeaf(4, Sec(3), Sec(5, 0, 25)));  // ends as late as the first: the first stays
  box.GetContentEnd(end);
  EXPECT_TRUE(SameTime(end, Sec(5, 0, 30)));
  box.AddChild(ContainerLeaf(3, Sec(5), Sec(5, 25, 30)));
  box.GetContentEnd(end);
  EXPECT_TRUE(SameTime(end, Sec(5, 25)));
  CTElementList inside, after;
  box.CollectByTime(inside, after, Sec(5));
  // Begin < t < end: clip 3 begins at t (after), clips 1 and 4 end at t (neither).
  ASSERT_EQ(inside.size(), 0u);
  ASSERT_EQ(after.size(), 1u);
  EXPECT_EQ(after[0]->GetId(), 3);
  inside.clear();
  after.clear();
  // Clip 1 runs from 1 to 5 s and has 2 s strictly inside. Clips 2, 4 and 3 begin at 2, 3 and 5 s,
  // so they count as after.
  box.CollectByTime(inside, after, Sec(2));
  EXPECT_EQ(inside.size(), 1u);  // clip 1
  EXPECT_EQ(after.size(), 3u);   // clip 2 begins at t
}

TEST(Container, HoverAndHitTestRules) {
  CContainerTestBox box;
  CTElementHandle a = ContainerLeaf(1), b = ContainerLeaf(2);
  a->SetRect(RECT{0, 0, 20, 10});
  b->SetRect(RECT{10, 0, 30, 10});
  box.SetRect(RECT{0, 0, 100, 10});
  box.AddChild(a);
  box.AddChild(b);
  a->SetHovered(1);
  box.SetHovered(1);  // setting on a container does nothing
  EXPECT_TRUE(a->IsHovered());
  box.SetHovered(0);
  EXPECT_FALSE(a->IsHovered());
  // The two children share x from 10 to 20. Point 15 lies in both, 25 in the second alone, 60 in
  // the box alone and 160 outside everything.
  EXPECT_EQ(box.HitTest(POINT{15, 5}), a.Get());  // the earlier of two overlapping children
  EXPECT_EQ(box.HitTest(POINT{25, 5}), b.Get());
  EXPECT_EQ(box.HitTest(POINT{60, 5}), &box);
  EXPECT_EQ(box.HitTest(POINT{160, 5}), nullptr);
}

TEST(Container, KeptHandleOutlivesTheRemoval) {
  CContainerTestBox box;
  box.AddChild(ContainerLeaf(5));
  CTElementHandle kept = box.GetChild(0);
  // One share belongs to the box and one to this handle; the removal gives back the box's share
  // and the leaf stays usable.
  EXPECT_EQ(kept.GetCount(), 2);
  EXPECT_TRUE(box.RemoveChildAt(0));
  EXPECT_EQ(kept.GetCount(), 1);
  EXPECT_EQ(kept->GetId(), 5);
  EXPECT_EQ(kept->GetParent(), &box);  // a removed element still names its old parent
}

TEST(Container, FlagsPassDownAndCollections) {
  CContainerTestBox box;
  CTElementHandle a = ContainerLeaf(1, Sec(0), Sec(2)), b = ContainerLeaf(2, Sec(2), Sec(6));
  a->SetName(u"intro");
  box.AddChild(a);
  box.AddChild(b);
  box.SetSelected(1);
  CTElementList list;
  box.CollectSelected(list);
  EXPECT_EQ(list.size(), 2u);
  EXPECT_FALSE(box.IsSelected());  // its own flag is left alone
  list.clear();
  // The time 4 s falls within clip 2, which runs from 2 to 6 s, and past the end of clip 1 at 2 s.
  box.CollectSplittable(list, Sec(4), Sec(1));
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0]->GetId(), 2);
  box.SetLocked(1);
  EXPECT_TRUE(b->IsLocked());
  list.clear();
  box.CollectByType(list, u"CAPTION", 0);
  EXPECT_EQ(list.size(), 2u);
  list.clear();
  // Type names compare case-sensitively, so the lower-case name finds nothing.
  box.CollectByType(list, u"caption", 0);
  EXPECT_TRUE(list.empty());
  list.clear();
  box.CollectByName(u"intro", list);
  EXPECT_EQ(list.size(), 1u);
  EXPECT_TRUE(box.HasName(u"intro"));
  EXPECT_FALSE(box.CanMove());
}

}  // namespace
