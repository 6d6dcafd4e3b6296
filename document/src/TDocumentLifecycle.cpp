// A document's life: set up as a new project or filled from a project file, its file path, the
// name of its autosave copy and the flags that say how it was opened.
#include <json/json.h>

#include <random>

#include "AdvancedOptions.h"
#include "AudioInfoDecodeService.h"
#include "AppServices.h"
#include "CanvasDimensionSettings.h"
#include "CanvasOptions.h"
#include "DocumentPreviewProject.h"
#include "FrameRequestQueue.h"
#include "MediaFrameCacheAdapter.h"
#include "MediaInfoManager.h"
#include "MultiLanguage.h"
#include "Options.h"
#include "ProjectLoadProgress.h"
#include "TDocument.h"
#include "TAudio.h"
#include "TTrack.h"
#include "TVideo.h"
#include "VideoInfo.h"
#include "Utf.h"

namespace {

// The bin's thumbnail frame cache, decoding the document's media through an engine link of its
// own (the engine only, no player).
class CThumbnailFrameCache : public CMediaFrameCacheAdapter {
 public:
  explicit CThumbnailFrameCache(CTDocument* document)
      : CMediaFrameCacheAdapter(std::make_shared<CMediaFrameCacheManager>()), m_project(document) {
    GetCache()->SetDecodeSources(&m_project, &m_link);
  }
  // The cache may be shared longer than its sources live.
  ~CThumbnailFrameCache() override { GetCache()->SetDecodeSources(nullptr, nullptr); }

 private:
  CTDocumentPreviewProject m_project;
  CPreviewEngineLink m_link;
};

CString LifecycleText(LPCWSTR key, LPCWSTR text) {
  std::shared_ptr<CMultiLanguage> language = GetAppLanguage();
  return language ? language->GetString(u"Common", key, text) : CString(text);
}

CString LifecycleHex(uint32_t value) {
  CString text;
  text.Format(u"%08x", value);
  return text;
}

// FNV-1a of the path's UTF-16 units: the same path always gives the same autosave name.
uint32_t LifecyclePathHash(const CString& path) {
  uint32_t hash = 2166136261u;
  const LPCWSTR text = path;
  for (int32_t i = 0; i < path.GetLength(); ++i) {
    hash ^= static_cast<uint16_t>(text[i]);
    hash *= 16777619u;
  }
  return hash;
}

// A counted handle of the item whose sound a clip plays: the sound part of a video item (also for
// sound separated from it), else the bin's own audio item. Empty without either.
CRefHandle<CMediaInfo> LifecycleSoundHandle(CMediaInfoManager& bin, CMediaInfo* media) {
  if (!media) return {};
  if (auto* video = dynamic_cast<CVideoInfo*>(media)) return video->GetAudioInfo();
  CRefHandle<CMediaInfo> found = bin.FindById(media->GetMediaId());
  return found.Get() == media ? found : CRefHandle<CMediaInfo>();
}

}  // namespace

void CTDocument::InitNew() {
  m_bUntitled = 1;
  m_bModified = 0;
  m_strProjectFolder.Empty();
  if (m_pOptions) {
    CLockedOptionsRef ref = m_pOptions->GetAdvancedOptions();
    COptionsLock lock(ref);
    if (auto* advanced = dynamic_cast<CAdvancedOptions*>(lock.Get())) m_strProjectFolder = advanced->GetSaveFolder();
  }
  m_strName = LifecycleText(u"IDS_DOCUMENT_DEFAULT_NAME", u"Untitled") + u".mtxpx";
  // Every untitled project gets a tag of its own, so that two of them (in one program or in two)
  // never write the same recovery copy.
  std::random_device random;
  m_nUntitledTag = static_cast<uint32_t>(random());
  UpdateAutoSaveName();
  SetId(m_nElementIdCounter);
  if (!m_pCanvasSettings) m_pCanvasSettings = std::make_shared<CCanvasDimensionSettings>();
  ApplyCanvasDefaults();
  SetMediaInfoManager(CreateMediaInfoManager());
  CTElementHandle track;
  CreateTrack(track, 1);
  AddChild(track);
  CreateTrack(track, 0);
  AddChild(track);
  m_nHandleOverlap = 7;
  SetPlayheadTime(CTimeStamp(0, 0, 30));
  MoveTo(CTimeStamp(0, 0, 30));
}

CMediaInfoManager* CTDocument::CreateMediaInfoManager() {
  auto* bin = new CMediaInfoManager();
  // The bin stops the worker before it lets go of the cache, and the document frees the bin
  // before its tree, so neither outlives what it reads.
  bin->SetFrameCache(std::make_shared<CThumbnailFrameCache>(this));
  auto worker = std::make_unique<CFrameRequestQueue>();
  if (worker->Start(bin)) bin->SetFrameRequestWorker(std::move(worker));
  else OutputDebugStringW(u"TDocument: the thumbnail frame worker did not start\n");
  return bin;
}

