/*
 * Handles the sound side of a clip: its volume line, fades, the gain asked for during playback and
 * the waveform levels. Each clip registers under a number that the engine hands back to the volume
 * callback, so the callback never follows a clip's address. A worker thread reads peaks from the
 * media item into the volume line and posts a message to the viewer window after each read. The
 * worker uses the clip and its volume line directly, so it has to be stopped before either goes
 * away.
 */
#include "TAudioStream.h"

#include <algorithm>
#include <mutex>
#include <unordered_map>

#include "AudioInfo.h"
#include "DpiScale.h"
#include "QelVideoEngine.h"
#include "TDocument.h"
#include "TimelineElement.h"
#include "TimelineUnit.h"
#include "VideoInfo.h"
#include "Viewer.h"

namespace {

// The live audio clips by token; the lock is held while a gain is computed, so a clip is never
// freed in the middle of a callback.
struct CAudioStreamRegistry {
  std::mutex lock;
  std::unordered_map<uint64_t, const CTAudioStream*> clips;
  uint64_t next = 0;
};

CAudioStreamRegistry& AudioStreamRegistry() {
  static CAudioStreamRegistry* registry = new CAudioStreamRegistry();  // outlives every clip
  return *registry;
}

}  // namespace

CTAudioStream::CTAudioStream(CTElement* parent, const CRefHandle<CMediaInfo>& media) : CTMedia(parent, media) {
  CAudioStreamRegistry& registry = AudioStreamRegistry();
  std::lock_guard<std::mutex> hold(registry.lock);
  // Counting starts at 1, because token 0 would become a null pointer and the callback takes null
  // as having no clip.
  m_nVolumeToken = ++registry.next;
  registry.clips[m_nVolumeToken] = this;
}

CTAudioStream::~CTAudioStream() {
  // The worker runs on this object, so it is joined before anything is torn down. The erase below
  // then waits for a gain being computed, as the callback holds the same lock.
  StopWaveformThread();
  CAudioStreamRegistry& registry = AudioStreamRegistry();
  std::lock_guard<std::mutex> hold(registry.lock);
  registry.clips.erase(m_nVolumeToken);
}

int32_t CTAudioStream::CanAcceptAudioEffect() const {
  // A clip of exactly 3 seconds is still accepted.
  return m_bEnabled && !m_bLocked && HasEditableAudio() && GetDuration().ToSeconds() >= 3.0 ? 1 : 0;
}

float CTAudioStream::GetVolumeAt(const CTimeStamp& mediaTime) const {
  // Turns percent into a gain factor, so 50 becomes 0.5. A clip without a volume line plays
  // unchanged at 1.0.
  return m_pVolumeLine ? float(m_pVolumeLine->GetVolumeAt(mediaTime)) / 100.0f : 1.0f;
}

void CTAudioStream::CreateVolumeLine() {
  if (!m_pVolumeLine) m_pVolumeLine = std::make_unique<CAudioControlLine>(this);
}

void CTAudioStream::CopyControlPointsTo(CTAudioStream& other) const {
  // Without a line of its own this clip leaves the other one's points as they are.
  if (!m_pVolumeLine) return;
  other.CreateVolumeLine();
  other.m_pVolumeLine->CopyFrom(*m_pVolumeLine);
}

int32_t CTAudioStream::OnRButtonUp(POINT pt) {
  // Kept for AddControlPointAtCursor, which places its point where the right click happened.
  m_ptRightClick = pt;
  return CTMedia::OnRButtonUp(pt);
}

void CTAudioStream::AddControlPointAtCursor() {
  const CTimelineUnit* unit = GetTimeUnit();
  CTDocument* doc = GetDocument();
  if (!m_pVolumeLine || !unit || !doc) return;
  // Past two frames a pixel, the pixel's middle frame.
  const double framesPerPixel = unit->GetFramesPerPixel();
  CTimeStamp timeline, source;
  // At 5 frames a pixel the offset is 2 frames; at 2 or fewer it is 0.
  unit->PixelsToTime(timeline, m_ptRightClick.x, framesPerPixel > 2 ? uint32_t(framesPerPixel / 2) : 0);
  m_pVolumeLine->ToSourceTime(timeline, source);
  if (!m_pVolumeLine->IsTimeFree(source)) return;
  // The new point takes the level the line already has at that time, rather than a fixed one.
  const int32_t percent = m_pVolumeLine->GetVolumeAt(source);
  doc->AddControlPoint(this, CAudioControlPointHandle(new CAudioControlPoint(source, percent, 1)));
}

