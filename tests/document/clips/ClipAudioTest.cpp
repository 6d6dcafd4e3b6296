/*
 * Covers the volume envelope of a clip: interpolation between its points, fades, the gain handed
 * to the engine and storage as JSON. Points hold a time in the media source and a percentage, so
 * moving a clip on the timeline leaves them alone. A fade rewrites points around the clip's
 * in-point or out-point, and the volume callback reads the resulting line. A video without sound
 * has no line at all.
 */
#include <json/json.h>

#include "AudioControlLine.h"
#include "ClipTestSupport.h"

namespace {

using AudioPointWant = std::pair<CTimeStamp, int>;

::testing::AssertionResult AudioPointsAre(const CAudioControlLine& line, const std::vector<AudioPointWant>& want) {
  // The sizes are compared first, so the loop can index both lists with the same counter. The
  // message names the first point that differs.
  CAudioControlPointList points;
  line.GetPoints(points);
  if (points.size() != want.size()) return ::testing::AssertionFailure() << points.size() << " points";
  for (size_t i = 0; i < points.size(); ++i) {
    if (!IsSameTimeStamp(points[i]->GetTime(), want[i].first) || points[i]->GetPercent() != want[i].second)
      return ::testing::AssertionFailure() << "point " << i << " is {" << points[i]->GetTime().seconds << ", "
                                           << points[i]->GetTime().frame << "} " << points[i]->GetPercent() << " %";
  }
  return ::testing::AssertionSuccess();
}

// The last argument 0 makes an ordinary point, which RemoveNonDefaultPoints drops.
CAudioControlPointHandle AudioPoint(CTimeStamp time, int percent) {
  return CAudioControlPointHandle(new CAudioControlPoint(time, percent, 0));
}

}  // namespace

TEST_F(ClipTest, EnvelopeVolumeBetweenAndAfterPoints) {
  CAudioControlLine line(nullptr);
  EXPECT_EQ(line.GetVolumeAt(Sec(7)), 100);  // a new line: the default point only
  EXPECT_EQ(line.HasSeveralPoints(), 0);
  line.AddPoint(AudioPoint(Sec(10), 0));
  // The line falls from 100 at 0 s to 0 at 10 s, so 5 s gives 50 and 2 s 15 frames, a quarter of
  // the way, gives 75. After the last point its value holds.
  EXPECT_EQ(line.GetVolumeAt(Sec(5)), 50);
  EXPECT_EQ(line.GetVolumeAt(Sec(2, 15)), 75);
  EXPECT_EQ(line.GetVolumeAt(Sec(12)), 0);
  EXPECT_EQ(line.IsTimeFree(Sec(10)), 0);
  EXPECT_EQ(line.IsTimeFree(CTimeStamp(10, 0, 25)), 1);  // exact fields, not seconds

  line.RemoveNonDefaultPoints();
  EXPECT_TRUE(AudioPointsAre(line, {{Sec(0), 100}}));
  CAudioControlLine empty(nullptr);
  // This removes the default point too; a line without points plays at full volume.
  empty.SetPoints({});
  EXPECT_EQ(empty.GetVolumeAt(Sec(1)), 100);

  Json::Value stored(Json::arrayValue);
  Json::Value entry(Json::objectValue);
  entry["percent"] = 40;
  // Times are stored as a frame count at 30 per second: 95 = 3 * 30 + 5, read back as 3 s 5
  // frames. Loading replaces the points, including the default one at 0 s.
  entry["timestamp"] = 95;
  entry["default"] = 0;
  stored.append(entry);
  line.LoadJson(stored);
  EXPECT_TRUE(AudioPointsAre(line, {{Sec(3, 5), 40}}));
  Json::Value saved;
  line.SaveJson(saved);
  EXPECT_EQ(saved, stored);
}