void CTDocument::ApplyCanvasDefaults() {
  if (!m_pCanvasSettings || !m_pOptions) return;
  CLockedOptionsRef ref = m_pOptions->GetCanvasOptions();
  COptionsLock lock(ref);
  auto* canvas = dynamic_cast<CCanvasOptions*>(lock.Get());
  if (!canvas) return;
  m_pCanvasSettings->SetDimensionPreset(canvas->GetDimensionPreset());
  m_pCanvasSettings->SetSize(canvas->GetWidth(), canvas->GetHeight());
  m_pCanvasSettings->SetLockRatio(canvas->GetLockRatio());
  m_pCanvasSettings->SetBackgroundColor(0);
}

bool CTDocument::LoadProject(const Json::Value& root, const CProjectLoadProgress* progress, const CString& path) {
  m_bUntitled = 0;
  m_bModified = 0;
  SetId(m_nElementIdCounter);
  if (!m_pCanvasSettings) m_pCanvasSettings = std::make_shared<CCanvasDimensionSettings>();
  // A media bin the caller filled beforehand stays (the bin has been read for this document).
  if (!m_pMediaManager) SetMediaInfoManager(CreateMediaInfoManager());
  try {
    LoadJson(root, progress, path);
  } catch (const std::exception&) {
    // A member of the wrong JSON type: the project cannot be opened.
    return false;
  }
  EnsureVirtualTrackFirst();
  m_nHandleOverlap = 7;
  if (m_pPlayhead) {
    m_pPlayhead->SetTime(CTimeStamp(0, 0, 30));
    m_pSelectionStart->SetTime(CTimeStamp(0, 0, 30));
    m_pSelectionEnd->SetTime(CTimeStamp(0, 0, 30));
  }
  RebuildSnapPoints();
  MoveTo(CTimeStamp(0, 0, 30));
  return true;
}

void CTDocument::StartMediaDecoding() {
  if (!m_pMediaManager) return;
  CAudioInfoDecodeService* levels = m_pMediaManager->GetAudioDecodeService();
  const auto queueSound = [&](CTAudioStream& clip) {
    CRefHandle<CMediaInfo> sound = LifecycleSoundHandle(*m_pMediaManager, clip.GetMediaInfo());
    if (!sound) return;
    if (levels) levels->Enqueue(sound);
    clip.StartWaveformThread();
  };
  CTElementList videos;
  CollectByType(videos, u"VIDEO", 0);
  for (const CTElementHandle& clip : videos) {
    auto* video = dynamic_cast<CTVideo*>(clip.Get());
    if (!video) continue;
    video->RequestThumbnail();
    queueSound(*video);
  }
  CTElementList sounds;
  CollectByType(sounds, u"AUDIO", 0);
  for (const CTElementHandle& clip : sounds)
    if (auto* audio = dynamic_cast<CTAudio*>(clip.Get())) queueSound(*audio);
}

// The timeline's first row is always the virtual track (the produce and preview layers count on
// it), also for a file whose track list is empty or starts with an ordinary track.
void CTDocument::EnsureVirtualTrackFirst() {
  if (!m_children.empty()) {
    auto* first = dynamic_cast<CTTrack*>(m_children.front().Get());
    if (first && first->IsVirtual()) return;
  }
  CTElementHandle track;
  CreateTrack(track, 1);
  InsertChild(track, 0);
}

void CTDocument::SetFilePath(const CString& path) {
  const int32_t slash = std::max(path.ReverseFind(u'\\'), path.ReverseFind(u'/'));
  m_strProjectFolder = slash >= 0 ? path.Left(slash) : CString();
  m_strName = slash >= 0 ? path.Mid(slash + 1) : path;
  UpdateAutoSaveName();
}

CString CTDocument::GetFilePath() const {
  if (m_strProjectFolder.IsEmpty()) return m_strName;
  return m_strProjectFolder + u"/" + m_strName;
}

void CTDocument::SetAutoSave(int32_t flag) {
  m_bAutoSave = flag ? 1 : 0;
  UpdateAutoSaveName();
}

// <name up to its last dot>.<tag>.autosave.mtxpx, where the tag is a hash of the project's full
// path (or, untitled, a random tag of this document): projects of one name in two folders keep
// recovery copies apart. An autosave copy that is open saves onto itself.
void CTDocument::UpdateAutoSaveName() {
  if (m_bAutoSave) {
    m_strAutosaveName = m_strName;
    return;
  }
  const int32_t dot = m_strName.ReverseFind(u'.');
  const CString stem = dot >= 0 ? m_strName.Left(dot) : CString();
  const uint32_t tag = m_bUntitled ? m_nUntitledTag : LifecyclePathHash(GetFilePath());
  m_strAutosaveName = stem + u"." + LifecycleHex(tag) + u"." +
                      LifecycleText(u"IDS_DOCUMENT_AUTOSAVE_DEFAULT_NAME", u"autosave") + u".mtxpx";
}

void CTDocument::AppendNewFormatSuffix(CString& name) const {
  if (m_bConverted) name += u"x";
}
