/*
 * Looks at what a clip hands to other parts of the program: engine cells, the volume callback,
 * preview sizes, thumbnail and label rectangles, tool tips, project file attributes and the source
 * range seen in the viewer. Clips are built by the fixture from a media id, timeline times and
 * source times. Layout must run before rectangles are read, and again after a media item changes
 * state. The cell helper copies the values out, so that the checks need no live cell.
 */
#include <json/json.h>

#include "ClipTestSupport.h"
#include "QelVideoEngine.h"

namespace {

// Plain copies of a cell's values, which stay valid after the cell is released. A type of -1 means
// that the cell has no media part.
struct ClipCellResult {
  int type;
  CString path;
  CTimeStamp sourceStart, sourceDuration, start, duration;
  int id;
};

// Fills a new cell from the clip and reads it back. The media pointer is taken from the cell and
// used before Release, so nothing in the result points into it.
ClipCellResult ClipCellOf(CTElement* clip) {
  QELVE::QELVECell* cell = QELVE::CreateCell();
  clip->FillEngineCell(cell);
  ClipCellResult r{};
  QELVE::QELVECellMedia* media = cell->GetCellMedia();
  r.type = media ? media->GetMediaType() : -1;
  if (media) {
    r.path = media->GetFilePath();
    media->GetSourceStart(&r.sourceStart);
    media->GetSourceDuration(&r.sourceDuration);
  }
  cell->GetStart(&r.start);
  cell->GetDuration(&r.duration);
  r.id = cell->GetId();
  cell->Release();
  return r;
}

}  // namespace

TEST_F(ClipTest, EngineCellsCarryKindSourceRangeAndTimes) {
  const struct {
    int mediaId;
    int type;
    const char16_t* path;
  } cases[] = {{kWideImage, 5, u"/media/wide.png"}, {kAudio10, 3, u"/media/long.wav"}, {kVideo10, 2, u"/media/long.mp4"}};
  for (const auto& c : cases) {
    // The timeline begin of 4 s and the source begin of 1 s differ, so a mix-up of the two would
    // show. Both durations are differences, 7 s - 4 s and 4 s - 1 s.
    CTMedia* clip = Clip(c.mediaId, Sec(4), Sec(7), Sec(1), Sec(4));
    const ClipCellResult r = ClipCellOf(clip);
    EXPECT_EQ(r.type, c.type);
    EXPECT_EQ(r.path, CString(c.path));
    EXPECT_TRUE(SameTime(r.sourceStart, Sec(1)));
    EXPECT_TRUE(SameTime(r.sourceDuration, Sec(3)));
    EXPECT_TRUE(SameTime(r.start, Sec(4)));
    EXPECT_TRUE(SameTime(r.duration, Sec(3)));
    EXPECT_EQ(r.id, clip->GetId());
  }
  // The video item of these tests has no sound: no audio flag, no audio editing.
  auto* video = static_cast<CTVideo*>(Clip(kVideo10, Sec(8), Sec(9), Sec(0), Sec(1)));
  EXPECT_EQ(video->HasAudio(), 0);
  EXPECT_EQ(video->HasEditableAudio(), 0);
}

TEST_F(ClipTest, VolumeCallbackOutlivesTheClip) {
  auto* audio = static_cast<CTAudio*>(Clip(kAudio10, Sec(0), Sec(4), Sec(0), Sec(4)));
  void* data = audio->GetVolumeCallbackData();
  ASSERT_NE(data, nullptr);
  const CTimeStamp at = Sec(1);
  EXPECT_FLOAT_EQ(CTAudioStream::AudioVolumeCallback(&at, data), 1.0f);
  // Null data also gives full gain, so the callback can run without a clip.
  EXPECT_FLOAT_EQ(CTAudioStream::AudioVolumeCallback(&at, nullptr), 1.0f);
  // The engine may still hold the data word after the clip is gone: it finds no clip.
  Remove(audio);
  EXPECT_FLOAT_EQ(CTAudioStream::AudioVolumeCallback(&at, data), 1.0f);
}

