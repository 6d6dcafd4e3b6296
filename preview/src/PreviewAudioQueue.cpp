/*
 * Queues decoded audio samples, mixes them into the SDL output stream and derives the play clock
 * from the bytes mixed. PumpAudio fills the queue from a reader, and the audio callback drains it
 * through Mix, which reports its bytes to AccountMixedBytes. GetPlayClock then adds the time
 * passed since the last report. One mutex guards the queue and another the clock values; Mix takes
 * the clock mutex while holding the queue mutex, so the reverse nesting could deadlock.
 */
#include "PreviewAudioQueue.h"

#include <SDL.h>

#include <cstring>

#include "GenericOptions.h"
#include "KernelClock.h"
#include "Options.h"
#include "SDLAudioOutput.h"
#include "TimeStamp.h"

CPreviewAudioQueue::CPreviewAudioQueue(CSDLAudioOutput& output)
    : m_output(output), m_clock(&CPreviewAudioQueue::WallClockMilliseconds) {
  m_clockTick = Now();
}

CPreviewAudioQueue::~CPreviewAudioQueue() { ClearAudioQueue(); }

double CPreviewAudioQueue::WallClockMilliseconds(void*) { return static_cast<double>(KernelClockNanoseconds()) / 1e6; }

void CPreviewAudioQueue::SetClock(ClockFunction clock, void* user) {
  std::lock_guard<std::mutex> g(m_clockMutex);
  // A null clock restores the built-in one. The tick is taken again at once, because readings from
  // two different clocks cannot be subtracted.
  m_clock = clock ? clock : &CPreviewAudioQueue::WallClockMilliseconds;
  m_clockUser = user;
  m_clockTick = Now();
}

void CPreviewAudioQueue::SetOptions(COptions* options) { m_options = options; }

void CPreviewAudioQueue::SetPlayerState(PausedFunction paused, OldestPictureFunction oldestPicture, void* user) {
  m_paused = paused;
  m_oldestPicture = oldestPicture;
  m_stateUser = user;
}

void CPreviewAudioQueue::SetAudioEnabled(int enabled) {
  std::lock_guard<std::mutex> g(m_clockMutex);
  m_audioEnabled = enabled;
}

int CPreviewAudioQueue::IsAudioEnabled() const { return m_audioEnabled; }

// Takes over the caller's reference to the buffer; Mix or ClearAudioQueue releases it later.
void CPreviewAudioQueue::Append(QELVE::QELVEMediaSample* buffer) {
  if (!buffer) return;
  std::lock_guard<std::mutex> g(m_audioMutex);
  m_audioQueue.push_back(buffer);
}

// Moves at most one sample per call and returns true only if one was queued, so a caller can loop
// until it gets false. A pause, a full queue or a failed read ends that loop.
bool CPreviewAudioQueue::PumpAudio(ReadAudioFunction read, void* user) {
  if (!read) return false;
  if (m_paused && m_paused(m_stateUser)) return false;
  if (IsAudioQueueFull()) return false;
  QELVE::QELVEMediaSample* sample = nullptr;
  if (!read(user, &sample) || !sample) return false;
  // The delivered sample stays the engine's; its audio buffer comes with a reference of our own.
  QELVE::QELVEMediaSample* buffer = sample->GetAudioData();
  if (!buffer) return false;
  Append(buffer);
  return true;
}

size_t CPreviewAudioQueue::GetQueuedCount() {
  std::lock_guard<std::mutex> g(m_audioMutex);
  return m_audioQueue.size();
}

void CPreviewAudioQueue::ClearAudioQueue() {
  std::lock_guard<std::mutex> g(m_audioMutex);
  for (QELVE::QELVEMediaSample* buffer : m_audioQueue) buffer->Release();
  m_audioQueue.clear();
}

bool CPreviewAudioQueue::IsAudioQueueFull() {
  std::lock_guard<std::mutex> g(m_audioMutex);
  // Fullness is the time between the first and last sample, so it takes two samples to measure.
  if (m_audioQueue.size() < 2) return false;
  return m_audioQueue.back()->GetTime() - m_audioQueue.front()->GetTime() > FullQueueSeconds;
}

void CPreviewAudioQueue::AccountMixedBytes(int n) {
  std::lock_guard<std::mutex> g(m_clockMutex);
  m_audioBytes += n;
  if (m_output.IsOpen()) {
    int perSecond = m_output.BytesPerSecond();
    // Seconds come from the running byte total rather than from adding up blocks, so rounding does
    // not build up. At 192000 bytes per second, 96000 bytes give 0.5.
    if (perSecond > 0) m_audioSeconds = static_cast<double>(m_audioBytes) / perSecond;
  }
  m_clockTick = Now();
}

