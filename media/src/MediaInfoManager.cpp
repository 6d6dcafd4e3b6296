/*
 * Keeps the items of a media bin: turns file paths into typed items by extension, sorts them,
 * queues them for decoding and lays them out as rows or a thumbnail grid. The list m_items is
 * guarded by the list lock, and window messages and questions to the document go out after that
 * lock is released. Items enter through an import or a loaded project, take their ids from one
 * shared source and are put in the process-wide sort order, which is written back to the options
 * on each actual sort. Decoding workers run beside the list from construction on, so they are
 * stopped before the items are dropped.
 */
#include "MediaInfoManager.h"

#include <algorithm>
#include <set>

#include "AppServices.h"
#include "DpiScale.h"
#include "GenericOptions.h"
#include "ImageInfo.h"
#include "MediaItemLook.h"
#include "Options.h"
#include "Shlwapi.h"
#include "TextHelpers.h"

namespace {
// Shared by every bin of the process and mirrored in the option group.
std::atomic<int32_t> g_mediaSortKey{CMediaInfoManager::SortByName};
std::atomic<int32_t> g_mediaSortDescending{0};

// Values index the defaults table in ReadOption, so a new entry needs a default at the same
// position.
enum MediaOptionValue { MediaOptionSortType, MediaOptionSortDirection, MediaOptionCapacity, MediaOptionExport };

// Compares whole entries between semicolons, ignoring case, so "mp3" matches "MP3" but "MP" does
// not. A plain substring search would accept such fragments.
bool MediaExtensionIn(const CString& extension, const char16_t* list) {
  CString all(list);
  int start = 0;
  while (start <= all.GetLength()) {
    int end = all.Find(u';', start);
    // The last entry has no semicolon after it; treating the end of the string as its end lets it
    // be compared, and the next start then lies past the length and ends the loop.
    if (end < 0)
      end = all.GetLength();
    if (all.Mid(start, end - start).CompareNoCase(extension.GetString()) == 0)
      return true;
    start = end + 1;
  }
  return false;
}

// Order used when sorting by type: video, image, audio, then anything else. It is independent of
// the numeric values of the type constants.
int MediaTypeRank(int32_t type) {
  switch (type) {
    case CMediaInfo::TypeVideo: return 1;
    case CMediaInfo::TypeImage: return 2;
    case CMediaInfo::TypeAudio: return 3;
    default: return 4;
  }
}

// Compares instead of subtracting, so large sizes or times cannot overflow or be cut down to int
// with the wrong sign.
template <class T>
int MediaCompareValues(T a, T b) {
  return a < b ? -1 : (a > b ? 1 : 0);
}

CString MediaLowerPath(const CString& path) {
  CString lower = path;
  lower.MakeLower();
  return lower;
}
}  // namespace

// Falls back to a fixed default when the options object or its generic group is unavailable: key
// 2, direction 1 (ascending), capacity 1000, export flag 1. The group stays locked only for this
// one read.
int32_t CMediaInfoManager::ReadOption(int which) {
  static const int32_t defaults[] = {2, 1, 1000, 1};
  COptions* options = GetAppOptions();
  if (options == nullptr)
    return defaults[which];
  CLockedOptionsRef ref = options->GetGenericOptions();
  COptionsLock lock(ref);
  auto* generic = static_cast<CGenericOptions*>(lock.Get());
  if (generic == nullptr)
    return defaults[which];
  switch (which) {
    case MediaOptionSortType: return int32_t(generic->GetMediaSortType());
    case MediaOptionSortDirection: return int32_t(generic->GetMediaSortDirection());
    case MediaOptionCapacity: return int32_t(generic->GetMediaBinCapacity());
    default: return int32_t(generic->GetExportIncludeMediaBin());
  }
}