TEST_F(ClipTest, AudioEffectsNeedThreeSeconds) {
  CTMedia* shortClip = Clip(kAudio10, Sec(0), Sec(2), Sec(0), Sec(2));
  // The limit includes 3 s itself: a clip of exactly that length is accepted until it is locked.
  CTMedia* exact = Clip(kAudio10, Sec(3), Sec(6), Sec(0), Sec(3));
  EXPECT_EQ(shortClip->CanAcceptAudioEffect(), 0);
  EXPECT_EQ(exact->CanAcceptAudioEffect(), 1);
  exact->SetLocked(1);
  EXPECT_EQ(exact->CanAcceptAudioEffect(), 0);
}

TEST_F(ClipTest, SeparatedSourceIsNotReachedAfterItsRemoval) {
  auto* video = static_cast<CTVideo*>(Clip(kVideo10, Sec(0), Sec(4), Sec(0), Sec(4)));
  auto* audio = static_cast<CTAudio*>(Clip(kAudio10, Sec(5), Sec(9), Sec(0), Sec(4)));
  audio->SetSeparatedFrom(video);
  EXPECT_EQ(audio->GetSeparatedFlag(), 1);
  EXPECT_EQ(audio->GetSeparatedSource().Get(), video);
  Remove(video);
  // The link to the video does not keep it reachable: after its removal the lookup returns an
  // empty handle, which callers must test for.
  EXPECT_TRUE(audio->GetSeparatedSource().IsEmpty());
  // A copy is not separated.
  EXPECT_EQ(static_cast<CTAudio*>(audio->Clone().Get())->GetSeparatedFlag(), 0);
}

TEST_F(ClipTest, SizesAndPreviewLimit) {
  // The longer side is limited to 1920 and the other follows in proportion: 3840 x 1080 is halved
  // to 1920 x 540. A size already at the limit is left as it is.
  EXPECT_EQ(CTImage::FitPreviewSize(SIZE{3840, 1080}).cx, 1920);
  EXPECT_EQ(CTImage::FitPreviewSize(SIZE{3840, 1080}).cy, 540);
  EXPECT_EQ(CTImage::FitPreviewSize(SIZE{1920, 1920}).cx, 1920);
  EXPECT_EQ(CTImage::FitPreviewSize(SIZE{1080, 3840}).cy, 1920);
  SIZE size{};
  Clip(kWideImage, Sec(0), Sec(1), Sec(0), Sec(1))->GetDisplayPreviewSize(size);
  EXPECT_EQ(size.cx, 1920);
  EXPECT_EQ(size.cy, 540);
  CTMedia* video = Clip(kVideo10, Sec(2), Sec(3), Sec(0), Sec(1));
  video->GetDisplaySize(size);
  EXPECT_EQ(size.cx, 640);  // not turned
  EXPECT_EQ(size.cy, 360);
  EXPECT_EQ(video->GetRotation(), 0);
  // Width and height change places for quarter turns to either side, so -90 counts like 270. Half
  // and full turns and an odd angle such as 45 leave them.
  const struct {
    int rotation;
    bool sideways;
  } turns[] = {{0, false}, {90, true}, {180, false}, {270, true}, {45, false}, {-90, true}, {360, false}};
  for (const auto& t : turns) EXPECT_EQ(CTVideo::TurnsSideways(t.rotation), t.sideways) << t.rotation;
}

TEST_F(ClipTest, ThumbnailOnlyForAReadyItem) {
  CTMedia* video = Clip(kVideo10, Sec(0), Sec(10), Sec(0), Sec(10));
  LayoutAll();
  RECT thumb = video->GetThumbnailRect();
  // Until the media item is ready there is no thumbnail, and the label starts 10 pixels from the
  // clip's left edge instead of from the thumbnail's right one.
  EXPECT_TRUE(IsRectEmpty(&thumb) != 0);
  const RECT clip = video->GetRect();
  EXPECT_EQ(video->GetLabelRect().left, clip.left + 10);

  video->GetMediaInfo()->SetState(CMediaInfo::StateReady);
  LayoutAll();
  thumb = video->GetThumbnailRect();
  // 43 pixels of height in a 16:9 box of 76: the 160 x 90 picture is scaled by 76 / 160.
  EXPECT_EQ(thumb.left, clip.left + 6);
  EXPECT_EQ(thumb.right - thumb.left, 76);
  // 90 * 76 / 160 = 42.75, cut down to 42. The rest of the clip's height is shared above and below
  // the picture.
  EXPECT_EQ(thumb.bottom - thumb.top, 42);
  EXPECT_EQ(thumb.top, clip.top + (clip.bottom - clip.top - 42) / 2);
  EXPECT_EQ(video->GetLabelRect().left, thumb.right + 10);
}

