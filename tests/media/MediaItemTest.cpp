// Media items: names and types, probing and validation on engine-made files, JSON form, info texts.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <memory>

#include "AudioInfo.h"
#include "Dib.h"
#include "MediaFrameCache.h"
#include "MediaInfoManager.h"
#include "MediaTestFiles.h"
#include "MediaItemLook.h"
#include "SkinTables.h"
#include "TextHelpers.h"
#include "TimeStamp.h"
#include "DpiScale.h"
#include "support/TestAppContext.h"
#include "Timeline.h"
#include "TimelineUnit.h"
#include "VideoInfo.h"
#include "support/TestCanvas.h"

using namespace mediatest;

namespace {

// One path with the results expected from it. The name keeps its case, while the extension is
// upper case and has no dot; a name without a dot is returned whole as its own extension.
struct ItemNameCase {
  const char16_t* path;
  const char16_t* name;
  const char16_t* extension;
  int type;
};

// Stands in for the frame cache and records what the item hands over. Each PutFrame adds one key
// and one frame, so the same index in both lists belongs to the same call. No lock guards the
// lists.
class CountingFrameCache : public IMediaFrameCache {
 public:
  bool PutFrame(uint64_t key, const CDIBHandle& frame) override {
    keys.push_back(key);
    frames.push_back(frame);
    return true;
  }
  void SetFrameSize(SIZE size, bool clear) override {
    frameSize = size;
    cleared = clear;
  }
  std::vector<uint64_t> keys;
  std::vector<CDIBHandle> frames;
  SIZE frameSize{};
  bool cleared = true;
};

// Grey level of the thumbnail pixel at (x, y counted from the top).
int ItemGrey(const CDIBHandle& dib, int x, int y) {
  // The mean of the three channels evens out small colour shifts from video coding, so callers
  // compare one number with the painted level. The division drops the remainder.
  RGBQUAD c = dib->GetPixelColor(x, y);
  return (c.rgbBlue + c.rgbGreen + c.rgbRed) / 3;
}

}  // namespace

TEST(MediaItemTest, NameExtensionAndTypeFromThePath) {
  const ItemNameCase cases[] = {
      {u"/media/clips/Holiday.Mp4", u"Holiday.Mp4", u"MP4", CMediaInfo::TypeVideo},
      {u"C:\\Music\\song.M4A", u"song.M4A", u"M4A", CMediaInfo::TypeAudio},
      {u"photo.jpeg", u"photo.jpeg", u"JPEG", CMediaInfo::TypeImage},
      {u"/notes/readme.txt", u"readme.txt", u"TXT", CMediaInfo::TypeNone},
      {u"/media/README", u"README", u"README", CMediaInfo::TypeNone},
      {u"/media.d/clip", u"clip", u"CLIP", CMediaInfo::TypeNone},
      {u"/a/b.WaV", u"b.WaV", u"WAV", CMediaInfo::TypeAudio},
      {u"/a/b.m2ts", u"b.m2ts", u"M2TS", CMediaInfo::TypeVideo},
  };
  for (const ItemNameCase& c : cases) {
    // An audio item is built for every path, even the video and text ones, because name and
    // extension come from the path alone. The type is asked of the manager separately. None of
    // these files is opened, so the id stays -1 and the state stays new.
    CAudioInfo item{CString(c.path)};
    EXPECT_EQ(item.GetFileName(), CString(c.name));
    EXPECT_EQ(item.GetExtension(), CString(c.extension));
    EXPECT_EQ(CMediaInfoManager::GetMediaType(CString(c.path)), c.type);
    EXPECT_EQ(item.GetMediaId(), -1);
    EXPECT_EQ(item.GetState(), CMediaInfo::StateNew);
  }
}

