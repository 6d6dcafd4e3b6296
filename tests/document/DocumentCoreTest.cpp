/*
 * Tests the document as the tree that holds tracks and clips: naming, ids, lookups, layout,
 * caption covering, selection and notices. In a new project child 0 is the virtual track and the
 * real tracks follow from the top down, so the tests address those from index 1. The fixture
 * supplies the document, an observer that records notices and a viewer that counts redraws and
 * sets the pixel scale. Rectangles are read after LayoutAll, which has to follow a change to clips
 * or tracks. One test looks elements up on a worker thread while the tree is being edited.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "DocumentTestSupport.h"
#include "Timeline.h"

namespace {

// The names come in child order, so the first entry belongs to the virtual track, whose name is
// empty unless UpdateVirtualTrackName has set one.
std::vector<CString> DocumentTrackNames(const CTDocument& d) {
  std::vector<CString> names;
  for (int i = 0; i < d.GetChildCount(); ++i) names.push_back(d.GetTrack(i)->GetName());
  return names;
}

TEST_F(DocumentTest, NewProjectAndRenumbering) {
  NewProject();
  EXPECT_EQ(DocumentTrackNames(*doc), (std::vector<CString>{u"", u"Track 1"}));
  EXPECT_TRUE(doc->GetVirtualTrack() == doc->GetTrack(0));
  AddTrack(*doc);
  // Default numbers count from the bottom: the new track went in above the old one and took number
  // 2.
  EXPECT_EQ(DocumentTrackNames(*doc), (std::vector<CString>{u"", u"Track 2", u"Track 1"}));
  doc->GetTrack(2)->SetName(u"Voice");
  CTElementHandle track;
  doc->CreateTrack(track, 0);
  doc->InsertChild(track, 1);
  // With three real tracks the defaults from the top are 3, 2 and 1. The bottom one shows its
  // custom name instead, but keeps its default name underneath.
  EXPECT_EQ(DocumentTrackNames(*doc), (std::vector<CString>{u"", u"Track 3", u"Track 2", u"Voice"}));
  EXPECT_EQ(doc->GetTrack(3)->GetDefaultName(), CString(u"Track 1"));
  EXPECT_TRUE(doc->GetTrack(3)->HasCustomName());
  doc->RemoveChildAt(1);
  EXPECT_EQ(DocumentTrackNames(*doc), (std::vector<CString>{u"", u"Track 2", u"Voice"}));
  // Two real tracks are left, so the virtual track above them would be number 3.
  EXPECT_EQ(doc->MakeDefaultTrackName(0), CString(u"Track 3"));
  doc->UpdateVirtualTrackName(0);
  EXPECT_EQ(doc->GetTrack(0)->GetName(), CString(u"Track 3"));
  doc->UpdateVirtualTrackName(1);
  EXPECT_TRUE(doc->GetTrack(0)->GetName().IsEmpty());
  EXPECT_EQ(observer.kinds, (std::vector<int>{Notice::TrackNameChanged, Notice::TrackNameChanged}));
}

TEST_F(DocumentTest, DefaultTrackHeights) {
  struct Row {
    int dpi;
    int32_t factor;
    int32_t height;
  };
  // Factors outside 0-40 are bounded so that a row keeps a height.
  const Row rows[] = {{96, 30, 55}, {96, 0, 205}, {96, 29, 60}, {96, 40, 5}, {96, 100, 5},
                      {96, -20, 205}, {144, 30, 82}, {144, 0, 292}};
  for (const Row& r : rows) {
    CDpiScale::OverrideDpi(r.dpi, r.dpi);
    doc->SetTrackSizeOption(r.factor);
    // At 96 dpi the height is 55 plus 5 pixels for each factor step below 30: 29 gives 60, 0 gives
    // 205, and 40 gives 5. At 144 dpi the rows fit 82 plus 7 a step, so 0 gives 82 + 210 = 292.
    EXPECT_EQ(doc->GetDefaultTrackHeight(0), r.height) << r.dpi << " " << r.factor;
    // With argument 1 the size factor plays no part and the result depends on the dpi alone.
    EXPECT_EQ(doc->GetDefaultTrackHeight(1), r.dpi == 96 ? 55 : 82);
  }
  // The override is static state that outlasts the loop, so it is put back to 96 before the next
  // heights are checked.
  CDpiScale::OverrideDpi(96, 96);
  NewProject(2);
  doc->SetAllTrackHeights(0);
  EXPECT_EQ(doc->GetTrack(0)->GetHeight(), 55);
  // A requested height of 0 leaves a real track 1 pixel high, while the virtual track keeps its
  // 55.
  EXPECT_EQ(doc->GetTrack(1)->GetHeight(), 1);
}

TEST_F(DocumentTest, ElementFactoryAndIds) {
  NewProject();
  CTTrack* track = doc->GetTrack(1);
  CTElementHandle e;
  // Media id -1 asks for a caption; a known id lets the kind of the media item choose the element
  // type.
  doc->CreateElement(e, track, -1);
  ASSERT_TRUE(e);
  EXPECT_TRUE(e->IsType(u"CAPTION"));
  const int32_t captionId = e->GetId();
  struct Row {
    int32_t mediaId;
    const char16_t* type;
  };
  for (const Row& r : {Row{kTestVideoId, u"VIDEO"}, Row{kTestAudioId, u"AUDIO"}, Row{kTestImageId, u"IMAGE"}}) {
    doc->CreateElement(e, track, r.mediaId);
    ASSERT_TRUE(e);
    EXPECT_TRUE(e->IsType(r.type));
    EXPECT_EQ(e->GetMediaId(), r.mediaId);
  }
  const int32_t last = e->GetId();
  // Four elements were made in a row, the caption first, and each took the next id, so the image
  // is 3 above the caption.
  EXPECT_EQ(last, captionId + 3);
  doc->CreateElement(e, track, 77);  // unknown: nothing, and no id used
  EXPECT_TRUE(e.IsEmpty());
  CTElement* clip = AddClip(track, kTestImageId, Sec(0), Sec(1));
  EXPECT_EQ(clip->GetId(), last + 1);
  // A clone takes an id of its own from the same counter, even when it is dropped straight away,
  // as here.
  EXPECT_EQ(clip->Clone()->GetId(), last + 2);
  EXPECT_EQ(clip->Clone()->GetId(), last + 3);
  CString key;
  doc->MakeElementKey(key, clip, track);
  // The key has to start with the clip's id and a colon; what follows the colon is left unchecked.
  EXPECT_EQ(key.Left(key.Find(u':') + 1), [&] {
    CString s;
    s.Format(u"%d:", clip->GetId());
    return s;
  }());
}

TEST_F(DocumentTest, LookupsStayInsideTheirDocument) {
  NewProject();
  CTElement* mine = AddClip(doc->GetTrack(1), kTestImageId, Sec(0), Sec(1));
  auto other = MakeDocument();
  // The second document gets the same two tracks as the first so that both clips end up with the
  // same id. With equal ids, comparing the pointers shows from which tree a lookup took its
  // result.
  CTTrack* otherTrack = AddTrack(*other, 1);
  otherTrack = AddTrack(*other);
  CTElement* theirs = AddClip(*other, otherTrack, kTestImageId, Sec(0), Sec(1));
  ASSERT_EQ(mine->GetId(), theirs->GetId());  // each document counts for itself
  EXPECT_EQ(doc->FindElementById(mine->GetId()).Get(), mine);
  EXPECT_EQ(other->FindElementById(theirs->GetId()).Get(), theirs);
  EXPECT_TRUE(doc->FindElementById(999).IsEmpty());
  EXPECT_EQ(doc->FindElementById(doc->GetTrack(1)->GetId()).Get(), nullptr);  // tracks ask their clips
  EXPECT_EQ(doc->CountClips(), 1);
  EXPECT_TRUE(doc->HasElementNamed(u"/media/photo.png"));
  EXPECT_EQ(doc->GetMediaFileName(kTestVideoId), CString(u"clip.mp4"));
  EXPECT_EQ(doc->GetMediaKind(kTestAudioId), 2);
  EXPECT_EQ(doc->GetMediaKind(55), 0);
}

TEST_F(DocumentTest, WorkerLookupsWhileTheTreeChanges) {
  NewProject(2);
  CTElement* stable = AddClip(doc->GetTrack(2), kTestImageId, Sec(0), Sec(1));
  // The id is read before the thread starts, so the worker needs nothing but this number and the
  // document.
  const int32_t id = stable->GetId();
  std::atomic<bool> done{false};
  std::atomic<int> found{0};
  std::thread worker([&] {
    while (!done.load()) {
      // The handle holds a share of the element, so reading its id stays valid whatever the other
      // thread does to the tree meanwhile.
      CTElementHandle h = doc->FindElementById(id);
      if (h && h->GetId() == id) found.fetch_add(1);
      std::this_thread::yield();  // leave the writer room to take the lock
    }
    // One more after the last change.
    if (doc->FindElementById(id)) found.fetch_add(1);
  });
  // The edits go to track 1 while the clip being looked up sits on track 2, so it has to be found
  // throughout.
  CTTrack* busy = doc->GetTrack(1);
  for (int i = 0; i < 2000; ++i) {
    AddClip(busy, kTestImageId, Sec(i % 50), Sec(i % 50 + 1));
    // The condition holds for i = 0, 3, ... 1998, which is 667 times. A clip has just been added
    // each time, so index 0 exists.
    if (i % 3 == 0) busy->RemoveChildAt(0);
  }
  done = true;
  worker.join();
  EXPECT_GE(found.load(), 1);
  EXPECT_EQ(busy->GetChildCount(), 2000 - 667);
}

TEST_F(DocumentTest, EmptyRangeWhateverTheRate) {
  NewProject();
  EXPECT_TRUE(doc->IsEmpty());
  EXPECT_FALSE(doc->HasContent());
  CTElement* clip = AddClip(doc->GetTrack(1), kTestImageId, Sec(0), Sec(3));
  doc->MoveTo(Sec(0));
  EXPECT_FALSE(doc->IsEmpty());
  EXPECT_TRUE(doc->HasContent());
  // The local pointer must not be followed after this line, since the track has given up its share
  // of the clip.
  doc->GetTrack(1)->RemoveChild(doc->GetTrack(1)->GetChild(0));
  (void)clip;
  doc->MoveTo(Sec(0));
  EXPECT_TRUE(doc->IsEmpty());
  // Zero at 25 frames a second is the same moment as the start, so the range is still empty as a
  // span of time.
  doc->SetEnd(Sec(0, 0, 25));
  EXPECT_TRUE(doc->IsEmpty());
  EXPECT_TRUE(doc->HasContent());  // the fields differ
}

TEST_F(DocumentTest, LayoutStacksTracksFromTheBottom) {
  NewProject(2);
  AddClip(doc->GetTrack(2), kTestImageId, Sec(0), Sec(20));
  LayoutAll();
  // The view is 300 pixels high and a row 55, so the tops from the bottom track upwards are 245,
  // 190 and 135.
  EXPECT_EQ(doc->GetRect().bottom, 300);
  EXPECT_EQ(doc->GetTrack(2)->GetRect().top, 245);
  EXPECT_EQ(doc->GetTrack(1)->GetRect().top, 190);
  EXPECT_EQ(doc->GetTrack(0)->GetRect().top, 135);  // the spare height lies above the virtual track
  EXPECT_EQ(doc->GetTracksHeight(), 245);
  EXPECT_EQ(doc->GetWidth(), 500);  // 240 + 90 is less than the view
  AddClip(doc->GetTrack(2), kTestImageId, Sec(20), Sec(60));
  LayoutAll();
  // At 12 pixels a second, 60 s make 720 pixels, and 90 more are kept free at the right.
  EXPECT_EQ(doc->GetWidth(), 720 + 90);
  CTElement* clip = doc->GetTrack(2)->GetChild(1).Get();
  EXPECT_EQ(clip->GetRect().left, 240);
  EXPECT_EQ(clip->GetRect().right, 720);
  EXPECT_EQ(clip->GetRect().top, 247);  // the row less 2 pixels at the top
  // A playhead beyond the end widens the timeline; the scroll width is a floor.
  doc->SetPlayheadTime(Sec(100));
  LayoutAll();
  EXPECT_EQ(doc->GetWidth(), 1200 + 90);
  doc->SetScrollWidth(2000);
  LayoutAll();
  EXPECT_EQ(doc->GetWidth(), 2000);
  // The computed width comes from the playhead at 100 s, 1200 + 90, and leaves the scroll width
  // floor out.
  EXPECT_EQ(doc->ComputeTimelineWidth(viewer.view), 1290);
  // Many tracks: the content is as tall as they are.
  for (int i = 0; i < 6; ++i) AddTrack(*doc);
  LayoutAll();
  // The virtual track, two tracks and six added ones make nine rows, 495 pixels, which is more
  // than the view.
  EXPECT_EQ(doc->GetRect().bottom, 9 * 55);
  EXPECT_EQ(doc->GetTrack(0)->GetRect().top, 0);
  CTElementHandle row;
  // Row 1 covers y from 55 to 110 now that the stack starts at 0, so y = 60 falls on track 1.
  EXPECT_TRUE(doc->FindTrackByRowPoint(row, POINT{300, 60}));
  EXPECT_EQ(row.Get(), doc->GetTrack(1));
  EXPECT_EQ(doc->FindTrackOf(POINT{300, 60}).Get(), doc->GetTrack(1));
}

TEST_F(DocumentTest, CaptionsOnHigherTracksHideLowerOnes) {
  NewProject(2);
  auto caption = [&](int track, CTimeStamp b, CTimeStamp e) {
    return static_cast<CTCaption*>(AddClip(doc->GetTrack(track), -1, b, e));
  };
  CTCaption* upper = caption(1, Sec(0), Sec(10));
  CTCaption* lower = caption(2, Sec(2), Sec(8));
  doc->UpdateCaptionVisibility(0);
  EXPECT_TRUE(upper->IsVisible());
  // The lower caption runs from 2 to 8 s, wholly inside the upper one's 0 to 10 s, so no part of
  // it is left to show.
  EXPECT_FALSE(lower->IsVisible());
  EXPECT_FALSE(doc->IsCaptionShownAt(lower->GetId(), Sec(3)));
  EXPECT_TRUE(doc->IsCaptionShownAt(upper->GetId(), Sec(3)));
  upper->SetEnd(Sec(5));
  doc->UpdateCaptionVisibility(0);
  EXPECT_TRUE(lower->IsVisible());
  // With the upper caption cut at 5 s, the lower one is free from 5 to 8 s, and its text time is
  // the start of that free part.
  EXPECT_TRUE(SameTime(lower->GetTextTime(), Sec(5)));
  EXPECT_TRUE(doc->IsCaptionShownAt(lower->GetId(), Sec(6)));
  EXPECT_FALSE(doc->IsCaptionShownAt(lower->GetId(), Sec(4, 29)));  // the next frame is still covered
  doc->GetTrack(1)->SetEnabled(0);
  // A caption on a disabled track covers nothing, so the lower one shows at 3 s again.
  EXPECT_TRUE(doc->IsCaptionShownAt(lower->GetId(), Sec(3)));
  EXPECT_FALSE(doc->IsCaptionShownAt(upper->GetId(), Sec(3)));  // itself disabled now
  EXPECT_FALSE(doc->IsCaptionShownAt(999, Sec(3)));
  EXPECT_EQ(doc->FindCaptionAt(Sec(3), 0), lower);
  // The end is exclusive: at 8 s the lower caption is already over.
  EXPECT_EQ(doc->FindCaptionAt(Sec(8), 0), nullptr);
}

TEST_F(DocumentTest, SelectionById) {
  NewProject();
  CTElement* a = AddClip(doc->GetTrack(1), kTestImageId, Sec(0), Sec(1));
  CTElement* b = AddClip(doc->GetTrack(1), kTestImageId, Sec(1), Sec(2));
  doc->SelectAllElements(1);
  EXPECT_EQ(doc->GetSelectedCount(), 2);
  // Selecting by id replaces the whole selection, so the first clip loses its flag.
  EXPECT_TRUE(doc->SelectElementById(b->GetId()));
  EXPECT_FALSE(a->IsSelected());
  EXPECT_TRUE(b->IsSelected());
  a->SetLocked(1);
  // A locked clip is refused, and the selection stays as it was.
  EXPECT_FALSE(doc->SelectElementById(a->GetId()));
  EXPECT_TRUE(b->IsSelected());
  // Id -1 matches no clip; it clears the selection and still reports success.
  EXPECT_TRUE(doc->SelectElementById(-1));
  EXPECT_EQ(doc->GetSelectedCount(), 0);
  // Four selection calls were made and one of them was refused, which leaves three notices.
  EXPECT_EQ(observer.kinds, (std::vector<int>(3, Notice::SelectionChanged)));
  EXPECT_EQ(viewer.redraws, 2);
}

}  // namespace

namespace {

// Keeps the kind and the area of each notice at the same index, so that a test can look up the
// area belonging to a kind.
class CDocumentAreaObserver : public CObserver {
 public:
  void Update(CObservable*, CUpdateNotificationData* data) override {
    kinds.push_back(data->m_nKind);
    areas.push_back(data->m_rcArea);
  }
  std::vector<int> kinds;
  std::vector<RECT> areas;
};

TEST_F(DocumentTest, NotificationsCarryTheirValues) {
  NewProject();
  CTElement* clip = AddClip(doc->GetTrack(1), kTestAudioId, Sec(1), Sec(2));
  LayoutAll();
  CDocumentAreaObserver areas;
  // Attached after the setup, so the lists hold nothing but the notices sent below.
  doc->Attach(&areas);
  doc->NotifyAudioLineChanged(nullptr);  // nothing for no clip
  doc->NotifyAudioLineChanged(clip);
  doc->NotifyDragStateChanged();
  doc->NotifyPlayheadTime();
  ASSERT_EQ(areas.kinds, (std::vector<int>{Notice::AudioLineChanged, Notice::DragStateChanged, Notice::PlayheadJumped}));
  // The repainted strip starts 46 pixels below the top of the clip, not at the clip's own edge.
  EXPECT_EQ(areas.areas[0].top, clip->GetRect().top + 46);
}

TEST_F(DocumentTest, ActiveCaptionFollowsThePlayhead) {
  NewProject();
  auto* a = static_cast<CTCaption*>(AddClip(doc->GetTrack(1), -1, Sec(0), Sec(2)));
  auto* b = static_cast<CTCaption*>(AddClip(doc->GetTrack(1), -1, Sec(2), Sec(4)));
  LayoutAll();
  doc->MovePlayhead(1, Sec(1));
  RECT area = doc->UpdateCaptionAtPlayhead();
  EXPECT_TRUE(a->IsActive());
  // At 12 pixels a second the first caption ends at 2 s x 12 = 24, and the second spans 24 to 48.
  EXPECT_EQ(area.right, 24);
  doc->MovePlayhead(1, Sec(3));
  // The returned area covers the caption that lost the active state as well as the one that gained
  // it.
  area = doc->UpdateCaptionAtPlayhead();
  EXPECT_FALSE(a->IsActive());
  EXPECT_TRUE(b->IsActive());
  EXPECT_EQ(area.left, 0);  // both captions are repainted
  EXPECT_EQ(area.right, 48);
  EXPECT_EQ(doc->FindCurrentCaption(0), b);
}

TEST_F(DocumentTest, AnEditWithoutTheCommandSinkChangesNothingAndSaysSo) {
  NewProject(2);
  CTElement* clip = AddClip(doc->GetTrack(1), kTestVideoId, Sec(0), Sec(2));
  // Delete works on the selection, so without this it would leave the clip alone for want of a
  // target and prove nothing.
  clip->SetSelected(1);
  doc->AddTrack(0);
  doc->Delete();
  // The count is the virtual track plus the two real ones: no track was added.
  EXPECT_EQ(doc->GetChildCount(), 3);
  EXPECT_EQ(doc->GetTrack(1)->GetChildCount(), 1);
  EXPECT_TRUE(m_app.Missed(u"TDocument: no command sink"));
}

TEST_F(DocumentTest, ClipsAndHandlesFollowTheViewersScale) {
  NewProject(1);
  CTElement* clip = AddClip(doc->GetTrack(1), kTestImageId, Sec(0), Sec(10));
  LayoutAll();
  EXPECT_EQ(clip->GetRect().right - clip->GetRect().left, 120);  // 12 pixels a second at step 25
  // The viewer shows another step than the timeline scale's current one: the model follows the view.
  const std::unique_ptr<CTimelineUnit> finer = CTimeline::CreateUnit(40);
  // The viewer borrows a raw pointer to the unit, so it is taken back at the end of the test,
  // before the unit is destroyed.
  viewer.unit = finer.get();
  LayoutAll();
  EXPECT_EQ(clip->GetRect().right - clip->GetRect().left, finer->TimeToPixels(Sec(10)));
  EXPECT_EQ(doc->ComputeTimelineWidth(viewer.view), finer->TimeToPixels(Sec(10)) + 90);
  viewer.unit = nullptr;
}

}  // namespace