// Sort calls this while its callers hold the list lock, so the options lock is taken inside the
// list lock. Code that holds the options lock must not then wait for the list lock, or two threads
// could block each other.
void CMediaInfoManager::WriteSortOptions() {
  COptions* options = GetAppOptions();
  if (options == nullptr)
    return;
  CLockedOptionsRef ref = options->GetGenericOptions();
  COptionsLock lock(ref);
  if (auto* generic = static_cast<CGenericOptions*>(lock.Get())) {
    generic->SetMediaSortType(DWORD(g_mediaSortKey.load()));
    // The stored direction is the reverse of the flag: 1 means ascending and 0 descending. The
    // constructor turns it back the same way.
    generic->SetMediaSortDirection(g_mediaSortDescending ? 0 : 1);
  }
}

CMediaInfoManager::CMediaInfoManager() : m_idSource(std::make_shared<CMediaIdSource>()) {
  // Each new bin reloads the shared order from the options, which also changes the order that
  // existing bins use at their next sort.
  g_mediaSortKey = ReadOption(MediaOptionSortType);
  g_mediaSortDescending = ReadOption(MediaOptionSortDirection) == 0 ? 1 : 0;
  m_pDecodeQueue = std::make_unique<CMediaDecodeQueue>();
  m_pDecodeQueue->Start(this);
  m_pAudioService = std::make_unique<CAudioInfoDecodeService>();
  m_pAudioService->Start();
  m_listLock.Release();
}

CMediaInfoManager::~CMediaInfoManager() {
  // A worker must never outlive the bin whose items it reads.
  StopWorkers();
  m_items.clear();
  m_pFrameWorker.reset();
  m_pDecodeQueue.reset();
  m_pAudioService.reset();
  m_listLock.Close();
}

// Clears the window handle first, so that workers finishing while they are being stopped no longer
// notify the window. The null checks matter for the frame worker in particular, which exists only
// once SetFrameRequestWorker has supplied one.
void CMediaInfoManager::StopWorkers() {
  m_hBinWindow = nullptr;
  if (m_pFrameWorker)
    m_pFrameWorker->Stop();
  if (m_pDecodeQueue)
    m_pDecodeQueue->Stop();
  if (m_pAudioService)
    m_pAudioService->Stop();
}

// The cache is also stored in the id source, the object that CreateItem hands to videos. A null
// cache is accepted and just clears both references.
void CMediaInfoManager::SetFrameCache(const std::shared_ptr<IMediaFrameCache>& cache) {
  m_frameCache = cache;
  m_idSource->frameCache = cache;
  // 120 by 90 is also the size RequestThumbnailFrame asks for and the unscaled picture area that
  // LayoutItems leaves in a cell. Change the three together.
  if (cache)
    cache->SetFrameSize(SIZE{CDpiScale::ScaleXStep(120), CDpiScale::ScaleYStep(90)}, false);
}

void CMediaInfoManager::SetFrameRequestWorker(std::unique_ptr<IFrameRequestWorker> worker) {
  m_pFrameWorker = std::move(worker);
}

void CMediaInfoManager::RequestThumbnailFrame(int32_t mediaId, const CTimeStamp& internalBegin, int32_t elementId) {
  if (!m_pFrameWorker) {
    OutputDebugStringW(u"MediaInfoManager: no frame request worker, the thumbnail frame is not asked for\n");
    return;
  }
  m_pFrameWorker->AddRequest(mediaId, internalBegin, SIZE{CDpiScale::ScaleXStep(120), CDpiScale::ScaleYStep(90)},
                             elementId, 0);
}

// Judges by the text after the last dot alone and does not open the file. A path without a dot, or
// with an extension in none of the lists, yields TypeNone, which makes CreateItem return an empty
// handle.
int32_t CMediaInfoManager::GetMediaType(const CString& path) {
  int dot = path.ReverseFind(u'.');
  if (dot < 0)
    return CMediaInfo::TypeNone;
  CString extension = path.Mid(dot + 1);
  if (MediaExtensionIn(extension, u"JPG;JPEG;PNG;BMP;GIF"))
    return CMediaInfo::TypeImage;
  if (MediaExtensionIn(extension, u"WMA;MP3;WAV;AAC;AC3;OGG;M4A"))
    return CMediaInfo::TypeAudio;
  if (MediaExtensionIn(extension, u"AVI;MP4;MPG;MPEG;WMV;FLV;MOV;TS;MTS;M2TS;ASF;M4V"))
    return CMediaInfo::TypeVideo;
  return CMediaInfo::TypeNone;
}