void CTAudioStream::DeleteSelectedControlPoint() {
  if (m_pVolumeLine) m_pVolumeLine->DeleteSelectedPoint();
}

// Kind 0 fades in over the first 3 seconds of the used range, kind 1 fades out over the last 3.
// With a begin at 10 seconds, kind 0 puts 0 % at 10;00 and 100 % at 13;00, and holds 100 % at
// 9;29. Other kinds change nothing.
void CTAudioStream::ApplyFade(int32_t kind) {
  if (!m_pVolumeLine || (kind != 0 && kind != 1)) return;
  CAudioControlPointList points;
  m_pVolumeLine->GetPoints(points);
  const CTimeStamp oneFrame(0, 1, 30), fadeLength(3, 0, 30);
  // Keeps the volume just outside the fade at 100 %.
  auto holdFullAt = [&points](const CTimeStamp& at) {
    for (const auto& p : points)
      if (IsSameTimeStamp(p->GetTime(), at)) {
        p->SetPercent(100);
        return;
      }
    points.push_back(CAudioControlPointHandle(new CAudioControlPoint(at, 100, 0)));
  };
  CTimeStamp from, to;
  int32_t fromPercent = 0, toPercent = 0;
  if (kind == 0) {
    from = m_internalBegin;
    // A clip that starts at the very beginning of its source has no earlier frame to hold.
    if (from > CTimeStamp(0, 0, 30)) holdFullAt(CTimeStamp::Subtract(from, oneFrame));
    to = CTimeStamp::Add(from, fadeLength);
    fromPercent = 0;
    toPercent = 100;
  } else {
    to = m_internalEnd;
    if (GetSourceDuration() > to) holdFullAt(CTimeStamp::Add(to, oneFrame));
    from = CTimeStamp::Subtract(to, fadeLength);
    fromPercent = 100;
    toPercent = 0;
  }
  // Old points inside the fade, both ends included, would bend the ramp. The holding point lies
  // one frame outside and survives.
  points.erase(std::remove_if(points.begin(), points.end(),
                              [&](const CAudioControlPointHandle& p) {
                                return p->GetTime() >= from && p->GetTime() <= to;
                              }),
               points.end());
  points.push_back(CAudioControlPointHandle(new CAudioControlPoint(from, fromPercent, 0)));
  points.push_back(CAudioControlPointHandle(new CAudioControlPoint(to, toPercent, 0)));
  m_pVolumeLine->SetPoints(points);
}

void* CTAudioStream::GetVolumeCallbackData() const {
  // The pointer carries the token's number and must never be dereferenced.
  return reinterpret_cast<void*>(static_cast<uintptr_t>(m_nVolumeToken));
}

float CTAudioStream::AudioVolumeCallback(const CTimeStamp* mediaTime, void* data) {
  if (!data || !mediaTime) return 1.0f;
  CAudioStreamRegistry& registry = AudioStreamRegistry();
  std::lock_guard<std::mutex> hold(registry.lock);
  auto found = registry.clips.find(static_cast<uint64_t>(reinterpret_cast<uintptr_t>(data)));
  // A token whose clip is gone is not found, and the gain falls back to 1.0.
  return found == registry.clips.end() ? 1.0f : found->second->GetVolumeAt(*mediaTime);
}

void CTAudioStream::SetVolumeCallbackOn(QELVE::QELVECell* cell) const {
  cell->SetVolumeCallback(&CTAudioStream::AudioVolumeCallback);
  cell->SetVolumeCallbackData(GetVolumeCallbackData());
}

void CTAudioStream::ReleaseVolumeLine() {
  // ReadLevels uses the volume line from the worker, so the worker must end before the line is
  // freed.
  StopWaveformThread();
  m_pVolumeLine.reset();
}

