/*
 * Commands that add, insert, remove, enable and lock tracks are run through the factory and then
 * undone and redone. The checks compare object identity, flags and the notices that observers
 * receive. EXPECT_ROUND_TRIP leaves its command done, so a test can build on the result or undo it
 * once more. Track indices in these tests start at 1, after child 0.
 */
#include "CommandTestSupport.h"
#include "TrackCommands.h"

namespace {
CTElementHandle TrackCommandsNewTrack(CTDocument& doc) {
  CTElementHandle track;
  doc.CreateTrack(track, 0);
  return track;
}
}  // namespace

TEST_F(CommandTest, TrackListCommandsRoundTrip) {
  NewProject(2);
  AddClip(doc->GetTrack(1), kTestVideoId, Sec(0), Sec(4));
  AddClip(doc->GetTrack(2), kTestImageId, Sec(1), Sec(3));

  CTElementHandle added = TrackCommandsNewTrack(*doc);
  // Cleared so that only the notices of the command are compared. The round trip executes, undoes,
  // redoes, undoes and redoes, which gives five notices that begin and end with an added track.
  observer.kinds.clear();
  EXPECT_ROUND_TRIP(Factory()->TrackAdd(added, 3));
  EXPECT_EQ(doc->GetChild(3).Get(), added.Get());
  EXPECT_EQ(observer.kinds, (std::vector<int>{Notice::TrackAdded, Notice::TrackRemoved, Notice::TrackAdded,
                                              Notice::TrackRemoved, Notice::TrackAdded}));

  CTElementHandle inserted = TrackCommandsNewTrack(*doc);
  EXPECT_ROUND_TRIP(Factory()->TrackInsert(inserted, 1, 1));
  EXPECT_EQ(doc->GetChild(1).Get(), inserted.Get());

  // The insert at 1 moved the first track to index 2, so the track removed here is the one with
  // the video clip. That is why one child is expected after the undo.
  CTElementHandle removed = TrackHandle(2);
  EXPECT_ROUND_TRIP(Factory()->TrackRemove(removed, 2));
  EXPECT_EQ(doc->IndexOfChild(removed.Get()), -1);

  Undo()->Undo();
  EXPECT_EQ(doc->IndexOfChild(removed.Get()), 2);  // the same object, clips and all
  EXPECT_EQ(static_cast<CTTrack*>(removed.Get())->GetChildCount(), 1);
}

TEST_F(CommandTest, RemovingSeveralTracksSendsTheirSummedHeightAndPutsThemBack) {
  NewProject(4);
  for (int i = 1; i <= 3; ++i) doc->GetTrack(i)->SetHeight(i == 3 ? 80 : 60);
  observer.kinds.clear();
  std::vector<int> values;
  struct CValueObserver : CObserver {
    std::vector<int>* values;
    void Update(CObservable*, CUpdateNotificationData* data) override {
      if (data->m_nKind == Notice::TrackRemoved) values->push_back(data->m_nValue);
    }
  } valueObserver;
  valueObserver.values = &values;
  doc->Attach(&valueObserver);
  CTElementList tracks{TrackHandle(1), TrackHandle(2), TrackHandle(3)};
  EXPECT_ROUND_TRIP(Factory()->TracksRemove(tracks, {1, 2, 3}));
  // Later removals in the round trip may be recorded too, so only the first value is checked. It
  // is one sum for all three tracks: 60 + 60 + 80 = 200.
  EXPECT_EQ(values.front(), 200);
}

TEST_F(CommandTest, InsertedTrackValueFollowsTheTrackSizeOption) {
  // No command runs here, as the value follows from the document's option alone. Zero and a
  // negative option give the same result.
  const struct {
    int option;
    int value;
  } cases[] = {{30, 55}, {20, 105}, {0, 205}, {-10, 205}};
  for (const auto& c : cases) {
    doc->SetTrackSizeOption(c.option);
    EXPECT_EQ(CCommandTrackInsert::NewTrackHeight(doc.get()), c.value) << c.option;
  }
}

TEST_F(CommandTest, EnableAndLockUndoPutBackTheEarlierValues) {
  NewProject(1);
  CTTrack* track = doc->GetTrack(1);
  CTElement* a = AddClip(track, kTestVideoId, Sec(0), Sec(2));
  CTElement* b = AddClip(track, kTestImageId, Sec(3), Sec(5));
  // The track and clip a can start with different values, since undo has to give each its own
  // value back and not just the opposite of the new one.
  struct FlagCase {
    bool lock;
    int trackBefore;
    int clipABefore;
    int value;
  };
  const FlagCase cases[] = {
      {false, 1, 1, 0}, {false, 0, 0, 0},  // disabling a disabled track, then undo: still disabled
      {false, 0, 1, 1}, {true, 0, 0, 1}, {true, 1, 1, 1}, {true, 1, 0, 0},
  };
  for (const FlagCase& c : cases) {
    // The flags are set directly for each case, so entries from the case before would no longer
    // fit the state.
    CUndoManager::DestroyInstance();
    if (c.lock) {
      track->SetLocked(c.trackBefore);
      a->SetLocked(c.clipABefore);
    } else {
      track->SetEnabled(c.trackBefore);
      a->SetEnabled(c.clipABefore);
    }
    const std::string after = EXPECT_ROUND_TRIP(c.lock ? Factory()->SetTrackLock(track, c.value)
                                                             : Factory()->SetTrackEnable(track, c.value));
    Undo()->Undo();
    const int trackNow = c.lock ? track->IsLocked() : track->IsEnabled();
    const int aNow = c.lock ? a->IsLocked() : a->IsEnabled();
    EXPECT_EQ(trackNow, c.trackBefore);
    EXPECT_EQ(aNow, c.clipABefore);
    Undo()->Redo();
    // Clip b is not reset between cases, so only its value after the redo is known and checked.
    EXPECT_EQ(c.lock ? b->IsLocked() : b->IsEnabled(), c.value);
  }
  track->SetEnabled(1);
  track->SetLocked(0);
}

TEST_F(CommandTest, EnableWithExpandedLayersSendsAnEmptyAreaOnlyOnExecute) {
  NewProject(1);
  CTTrack* track = doc->GetTrack(1);
  CTElement* clip = AddClip(track, kTestVideoId, Sec(0), Sec(2));
  LayoutAll();
  clip->SetLayersExpanded(1);
  std::vector<bool> empty;
  struct CAreaObserver : CObserver {
    std::vector<bool>* empty;
    void Update(CObservable*, CUpdateNotificationData* data) override {
      if (data->m_nKind == Notice::TrackEnableChanged) empty->push_back(IsRectEmpty(&data->m_rcArea) != 0);
    }
  } areaObserver;
  areaObserver.empty = &empty;
  doc->Attach(&areaObserver);
  Factory()->SetTrackEnable(track, 0);
  Undo()->Undo();
  Undo()->Redo();
  // One notice each for execute, undo and redo, and only the first carries an empty area.
  EXPECT_EQ(empty, (std::vector<bool>{true, false, false}));
  EXPECT_TRUE(doc->IsModified());
}
