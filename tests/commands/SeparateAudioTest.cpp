// Separating the sound of selected video clips: where the audio clips go, what is selected and
// flagged, and that undo and redo restore the whole project.
#include "CommandTestSupport.h"
#include "DocumentCommandSink.h"
#include "MediaFrameCache.h"

namespace {
// Adds the command sink to the base fixture. It is registered after the base set-up and cleared
// before the base tear-down, so it is there only while the base fixture is set up.
class SeparateAudioTest : public CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    CDocumentCommandSink::Register(m_app);
  }
  void TearDown() override {
    m_app.Clear(AppEditCommandSink);
    CommandTest::TearDown();
  }
  // The clip meets every condition for separation: it is a video, it has sound and it is selected.
  // Tests that want a clip passed over take one of these away again.
  CTVideo* AddVideoWithSound(int trackIndex, int begin, int end) {
    auto* video = static_cast<CTVideo*>(AddClip(doc->GetTrack(trackIndex), kTestVideoId, Sec(begin), Sec(end)));
    video->SetHasAudio(1);
    video->SetSelected(1);
    return video;
  }
  // Type and times of the clips of a track.
  std::vector<std::string> ClipsOf(int index) {
    // Only whole seconds are written, so a difference of a few frames does not show in this text.
    std::vector<std::string> out;
    for (const CTElementHandle& clip : doc->GetTrack(index)->GetChildren())
      out.push_back(CommandTestText(clip->GetTypeName()) + " " + std::to_string(clip->GetBegin().seconds) + "-" +
                    std::to_string(clip->GetEnd().seconds));
    return out;
  }
};
}  // namespace