TEST(MediaItemTest, DurationIsSavedAsFramesAtThirty) {
  // The product with 30 is cut, not rounded: 2.5 s gives 75 frames, and 0.999 s gives 29.97 and so
  // 29.
  EXPECT_EQ(CMediaInfo::DurationToFrames(2.5), 75);
  EXPECT_EQ(CMediaInfo::DurationToFrames(0.999), 29);
  EXPECT_EQ(CMediaInfo::DurationToFrames(0.0), 0);
  EXPECT_EQ(CMediaInfo::DurationToFrames(61.0), 1830);
  // Declared lengths that are not numbers or do not fit stay within the frame count's range.
  EXPECT_EQ(CMediaInfo::DurationToFrames(-3.0), 0);
  EXPECT_EQ(CMediaInfo::DurationToFrames(std::nan("")), 0);
  // Only the sign is checked for lengths that do not fit, so the upper limit itself may change
  // without breaking this test.
  EXPECT_GT(CMediaInfo::DurationToFrames(1e300), 0);
  EXPECT_GT(CMediaInfo::DurationToFrames(HUGE_VAL), 0);
}

TEST(MediaItemTest, ValidateWithoutRefreshRunsOnce) {
  CAudioInfo item(Wide(ToneWav()));
  // The qualified call bypasses the audio override and runs the base step alone. That step returns
  // true and leaves the item in the validating state; reaching ready is the override's work.
  EXPECT_TRUE(item.CMediaInfo::Validate(0));
  EXPECT_EQ(item.GetState(), CMediaInfo::StateValidating);
  // With the checked flag set, the next call must return false before it touches the state.
  // Otherwise the ready state set below would fall back to validating.
  item.SetCheckedFlag(1);
  item.SetState(CMediaInfo::StateReady);
  EXPECT_FALSE(item.CMediaInfo::Validate(0));
  EXPECT_EQ(item.GetState(), CMediaInfo::StateReady);
}

TEST(MediaItemTest, ProbeFailuresEndInAFailedState) {
  std::string folder = Folder() + "/a-folder.mp4", pipe = Folder() + "/a-pipe.wav";
  mkdir(folder.c_str(), 0700);
  mkfifo(pipe.c_str(), 0600);  // opening it for reading would wait for a writer
  // One unusable input, the item class that opens it and the state it must end in. The RIFF row
  // passes its length of 20 explicitly, since the bytes end in zeros that a plain C string would
  // drop. Its header declares a size of nearly 2 GiB and a 16-byte format chunk, but the file ends
  // before that chunk's data.
  struct FailCase {
    std::string path;
    bool video;
    int state;
  } cases[] = {
      {Folder() + "/absent.mp4", true, CMediaInfo::StateMissing},
      {folder, true, CMediaInfo::StateUnreadable},
      {pipe, false, CMediaInfo::StateUnreadable},
      {WriteFile("empty.mp4", ""), true, CMediaInfo::StateUnsupported},
      {WriteFile("empty.wav", ""), false, CMediaInfo::StateUnsupported},
      {WriteFile("letter.mp4", std::string(5000, 'x')), true, CMediaInfo::StateUnsupported},
      {WriteFile("letter.mp3", "Dear reader,\nthis is not a sound.\n"), false, CMediaInfo::StateUnsupported},
      {WriteFile("riff.wav", std::string("RIFF\xff\xff\xff\x7fWAVEfmt \x10\0\0\0", 20)), false,
       CMediaInfo::StateUnsupported},
      {VideoOnly(), false, CMediaInfo::StateUnsupported},  // a video without sound, as an audio item
  };
  for (const FailCase& c : cases) {
    // Adds the path to failure messages, as all rows share the same checks.
    SCOPED_TRACE(c.path);
    std::unique_ptr<CMediaInfo> item;
    if (c.video)
      item = std::make_unique<CVideoInfo>(Wide(c.path));
    else
      item = std::make_unique<CAudioInfo>(Wide(c.path));
    EXPECT_FALSE(item->Probe());
    EXPECT_EQ(item->GetState(), c.state);
    // A failed probe sets the checked flag itself, so neither a second probe nor a later
    // Validate(0) opens the file again.
    EXPECT_EQ(item->GetCheckedFlag(), 1);
    EXPECT_FALSE(item->Probe());  // a checked item is left alone
  }
}

TEST(MediaItemTest, CutShortVideoFails) {
  // A fixture that could not be made returns an empty path. Stopping here keeps that from looking
  // like a fault of the item.
  ASSERT_FALSE(TruncatedVideo().empty());
  CVideoInfo item(Wide(TruncatedVideo()));
  EXPECT_FALSE(item.Probe());
  EXPECT_EQ(item.GetState(), CMediaInfo::StateUnsupported);
  EXPECT_EQ(item.GetCheckedFlag(), 1);
  // Refused because the failed probe has already set the checked flag.
  EXPECT_FALSE(item.Validate(0));
}