void CTAudioStream::OnAttached() {
  if (GetAudioMediaInfo() && m_pVolumeLine && m_bHasAudio) StartWaveformThread();
}

bool CTAudioStream::StartWaveformThread() {
  CMediaInfo* audio = GetAudioMediaInfo();
  if (!audio || !m_pVolumeLine) return false;
  if (const CTDocument* doc = GetDocument()) {
    if (!doc->GetWaveformLevelsRead()) return false;
    IViewer* viewer = doc->GetViewer();
    // Tick and window are refreshed before the check for an existing worker, so one already
    // running posts to the current window.
    m_nDocumentTick = doc->GetCreationTick();
    m_hLevelsWindow = viewer ? viewer->GetViewerWindow() : nullptr;
  }
  // A worker that has finished its loop stays joinable until StopWaveformThread joins it, so a
  // second call does not read the levels again.
  if (m_worker.joinable()) return true;
  // A counted handle keeps the item for the worker's whole life.
  CRefHandle<CMediaInfo> held;
  if (auto* video = dynamic_cast<CVideoInfo*>(m_media.Get()))
    held = video->GetAudioInfo();
  else
    held = m_media;
  if (!held) return false;
  m_bStop = 0;
  try {
    m_worker = std::thread(&CTAudioStream::WaveformLoop, this, held);
  } catch (const std::system_error&) {
    return false;
  }
  return true;
}

void CTAudioStream::StopWaveformThread() {
  if (!m_worker.joinable()) return;
  {
    // Under the pause's lock, so that a worker about to pause sees the flag or is woken.
    std::lock_guard<std::mutex> hold(m_pauseLock);
    m_bStop = 1;
  }
  m_pauseWake.notify_all();
  m_worker.join();
}

void CTAudioStream::ReadLevels(CMediaInfo* item) {
  auto* audio = dynamic_cast<CAudioInfo*>(item);
  if (!audio || !m_pVolumeLine) return;
  std::vector<uint32_t> peaks;
  audio->GetPeaks(peaks, static_cast<size_t>(m_nLevelCount));
  if (peaks.empty()) return;
  const int32_t full = CDpiScale::ScaleY(100);
  // Scales peaks to the drawing height: with a full height of 100 and a peak scale of 200 the
  // factor is 0.5, and a peak of 200 fills the height. A peak scale of zero or less counts as 100.
  const double scale = double(full) / double(audio->GetPeakScale() > 0 ? audio->GetPeakScale() : 100);
  std::vector<double> values(peaks.begin(), peaks.end());
  m_pVolumeLine->SetLevels(values, scale, full, m_nLevelCount);
}

void CTAudioStream::WaveformLoop(CRefHandle<CMediaInfo> held) {
  auto* audio = dynamic_cast<CAudioInfo*>(held.Get());
  if (!audio) return;
  while (!m_bStop) {
    // Nothing to read yet, so look again in 10 ms.
    if (audio->IsWaveformIdle()) {
      PauseWorker(10);
      continue;
    }
    ReadLevels(audio);
    PostLevelsReady();
    PauseWorker(100);
    if (audio->IsWaveformDone()) {
      // Peaks may have arrived between the last read and the done check, so they are read once
      // more before the levels count as complete.
      ReadLevels(audio);
      m_bLevelsComplete = 1;
      PostLevelsReady();
      break;
    }
  }
}

void CTAudioStream::PauseWorker(int milliseconds) {
  std::unique_lock<std::mutex> hold(m_pauseLock);
  // The condition is tested before waiting too, so a stop requested earlier ends the pause at
  // once.
  m_pauseWake.wait_for(hold, std::chrono::milliseconds(milliseconds), [this] { return m_bStop != 0; });
}

void CTAudioStream::PostLevelsReady() const {
  // The element id, not the clip's address: the viewer finds the clip again in its document, and
  // a clip gone since the post is simply not found. Posted, never sent: the worker never waits
  // for the UI thread.
  if (HWND window = m_hLevelsWindow.load())
    PostMessageW(window, WM_MX_AUDIO_LEVELS_READY, WPARAM(static_cast<uint32_t>(m_nId)), LPARAM(m_nDocumentTick.load()));
}
