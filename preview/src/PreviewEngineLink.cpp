/*
 * Connects the preview to the video engine: it starts layer playback, reads back pictures and
 * sound, and prefetches frames around transitions on a worker thread. One shared instance lives in
 * the application context between Start and Shutdown. Play stores the layer ids that
 * ReadLayerFrames later attaches to the pictures by position. Separate mutexes guard frame reads,
 * audio reads, the layer stack and the prefetch state, so sound and pictures can be read at the
 * same time.
 */
#include "PreviewEngineLink.h"

#include <algorithm>

#include "Dib.h"
#include "DibConvert.h"
#include "DibFactory.h"
#include "MXMultiLayerManager.h"
#include "MediaFrameCacheManager.h"
#include "PreviewImages.h"
#include "windows.h"

const CAppServiceSlot<CPreviewEngineLink> AppPreviewEngineLink{u"preview engine link"};

CPreviewEngineLink::CPreviewEngineLink(QELVE::IQELVideoEngine* engine, bool createPlayer)
    : m_engine(engine ? engine : QELVE::GetQELVedioEngine(QELVE::EngineModel::Editor)) {
  if (createPlayer && m_engine) m_player = m_engine->CreatePlayer();
}

CPreviewEngineLink::~CPreviewEngineLink() {
  // The prefetch thread uses this object, so it must have ended before any member goes away.
  WaitTransitionFramePrefetch();
  if (m_player) {
    m_player->Stop();
    m_player->Release();
    m_player = nullptr;
  }
}

bool CPreviewEngineLink::Start() {
  CAppContext* context = CAppContext::GetCurrent();
  if (!context) {
    ReportNoAppContext(u"CPreviewEngineLink::Start", AppPreviewEngineLink.name);
    return false;
  }
  // A second Start keeps the existing link and still reports success.
  if (!context->Get(AppPreviewEngineLink))
    context->Set(AppPreviewEngineLink,
                 std::make_shared<CPreviewEngineLink>(QELVE::GetQELVedioEngine(QELVE::EngineModel::Player), true));
  return true;
}

bool CPreviewEngineLink::Shutdown() {
  CAppContext* context = CAppContext::GetCurrent();
  std::shared_ptr<CPreviewEngineLink> link = context ? context->Get(AppPreviewEngineLink) : nullptr;
  if (!link) return true;
  // Read now, because the link is let go before the engine is shut down. If this was the last
  // reference, the player is released while the engine is still up.
  const bool hadEngine = link->m_engine != nullptr;
  context->Clear(AppPreviewEngineLink);
  // A controller still holding the link keeps it until it goes; the engine's own shutdown only
  // ends its cached readers, which a later call opens again.
  link.reset();
  if (hadEngine) QELVE::ShutdownQELVedioEngine();
  return true;
}

// The raw pointer does not keep the link alive; code that holds on to it across a Shutdown needs
// GetShared.
CPreviewEngineLink* CPreviewEngineLink::GetInstance() { return GetShared().get(); }

std::shared_ptr<CPreviewEngineLink> CPreviewEngineLink::GetShared() { return GetAppService(AppPreviewEngineLink); }

void CPreviewEngineLink::SetLayerStack(std::shared_ptr<CMXMultiLayerManager> stack) {
  std::lock_guard<std::mutex> g(m_stackMutex);
  m_layerStack = std::move(stack);
}

std::shared_ptr<CMXMultiLayerManager> CPreviewEngineLink::GetLayerStack() {
  std::lock_guard<std::mutex> g(m_stackMutex);
  return m_layerStack;
}

// Collects one id per layer, in layer order, and notes whether any cell carries sound. A null
// layer still adds -1, since skipping it would shift the ids of the layers after it.
bool CPreviewEngineLink::Play(QELVE::QELVELayerPlayOption* option) {
  if (!m_player) return false;
  // The layers' ids go with the pictures read from now on, so that each finds its own group.
  std::vector<int32_t> ids;
  bool sound = false;
  for (int i = 0; option && i < option->GetLayerCount(); ++i) {
    QELVE::QELVELayer* layer = option->GetLayer(i);
    ids.push_back(layer ? layer->GetIndex() : -1);
    for (int c = 0; layer && c < layer->GetCellCount(); ++c) {
      QELVE::QELVECell* cell = layer->GetCell(c);
      QELVE::QELVECellMedia* media = cell ? cell->GetCellMedia() : nullptr;
      const int type = media ? media->GetMediaType() : 0;
      if (type == QELVE::MediaAudio || type == QELVE::MediaVideoAudio) sound = true;
    }
  }
  m_playingSound = sound;
  // Ids and playback change under one lock, so ReadLayerFrames cannot pair the new ids with
  // pictures of the old option.
  std::lock_guard<std::mutex> g(m_frameMutex);
  m_playingLayerIds = std::move(ids);
  m_player->Stop();
  return m_player->Play(option);
}

// Holds off both readers while the position changes. The frame mutex is taken before the audio
// mutex, and other code that needs both must keep that order.
bool CPreviewEngineLink::Seek(const CTimeStamp* time) {
  std::lock_guard<std::mutex> frames(m_frameMutex);
  std::lock_guard<std::mutex> audio(m_audioMutex);
  return m_player && time && m_player->Seek(time);
}

bool CPreviewEngineLink::SetPlayLength(const CTimeStamp* length) {
  return m_player && length && m_player->SetPlayLength(length);
}

