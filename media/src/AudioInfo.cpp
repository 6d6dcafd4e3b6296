/*
 * Describes a sound file for the media bin: reads its stream data through the engine, decodes its
 * waveform levels, and supplies its information text and drawing. Probe fills the fields and
 * derives the number of waveform points from the duration; Validate opens the file again and
 * settles its state. DecodeWaveform then asks the engine for that many points, while GetPeaks can
 * copy out what has arrived, both sides sharing one mutex. The drawing methods hand a picture
 * callback and an icon to the base class's composing methods.
 */
#include "AudioInfo.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>

#include "MediaEngine.h"
#include "MediaItemLook.h"
#include "Timeline.h"
#include "TimelineUnit.h"
#include "SkinImage.h"
#include "TextHelpers.h"

namespace {
// A day of sound at the last zoom step is far more than a waveform needs; a file that declares
// more is bounded here rather than asking the engine for millions of points.
constexpr int64_t kAudioMaxPoints = 1 << 22;

// Releases an engine object on every path.
struct AudioMediaInfoRef {
  // May be null when the engine could not open the file; the destructor then releases nothing.
  QELVE::QELVEMediaInfo* info;
  ~AudioMediaInfoRef() {
    if (info != nullptr)
      info->Release();
  }
};

// Saturates instead of wrapping: 3,000,000,000 becomes 2,147,483,647.
int32_t AudioClampInt(int64_t v) { return int32_t(std::max<int64_t>(INT32_MIN, std::min<int64_t>(INT32_MAX, v))); }
}  // namespace

CAudioInfo::CAudioInfo(const CString& fullPath) : CMediaInfo(fullPath) {
  m_nMediaType = TypeAudio;
  // Makes the state lock available, so that the first Wait in DecodeWaveform can pass.
  m_stateLock.Release();
}

CAudioInfo::~CAudioInfo() { m_stateLock.Close(); }

// Turns seconds into a waveform point count, one per pixel. The negated comparison also catches
// NaN, and infinity is refused beside it; both give 0 points, which makes DecodeWaveform skip the
// engine.
void CAudioInfo::UpdatePointCount(double duration) {
  if (!(duration > 0) || !std::isfinite(duration)) {
    m_nPointCount = 0;
    return;
  }
  // Beyond a day of audio the count is bounded: the levels are only a picture of the sound.
  duration = std::min(duration, 86400.0);
  CTimeStamp time(0, 0, 30);
  DurationToTime(duration, time.seconds, time.frame);
  // Pixels the duration covers at the timeline's last zoom step (a step of the screen's DPI class,
  // whatever zoom the timeline shows).
  const std::unique_ptr<CTimelineUnit> unit = CTimeline::CreateUnit(CTimeline::ZoomStepCount - 1);
  const int64_t points = unit->TimeToPixels(time);
  m_nPointCount = int32_t(std::clamp<int64_t>(points, 0, kAudioMaxPoints));
}

// A null description leaves all fields as they were. The point count comes last because it is
// derived from the duration copied here.
void CAudioInfo::CopyStreamInfo(QELVE::QELVEAudioInfo* info) {
  if (info == nullptr)
    return;
  m_dDuration = info->GetDuration();
  m_nSampleRate = info->GetSampleRate();
  m_nBitRate = AudioClampInt(info->GetBitRate());
  m_nChannels = info->GetChannels();
  m_strCodecName = info->GetCodecName() != nullptr ? CString(info->GetCodecName()) : CString();
  UpdatePointCount(m_dDuration);
}

// Failure marks the item as checked at once; success leaves that mark to Validate. The stream
// values are copied while the engine's description is still held, since it is released on return.
bool CAudioInfo::Probe() {
  if (!CMediaInfo::Probe()) {
    m_nChecked = 1;
    return false;
  }
  AudioMediaInfoRef media{GetMediaVideoEngine()->OpenMediaInfo(m_strFullPath.GetString(), 1)};
  QELVE::QELVEAudioInfo* audio = media.info != nullptr ? media.info->GetAudioInfo() : nullptr;
  if (audio == nullptr) {
    m_nState = StateUnsupported;
    m_nChecked = 1;
    return false;
  }
  CopyStreamInfo(audio);
  return true;
}

bool CAudioInfo::Validate(int refresh) {
  if (!CMediaInfo::Validate(refresh))
    return false;
  AudioMediaInfoRef media{GetMediaVideoEngine()->OpenMediaInfo(m_strFullPath.GetString(), 1)};
  bool ready = false;
  if (media.info == nullptr) {
    // The engine gives no reason for a failed open, so the file's presence decides between
    // unsupported and missing.
    m_nState = FileExists() ? StateUnsupported : StateMissing;
  } else if (QELVE::QELVEAudioInfo* audio = media.info->GetAudioInfo(); audio == nullptr) {
    m_nState = StateUnsupported;
  } else {
    // Without refresh the values from the earlier probe stay, and only the state is settled.
    if (refresh) {
      m_dDuration = audio->GetDuration();
      m_nSampleRate = audio->GetSampleRate();
      m_nBitRate = AudioClampInt(audio->GetBitRate());
      m_nChannels = audio->GetChannels();
      m_strCodecName = audio->GetCodecName() != nullptr ? CString(audio->GetCodecName()) : CString();
    }
    m_nState = StateReady;
    ready = true;
  }
  m_nChecked = 1;
  return ready;
}

