// CTAudioStream: the media clip that carries sound, base of the audio and video clips. It holds
// the has-audio flag and hands the engine the gain of the clip's cell.
//
// The engine asks for the gain on its own threads, through a plain callback with a data word. The
// word is never the clip's address: it is a token that the clip registers at construction and
// removes, under the same lock the callback holds, first thing in its destructor. A callback that
// comes after the clip is freed finds no clip and answers 1.0.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

#include "AudioControlLine.h"
#include "TMedia.h"

#define WM_MX_AUDIO_LEVELS_READY 0x04ED

class CTAudioStream : public CTMedia {
 public:
  CTAudioStream(CTElement* parent, const CRefHandle<CMediaInfo>& media);
  ~CTAudioStream() override;

  int32_t CanAcceptAudioEffect() const override;
  int32_t HasEditableAudio() const override { return m_bEnabled && !m_bLocked ? 1 : 0; }

  // The item whose sound the clip plays: the audio item of an audio clip, the audio part of a
  // video's item (null without one).
  virtual CMediaInfo* GetAudioMediaInfo() const = 0;
  int32_t HasAudio() const { return m_bHasAudio; }

  // Starts the clip's envelope levels following the item's waveform analysis; true when a worker
  // runs afterwards (also one that already ran to its end). False without an item whose sound
  // plays or without an envelope. Each read of new levels is posted to the window of the
  // document's viewer as WM_MX_AUDIO_LEVELS_READY (wParam the clip's element id, lParam the
  // document's creation tick); the window is taken from the document here, also when the worker
  // already runs, so that a start after the viewer attached makes it heard.
  bool StartWaveformThread();
  // Asks the worker to end and waits for it; a finished worker returns at once.
  void StopWaveformThread();
  bool HasWaveformThread() const { return m_worker.joinable(); }
  int32_t AreLevelsComplete() const { return m_bLevelsComplete; }
  void OnAttached() override;
  void StopBackgroundWork() override { StopWaveformThread(); }
  // The media x of the internal begin, the level samples per pixel of the media at the current
  // zoom, and the clip's height per percent of level (AudioControlLinePaint.cpp).
  int32_t GetInternalBeginX() const;
  double GetSamplesPerPixel() const;
  double GetPixelsPerPercent() const;
  void LayoutVolumeLine() override;
  // Only on a selected, unlocked, enabled clip: a press on a point starts its drag, on the line
  // grabs the segment.
  int32_t HitControlPoint(POINT pt) override;
  int32_t HitVolumeLine(POINT pt) override;
  int32_t SelectControlPoint(POINT pt) override;
  int32_t IsOnVolumeLine(POINT pt) override;
  void EndControlPointDrag() override;

  // The volume envelope, or null (a video clip whose file has no sound).
  CAudioControlLine* GetVolumeLine() const { return m_pVolumeLine.get(); }
  void ReleaseVolumeLine();
  // Replaces the other clip's points by copies of this clip's; nothing without an envelope.
  void CopyControlPointsTo(CTAudioStream& other) const;
  // 0 "Fade In" over the first 3 s of the played source, 1 "Fade Out" over the last 3 s; a point
  // just outside keeps the volume there at 100 %.
  void ApplyFade(int32_t kind);
  // A new selected point at the time of the last right-click on the clip, with the volume the
  // envelope already has there (so the sound does not change), as an undoable edit; nothing when a
  // point has that time.
  void AddControlPointAtCursor();
  void DeleteSelectedControlPoint();
  // Keeps the click position for AddControlPointAtCursor.
  int32_t OnRButtonUp(POINT pt) override;
  // The clip's gain at a time of its media (1.0 = unchanged): the envelope's percent / 100.
  // Not virtual: the engine may call it while a derived part is being destroyed.
  float GetVolumeAt(const CTimeStamp& mediaTime) const;
  // The gain callback of the engine and the data word to give it with.
  static float AudioVolumeCallback(const CTimeStamp* mediaTime, void* data);
  void* GetVolumeCallbackData() const;

 protected:
  // Sets the gain callback on a cell.
  void SetVolumeCallbackOn(QELVE::QELVECell* cell) const;

  void CreateVolumeLine();
  // Hands the item's level samples after those already read to the envelope.
  void ReadLevels(CMediaInfo* audio);

  int32_t m_bHasAudio = 0;
  std::unique_ptr<CAudioControlLine> m_pVolumeLine;

 private:
  void WaveformLoop(CRefHandle<CMediaInfo> audio);
  void PostLevelsReady() const;
  void PauseWorker(int milliseconds);

  uint64_t m_nVolumeToken = 0;
  // The worker touches only this part of the clip (the envelope, the level count) and the item it
  // holds a counted handle to; the destructor stops it before any of these go.
  std::thread m_worker;
  std::atomic<int32_t> m_bStop{0};
  // The worker's pauses between reads end early when it is asked to stop.
  std::mutex m_pauseLock;
  std::condition_variable m_pauseWake;
  std::atomic<int32_t> m_bLevelsComplete{0};
  // Plain values for the worker's posts: it never reaches the document or the viewer.
  std::atomic<HWND> m_hLevelsWindow{nullptr};
  std::atomic<uint32_t> m_nDocumentTick{0};
  int32_t m_nLevelCount = 0;
  POINT m_ptRightClick{0, 0};
};