// The item comes back without a media id: the callers assign one, and ImportFiles does so only
// after a successful probe. Callers must test for an empty handle, the result for unsupported
// types.
CRefHandle<CMediaInfo> CMediaInfoManager::CreateItem(const CString& path) {
  switch (GetMediaType(path)) {
    case CMediaInfo::TypeVideo: {
      auto* video = new CVideoInfo(path);
      video->SetIdSource(m_idSource);
      return CRefHandle<CMediaInfo>(video);
    }
    case CMediaInfo::TypeAudio:
      return CRefHandle<CMediaInfo>(new CAudioInfo(path));
    case CMediaInfo::TypeImage:
      return CRefHandle<CMediaInfo>(new CImageInfo(path));
    default:
      return CRefHandle<CMediaInfo>();
  }
}

// Makes an audio item with an id of its own but does not add it to the list, so FindById will not
// find it unless it is added separately.
CRefHandle<CAudioInfo> CMediaInfoManager::CreateAudioInfo(const CString& path) {
  CRefHandle<CAudioInfo> item(new CAudioInfo(path));
  item->SetMediaId(m_idSource->Next());
  return item;
}

// Paths of unsupported types are skipped silently, while supported files that fail their probe are
// reported in failedPaths. The accepted items are handed over as one batch, so the list is sorted
// and announced once rather than per file.
void CMediaInfoManager::ImportFiles(const std::vector<CString>& paths, std::vector<CString>& failedPaths,
                                    int32_t priority) {
  HCURSOR old = SetCursor(LoadCursorW(nullptr, IDC_WAIT));
  CMediaInfoVector added;
  for (const CString& path : paths) {
    CRefHandle<CMediaInfo> item = CreateItem(path);
    if (!item)
      continue;
    if (item->Probe()) {
      item->SetMediaId(m_idSource->Next());
      item->SetPriorityFlag(priority);
      added.push_back(item);
    } else {
      failedPaths.push_back(path);
    }
  }
  if (!added.empty()) {
    // Sent before the batch is handed over, and SendMessageW returns only after the window has
    // handled it, so the window hears of the import before the list changes.
    Send(WM_MX_MEDIABIN_IMPORTING);
    if (m_pDocument != nullptr)
      m_pDocument->AddMediaInfo(added);
    else
      AddItems(added);
  }
  SetCursor(old != nullptr ? old : LoadCursorW(nullptr, IDC_ARROW));
}

// Filling the bin exactly is allowed: with a capacity of 1000 and 990 items, adding 10 gives false
// and adding 11 gives true. The sum is made in 64 bits so that a huge count cannot wrap.
bool CMediaInfoManager::WouldExceedCapacity(int32_t count) {
  int64_t capacity = ReadOption(MediaOptionCapacity);
  return capacity < int64_t(count) + int64_t(GetCount(0));
}

void CMediaInfoManager::AddItems(const CMediaInfoVector& items) {
  LockList();
  for (const CRefHandle<CMediaInfo>& item : items)
    if (item)
      m_items.push_back(item);
  // Forced, because key and direction equal the shared ones here and Sort would otherwise return
  // without placing the new items.
  Sort(g_mediaSortKey, g_mediaSortDescending, 1);
  m_pDecodeQueue->EnqueueItems(m_items);
  UnlockList();
  // Sent after unlocking: SendMessageW waits for the window's thread, and if that thread were
  // waiting for the list lock, neither could go on.
  Send(WM_MX_MEDIABIN_CHANGED);
}

void CMediaInfoManager::RemoveItems(const CMediaInfoVector& items) {
  LockList();
  // Taken out of the decode queue before their files are closed below, so that the queue is told
  // first.
  m_pDecodeQueue->RemoveItems(items);
  for (auto it = m_items.begin(); it != m_items.end();) {
    bool removed = std::any_of(items.begin(), items.end(),
                               [&](const CRefHandle<CMediaInfo>& item) { return item.Get() == it->Get(); });
    if (removed) {
      // The bin's handle goes; clips and undo entries that hold the item keep it alive.
      (*it)->CloseFile();
      it = m_items.erase(it);
    } else {
      ++it;
    }
  }
  Sort(g_mediaSortKey, g_mediaSortDescending, 1);
  UnlockList();
  Send(WM_MX_MEDIABIN_REMOVED);
}