void CAudioInfo::DecodeWaveform(QELVE::QELVETranscoderCallback* callback) {
  if (m_nDecodeState == WaveformDone)
    return;
  // The lock covers only the state change, not the long decode, so nobody waiting for it is held
  // up until the waveform is finished.
  m_stateLock.Wait();
  m_nDecodeState = WaveformDecoding;
  m_stateLock.Release();
  // With no points the engine is not called, yet the state still ends as done, so later calls
  // return early.
  if (m_nPointCount > 0)
    GetMediaVideoEngine()->DecodeAudioPeaks(m_strFullPath.GetString(), m_nPointCount, callback, &m_levelsMutex,
                                            &m_levels);
  m_stateLock.Wait();
  m_nDecodeState = WaveformDone;
  m_stateLock.Release();
}

// Appends to out without clearing it. A caller that passes the number of levels it already has
// gets only the new ones: with 500 decoded and start 300, 200 are added. A start at or past the
// end adds nothing.
void CAudioInfo::GetPeaks(std::vector<uint32_t>& out, size_t start) {
  std::lock_guard<std::mutex> lock(m_levelsMutex);
  if (start < m_levels.size())
    out.insert(out.end(), m_levels.begin() + std::ptrdiff_t(start), m_levels.end());
}

// An empty result means that the state is not a failure; GetInfoText relies on this to go on to
// the full text.
CString CAudioInfo::GetFailedInfoText(int32_t state, const CString& fileName) {
  CString text;
  if (state != StateMissing && state != StateUnreadable && state != StateUnsupported)
    return text;
  text = GetMediaText(u"MediaInfo", u"IDS_MEDIA_INFO_NAME", u"Name:");
  text.AppendFormat(u"  %s\n", fileName.GetString());
  if (state == StateMissing)
    text += GetMediaText(u"MediaInfo", u"IDS_MEDIA_INFO_FILE_MISSING", u"File not found.");
  else
    text += GetMediaText(u"MediaInfo", u"IDS_MEDIA_INFO_FILE_UNSUPPORTED", u"File not supported.");
  return text;
}

CString CAudioInfo::GetInfoText() {
  CString text = GetFailedInfoText(m_nState, m_strFileName);
  if (!text.IsEmpty())
    return text;
  CTimeStamp duration(0, 0, 30);
  DurationToTime(m_dDuration, duration.seconds, duration.frame);
  text = GetMediaText(u"MediaInfo", u"IDS_MEDIA_INFO_NAME", u"Name:") + u"\t";
  text.AppendFormat(u" %s\n", m_strFileName.GetString());
  text += GetMediaText(u"MediaInfo", u"IDS_MEDIA_INFO_FILE_SIZE", u"Fie Size:") + u"\t";
  text.AppendFormat(u" %s\n", FormatFileSize(m_nFileSize, false).GetString());
  text += GetMediaText(u"MediaInfo", u"IDS_MEDIA_INFO_DURATION", u"Duration:") + u"\t";
  text.AppendFormat(u" %s", duration.Format().GetString());
  return text;
}

// The bitmap is the skin's shared picture, not a copy, so the caller must not delete it.
HBITMAP CAudioInfo::GetThumbnail() {
  const SKINIMAGE* image = GetMediaItemLook()->audioPicture;
  return image != nullptr ? image->bitmap : nullptr;
}

void CAudioInfo::DrawAudioPicture(CMediaInfo* item, HDC dc, POINT offset) {
  const SKINIMAGE* image = GetMediaItemLook()->audioPicture;
  if (image == nullptr)
    return;
  RECT area = item->GetPictureArea();
  OffsetRect(&area, offset.x, offset.y);
  // Centred without scaling: in an area from 0 to 120, a picture 48 wide starts at 36. A larger
  // one sticks out on both sides.
  DrawSkinImage(dc, image, (area.left + area.right - image->width) / 2, (area.top + area.bottom - image->height) / 2);
}

void CAudioInfo::DrawThumbnailItem(HDC dc, int scrollPos) {
  ComposeThumbnailItem(dc, scrollPos, DrawAudioPicture, GetMediaItemLook()->audioIcon);
}

void CAudioInfo::DrawListItem(HDC dc, int scrollPos) { ComposeListItem(dc, scrollPos, GetMediaItemLook()->audioIcon); }

void CAudioInfo::RenderDragImage(HDC dc, int viewFlag, int itemCount) {
  ComposeDragImage(dc, viewFlag, itemCount, 1, DrawAudioPicture, GetMediaItemLook()->audioIcon);
}
