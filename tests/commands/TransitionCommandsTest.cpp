/*
 * Transitions are added, removed and changed in length through commands, and undo must bring back
 * the earlier objects and not equal copies. Starting transitions are put into the clips directly,
 * so that a command has something to replace or remove. The state is compared as text that holds
 * object addresses and lengths, which shows a swapped object as well as a changed length. Clips
 * that meet and share a connection key stand for partners, and a key without a partner covers the
 * broken case.
 */
#include "CommandTestSupport.h"
#include "TransitionConnectionKey.h"

namespace {
// The transition knows its owner but is not yet in one of the owner's slots; the caller or a
// command puts it there. Without a key it is not connected to any other.
CTransitionHandle TransitionTestMake(CTElement* owner, int direction, int seconds, const char16_t* key = nullptr) {
  CTransitionHandle t(new CTransitionProperty(owner, 1, direction));
  t->SetDuration(Sec(seconds));
  if (key != nullptr) t->SetConnectionKey(new CTransitionConnectionKey(CString(key)));
  return t;
}
// Which transition objects the slots hold, and their lengths.
std::string TransitionTestSlots(const std::vector<CTElement*>& clips) {
  // Side 0 is the begin and side 1 the end. An empty slot gives a dash, so a clip without
  // transitions reads "- - ". Addresses differ between runs, so these texts are compared only with
  // each other or with that fixed text.
  std::string out;
  for (CTElement* clip : clips)
    for (int side = 0; side < 2; ++side) {
      CTransitionProperty* t = clip->GetTransition(side);
      out += t == nullptr ? "-" : std::to_string(reinterpret_cast<uintptr_t>(t)) + "/" +
                                      CommandTestTime(t->GetDuration());
      out += " ";
    }
  return out;
}
}  // namespace

TEST_F(CommandTest, TransitionAddCommitsAndUndoPutsTheEarlierObjectsBack) {
  NewProject(1);
  CTElement* a = AddClip(doc->GetTrack(1), kTestVideoId, Sec(0), Sec(5));
  CTElement* b = AddClip(doc->GetTrack(1), kTestVideoId, Sec(5), Sec(10));
  CTransitionHandle earlier = TransitionTestMake(b, 1, 1);
  b->SetTransition(1, earlier);
  const std::string before = TransitionTestSlots({a, b});
  CTransitionHandle aEnd = TransitionTestMake(a, 1, 1, u"k"), bBegin = TransitionTestMake(b, 0, 1, u"k");
  CTransitionHandle bEnd = TransitionTestMake(b, 1, 2);
  observer.kinds.clear();
  // The old and new lists pair up by position: the first two slots were empty, and the third held
  // the earlier transition. The clips are listed once each, two for three transitions.
  Factory()->TransitionAdd({CTransitionHandle(), CTransitionHandle(), earlier}, {aEnd, bBegin, bEnd},
                           {HandleOf(a), HandleOf(b)});
  EXPECT_EQ(observer.kinds, (std::vector<int>{Notice::TransitionsChanged, Notice::ElementsChanged}));
  EXPECT_EQ(a->GetTransition(1), aEnd.Get());
  EXPECT_EQ(b->GetTransition(0), bBegin.Get());
  EXPECT_EQ(b->GetTransition(1), bEnd.Get());
  // The shared key on the end of a and the begin of b connects the two.
  EXPECT_EQ(aEnd->GetConnectedTransition(), bBegin.Get());
  const std::string after = TransitionTestSlots({a, b});
  Undo()->Undo();
  EXPECT_EQ(TransitionTestSlots({a, b}), before);
  Undo()->Redo();
  EXPECT_EQ(TransitionTestSlots({a, b}), after);
}

TEST_F(CommandTest, TransitionRemoveNotifiesEachOwnerOnceAndHandlesAnyEndDirection) {
  NewProject(1);
  CTElement* a = AddClip(doc->GetTrack(1), kTestVideoId, Sec(0), Sec(5));
  CTransitionHandle begin = TransitionTestMake(a, 0, 1);
  CTransitionHandle end = TransitionTestMake(a, 2, 1);  // a stored direction other than 0 and 1
  a->SetTransition(0, begin);
  // Direction 2 matches no slot number, yet this transition sits in slot 1 and has to be removed
  // from there and put back there.
  a->SetTransition(1, end);
  begin->SetSelected(1);
  const std::string before = TransitionTestSlots({a});
  std::vector<size_t> counts;
  struct CCountObserver : CObserver {
    std::vector<size_t>* counts;
    void Update(CObservable*, CUpdateNotificationData* data) override {
      if (data->m_nKind == Notice::TransitionsChanged) counts->push_back(data->m_elements.size());
    }
  } countObserver;
  countObserver.counts = &counts;
  doc->Attach(&countObserver);
  Factory()->TransitionRemove({begin, end});
  EXPECT_EQ(TransitionTestSlots({a}), "- - ");
  EXPECT_FALSE(begin->IsSelected());
  ASSERT_FALSE(counts.empty());
  // Two transitions go but both belong to one clip, so the first notice lists 1 element and not 2.
  EXPECT_EQ(counts.front(), 1u);
  Undo()->Undo();
  EXPECT_EQ(TransitionTestSlots({a}), before);
  Undo()->Redo();
  EXPECT_EQ(TransitionTestSlots({a}), "- - ");
}

TEST_F(CommandTest, TransitionLengthDragTogglesBothPartnersAndTheBrokenKey) {
  NewProject(1);
  CTElement* a = AddClip(doc->GetTrack(1), kTestVideoId, Sec(0), Sec(5));
  CTElement* b = AddClip(doc->GetTrack(1), kTestVideoId, Sec(5), Sec(10));
  CTElement* lone = AddClip(doc->GetTrack(1), kTestVideoId, Sec(20), Sec(30));
  CTransitionHandle aEnd = TransitionTestMake(a, 1, 2, u"k"), bBegin = TransitionTestMake(b, 0, 2, u"k");
  a->SetTransition(1, aEnd);
  b->SetTransition(0, bBegin);
  observer.kinds.clear();
  // The length is already 2 s when the command is made, which gets only the old 1 s. Just one
  // partner is passed, but undo and redo must change both, and a single notice covers the pair.
  Factory()->TransitionUpdateTimestamp(aEnd.Get(), Sec(1));  // dragged from 1 s to 2 s
  EXPECT_EQ(observer.kinds, (std::vector<int>{Notice::TransitionsChanged}));
  Undo()->Undo();
  EXPECT_TRUE(SameTime(aEnd->GetDuration(), Sec(1)));
  EXPECT_TRUE(SameTime(bBegin->GetDuration(), Sec(1)));
  Undo()->Redo();
  EXPECT_TRUE(SameTime(aEnd->GetDuration(), Sec(2)));
  EXPECT_TRUE(SameTime(bBegin->GetDuration(), Sec(2)));

  // No other transition has this key, so there is no partner to change. The command sets the key's
  // flag to 1 instead, and undo returns it to 0 and the length from 3 s to 2 s.
  CTransitionHandle stray = TransitionTestMake(lone, 0, 3, u"gone");
  lone->SetTransition(0, stray);
  Factory()->TransitionUpdateTimestamp(stray.Get(), Sec(2));
  EXPECT_EQ(stray->GetConnectionKey()->GetFlag(), 1);
  Undo()->Undo();
  EXPECT_EQ(stray->GetConnectionKey()->GetFlag(), 0);
  EXPECT_TRUE(SameTime(stray->GetDuration(), Sec(2)));
}
