// Envelope and audio effect commands on small projects: each edit undoes to the state before and
// redoes to the state after (the dump holds every point), with the exact points checked; a clip
// whose sound cannot be edited ignores every step.
#include <functional>

#include "AudioCommands.h"
#include "CommandTestSupport.h"
#include "DocumentCommandSink.h"

namespace {

struct EnvelopePoint {
  int frames;
  int percent;
};

// Builds a point from a frame number and a percentage. A test that keeps the returned handle can
// later read the percentage of the very point it put on the line.
CAudioControlPointHandle EnvelopeTestPoint(int frames, int percent) {
  return CAudioControlPointHandle(new CAudioControlPoint(CTimeStamp::FromFrames(frames), percent, 0));
}

// Flattens the clip's volume line to (frame, percent) pairs in the order GetPoints gives them, so
// comparing two results checks the number and order of the points as well as their values.
std::vector<std::pair<int, int>> EnvelopeOf(const CTAudioStream& clip) {
  std::vector<std::pair<int, int>> out;
  CAudioControlPointList points;
  clip.GetVolumeLine()->GetPoints(points);
  for (const auto& p : points) out.emplace_back(CTimeStamp::ToFrames(p->GetTime()), p->GetPercent());
  return out;
}

class AudioCommandsTest : public CommandTest {
 protected:
  // Leaves a ten second clip whose line reads (0, 100), (60, 50), (150, 80): the first point comes
  // with the line, the other two are added here. The expected lists in the tests build on these
  // numbers.
  void SetUp() override {
    CommandTest::SetUp();
    NewProject(1);
    audio = static_cast<CTAudio*>(AddClip(doc->GetTrack(1), kTestAudioId, Sec(0), Sec(10)));
    line = audio->GetVolumeLine();
    ASSERT_NE(nullptr, line);
    second = EnvelopeTestPoint(60, 50);
    third = EnvelopeTestPoint(150, 80);
    line->AddPoint(second);
    line->AddPoint(third);
  }
  // Counts since observer.kinds was last cleared, so a test clears it just before the steps it
  // wants to measure.
  int AudioNotices() const {
    return static_cast<int>(std::count(observer.kinds.begin(), observer.kinds.end(), Notice::AudioLineChanged));
  }

  CTAudio* audio = nullptr;
  CAudioControlLine* line = nullptr;
  CAudioControlPointHandle second, third;
};

}  // namespace

