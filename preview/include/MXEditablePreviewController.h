// CMXEditablePreviewController: plays the project in the editor's canvas. The engine decodes one
// picture per visual track and the mixed audio; the controller decodes ahead on worker threads into
// a picture queue and the audio queue, paces the pictures against the play clock, hands each
// picture's layer images to the layer stack and lets the canvas repaint. It runs the editor's
// seek, step and refresh requests on a command thread, swaps in new play options on an option
// thread, and reports play state and position to its owner.
//
// Every time it measures or waits on goes through the kernel's clock (the performance counter,
// waitable timers and the play clock), so a test clock drives it whole.
//
// Lock order: option lock -> command lock -> present lock -> state mutex; present lock -> video
// mutex -> the clock and the layer stack. The owner's callbacks are called with none of the
// controller's locks held, so an owner that waits for its UI thread never deadlocks against a
// pause waiting for the present lock.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <list>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "AppContext.h"
#include "MXLayerGeometry.h"
#include "PreviewAudioQueue.h"
#include "PreviewEngineLink.h"
#include "PreviewProject.h"
#include "SDLAudioOutput.h"
#include "TimeStamp.h"
#include "windows.h"

class CMediaFrameCacheManager;
class CMXLayerRenderer;
class CMXMultiLayerManager;

struct CPreviewCommand {
  enum { ShowFrame = 0, StepForward = 1, StepBackward = 2 };
  int32_t kind = ShowFrame;
  CTimeStamp time;
  int32_t seek = 0;
};

struct CPendingPlayOption {
  QELVE::QELVELayerPlayOption* option = nullptr;
  int32_t seek = 1;
  int32_t ownsReference = 1;
  int32_t selectElementId = -1;
};

struct CPreviewOwnerCallbacks {
  void (*onPlayStarted)(void* owner) = nullptr;
  void (*onPaused)(void* owner) = nullptr;
  void (*onPosition)(void* owner, const CTimeStamp* time, int reportFlag, int endReached) = nullptr;
};

class CMXEditablePreviewController {
 public:
  // Without a link the process's engine link is used, kept alive for as long as the controller.
  explicit CMXEditablePreviewController(CPreviewEngineLink* link = nullptr);
  CMXEditablePreviewController(const CMXEditablePreviewController&) = delete;
  CMXEditablePreviewController& operator=(const CMXEditablePreviewController&) = delete;
  ~CMXEditablePreviewController();

  // Lifecycle (UI thread).
  void SetProject(IPreviewProject* project) { m_project = project; }
  void SetFrameCache(CMediaFrameCacheManager* cache) { m_frameCache = cache; }
  void Attach(IPreviewView* view);
  void Shutdown();
  void SetOwnerCallbacks(const CPreviewOwnerCallbacks& callbacks, void* owner);

  // Play state.
  void Play();
  void Pause() { PauseAndFlush(0, 0); }
  void PauseAndFlush(int flush, int clearQueues);
  int IsPaused();
  bool SetPlayLength(const CTimeStamp* length);
  void StopAndClear();
  void RequestResync();
  void SetMode(int m);
  int GetMode() const { return m_mode; }

  // Requests run by the command thread.
  void StepForward();
  void StepBackward();
  void ShowPlayhead();
  void SeekTo(const CTimeStamp& t);

  // Takes a reference of its own to option.
  void SetPlayOption(QELVE::QELVELayerPlayOption* option, int selectElementId);

  // Composition.
  void RebuildLayers();
  void ComputeDefaultPlacement(const MXLayerSize& previewSize, const MXLayerSize& nativeSize, int32_t& zoomNum,
                               int32_t& zoomDen, MXLayerPoint& offset);
  static void ComputeDefaultPlacementIn(const MXLayerSize& area, const MXLayerSize& previewSize,
                                        const MXLayerSize& nativeSize, int32_t& zoomNum, int32_t& zoomDen,
                                        int32_t& offsetX, int32_t& offsetY);
  void RefitLayers();
  void UpdateAlignPoints();
  void RefreshAlignmentGuides();
  void SetMoveToolEnabled(int disabled);
  void SelectLayer(int elementId);
  void SelectLayerInView(int elementId);
  // The element's layer draws its cached bitmap (a caption) afresh on the next frame.
  void InvalidateLayerCache(int elementId);
  void SetLayerProperties(int elementId, const std::vector<CRefHandle<CPropertyLayer>>& layers);
  // Per clip: element id and its current begin and end transitions.
  struct ClipTransitions {
    int32_t elementId = -1;
    CTransitionProperty* beginTransition = nullptr;
    CTransitionProperty* endTransition = nullptr;
  };
  void UpdateTransitions(const std::vector<ClipTransitions>& clips);
  void DistributeFrame(const CPreviewFrame& frame);

  std::shared_ptr<CMXMultiLayerManager> GetLayerStack() const { return m_layerStack; }
  // The preview's renderer on that stack (made by Attach), the one the view draws with.
  std::shared_ptr<CMXLayerRenderer> GetRenderer() const { return m_renderer; }
  CPreviewAudioQueue& GetAudioQueue() { return m_audioQueue; }