// Appends to out without clearing it. With no document attached no item counts as used, so asking
// for unused items returns all candidates. The handles in candidates keep the items alive once the
// lock is released.
void CMediaInfoManager::CollectItemsByUse(CMediaInfoVector& out, int32_t used, int32_t selectedOnly) {
  LockList();
  CMediaInfoVector candidates;
  for (const CRefHandle<CMediaInfo>& item : m_items)
    if (!selectedOnly || item->GetSelected())
      candidates.push_back(item);
  UnlockList();
  // The document is asked outside the list lock.
  for (const CRefHandle<CMediaInfo>& item : candidates) {
    bool inUse = m_pDocument != nullptr && m_pDocument->IsMediaPathUsed(item->GetFilePath());
    if (inUse == (used != 0))
      out.push_back(item);
  }
}

// Removes just the items the document does not use; the used ones stay and are reported through
// inUse. Zero for selectedOnly covers the whole bin. If no item qualifies at all, inUse is left
// untouched, so the caller must initialise it.
void CMediaInfoManager::RemoveSelected(int32_t selectedOnly, int32_t* inUse) {
  if (GetCount(selectedOnly) == 0)
    return;
  CMediaInfoVector unused, used;
  CollectItemsByUse(unused, 0, selectedOnly);
  CollectItemsByUse(used, 1, selectedOnly);
  if (inUse != nullptr)
    *inUse = used.empty() ? 0 : 1;
  if (unused.empty())
    return;
  if (m_pDocument != nullptr)
    m_pDocument->RemoveMediaInfo(unused);
  else
    RemoveItems(unused);
}

// Ignores the selection. Without a document every item counts as unused, so the bin is emptied.
void CMediaInfoManager::RemoveUnused() {
  CMediaInfoVector unused;
  CollectItemsByUse(unused, 0, 0);
  if (unused.empty())
    return;
  if (m_pDocument != nullptr)
    m_pDocument->RemoveMediaInfo(unused);
  else
    RemoveItems(unused);
}

int32_t CMediaInfoManager::GetCount(int32_t selectedOnly) {
  LockList();
  int32_t count = 0;
  for (const CRefHandle<CMediaInfo>& item : m_items)
    if (!selectedOnly || item->GetSelected())
      ++count;
  UnlockList();
  return count;
}

// An index outside the list gives an empty handle. The handle is copied under the lock, so the
// item stays alive even if it is removed from the bin right afterwards.
CRefHandle<CMediaInfo> CMediaInfoManager::GetItemAt(int32_t index) {
  LockList();
  CRefHandle<CMediaInfo> item;
  if (index >= 0 && size_t(index) < m_items.size())
    item = m_items[size_t(index)];
  UnlockList();
  return item;
}

void CMediaInfoManager::GetSelectedItems(CMediaInfoVector& out) {
  LockList();
  for (const CRefHandle<CMediaInfo>& item : m_items)
    if (item->GetSelected())
      out.push_back(item);
  UnlockList();
}

// The caller must hold the list lock; FindById is the variant that takes it.
CRefHandle<CMediaInfo> CMediaInfoManager::FindByIdUnlocked(int32_t mediaId) {
  for (const CRefHandle<CMediaInfo>& item : m_items)
    if (item->GetMediaId() == mediaId)
      return item;
  return CRefHandle<CMediaInfo>();
}

// Every look-up takes the list lock: an import may add items on another thread meanwhile.
CRefHandle<CMediaInfo> CMediaInfoManager::FindById(int32_t mediaId) {
  LockList();
  CRefHandle<CMediaInfo> item = FindByIdUnlocked(mediaId);
  UnlockList();
  return item;
}

CRefHandle<CMediaInfo> CMediaInfoManager::FindByIdLocked(int32_t mediaId) { return FindById(mediaId); }

