// CPreviewAudioQueue: the preview's audio between the engine and SDL, and the play clock that
// paces the pictures. The audio thread appends the engine's mixed buffers; SDL's callback mixes
// them into its stream at the application volume. While audio plays the clock follows the bytes
// SDL has actually taken; without audio it runs on the wall clock from the oldest queued picture.
// Lock order: audio lock, then clock lock; the clock alone is read under the clock lock.
#pragma once

#include <cstdint>
#include <list>
#include <mutex>

#include "QelVideoEngine.h"

class COptions;
class CSDLAudioOutput;

class CPreviewAudioQueue {
 public:
  // Wall-clock milliseconds (what the play clock and its tick are measured in).
  typedef double (*ClockFunction)(void* user);
  // The player's pause flag, read under its state lock.
  typedef bool (*PausedFunction)(void* user);
  // The oldest queued picture's time in seconds; false when no picture is queued.
  typedef bool (*OldestPictureFunction)(void* user, double* seconds);
  // One engine read of mixed audio into a null-initialised pointer; the sample stays the engine's.
  typedef bool (*ReadAudioFunction)(void* user, QELVE::QELVEMediaSample** sample);

  static constexpr double FullQueueSeconds = 6.0;

  explicit CPreviewAudioQueue(CSDLAudioOutput& output);
  CPreviewAudioQueue(const CPreviewAudioQueue&) = delete;
  CPreviewAudioQueue& operator=(const CPreviewAudioQueue&) = delete;
  ~CPreviewAudioQueue();

  // The kernel clock in milliseconds, so that tests drive it with the test clock.
  static double WallClockMilliseconds(void* user);
  void SetClock(ClockFunction clock, void* user);
  void SetOptions(COptions* options);  // the ApplicationVolume source; none plays at 100
  void SetPlayerState(PausedFunction paused, OldestPictureFunction oldestPicture, void* user);
  void SetAudioEnabled(int enabled);
  int IsAudioEnabled() const;

  // Takes over one reference to an engine audio buffer (newest end); null is ignored.
  void Append(QELVE::QELVEMediaSample* buffer);
  // One pass of the audio thread without its sleep: when not paused and not full, reads one
  // sample and queues its audio buffer. True when a buffer was queued.
  bool PumpAudio(ReadAudioFunction read, void* user);
  size_t GetQueuedCount();

  void ClearAudioQueue();
  bool IsAudioQueueFull();
  void AccountMixedBytes(int n);
  double GetPlayClock();
  void ResetPlayClock();
  int64_t GetMixedBytes();

  // The mix volume for an ApplicationVolume in percent: 0..128.
  static int MixVolumeFor(int applicationVolume);
  // SDL's callback with this queue as the user pointer.
  static void MixAudioCallback(void* user, uint8_t* stream, int len);
  void Mix(uint8_t* stream, int len);

 private:
  int ReadMixVolume();
  double Now() const { return m_clock(m_clockUser); }

  CSDLAudioOutput& m_output;
  ClockFunction m_clock;
  void* m_clockUser = nullptr;
  COptions* m_options = nullptr;
  PausedFunction m_paused = nullptr;
  OldestPictureFunction m_oldestPicture = nullptr;
  void* m_stateUser = nullptr;
  int m_audioEnabled = 1;

  std::mutex m_audioMutex;
  std::list<QELVE::QELVEMediaSample*> m_audioQueue;

  std::mutex m_clockMutex;
  int64_t m_audioBytes = 0;
  double m_firstAudioTime = -1.0;
  double m_firstVideoTime = -1.0;
  double m_audioSeconds = 0.0;
  double m_clockTick = 0.0;
};