TEST_F(ClipTest, FadesOverThreeSecondsOfTheSource) {
  // Kind 0 fades in from the in-point and kind 1 fades out to the out-point. Sound outside the
  // clip keeps full volume: for an in-point of 5 s a point at 4 s 29 frames is raised from 40 to
  // 100, and after an out-point of 6 s one follows at 6 s 1 frame. The point at 4 s lies inside
  // the fade from 3 s to 6 s and is dropped. A fade that touches the start or end of the source
  // needs no such outer point.
  const struct {
    const char* what;
    int kind;
    CTimeStamp ib, ie;
    std::vector<AudioPointWant> before, after;
  } cases[] = {
      {"in from the source start", 0, Sec(0), Sec(6), {}, {{Sec(0), 0}, {Sec(3), 100}}},
      {"in, point before kept full", 0, Sec(5), Sec(9), {{Sec(4, 29), 40}},
       {{Sec(0), 100}, {Sec(4, 29), 100}, {Sec(5), 0}, {Sec(8), 100}}},
      {"out at the source end", 1, Sec(4), Sec(10), {}, {{Sec(0), 100}, {Sec(7), 100}, {Sec(10), 0}}},
      {"out inside the source", 1, Sec(0), Sec(6), {{Sec(4), 20}},
       {{Sec(0), 100}, {Sec(3), 100}, {Sec(6), 0}, {Sec(6, 1), 100}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The clip lies at 20 s on the timeline, yet the expected points are in source time, which
    // shows that its placement does not enter.
    auto* audio = static_cast<CTAudio*>(Clip(kAudio10, Sec(20), CTimeStamp::Add(Sec(20), CTimeStamp::Subtract(c.ie, c.ib)), c.ib, c.ie));
    for (const auto& p : c.before) audio->GetVolumeLine()->AddPoint(AudioPoint(p.first, p.second));
    audio->ApplyFade(c.kind);
    EXPECT_TRUE(AudioPointsAre(*audio->GetVolumeLine(), c.after));
    // Frees the place at 20 s for the clip of the next case.
    Remove(audio);
  }
}

TEST_F(ClipTest, GainFollowsTheEnvelope) {
  auto* audio = static_cast<CTAudio*>(Clip(kAudio10, Sec(0), Sec(6), Sec(0), Sec(6)));
  audio->ApplyFade(1);  // 100 % at 3 s down to 0 % at 6 s
  void* data = audio->GetVolumeCallbackData();
  const CTimeStamp middle = Sec(4, 15);
  // 4 s 15 frames is halfway through the fade from 3 s to 6 s, so 50 percent becomes a gain of
  // 0.5.
  EXPECT_FLOAT_EQ(CTAudioStream::AudioVolumeCallback(&middle, data), 0.5f);

  // Copies take the points; the points stay in media time when a clip moves.
  CTElementHandle copy = audio->Clone();
  copy->MoveTo(Sec(30));
  auto* copied = static_cast<CTAudio*>(copy.Get());
  // The copy now starts at 30 s, but the same source time still gives 50. The copy has a line of
  // its own, so later edits of one clip do not reach the other.
  EXPECT_EQ(copied->GetVolumeLine()->GetVolumeAt(middle), 50);
  EXPECT_NE(copied->GetVolumeLine(), audio->GetVolumeLine());

  Json::Value saved;
  audio->WriteAudioJson(saved);
  ASSERT_TRUE(saved["attributesAudioControlPoints"].isArray());
  auto* loaded = static_cast<CTAudio*>(Clip(kAudio10, Sec(10), Sec(16), Sec(0), Sec(6)));
  loaded->ReadAudioJson(saved);
  Json::Value again;
  loaded->WriteAudioJson(again);
  EXPECT_EQ(again["attributesAudioControlPoints"], saved["attributesAudioControlPoints"]);
  loaded->ReadAudioJson(Json::Value(Json::objectValue));  // null or missing: no points
  EXPECT_FALSE(loaded->GetVolumeLine()->HasSeveralPoints());
  EXPECT_FLOAT_EQ(loaded->GetVolumeAt(middle), 1.0f);
}

TEST_F(ClipTest, VideoWithoutSoundHasNoEnvelope) {
  auto* video = static_cast<CTVideo*>(Clip(kVideo10, Sec(0), Sec(4), Sec(0), Sec(4)));
  // The line pointer is null here, so code that edits a video's envelope must check it first.
  EXPECT_EQ(video->GetVolumeLine(), nullptr);
  video->ApplyFade(0);  // inert
  CTElementHandle copy = video->Clone();
  EXPECT_EQ(static_cast<CTVideo*>(copy.Get())->GetVolumeLine(), nullptr);
  EXPECT_EQ(static_cast<CTVideo*>(copy.Get())->HasAudio(), 0);
  Json::Value saved;
  video->WriteAudioJson(saved);
  EXPECT_EQ(saved["audioEnable"].asInt(), 0);
  EXPECT_TRUE(saved["attributesAudioControlPoints"].isNull());
}