double CPreviewAudioQueue::GetPlayClock() {
  std::lock_guard<std::mutex> g(m_clockMutex);
  // Sound paces the pictures only when some was queued at the reset: counted from -1 (none), the
  // clock would never reach the first picture while the device plays silence.
  const bool sound = m_audioEnabled && m_output.IsOpen() && m_firstAudioTime >= 0.0;
  // With the first sample at 2.0 s, 0.5 s mixed and 20 ms since the last tick, the result is 2.5 +
  // 0.02 = 2.52 s.
  double base = sound ? m_audioSeconds + m_firstAudioTime : m_firstVideoTime;
  return base + (Now() - m_clockTick) / 1000.0;
}

// Restarts the clock from what is queued now, so the queue and the pictures must already hold the
// new position's data. The locks are taken one after another, never nested, and the picture
// callback runs with neither held. A side with nothing queued keeps -1.
void CPreviewAudioQueue::ResetPlayClock() {
  {
    std::lock_guard<std::mutex> g(m_clockMutex);
    m_firstAudioTime = -1.0;
    m_firstVideoTime = -1.0;
    m_clockTick = Now();
    m_audioSeconds = 0.0;
    m_audioBytes = 0;
  }
  double firstAudio = -1.0;
  bool haveAudio = false;
  {
    std::lock_guard<std::mutex> g(m_audioMutex);
    if (!m_audioQueue.empty()) {
      CTimeStamp time;
      m_audioQueue.front()->GetTimeStamp(&time);
      firstAudio = time.ToSeconds();
      haveAudio = true;
    }
  }
  double firstVideo = -1.0;
  bool haveVideo = m_oldestPicture && m_oldestPicture(m_stateUser, &firstVideo);
  std::lock_guard<std::mutex> g(m_clockMutex);
  if (haveAudio) m_firstAudioTime = firstAudio;
  if (haveVideo) m_firstVideoTime = firstVideo;
}

int64_t CPreviewAudioQueue::GetMixedBytes() {
  std::lock_guard<std::mutex> g(m_clockMutex);
  return m_audioBytes;
}

int CPreviewAudioQueue::MixVolumeFor(int applicationVolume) {
  if (applicationVolume < 0) applicationVolume = 0;
  if (applicationVolume > 100) applicationVolume = 100;
  // Scales a percentage to SDL's range, whose maximum is 128: 50 gives 64, and 33 gives 42 after
  // truncation.
  return applicationVolume * SDL_MIX_MAXVOLUME / 100;
}

// Falls back to full volume when the options are absent; otherwise the value is read under the
// options lock.
int CPreviewAudioQueue::ReadMixVolume() {
  if (!m_options) return MixVolumeFor(100);
  CLockedOptionsRef ref = m_options->GetGenericOptions();
  if (ref.IsEmpty()) return MixVolumeFor(100);
  COptionsLock lock(ref);
  auto* generic = static_cast<CGenericOptions*>(lock.Get());
  return MixVolumeFor(generic ? static_cast<int>(generic->GetApplicationVolume()) : 100);
}

void CPreviewAudioQueue::MixAudioCallback(void* user, uint8_t* stream, int len) {
  if (!stream || len <= 0) return;
  // SDL does not clear the buffer, so it is silenced even when there is no queue to mix from.
  SDL_memset(stream, 0, static_cast<size_t>(len));
  if (!user) return;
  static_cast<CPreviewAudioQueue*>(user)->Mix(stream, len);
}

void CPreviewAudioQueue::Mix(uint8_t* stream, int len) {
  if (!stream || len <= 0) return;
  SDL_memset(stream, 0, static_cast<size_t>(len));
  // Returning before the queue is touched keeps the samples and the byte count as they are during
  // a pause.
  if (m_paused && m_paused(m_stateUser)) return;
  std::lock_guard<std::mutex> g(m_audioMutex);
  int remaining = len;
  // Fills the block from as many samples as it takes. For a block of 4096 bytes with 1000 left in
  // the first sample, that one is used up and released, and the next supplies 3096 from stream
  // offset 1000.
  while (remaining > 0 && !m_audioQueue.empty()) {
    QELVE::QELVEMediaSample* s = m_audioQueue.front();
    int length = s->GetDataLength();
    int n = length < remaining ? length : remaining;
    if (n > 0) {
      int volume = ReadMixVolume();
      int valid = 0;
      uint8_t* data = s->GetData(&valid);
      SDL_MixAudioFormat(stream + (len - remaining), data, AUDIO_S16LSB, static_cast<Uint32>(n), volume);
      remaining -= n;
      int offset = s->GetDataOffset();
      if (length - n == 0)
        s->SetDataRange(0, 0);
      else
        s->SetDataRange(offset + n, length - n);
    }
    // Also drops samples that arrived with no data; left at the front, they would keep the loop
    // running forever.
    if (s->GetDataLength() <= 0) {
      s->Release();
      m_audioQueue.pop_front();
    }
  }
  // Counts just the bytes taken from samples; silence left at the end of the block does not
  // advance the audio time.
  AccountMixedBytes(len - remaining);
}