TEST_F(AudioCommandsTest, EachEnvelopeEditUndoesAndRedoesExactly) {
  using Points = std::vector<std::pair<int, int>>;
  struct Case {
    const char* name;
    std::function<void()> edit;
    Points after;
  };
  // The lambdas capture only the fixture and read audio, line, second and third when they run,
  // after SetUp has replaced them for that case. In the fade cases the ramp is 90 frames long: a
  // fade in drops the point at 60, which lies inside it, and keeps the one at 150; a fade out runs
  // from 210 to the clip's end at 300.
  const std::vector<Case> cases{
      {"add a point", [this] { Factory()->AudioAddControlPoint(audio, EnvelopeTestPoint(90, 30)); },
       {{0, 100}, {60, 50}, {90, 30}, {150, 80}}},
      {"delete a point", [this] { Factory()->AudioDeleteControlPoint(audio, second); },
       {{0, 100}, {150, 80}}},
      {"remove all keeps the default point",
       [this] {
         CAudioControlPointList all;
         // The list handed over includes the default point at frame 0, which the command has to
         // leave in place.
         line->GetPoints(all);
         Factory()->AudioRemoveAllControlPoint(audio, all);
       },
       {{0, 100}}},
      {"a dragged point, moved past another",
       [this] {
         // The drag itself is played first, directly on the point. The command then gets the old
         // and new values, 60 to 200 frames and 50 to 10 percent, as the point no longer holds the
         // old ones.
         second->SetTime(CTimeStamp::FromFrames(200));
         second->SetPercent(10);
         CAudioControlPointList dragged;
         line->GetPoints(dragged);
         line->SetPoints(dragged);  // the drag keeps the points in time order
         Factory()->AudioUpdateControlPoint(audio, second, CTimeStamp::FromFrames(60),
                                              CTimeStamp::FromFrames(200), 50, 10);
       },
       {{0, 100}, {150, 80}, {200, 10}}},
      {"a dragged segment",
       [this] {
         second->SetPercent(20);
         third->SetPercent(40);
         Factory()->AudioUpdateControlLine(audio, second, third, 50, 80, 20, 40);
       },
       {{0, 100}, {60, 20}, {150, 40}}},
      {"fade in", [this] { Factory()->AudioEffectAdd(audio, 0); },
       {{0, 0}, {90, 100}, {150, 80}}},
      {"fade out", [this] { Factory()->AudioEffectAdd(audio, 1); },
       {{0, 100}, {60, 50}, {150, 80}, {210, 100}, {300, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The framework has already run SetUp once, so each case tears that project down before
    // building its own; the last one is left for the framework's TearDown.
    TearDown();
    SetUp();
    const Points before = EnvelopeOf(*audio);
    // The round trip must end with the edit applied: the next check expects the edited points, and
    // the single Undo after it takes them back.
    EXPECT_ROUND_TRIP(c.edit());
    EXPECT_EQ(EnvelopeOf(*audio), c.after);
    Undo()->Undo();
    EXPECT_EQ(EnvelopeOf(*audio), before);
    // Undoing back to the starting points still leaves the document marked as modified.
    EXPECT_EQ(1, doc->IsModified());
  }
}

TEST_F(AudioCommandsTest, FadeUndoRestoresAPointTheFadeRaisedToFullVolume) {
  // A point one frame before the in-point is kept by a fade in but set to 100 %.
  audio->SetInternalBegin(Sec(2));
  audio->SetInternalEnd(Sec(12));
  CAudioControlPointHandle held = EnvelopeTestPoint(59, 40);
  line->AddPoint(held);
  const auto before = EnvelopeOf(*audio);
  Factory()->AudioEffectAdd(audio, 0);
  const auto faded = EnvelopeOf(*audio);
  EXPECT_EQ(100, held->GetPercent());
  Undo()->Undo();
  EXPECT_EQ(EnvelopeOf(*audio), before);
  // The list alone would not show this: undo has to restore the percentage on the same point
  // object the test holds.
  EXPECT_EQ(40, held->GetPercent());
  Undo()->Redo();
  EXPECT_EQ(EnvelopeOf(*audio), faded);
}

TEST_F(AudioCommandsTest, AClipWhoseSoundCannotBeEditedIgnoresEveryStep) {
  struct Case {
    const char* name;
    std::function<CTAudioStream*()> clip;
  };
  const std::vector<Case> cases{
      {"locked audio clip",
       [this] {
         audio->SetLocked(1);
         return static_cast<CTAudioStream*>(audio);
       }},
      {"disabled audio clip",
       [this] {
         audio->SetEnabled(0);
         return static_cast<CTAudioStream*>(audio);
       }},
      {"video clip whose sound was separated",
       [this] {
         audio->SetLocked(1);
         auto* video = static_cast<CTVideo*>(AddClip(doc->GetTrack(1), kTestVideoId, Sec(20), Sec(25)));
         video->SetHasAudio(0);
         return static_cast<CTAudioStream*>(video);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    CTAudioStream* clip = c.clip();
    doc->MoveTo(CTimeStamp());
    const std::string before = Dump();
    doc->SetModified(0);
    observer.kinds.clear();
    CAudioControlPointList all;
    line->GetPoints(all);
    Factory()->AudioAddControlPoint(clip, EnvelopeTestPoint(30, 10));
    // The points come from the audio clip's line in every case, also when the target is the video
    // clip.
    Factory()->AudioDeleteControlPoint(clip, second);
    Factory()->AudioRemoveAllControlPoint(clip, all);
    Factory()->AudioEffectAdd(clip, 0);
    Factory()->AudioUpdateControlLine(clip, second, third, 50, 80, 1, 2);
    Factory()->AudioUpdateControlPoint(clip, second, Sec(2), Sec(2), 50, 1);
    EXPECT_EQ(Dump(), before);
    // One undo and one redo for each of the six commands above; neither direction may alter the
    // project.
    for (int i = 0; i < 6; ++i) Undo()->Undo();
    for (int i = 0; i < 6; ++i) Undo()->Redo();
    EXPECT_EQ(Dump(), before);
    EXPECT_TRUE(Undo()->CanUndo()) << "still recorded";
    // Only the first runs of the two update commands announce (their drag already happened).
    EXPECT_EQ(2, AudioNotices());
  }
}

TEST_F(AudioCommandsTest, DocumentOperationsReachTheCommands) {
  CDocumentCommandSink::Register(m_app);
  doc->AddControlPoint(audio, EnvelopeTestPoint(30, 70));
  doc->AddAudioEffect(audio, 1);
  EXPECT_EQ(EnvelopeOf(*audio), (std::vector<std::pair<int, int>>{{0, 100}, {30, 70}, {60, 50}, {150, 80}, {210, 100}, {300, 0}}));
  // The first Undo removes the fade's points at 210 and 300, the second the point at 30, so each
  // document call made one step of its own.
  Undo()->Undo();
  Undo()->Undo();
  EXPECT_EQ(EnvelopeOf(*audio), (std::vector<std::pair<int, int>>{{0, 100}, {60, 50}, {150, 80}}));
  m_app.Clear(AppEditCommandSink);
}