TEST(MediaItemTest, AudioItemProbesValidatesAndDecodesTheTone) {
  ASSERT_FALSE(ToneWav().empty());
  // The point count depends on the screen scale, so the DPI is fixed before the probe computes it:
  // 1 s is 30 frames, and 30 x 11 pixels gives 330 points.
  CDpiScale::OverrideDpi(96, 96);
  CAudioInfo item(Wide(ToneWav()));
  ASSERT_TRUE(item.Probe());
  // A good probe leaves the flag at 0, unlike a failed one. Validate(0) needs that to do its work,
  // and sets the flag afterwards.
  EXPECT_EQ(item.GetCheckedFlag(), 0);
  EXPECT_NEAR(item.GetDuration(), 1.0, 0.01);
  EXPECT_EQ(item.GetSampleRate(), 44100);
  EXPECT_EQ(item.GetChannels(), 1);
  EXPECT_FALSE(item.GetCodecName().IsEmpty());
  // One point a pixel at the last zoom step: 11 pixels a frame at 96 dpi.
  EXPECT_EQ(item.GetPointCount(), 330);
  // One second of mono 16-bit sound at 44100 Hz is 88200 bytes before the header.
  EXPECT_GT(item.GetFileSize(), 88000u);
  EXPECT_EQ(item.GetWidth(), 0);

  EXPECT_TRUE(item.Validate(0));
  EXPECT_EQ(item.GetState(), CMediaInfo::StateReady);
  EXPECT_TRUE(item.IsReady());
  EXPECT_EQ(item.GetCheckedFlag(), 1);

  // The waveform is a separate step after validation: it is still idle on a ready item and becomes
  // done only through DecodeWaveform.
  EXPECT_TRUE(item.IsWaveformIdle());
  item.DecodeWaveform(nullptr);
  EXPECT_TRUE(item.IsWaveformDone());
  std::vector<uint32_t> levels;
  item.GetPeaks(levels, 0);
  // Each point covers about 134 samples (44100 / 330), more than the 100 samples of one 440 Hz
  // period. Every full span therefore contains a crest, which at amplitude 0.5 is 50 on the scale
  // of 100. The first and last points are left out of the level check.
  ASSERT_EQ(levels.size(), 330u);
  // A sine at half of full scale peaks at half of the level scale in every span.
  for (size_t i = 1; i + 1 < levels.size(); ++i)
    EXPECT_NEAR(double(levels[i]), 50.0, 4.0) << i;
  EXPECT_EQ(item.GetPeakScale(), 100);

  item.DecodeWaveform(nullptr);  // done once: nothing more
  std::vector<uint32_t> again;
  item.GetPeaks(again, 0);
  EXPECT_EQ(again, levels);
  std::vector<uint32_t> tail;
  // The second argument is the first point wanted. A start at the count (330) or past it (1000)
  // yields nothing, while 328 yields the two points 328 and 329.
  item.GetPeaks(tail, 330);
  item.GetPeaks(tail, 1000);
  EXPECT_TRUE(tail.empty());
  item.GetPeaks(tail, 328);
  EXPECT_EQ(tail.size(), 2u);
}

TEST(MediaItemTest, PointCountUsesTheTimelineScale) {
  CDpiScale::OverrideDpi(96, 96);
  // Drops a timeline left by an earlier test, so that the zoom table is built with the DPI set
  // above.
  CTimeline::ReleaseInstance();
  CTimeline::GetInstance()->BuildZoomTable();
  CTimeline::GetInstance()->SetZoomLevel(3);  // the zoom shown does not matter
  CAudioInfo item(u"/x/long.wav");
  item.UpdatePointCount(90.5);
  // 90.5 s enters as 90 seconds and 15 frames at the last zoom step.
  CTimelineUnit* last = CTimeline::GetInstance()->GetZoomLimitUnit(FALSE);
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(item.GetPointCount(), int32_t(last->TimeToPixels(CTimeStamp(90, 15, 30))));
  // Guards the check before it: if the 15 frames made no difference in pixels, that check would
  // also pass for code that dropped the half second.
  EXPECT_NE(last->TimeToPixels(CTimeStamp(90, 15, 30)), last->TimeToPixels(CTimeStamp(90, 0, 30)));
  item.UpdatePointCount(-1);
  EXPECT_EQ(item.GetPointCount(), 0);
  item.UpdatePointCount(1e12);  // a declared length far beyond any file: bounded
  // A huge length must be limited and still give a usable count, here at most 4194304 points;
  // neither zero nor a negative overflow passes.
  EXPECT_GT(item.GetPointCount(), 0);
  EXPECT_LE(item.GetPointCount(), 1 << 22);
  // The timeline is shared by the whole process, so zoom level 3 must not reach the next test.
  CTimeline::ReleaseInstance();
}