TEST_F(SeparateAudioTest, SoundGoesAboveItsVideoOnAFreeTrackOrANewOne) {
  // The number in tracks leaves out child 0, while trackCountAfter includes it: one track, child 0
  // and a new track make 3.
  struct Case {
    const char* name;
    int tracks;
    int videoTrack;
    bool occupyAbove;
    int trackCountAfter;
    int audioTrack;  // where the audio clip lands
  };
  const Case cases[] = {
      {"video on the first real track: a new track above it", 1, 1, false, 3, 1},
      {"the track above is free there", 2, 2, false, 3, 1},
      {"the track above is occupied there: a new track between", 2, 2, true, 4, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The framework sets the fixture up only once for the whole test, so each case renews it by
    // hand to start with a fresh document and history.
    TearDown();
    SetUp();
    NewProject(c.tracks);
    // From 4 s to 6 s the image overlaps the video's 2 s to 8 s, so the sound has no room on this
    // track.
    if (c.occupyAbove) AddClip(doc->GetTrack(c.videoTrack - 1), kTestImageId, Sec(4), Sec(6));
    CTVideo* video = AddVideoWithSound(c.videoTrack, 2, 8);
    // The internal times differ from the outer ones, 1 s to 7 s against 2 s to 8 s, so that mixing
    // them up would fail the checks below.
    video->SetInternalBegin(Sec(1));
    video->SetInternalEnd(Sec(7));
    const std::string separated = EXPECT_ROUND_TRIP(doc->SeparateAudioFromVideo());
    ASSERT_EQ(c.trackCountAfter, doc->GetChildCount());
    CTTrack* target = doc->GetTrack(c.audioTrack);
    CTAudio* audio = nullptr;
    for (const CTElementHandle& clip : target->GetChildren())
      if (clip->IsType(u"AUDIO")) audio = static_cast<CTAudio*>(clip.Get());
    ASSERT_NE(nullptr, audio) << separated;
    EXPECT_TRUE(SameTime(audio->GetBegin(), Sec(2)));
    EXPECT_TRUE(SameTime(audio->GetEnd(), Sec(8)));
    EXPECT_TRUE(SameTime(audio->GetInternalBegin(), Sec(1)));
    EXPECT_TRUE(SameTime(audio->GetInternalEnd(), Sec(7)));
    EXPECT_EQ(video, audio->GetSeparatedSource().Get());
    EXPECT_EQ(1, audio->GetSeparatedFlag());
    EXPECT_EQ(0, video->HasAudio());
    Json::Value saved;
    video->WriteAudioJson(saved);
    EXPECT_EQ(0, saved["audioEnable"].asInt());
    EXPECT_EQ(1, audio->IsSelected());
    EXPECT_EQ(1, video->IsSelected());
    EXPECT_NE(audio->GetId(), video->GetId());
    // The round trip left the separation in place, so a single undo takes back the sound flag
    // together with any new track.
    Undo()->Undo();
    EXPECT_EQ(1, video->HasAudio());
    EXPECT_EQ(c.tracks + 1, doc->GetChildCount());
  }
}

TEST_F(SeparateAudioTest, OnlySelectedVideoClipsWithSoundAreSeparated) {
  NewProject(2);
  // Three clips that each miss one condition: no sound, not selected, not a video. Separation must
  // then leave no undo entry at all.
  CTVideo* muted = AddVideoWithSound(2, 0, 4);
  muted->SetHasAudio(0);
  CTVideo* unselected = AddVideoWithSound(2, 5, 9);
  unselected->SetSelected(0);
  AddClip(doc->GetTrack(2), kTestImageId, Sec(10), Sec(12))->SetSelected(1);
  doc->SeparateAudioFromVideo();
  EXPECT_FALSE(Undo()->CanUndo());
  AddVideoWithSound(2, 20, 24);
  AddVideoWithSound(1, 0, 3);
  doc->SeparateAudioFromVideo();
  // Track 1's sound gets a new track on top, track 2's goes to track 1 (free from 20 s to 24 s).
  ASSERT_EQ(4, doc->GetChildCount());
  EXPECT_EQ(std::vector<std::string>{"AUDIO 0-3"}, ClipsOf(1));
  // The new top track pushes the former track 1 to index 2, so its own video stands here beside
  // the sound that came up from the track below.
  EXPECT_EQ((std::vector<std::string>{"VIDEO 0-3", "AUDIO 20-24"}), ClipsOf(2));
}

TEST_F(SeparateAudioTest, SplitEndsTheAudioEditingOfUnselectedVideoClips) {
  NewProject(1);
  CTVideo* editing = AddVideoWithSound(1, 0, 4);
  editing->SetSelected(0);
  editing->SetAudioEditing(1);
  CTVideo* split = AddVideoWithSound(1, 5, 9);
  split->SetAudioEditing(1);
  CTElementList pieces;
  split->Split(Sec(7), pieces);
  Factory()->SplitElement({HandleOf(split)}, pieces);
  EXPECT_EQ(0, editing->IsAudioEditing());
  // Set again so that the 0 after the undo is the work of the undo and not left over from the
  // split.
  editing->SetAudioEditing(1);
  Undo()->Undo();
  EXPECT_EQ(0, editing->IsAudioEditing());
}

TEST_F(SeparateAudioTest, SelectingAnotherClipEndsTheAudioEditingOfTheOthers) {
  NewProject(1);
  CTVideo* editing = AddVideoWithSound(1, 0, 4);
  CTVideo* other = AddVideoWithSound(1, 5, 9);
  editing->SetAudioEditing(1);
  // Both clips were already selected by the helper, so the change checked below comes from the
  // SelectElementById call itself.
  other->SetAudioEditing(1);
  ASSERT_TRUE(doc->SelectElementById(other->GetId()));
  EXPECT_EQ(0, editing->IsAudioEditing());
  EXPECT_EQ(1, other->IsAudioEditing());  // the selected clip keeps it
}

namespace {
// Records the time of each request as a frame number and delivers no frames; at 30 frames a
// second, 2 s is recorded as 60.
struct CResizeTestFrameWorker : IFrameRequestWorker {
  void AddRequest(int32_t, const CTimeStamp& time, SIZE, int32_t, int32_t) override { times.push_back(time.ToFrames()); }
  void Stop() override {}
  std::vector<int> times;
};
}  // namespace

TEST_F(SeparateAudioTest, ResizingAVideoBeginAsksForTheFrameAtEachInPoint) {
  auto worker = std::make_unique<CResizeTestFrameWorker>();
  // Taken before the move, because the manager owns the worker afterwards and the unique_ptr here
  // is then empty.
  CResizeTestFrameWorker* requests = worker.get();
  doc->GetMediaInfoManager()->SetFrameRequestWorker(std::move(worker));
  doc->GetMediaInfoManager()->FindById(kTestVideoId)->SetState(CMediaInfo::StateReady);
  NewProject(1);
  CTElement* video = AddClip(doc->GetTrack(1), kTestVideoId, Sec(0), Sec(10));
  CTElement* image = AddClip(doc->GetTrack(1), kTestImageId, Sec(10), Sec(12));
  requests->times.clear();
  video->SetBegin(Sec(2));
  video->SetInternalBegin(Sec(2));
  // Drops whatever the set-up and the direct changes asked for, so that only requests made by the
  // command count.
  requests->times.clear();
  // The begin already stands at 2 s, and the command gets the old 0 s. Executing asks for frame
  // 60, undo for frame 0 and redo for frame 60 again.
  Factory()->ResizeElement(video, 1, Sec(0), Sec(0));
  Undo()->Undo();
  Undo()->Redo();
  EXPECT_EQ((std::vector<int>{60, 0, 60}), requests->times);
  requests->times.clear();
  Factory()->ResizeElement(video, 0, Sec(10), Sec(10));
  Factory()->ResizeElement(image, 1, Sec(10), Sec(0));
  EXPECT_TRUE(requests->times.empty()) << "an end edge or an image clip asks for nothing";
}