// Reads one picture per layer. A layer without a picture still gets an entry with an empty image,
// so positions keep matching the layers; true therefore means that there are entries, not that
// each has an image.
bool CPreviewEngineLink::ReadLayerFrames(CPreviewFrame& out) {
  std::lock_guard<std::mutex> g(m_frameMutex);
  out.images.clear();
  if (!m_player) return false;
  QELVE::QELVELayerFrames frames;
  CTimeStamp zero(0, 0, 30);
  frames.SetTime(&zero);
  if (!m_player->ReadLayerFrames(&frames)) return false;
  for (size_t i = 0; i < frames.items.size(); ++i) {
    CPreviewLayerImage entry;
    entry.layerIndex = static_cast<int32_t>(i);
    if (i < m_playingLayerIds.size()) entry.layerId = m_playingLayerIds[i];
    if (frames.items[i]) {
      VideoSampleToDIB(frames.items[i], entry.image);
      // Brings other bit depths to 32 bits, so the images handed out share one depth.
      if (!entry.image.IsNull() && entry.image->GetBitCount() != 32) entry.image = ConvertDIBToRGBA(entry.image);
    }
    out.images.push_back(entry);
  }
  frames.GetTime(&out.time);
  return !out.images.empty();
}

// The output is assigned only when a read delivers something, so the caller must pass in a null
// pointer for the result to be meaningful.
bool CPreviewEngineLink::ReadAudio(QELVE::QELVEMediaSample*& out) {
  std::lock_guard<std::mutex> g(m_audioMutex);
  if (!m_player) return false;
  QELVE::QELVELayerFrames frames;
  CTimeStamp zero(0, 0, 30);
  frames.SetTime(&zero);
  if (m_player->ReadAudio(&frames) && !frames.items.empty()) out = frames.items[0];
  return out != nullptr;
}

bool CPreviewEngineLink::GetVideoFrame(const char16_t* path, const CTimeStamp& time, int pixelFormat,
                                       QELVE::QELVESize* size, QELVE::QELVEMediaSample** sample) {
  if (!m_engine || !path || !size || !sample) return false;
  *sample = nullptr;
  // The engine takes the format by pointer, so it gets a local copy.
  int format = pixelFormat;
  return m_engine->GetVideoFrame(path, &time, &format, size, sample) && *sample;
}

void CPreviewEngineLink::SetFrameCache(CMediaFrameCacheManager* cache, void (*invalidate)(void*), void* user) {
  std::lock_guard<std::mutex> g(m_prefetchMutex);
  m_cache = cache;
  m_invalidate = invalidate;
  m_invalidateUser = user;
}

// Takes ownership of the list, which the worker deletes when it is done. The previous run is
// waited for first, because assigning to a std::thread that is still joinable ends the program.
void CPreviewEngineLink::StartTransitionFramePrefetch(std::vector<CTransitionPrefetchClip>* clips) {
  if (!clips) return;
  WaitTransitionFramePrefetch();
  std::lock_guard<std::mutex> g(m_prefetchMutex);
  m_prefetchThread = std::thread([this, clips] { RunPrefetch(clips); });
}

void CPreviewEngineLink::WaitTransitionFramePrefetch() {
  std::thread running;
  {
    std::lock_guard<std::mutex> g(m_prefetchMutex);
    // The thread is moved out under the lock but joined outside it. The worker takes the same
    // mutex in PrefetchOne, so joining with it held could deadlock.
    running = std::move(m_prefetchThread);
  }
  if (running.joinable()) running.join();
}

CTimeStamp CPreviewEngineLink::LastFrameBefore(const CTimeStamp& internalEnd) {
  int32_t rate = std::min(internalEnd.rate, 30);
  CTimeStamp t(internalEnd.seconds, internalEnd.frame - 1, rate);
  // Borrows a second when the frame falls below zero: 5 s frame 0 at rate 25 becomes 4 s frame 24.
  if (t.frame < 0) {
    t.seconds -= 1;
    t.frame += rate;
  }
  return t;
}

void CPreviewEngineLink::PrefetchOne(const CPrefetchNeighbour& neighbour, const CTimeStamp& time) {
  CMediaFrameCacheManager* cache;
  void (*invalidate)(void*);
  void* user;
  {
    // The settings are copied so that caching and the callback run without the lock, and a slow
    // decode does not block SetFrameCache.
    std::lock_guard<std::mutex> g(m_prefetchMutex);
    cache = m_cache;
    invalidate = m_invalidate;
    user = m_invalidateUser;
  }
  // A still image has the same picture at any time, so its cache key uses time zero.
  CTimeStamp t = neighbour.isImage ? CTimeStamp(0, 0, 30) : time;
  MXLayerSize size = neighbour.previewSize;
  if (cache && cache->CacheFrame(MakeFrameCacheKey(neighbour.mediaId, t), size) != 0) {
    if (invalidate) invalidate(user);
  } else {
    OutputDebugStringW(u"MX_DEBUG: Cache frame failed! \r\n");
  }
}

// Walks the clips from last to first. For each it caches the two frames that meet the transition:
// the last one before the beginning neighbour's end and the first one of the ending neighbour.
void CPreviewEngineLink::RunPrefetch(std::vector<CTransitionPrefetchClip>* clips) {
  for (auto it = clips->rbegin(); it != clips->rend(); ++it) {
    if (it->beginNeighbour.present) PrefetchOne(it->beginNeighbour, LastFrameBefore(it->beginNeighbour.internalEnd));
    if (it->endNeighbour.present) PrefetchOne(it->endNeighbour, it->endNeighbour.internalBegin);
  }
  delete clips;
  OutputDebugStringW(u"MX_DEBUG: DecodeMediaThread EXIT! \r\n");
}