TEST(MediaItemTest, VanishedFileIsMissingWithItsText) {
  std::string path = CopyFile(ToneWav(), "vanishing.wav");
  CAudioInfo audio(Wide(path));
  // The probe has to succeed first. A failed one would set the checked flag, and Validate would
  // then return false without looking for the file.
  ASSERT_TRUE(audio.Probe());
  std::string videoPath = CopyFile(VideoOnly(), "vanishing.mp4");
  CVideoInfo video(Wide(videoPath));
  ASSERT_TRUE(video.Probe());
  // An unlinked file stays readable through a handle that is still open. Closing both items makes
  // Validate go back to the path, where nothing is left.
  audio.CloseFile();
  video.CloseFile();
  unlink(path.c_str());
  unlink(videoPath.c_str());
  EXPECT_FALSE(audio.Validate(0));
  EXPECT_FALSE(video.Validate(0));
  // The casts give both list elements one type; the braces could not deduce it from two different
  // pointer types.
  for (CMediaInfo* item : {static_cast<CMediaInfo*>(&audio), static_cast<CMediaInfo*>(&video)}) {
    EXPECT_EQ(item->GetState(), CMediaInfo::StateMissing);
    EXPECT_EQ(item->GetCheckedFlag(), 1);
    EXPECT_EQ(item->GetInfoText(), CString(u"Name:  ") + item->GetFileName() + u"\nFile not found.");
  }
  // This item was never probed and goes straight to Validate with 1, which must find the loss by
  // itself and end in the same state and flag.
  CAudioInfo refreshed(Wide(path));
  EXPECT_FALSE(refreshed.Validate(1));
  EXPECT_EQ(refreshed.GetState(), CMediaInfo::StateMissing);
  EXPECT_EQ(refreshed.GetCheckedFlag(), 1);
}

TEST(MediaItemTest, VideoWithAudioHasALinkedAudioItem) {
  ASSERT_FALSE(VideoWithAudio().empty());
  auto ids = std::make_shared<CMediaIdSource>();
  // The linked audio item takes the next number from this source, so a last id of 6 makes it 7.
  // The source has to be set before Probe, which creates that item.
  ids->lastMediaId = 6;
  CVideoInfo item(Wide(VideoWithAudio()));
  item.SetIdSource(ids);
  ASSERT_TRUE(item.Probe());
  EXPECT_EQ(item.GetWidth(), kVideoWidth);
  EXPECT_EQ(item.GetHeight(), kVideoHeight);
  EXPECT_NEAR(item.GetFrameRate(), 30.0, 0.01);
  EXPECT_FALSE(item.GetCodecName().IsEmpty());
  // Holding a reference keeps the first linked item alive through the second probe. A replacement
  // could then not reuse its address, so the pointer comparison below is reliable.
  CRefHandle<CAudioInfo> audio = item.GetAudioInfo();
  ASSERT_TRUE(audio);
  EXPECT_EQ(audio->GetMediaId(), 7);
  EXPECT_EQ(item.GetAudioSampleRate(), 48000);
  EXPECT_GE(item.GetAudioChannels(), 1);
  EXPECT_FALSE(item.GetAudioCodecName().IsEmpty());
  // A second probe (a refresh) keeps the one linked item that clips hold.
  item.SetCheckedFlag(0);
  item.CloseFile();
  ASSERT_TRUE(item.Probe());
  EXPECT_EQ(item.GetAudioInfo().Get(), audio.Get());
  ASSERT_TRUE(item.Validate(0));
  // Validating the video also carries its linked audio item to ready; nobody validates that one
  // directly.
  EXPECT_EQ(audio->GetState(), CMediaInfo::StateReady);
}