// Paths are compared in lower case, and the first match in the current sort order wins. The result
// is a bare pointer that holds no reference, so it is good only while the bin or another holder
// keeps the item.
CMediaInfo* CMediaInfoManager::FindByPath(const CString& path) {
  CString lower = MediaLowerPath(path);
  CMediaInfo* found = nullptr;
  LockList();
  for (const CRefHandle<CMediaInfo>& item : m_items)
    if (found == nullptr && MediaLowerPath(item->GetFilePath()) == lower)
      found = item.Get();
  UnlockList();
  return found;
}

bool CMediaInfoManager::ContainsPath(const CString& path) { return FindByPath(path) != nullptr; }

bool CMediaInfoManager::HasMissingItems() {
  LockList();
  bool missing = std::any_of(m_items.begin(), m_items.end(), [](const CRefHandle<CMediaInfo>& item) {
    return item->GetState() == CMediaInfo::StateMissing;
  });
  UnlockList();
  return missing;
}

// Works in one direction per call. With removal set, checked items whose file has vanished become
// missing; without it, missing items whose file is back become new again. The result says whether
// any state changed.
bool CMediaInfoManager::UpdateMissingFiles(int32_t removal) {
  // Under the list lock: an import may run on another thread at the same time.
  LockList();
  bool changed = false;
  for (const CRefHandle<CMediaInfo>& item : m_items) {
    if (removal) {
      if (item->GetCheckedFlag() && item->GetState() != CMediaInfo::StateMissing && !item->FileExists()) {
        item->SetState(CMediaInfo::StateMissing);
        changed = true;
      }
    } else if (item->GetState() == CMediaInfo::StateMissing && item->FileExists()) {
      item->SetState(CMediaInfo::StateNew);
      // The removal pass looks only at checked items, so a returned file is left out of it until
      // the flag is set again.
      item->SetCheckedFlag(0);
      changed = true;
    }
  }
  // Only returned files need decoding again, so the pass that marks items missing does not touch
  // the queue.
  if (!removal && changed)
    m_pDecodeQueue->EnqueueItems(m_items);
  UnlockList();
  return changed;
}

int32_t CMediaInfoManager::GetSortKey() { return g_mediaSortKey; }

int32_t CMediaInfoManager::GetSortDescending() { return g_mediaSortDescending; }

// Equal types, sizes or times are decided by file name, and sorting by name relies on that step
// alone. StrCmpLogicalW reads digits as numbers, so "clip2" comes before "clip10". Descending
// order reverses the name step as well.
int CMediaInfoManager::Compare(CMediaInfo* a, CMediaInfo* b, int32_t key, int32_t descending) {
  if (a == nullptr || b == nullptr)
    return 1;
  int result = 0;
  if (key == SortByType)
    result = MediaCompareValues(MediaTypeRank(a->GetType()), MediaTypeRank(b->GetType()));
  else if (key == SortBySize)
    result = MediaCompareValues(a->GetFileSize(), b->GetFileSize());
  else if (key == SortByTime)
    result = MediaCompareValues(a->GetModificationTime(), b->GetModificationTime());
  if (result == 0)
    result = StrCmpLogicalW(a->GetFileName().GetString(), b->GetFileName().GetString());
  return descending ? -result : result;
}

// Sorts lo to hi in place, both ends included, and needs a range with at least one item. Items
// that compare equal may change places.
void CMediaInfoManager::QuickSort(int lo, int hi, int32_t key, int32_t descending) {
  // The middle item suits a list that is already nearly sorted, as after adding a few files, since
  // it splits the range evenly. The pivot is held by its own handle because the swaps may move it
  // to another position.
  CRefHandle<CMediaInfo> pivot = m_items[size_t((lo + hi) / 2)];
  int i = lo, j = hi;
  while (i <= j) {
    while (Compare(m_items[size_t(i)].Get(), pivot.Get(), key, descending) < 0)
      ++i;
    while (Compare(m_items[size_t(j)].Get(), pivot.Get(), key, descending) > 0)
      --j;
    // Equality counts too: when both indexes meet on one item, each must still step past it, or
    // the outer loop would never end.
    if (i <= j) {
      std::swap(m_items[size_t(i)], m_items[size_t(j)]);
      ++i;
      --j;
    }
  }
  if (lo < j)
    QuickSort(lo, j, key, descending);
  if (i < hi)
    QuickSort(i, hi, key, descending);
}