  // One presentation of the oldest queued picture (see the pacing thread); true when one was
  // presented or is not due yet.
  bool PresentFrame(int force, int reportFlag);
  size_t GetVideoQueueSize();
  bool IsDecoding() const { return m_decodeThread.joinable(); }
  bool HasWorkerThreads() const;
  // The pacing thread's current wait: its due time on the kernel clock (nanoseconds) and how many
  // waits it began; false while it is not waiting.
  bool GetPacingWait(uint64_t& dueNanoseconds, uint64_t& waits);

 private:
  struct PositionReport {
    bool report = false;
    CTimeStamp time;
    int reportFlag = 0;
    int endReached = 0;
  };

  void PacingThread();
  // How long until the oldest queued picture is due on the play clock (0 when it is due or
  // late); idle, the given wait.
  int64_t MicrosecondsUntilNextPicture(int64_t idle);
  void CommandThread();
  void OptionThread();
  void DecodeThread();
  void AudioThread();
  void WaitMicroseconds(int64_t us);
  // A polling thread's pause, on the kernel clock; ended early by the quit event and by the
  // thread's own event (work for it, or StopDecoding for the decode and audio threads).
  void PollPause(HANDLE wake);

  bool PresentLocked(int force, int reportFlag, PositionReport& report);
  void Deliver(const PositionReport& report);
  bool DecodeOneFrame();
  // Seeks the engine and decodes the picture there; at the play range's end, the one before it.
  bool SeekAndDecodeOneFrame(const CTimeStamp& time);
  // One picture for the queue: the engine's next, or the closing picture at the range's end.
  bool ReadNextPicture(CPreviewFrame& frame);
  void StopDecoding(int clearQueues);
  void RestartDecoding(int withAudio);
  void Prefill();
  void ExecuteCommand(CPreviewCommand* command);
  void ShowFrameAt(const CPreviewCommand& command);
  void RunPendingCommand(int keepLastOnly);
  void ApplyPendingPlayOption(int keepLastOnly);
  void PushCommand(int kind, const CTimeStamp& time, int seek);
  void ClearCommands();
  void FreeOption(CPendingPlayOption* option);
  void InvalidateView(bool erase);
  bool IsVideoQueueFull();
  CTimeStamp PlayheadTime();
  MXLayerSize DisplayArea();
  void ClearVideoQueue();

  static bool PausedForAudio(void* user);
  static bool OldestPictureSeconds(void* user, double* seconds);
  static bool ReadAudioForQueue(void* user, QELVE::QELVEMediaSample** sample);

  double m_frameRate = 30.0;
  std::atomic<int32_t> m_stopDecoding{0};
  std::thread m_decodeThread;
  // Held while the decode and audio threads are started or stopped (UI, command and option
  // threads all stop them).
  std::recursive_mutex m_decodeControl;
  // Held across an engine read and the append of its picture, so pictures queue in engine order.
  std::mutex m_readOrder;
  double m_lastReadSeconds = -1.0;  // the time of the picture read last; under m_readOrder
  int32_t m_paused = 1;
  std::mutex m_stateMutex;
  std::recursive_mutex m_presentLock;
  std::atomic<int32_t> m_quit{0};
  HANDLE m_quitEvent = nullptr;
  HANDLE m_pacingWake = nullptr;  // ends the pacing thread's wait early (play starts)
  HANDLE m_stopDecodingEvent = nullptr;  // set while StopDecoding waits for the decode threads
  HANDLE m_commandWake = nullptr;        // a command queued, or an option applied
  HANDLE m_optionWake = nullptr;         // an option queued
  std::thread m_pacingThread;
  std::thread m_commandThread;
  std::deque<CPreviewCommand*> m_commands;
  std::mutex m_commandMutex;
  std::recursive_mutex m_commandLock;
  std::thread m_optionThread;
  std::deque<CPendingPlayOption*> m_pendingOptions;
  std::mutex m_optionMutex;
  std::recursive_mutex m_optionLock;
  std::list<CPreviewFrame> m_videoQueue;
  std::mutex m_videoMutex;
  std::shared_ptr<CMXMultiLayerManager> m_layerStack;
  std::shared_ptr<CMXLayerRenderer> m_renderer;
  IPreviewView* m_view = nullptr;
  int32_t m_mode = 1;
  CPreviewOwnerCallbacks m_callbacks;
  void* m_owner = nullptr;
  std::atomic<int32_t> m_audioEnabled{0};
  CSDLAudioOutput m_audioOut;
  CPreviewAudioQueue m_audioQueue;
  std::thread m_audioThread;
  std::atomic<int32_t> m_resyncPending{0};

  std::shared_ptr<CPreviewEngineLink> m_linkOwner;  // the process's link, when that is the one used
  CPreviewEngineLink* m_link;
  IPreviewProject* m_project = nullptr;
  CMediaFrameCacheManager* m_frameCache = nullptr;
  // The clips the current layers point into, kept alive until the next rebuild or clear.
  std::vector<std::shared_ptr<void>> m_layerOwners;
  std::mutex m_layerOwnersMutex;

  std::mutex m_pacingWaitMutex;
  bool m_pacingWaiting = false;
  uint64_t m_pacingDue = 0;
  uint64_t m_pacingWaits = 0;
};

// The application's controller (the canvas's), which the document's play and preview commands
// drive; empty before the canvas exists.
extern const CAppServiceSlot<CMXEditablePreviewController> AppPreviewController;