TEST(MediaItemTest, VideoThumbnailIsTheFirstFrameInTheCache) {
  ASSERT_FALSE(VideoOnly().empty());
  auto ids = std::make_shared<CMediaIdSource>();
  auto cache = std::make_shared<CountingFrameCache>();
  ids->frameCache = cache;
  CVideoInfo item(Wide(VideoOnly()));
  item.SetIdSource(ids);
  // The media id is part of the frame cache key, so it is set before Validate stores the
  // thumbnail. The key expected below combines id 3 with time zero.
  item.SetMediaId(3);
  ASSERT_TRUE(item.Probe());
  EXPECT_FALSE(item.GetAudioInfo());
  EXPECT_EQ(item.GetAudioSampleRate(), 0);
  EXPECT_EQ(item.GetAudioChannels(), 0);
  EXPECT_TRUE(item.GetAudioCodecName().IsEmpty());
  ASSERT_TRUE(item.Validate(0));
  EXPECT_EQ(item.GetState(), CMediaInfo::StateReady);
  EXPECT_EQ(item.GetRotation(), 0);
  // Smaller than the 120 x 90 box: kept at its size.
  ASSERT_EQ(item.GetThumbnailWidth(), kVideoWidth);
  ASSERT_EQ(item.GetThumbnailHeight(), kVideoHeight);
  EXPECT_NE(item.GetThumbnail(), nullptr);
  const CDIBHandle& thumbnail = item.GetThumbnailDIB();
  // The samples lie at columns 16 and 48 of 64, in the middle of each half and well away from the
  // edge at 32, where coding blurs the two levels.
  EXPECT_NEAR(ItemGrey(thumbnail, kVideoWidth / 4, kVideoHeight / 2), kDarkLevel, 8);
  EXPECT_NEAR(ItemGrey(thumbnail, 3 * kVideoWidth / 4, kVideoHeight / 2), kLightLevel, 8);
  // Exactly one frame may be stored, and it must equal the item's own thumbnail.
  ASSERT_EQ(cache->keys.size(), 1u);
  EXPECT_EQ(cache->keys[0], MakeFrameCacheKey(3, CTimeStamp(0, 0, 30)));
  EXPECT_EQ(cache->frames[0], thumbnail);
  EXPECT_EQ(item.GetInfoText(), CString(u"Name:\t ") + item.GetFileName() + u"\nFie Size:\t " +
                                    FormatFileSize(item.GetFileSize(), false) + u"\nDuration:\t 0:00:01;00" +
                                    u"\nDimensions:\t 64x48");
}

TEST(MediaItemTest, RotatedVideoThumbnailStandsUpright) {
  ASSERT_FALSE(RotatedVideo().empty());
  CVideoInfo item(Wide(RotatedVideo()));
  ASSERT_TRUE(item.Probe());
  ASSERT_TRUE(item.Validate(0));
  // Both directions are accepted, since the sense in which the angle is reported is not what this
  // test is about.
  EXPECT_TRUE(item.GetRotation() == 90 || item.GetRotation() == 270) << item.GetRotation();
  EXPECT_EQ(item.GetWidth(), kVideoWidth);  // as the engine reports it
  EXPECT_EQ(item.GetHeight(), kVideoHeight);
  // Turned a quarter and fitted into the box again: touches its height.
  EXPECT_EQ(item.GetThumbnailHeight(), 90);
  // The 64 x 48 frame turned is 48 x 64. Fitting it to height 90 scales by 90 / 64 = 1.40625, and
  // 48 x 1.40625 = 67.5 becomes 68.
  EXPECT_EQ(item.GetThumbnailWidth(), 68);
  const CDIBHandle& thumbnail = item.GetThumbnailDIB();
  // The halves now lie above each other and meet at row 45. Which one is on top depends on the
  // direction of the turn, so the darker and the lighter sample are compared instead of top and
  // bottom.
  int top = ItemGrey(thumbnail, 34, 20), bottom = ItemGrey(thumbnail, 34, 70);
  EXPECT_NEAR(std::min(top, bottom), kDarkLevel, 10);
  EXPECT_NEAR(std::max(top, bottom), kLightLevel, 10);
}