// Expects the caller to hold the list lock, as it reorders m_items. Returns false without sorting
// when the order is unchanged and force is zero; callers that have just altered the list therefore
// pass force.
bool CMediaInfoManager::Sort(int32_t key, int32_t descending, int32_t force) {
  // Reduced to 0 or 1 so that the comparison with the shared flag works for any nonzero value
  // passed in.
  descending = descending ? 1 : 0;
  if (!force && key == g_mediaSortKey && descending == g_mediaSortDescending)
    return false;
  g_mediaSortKey = key;
  g_mediaSortDescending = descending;
  WriteSortOptions();
  // The order is fixed for the whole sort: another bin may change the shared state meanwhile.
  if (m_items.size() > 1)
    QuickSort(0, int(m_items.size()) - 1, key, descending);
  return true;
}

// The window is told even when Sort found nothing to do.
void CMediaInfoManager::SetSortKey(int32_t key, int32_t descending, int32_t force) {
  LockList();
  Sort(key, descending, force);
  UnlockList();
  Send(WM_MX_MEDIABIN_SORTED);
}

void CMediaInfoManager::ReprioritizeItems(const CMediaInfoVector& items, int32_t from, int32_t to) {
  m_pDecodeQueue->Reprioritize(items, from, to);
}

// An export leaves out items the document does not use when the export option is 0; otherwise the
// whole bin is written in its current order. An empty bin still produces an empty "mediabin"
// array, which LoadMediaBin accepts and ignores.
void CMediaInfoManager::SaveMediaBin(Json::Value& root, int32_t exportFlag) {
  Json::Value array(Json::arrayValue);
  CMediaInfoVector items;
  if (exportFlag && ReadOption(MediaOptionExport) == 0) {
    CollectItemsByUse(items, 1, 0);
  } else {
    LockList();
    items = m_items;
    UnlockList();
  }
  for (const CRefHandle<CMediaInfo>& item : items) {
    Json::Value object(Json::objectValue);
    item->SaveJson(object, exportFlag);
    array.append(object);
  }
  root["mediabin"] = array;
}

// Gives items from different folders distinct file names. Three files named a.mp4 keep a.mp4 and
// get "a (2).mp4" and "a (3).mp4". An empty export name means the item's own name is free to use;
// assign 0 resets all items to that.
void CMediaInfoManager::SetExportNames(int32_t assign) {
  LockList();
  CMediaInfoVector items = m_items;
  UnlockList();
  std::set<CString> taken;  // lower case
  for (const CRefHandle<CMediaInfo>& item : items) {
    if (!assign) {
      item->SetExportName(CString());
      continue;
    }
    const CString name = item->GetFileName();
    const int dot = name.ReverseFind(u'.');
    // Only a dot after the first character starts an extension, so a name like ".mp4" is kept
    // whole as the stem.
    const CString stem = dot > 0 ? name.Left(dot) : name, extension = dot > 0 ? name.Mid(dot) : CString();
    CString candidate = name;
    // Names are checked in lower case, so A.MP4 after a.mp4 becomes "A (2).MP4". Generated names
    // are recorded too and cannot be handed out twice.
    for (int n = 2; taken.count(CString(candidate).MakeLower()); ++n) candidate.Format(u"%s (%d)%s", stem.GetString(), n, extension.GetString());
    taken.insert(CString(candidate).MakeLower());
    item->SetExportName(candidate == name ? CString() : candidate);
  }
}