TEST_F(ClipTest, ToolTipReadsNameStartDurationAndType) {
  CTMedia* clip = Clip(kVideo10, Sec(61, 15), Sec(64), Sec(0), Sec(3));
  // The duration is taken from the timeline, 64 s - 61 s 15 frames, and not from the 3 s source
  // range.
  EXPECT_EQ(clip->GetToolTipText(),
            CString(u"Name:\t long.mp4\nStart time:\t 0:01:01;15\nDuration:\t 0:00:02;15\nMedia type:\t VIDEO"));
}

TEST_F(ClipTest, ProjectFileAttributes) {
  auto* video = static_cast<CTVideo*>(Clip(kVideo10, Sec(0), Sec(4), Sec(0), Sec(4)));
  Json::Value full, exported;
  video->WriteMediaFileJson(full, 0);
  // The second argument 1 selects the form for export, which stores the bare file name instead of
  // the full path.
  video->WriteMediaFileJson(exported, 1);
  EXPECT_EQ(full["attributesMediaFile"]["filename"].asString(), "/media/long.mp4");
  EXPECT_EQ(exported["attributesMediaFile"]["filename"].asString(), "long.mp4");
  EXPECT_TRUE(exported["attributesMediaFile"]["size"].isUInt64());
  EXPECT_TRUE(exported["attributesMediaFile"].isMember("lastmodification"));

  Json::Value audio;
  video->SetHasAudio(1);
  video->WriteAudioJson(audio);
  EXPECT_EQ(audio["audioEnable"].asInt(), 1);
  // Switching the sound on does not create envelope points, so this key stays null.
  EXPECT_TRUE(audio["attributesAudioControlPoints"].isNull());
  // An entry without the key, or with it null, plays no sound.
  video->ReadAudioJson(Json::Value(Json::objectValue));
  EXPECT_EQ(video->HasAudio(), 0);
  Json::Value on(Json::objectValue);
  // A value other than 0 or 1 is accepted and reads back as 1.
  on["audioEnable"] = 2;
  video->ReadAudioJson(on);
  EXPECT_EQ(video->HasAudio(), 1);

  auto* sound = static_cast<CTAudio*>(Clip(kAudio10, Sec(5), Sec(9), Sec(0), Sec(4)));
  sound->SetSeparatedFlag(1);
  Json::Value soundJson;
  sound->WriteAudioJson(soundJson);
  // The key belongs to the project format and is matched by its exact spelling.
  EXPECT_EQ(soundJson["seperatedFlag"].asInt(), 1);
}

TEST_F(ClipTest, VisibleSourceRangeOfTheViewerWindow) {
  LayoutAll();
  CTimeStamp windowEnd;
  // Turns the width of the view into a time, so the test holds for whatever size and scale the
  // fixture sets up.
  CTimeline::GetInstance()->GetCurrentUnit()->PixelsToTime(windowEnd, viewer.view.right - viewer.view.left, 0);
  CTimeStamp from, to;
  CTMedia* after = Clip(kAudio10, CTimeStamp::Add(windowEnd, Sec(1)), CTimeStamp::Add(windowEnd, Sec(3)), Sec(0), Sec(2));
  // The clip begins 1 s after the window ends, so the call returns 0 and the two times are not to
  // be used.
  EXPECT_EQ(after->GetVisibleSourceRange(from, to), 0);
  CTMedia* covering = Clip(kVideo10, Sec(0), CTimeStamp::Add(windowEnd, Sec(5)), Sec(2), CTimeStamp::Add(windowEnd, Sec(7)));
  ASSERT_EQ(covering->GetVisibleSourceRange(from, to), 1);
  EXPECT_TRUE(SameTime(from, Sec(2)));
  // The visible part runs from 0 s to the window's end. Shifted by the in-point of 2 s, it becomes
  // the source range 2 s to 2 s + windowEnd.
  EXPECT_TRUE(SameTime(to, CTimeStamp::Add(Sec(2), windowEnd)));
}