TEST(MediaItemTest, RotationOffTheRightAnglesKeepsTheThumbnail) {
  ASSERT_FALSE(SkewedVideo().empty());
  CVideoInfo item(Wide(SkewedVideo()));
  ASSERT_TRUE(item.Probe());
  ASSERT_TRUE(item.Validate(0));
  EXPECT_TRUE(item.GetRotation() == 45 || item.GetRotation() == 315) << item.GetRotation();
  // An angle between the quarter turns changes neither size nor content: the dark half is still on
  // the left.
  EXPECT_EQ(item.GetThumbnailWidth(), kVideoWidth);
  EXPECT_EQ(item.GetThumbnailHeight(), kVideoHeight);
  EXPECT_NEAR(ItemGrey(item.GetThumbnailDIB(), kVideoWidth / 4, kVideoHeight / 2), kDarkLevel, 8);
}

TEST(MediaItemTest, JsonFormAndItsConversionErrors) {
  CAudioInfo item(Wide(ToneWav()));
  ASSERT_TRUE(item.Probe());
  Json::Value full, exported;
  item.SaveJson(full, 0);
  // With 1 as the second argument the source is saved as the bare file name; with 0 it keeps the
  // full path.
  item.SaveJson(exported, 1);
  EXPECT_EQ(full["type"].asInt(), 2);
  EXPECT_EQ(full["src"].asString(), ToneWav());
  EXPECT_EQ(exported["src"].asString(), "tone.wav");
  EXPECT_EQ(full["size"].asUInt64(), item.GetFileSize());
  // The length is saved in frames, not seconds: 1 s is 30.
  EXPECT_EQ(full["duration"].asInt(), 30);
  EXPECT_EQ(full["width"].asInt(), 0);
  // The time itself differs from run to run, so only the length of its text is checked.
  EXPECT_EQ(full["lastmodification"].asString().size(), 19u);

  // Loading validates the file again, reporting its progress.
  struct Progress {
    // A list rather than a single value, so that a second report would be noticed. The callback
    // captures nothing and reaches this record through the context pointer.
    std::vector<int> positions;
    CString text;
  } progress;
  CAudioInfo loaded(Wide(ToneWav()));
  loaded.LoadJson(
      full,
      [](void* context, LPCWSTR text, int position) {
        static_cast<Progress*>(context)->positions.push_back(position);
        static_cast<Progress*>(context)->text = text;
      },
      &progress, CString(), 35);
  EXPECT_EQ(progress.positions, std::vector<int>{35});
  EXPECT_EQ(progress.text, CString(u"Decoding media file ") + Wide(ToneWav()) + u"...");
  EXPECT_EQ(loaded.GetState(), CMediaInfo::StateReady);

  Json::Value wrong = full;
  // Text cannot be converted to a number, and the JSON library throws. LoadJson lets the exception
  // out, so its callers have to handle it.
  wrong["width"] = "wide";
  CAudioInfo broken(Wide(ToneWav()));
  EXPECT_THROW(broken.LoadJson(wrong, nullptr, nullptr, CString(), 5), Json::Exception);
}

TEST(MediaItemTest, CountBadgeOnlyForSeveralItems) {
  // A single item gets no badge. Counts of up to three digits share the width of 20, and a fourth
  // digit widens it to 27.
  EXPECT_EQ(CMediaInfo::GetCountBadgeWidth(1), 0);
  EXPECT_EQ(CMediaInfo::GetCountBadgeWidth(2), 20);
  EXPECT_EQ(CMediaInfo::GetCountBadgeWidth(999), 20);
  EXPECT_EQ(CMediaInfo::GetCountBadgeWidth(1000), 27);
}

namespace {
// A 100 x 100 32-bit memory surface, black.
struct ItemCanvas : CTestCanvas {
  ItemCanvas() : CTestCanvas(100, 100, RGB(0, 0, 0)) {}
};
}  // namespace