// Works in two passes: items are first created, sorted and given their places in the grid, then
// each reads its own JSON in display order. The second pass runs without the list lock, on handles
// copied into ordered, so other threads can use the list during a long load.
void CMediaInfoManager::LoadMediaBin(const Json::Value& mediaBin, MediaLoadProgressCallback progress, void* context,
                                     const CString& projectPath) {
  if (!mediaBin.isArray() || mediaBin.empty())
    return;
  // Ten times the default capacity: entries past it are left out rather than filling memory.
  const Json::ArrayIndex count = std::min<Json::ArrayIndex>(mediaBin.size(), kMaxLoadedMediaItems);
  CString folder = GetFolderOfPath(projectPath);
  CMediaInfoVector loaded;
  // Runs parallel to loaded and remembers which JSON entry each item came from. Skipped entries
  // and the later sort both break any direct match between list position and array index.
  std::vector<Json::ArrayIndex> elements;
  for (Json::ArrayIndex i = 0; i < count; ++i) {
    CString path;
    Utf8ToWide(mediaBin[i]["src"].asString().c_str(), path);
    // A bare name comes from an exported project, which carries its media beside it.
    if (path.Find(u'\\') < 0 && path.Find(u'/') < 0)
      path = folder + u"/" + path;
    CRefHandle<CMediaInfo> item = CreateItem(path);
    if (!item)
      continue;
    item->SetMediaId(m_idSource->Next());
    loaded.push_back(item);
    elements.push_back(i);
  }
  LockList();
  m_items.insert(m_items.end(), loaded.begin(), loaded.end());
  Sort(g_mediaSortKey, g_mediaSortDescending, 1);
  // The grid laid out once for the pane's client area, less its scroll bar and margins.
  std::shared_ptr<HWND> pane = GetAppService(AppMediaBinWindow);
  RECT client{0, 0, 0, 0};
  if (pane && *pane && GetClientRect(*pane, &client)) {
    client.right -= CDpiScale::ScaleXStep(17);
    InflateRect(&client, -CDpiScale::ScaleXStep(12), -CDpiScale::ScaleYStep(6));
    // Called for its side effect: it sets the column count that LayoutItems needs, so it must come
    // first.
    GetContentHeight(0, client.right - client.left);
    LayoutItems(0, client, 0);
  }
  CMediaInfoVector ordered = m_items;
  UnlockList();
  for (size_t index = 0; index < ordered.size(); ++index) {
    auto found = std::find_if(loaded.begin(), loaded.end(),
                              [&](const CRefHandle<CMediaInfo>& item) { return item.Get() == ordered[index].Get(); });
    // Items that were in the bin before this load have no entry in the JSON and are passed over.
    if (found == loaded.end())
      continue;
    // Progress starts at 5 and spreads 90 over the entries: at index 100 of 200 it is 5 + 9000 /
    // 200 = 50. The product is made in 64 bits before dividing.
    int position = 5 + int((int64_t(index) * 90) / int64_t(count));
    ordered[index]->LoadJson(mediaBin[elements[size_t(found - loaded.begin())]], progress, context, projectPath,
                             position);
  }
}

// LoadMediaBin finds the pane's window through this slot and skips the layout when no window is
// set there.
const CAppServiceSlot<HWND> AppMediaBinWindow{u"media bin window"};

// Expects the caller to guard the list, as LoadMediaBin does. For thumbnails it also stores the
// column and row counts: with unscaled sizes, 7 items at width 400 give 400 / 132 = 3 columns, 3
// rows and a height of 3 * 126 + 12 = 390. The list view leaves both counts alone.
int32_t CMediaInfoManager::GetContentHeight(int32_t viewFlag, int32_t width) {
  const auto count = static_cast<int32_t>(m_items.size());
  if (count == 0)
    return 0;
  if (viewFlag)
    return CDpiScale::ScaleYStep(30) * count + CDpiScale::ScaleY(40);
  // At least one column, even in a pane narrower than a cell, since the count is a divisor here
  // and in LayoutItems.
  m_nColumns = std::max(1, width / CDpiScale::ScaleXStep(132));
  m_nRows = count / m_nColumns + (count % m_nColumns != 0 ? 1 : 0);
  return CDpiScale::ScaleYStep(126) * m_nRows + 2 * CDpiScale::ScaleYStep(6);
}

