// CPreviewEngineLink: the editor's one connection to the video engine's multi-layer player, a
// process-wide object between Start and Shutdown, held by the application context
// (AppPreviewEngineLink). The playback controller's decode, audio and
// command threads use the one player at the same time: layer-frame reads hold the frame lock,
// audio reads the audio lock, and a seek holds both (frame lock first), so a seek never lands in
// the middle of a read. It also runs the job that decodes, into the frame cache, the two frames
// on both sides of every transition.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "AppContext.h"
#include "DibHandle.h"
#include "MXLayerGeometry.h"
#include "QelVideoEngine.h"
#include "TimeStamp.h"

class CMediaFrameCacheManager;
class CMXMultiLayerManager;

// One layer picture of a delivered frame; an empty image where the layer shows nothing.
struct CPreviewLayerImage {
  int32_t layerIndex = 0;
  int32_t layerId = -1;  // the engine layer's own index (QELVELayer::GetIndex) when known
  CDIBHandle image;
};

// One frame of the layered player: a picture per engine layer and the frame's time.
struct CPreviewFrame {
  CTimeStamp time;
  std::vector<CPreviewLayerImage> images;
};

// The clip on one side of a transition, as the prefetch needs it.
struct CPrefetchNeighbour {
  int32_t present = 0;  // 1 when the transition's connected clip is an image or a video
  int32_t isImage = 0;
  int32_t mediaId = -1;
  CTimeStamp internalBegin;
  CTimeStamp internalEnd;
  MXLayerSize previewSize{0, 0};
};

// A clip of the prefetch list: the clip connected by its begin transition (whose last frame is
// needed) and the one connected by its end transition (whose first frame is needed).
struct CTransitionPrefetchClip {
  CPrefetchNeighbour beginNeighbour;
  CPrefetchNeighbour endNeighbour;
};

class CPreviewEngineLink {
 public:
  // Without an engine the process's editor engine is taken; with createPlayer a player is made.
  explicit CPreviewEngineLink(QELVE::IQELVideoEngine* engine = nullptr, bool createPlayer = false);
  CPreviewEngineLink(const CPreviewEngineLink&) = delete;
  CPreviewEngineLink& operator=(const CPreviewEngineLink&) = delete;
  ~CPreviewEngineLink();

  // The process-wide link: Start makes it (engine model 1 and its player) in the current
  // application context, which owns it; Shutdown takes it out again. Without a context Start
  // traces the missing context and fails. A user that keeps the link beyond one call holds the
  // counted reference of GetShared, so that a Shutdown meanwhile cannot free it under the user.
  static bool Start();
  static bool Shutdown();
  static CPreviewEngineLink* GetInstance();
  static std::shared_ptr<CPreviewEngineLink> GetShared();

  void SetLayerStack(std::shared_ptr<CMXMultiLayerManager> stack);
  std::shared_ptr<CMXMultiLayerManager> GetLayerStack();

  // Player calls; all false without a player.
  bool Play(QELVE::QELVELayerPlayOption* option);
  // Whether the option playing has a clip with sound (a sound clip or a video with its sound).
  bool IsPlayingSound() const { return m_playingSound.load(); }
  bool Seek(const CTimeStamp* time);
  bool SetPlayLength(const CTimeStamp* length);
  // One frame of every engine layer; true when at least one entry was delivered.
  bool ReadLayerFrames(CPreviewFrame& out);
  // One buffer of the mixed audio; the sample stays the engine's. The caller nulls out first.
  bool ReadAudio(QELVE::QELVEMediaSample*& out);

  // One frame of a file at a time, fitted into *size (0 = native); *size receives its size.
  bool GetVideoFrame(const char16_t* path, const CTimeStamp& time, int pixelFormat, QELVE::QELVESize* size,
                     QELVE::QELVEMediaSample** sample);

  // Where the transition prefetch stores its frames, and whom it tells (the canvas) after each.
  void SetFrameCache(CMediaFrameCacheManager* cache, void (*invalidate)(void* user), void* user);
  // Starts the prefetch over clips on a thread of its own, which owns and frees the list. A run
  // still going is waited for first.
  void StartTransitionFramePrefetch(std::vector<CTransitionPrefetchClip>* clips);
  void WaitTransitionFramePrefetch();

  // The frame time just before a clip's internal end: one frame back at a rate of at most 30.
  static CTimeStamp LastFrameBefore(const CTimeStamp& internalEnd);

 private:
  void RunPrefetch(std::vector<CTransitionPrefetchClip>* clips);
  void PrefetchOne(const CPrefetchNeighbour& neighbour, const CTimeStamp& time);

  QELVE::IQELVideoEngine* m_engine = nullptr;
  QELVE::QELVEPlayer* m_player = nullptr;
  std::vector<int32_t> m_playingLayerIds;  // of the option playing; under m_frameMutex
  std::atomic<bool> m_playingSound{false};
  std::shared_ptr<CMXMultiLayerManager> m_layerStack;
  std::mutex m_stackMutex;
  std::mutex m_audioMutex;
  std::mutex m_frameMutex;

  std::mutex m_prefetchMutex;
  std::thread m_prefetchThread;
  CMediaFrameCacheManager* m_cache = nullptr;
  void (*m_invalidate)(void* user) = nullptr;
  void* m_invalidateUser = nullptr;
};

// The process's link, made by CPreviewEngineLink::Start.
extern const CAppServiceSlot<CPreviewEngineLink> AppPreviewEngineLink;