TEST(MediaItemTest, ThumbnailFrameAndBadgeColours) {
  // The items draw with the look they are given, here one with a selection colour of the test's.
  CTestAppContext context;
  CMediaItemLook look = MediaItemLookFromSkin();
  // A colour chosen here proves that the drawing reads the look from the context and not from the
  // skin.
  look.selection = RGB(200, 40, 10);
  context.SetValue(AppMediaItemLook, look);
  CAudioInfo item(u"/x/a.wav");
  item.SetThumbnailItemRect(RECT{10, 10, 90, 90});
  item.SetScrolledItemFrame(RECT{0, 0, 60, 50});
  // Selected and hovered together have an edge colour of their own, which wins over the look's
  // selection colour; selected alone uses the latter.
  struct FrameCase {
    int selected, hovered;
    COLORREF edge;
  } cases[] = {
      {1, 1, RGB(121, 187, 250)},
      {1, 0, look.selection},
  };
  for (const FrameCase& c : cases) {
    // A fresh black surface for each row, so no pixel of the previous drawing can satisfy a check.
    ItemCanvas canvas;
    item.SetSelected(c.selected);
    item.SetHovered(c.hovered);
    item.DrawThumbnailItem(canvas.dc, 0);
    EXPECT_EQ(GetPixel(canvas.dc, 10, 50), c.edge);
    EXPECT_NE(GetPixel(canvas.dc, 50, 50), c.edge);  // an outline, no fill
  }
  ItemCanvas hovered;
  item.SetSelected(0);
  item.SetHovered(1);
  item.DrawThumbnailItem(hovered.dc, 0);
  // The selection colour at alpha 100 over the cell's frame colour.
  COLORREF translucent = GetPixel(hovered.dc, 10, 50), over = look.itemFrame, sel = look.selection;
  // The weights are 100 and 255 - 100 = 155. With the selection's red of 200, a frame red of 51
  // would give (20000 + 7905) / 255 = 109. The tolerance of 3 leaves room for rounding in the
  // blend.
  EXPECT_NEAR(GetRValue(translucent), (GetRValue(sel) * 100 + GetRValue(over) * 155) / 255, 3);
  EXPECT_NEAR(GetGValue(translucent), (GetGValue(sel) * 100 + GetGValue(over) * 155) / 255, 3);
  EXPECT_NEAR(GetBValue(translucent), (GetBValue(sel) * 100 + GetBValue(over) * 155) / 255, 3);

  ItemCanvas one, two;
  item.RenderDragImage(one.dc, 1, 1);
  item.RenderDragImage(two.dc, 1, 2);
  // The badge: 20 x 20 at the bottom-right corner of the 60 x 50 drag image.
  EXPECT_NE(GetPixel(one.dc, 42, 33), look.selection);
  EXPECT_EQ(GetPixel(two.dc, 42, 33), look.selection);
  EXPECT_NE(GetPixel(two.dc, 38, 33), look.selection);
}

TEST(MediaItemTest, ReadyVideoDrawsItsThumbnailCentred) {
  CTestAppContext context;
  context.SetValue(AppMediaItemLook, MediaItemLookFromSkin());
  CVideoInfo item(Wide(VideoOnly()));
  ASSERT_TRUE(item.Probe());
  ASSERT_TRUE(item.Validate(0));
  item.SetThumbnailItemRect(RECT{10, 10, 90, 90});
  // The picture area is the cell without its lowest 20 rows, and the thumbnail is centred in this
  // area, not in the whole cell.
  item.SetPictureArea(RECT{10, 10, 90, 70});
  ItemCanvas canvas;
  item.DrawThumbnailItem(canvas.dc, 5);  // scrolled up by 5
  // 64 x 48 centred in 80 x 60: columns 18..81, rows 11..58 after the scroll.
  auto grey = [&](int x, int y) {
    COLORREF c = GetPixel(canvas.dc, x, y);
    return (GetRValue(c) + GetGValue(c) + GetBValue(c)) / 3;
  };
  // A quarter and three quarters across the drawn picture: 18 + 16 = 34 and 18 + 48 = 66, at its
  // middle row 11 + 24 = 35.
  EXPECT_NEAR(grey(34, 35), kDarkLevel, 8);
  EXPECT_NEAR(grey(66, 35), kLightLevel, 8);
  EXPECT_EQ(GetPixel(canvas.dc, 15, 35), GetSkinColorMediaItemFrame());  // the cell's background, the skin's
}