// Writes the rectangles into the items themselves. Most are in unscrolled content coordinates;
// just the scrolled list row and the scrolled item frame take scrollPos into account. The
// thumbnail view uses the columns from the last GetContentHeight call and does nothing while that
// count is zero.
void CMediaInfoManager::LayoutItems(int32_t viewFlag, const RECT& client, int32_t scrollPos) {
  const SIZE icon = GetMediaItemLook()->IconSize();
  if (viewFlag) {
    const int rowHeight = CDpiScale::ScaleYStep(30);
    for (size_t i = 0; i < m_items.size(); ++i) {
      CMediaInfo* item = m_items[i].Get();
      const RECT row{client.left, client.top + int(i) * rowHeight, client.right, client.top + (int(i) + 1) * rowHeight};
      RECT scrolled = row;
      OffsetRect(&scrolled, 0, -scrollPos);
      const int iconLeft = row.left + CDpiScale::ScaleXStep(12);
      const int iconTop = row.top + (rowHeight - icon.cy) / 2;
      item->SetListRow(row);
      item->SetScrolledListRow(scrolled);
      item->SetListRowBackground(row);
      item->SetListIconRect(RECT{iconLeft, iconTop, iconLeft + icon.cx, iconTop + icon.cy});
      item->SetListNameRect(RECT{iconLeft + icon.cx + CDpiScale::ScaleXStep(8), row.top, row.right, row.bottom});
    }
    return;
  }
  if (m_items.empty() || m_nColumns == 0)
    return;
  const int cellW = CDpiScale::ScaleXStep(132), cellH = CDpiScale::ScaleYStep(126);
  const int margin = CDpiScale::ScaleYStep(6), band = CDpiScale::ScaleYStep(24), indent = CDpiScale::ScaleXStep(4);
  RECT r = client;
  // Halves the width left over by the columns to centre the grid: unscaled, 400 wide with 3
  // columns leaves 4, so 2 on each side.
  InflateRect(&r, -((client.right - client.left) - cellW * m_nColumns) / 2, -CDpiScale::ScaleYStep(6));
  for (size_t i = 0; i < m_items.size(); ++i) {
    CMediaInfo* item = m_items[i].Get();
    const int row = int(i) / m_nColumns, column = int(i) % m_nColumns;
    const RECT cell{r.left + column * cellW, r.top + row * cellH, r.left + (column + 1) * cellW, r.top + (row + 1) * cellH};
    RECT box = cell;
    InflateRect(&box, -margin, -margin);
    RECT frame = box;
    OffsetRect(&frame, 0, -scrollPos);
    InflateRect(&frame, CDpiScale::ScaleXStep(1), CDpiScale::ScaleYStep(1));
    RECT picture = box;
    // The band below the picture holds icon and name. Unscaled, a 132 by 126 cell less margins of
    // 6 is 120 by 114, and taking off 24 leaves the 120 by 90 of a thumbnail frame.
    picture.bottom -= band;
    const int iconLeft = box.left + indent;
    const int iconTop = picture.bottom + (box.bottom - picture.bottom - icon.cy) / 2;
    item->SetThumbnailCell(cell);
    item->SetThumbnailItemRect(box);
    item->SetScrolledItemFrame(frame);
    item->SetPictureArea(picture);
    item->SetThumbnailIconRect(RECT{iconLeft, iconTop, iconLeft + icon.cx, iconTop + icon.cy});
    item->SetThumbnailNameRect(RECT{iconLeft + icon.cx + indent, picture.bottom, box.right, box.bottom});
  }
}

// Posted rather than sent, so the caller does not wait for the window to handle the message.
void CMediaInfoManager::PostDecoded(CMediaInfo* item) {
  HWND window = m_hBinWindow;
  // The media id lets the window find the item again: the pointer alone may be gone by then.
  if (window != nullptr && IsWindow(window))
    PostMessageW(window, WM_MX_MEDIA_DECODED, WPARAM(item->GetMediaId()), LPARAM(item));
}

void CMediaInfoManager::Send(UINT message) {
  // The handle is copied once so that the check and the call use the same value, even if
  // StopWorkers clears the member in between.
  HWND window = m_hBinWindow;
  if (window != nullptr && IsWindow(window))
    SendMessageW(window, message, 0, 0);
}
