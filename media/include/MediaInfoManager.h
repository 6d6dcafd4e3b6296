// CMediaInfoManager: the media bin of one project document: the sorted list of its items, the
// media-id counter, import, add and remove, the "mediabin" array of the project file, missing
// files after drive changes, and the workers that validate items and decode their waveforms.
#pragma once

#include <json/json.h>

#include <atomic>
#include <memory>
#include <vector>

#include "AppContext.h"
#include "AudioInfoDecodeService.h"
#include "CountingSemaphore.h"
#include "MediaDecodeQueue.h"
#include "MediaFrameCache.h"
#include "MediaInfo.h"
#include "RefHandle.h"
#include "VideoInfo.h"

// Messages to the bin window (wParam 0 but for the first, which carries the media id).
#define WM_MX_MEDIA_DECODED 1233
#define WM_MX_MEDIABIN_REMOVED 1234
#define WM_MX_MEDIABIN_CHANGED 1236
#define WM_MX_MEDIABIN_SORTED 1248
#define WM_MX_MEDIABIN_IMPORTING 1268

typedef std::vector<CRefHandle<CMediaInfo>> CMediaInfoVector;

// The media bin pane's window, whichever document it shows: a loaded bin lays its grid out for
// its client area. The shell puts it into its context when it makes the pane.
extern const CAppServiceSlot<HWND> AppMediaBinWindow;

// What the bin needs of its document: the undoable add and remove commands (whose execution
// calls AddItems and RemoveItems) and whether a clip shows a file.
class IMediaBinDocument {
 public:
  virtual void AddMediaInfo(const CMediaInfoVector& items) = 0;
  virtual void RemoveMediaInfo(const CMediaInfoVector& items) = 0;
  virtual bool IsMediaPathUsed(const CString& path) = 0;
  // An item of that file finished decoding: the clips showing it refresh.
  virtual void RefreshMediaClips(const CString& path) { (void)path; }

 protected:
  ~IMediaBinDocument() = default;
};

class CMediaInfoManager {
 public:
  enum SortKey { SortByType = 0, SortBySize = 1, SortByName = 2, SortByTime = 3 };
  // The most entries a project's "mediabin" array brings into the bin.
  static constexpr uint32_t kMaxLoadedMediaItems = 10000;

  CMediaInfoManager();
  // Stops the workers when StopWorkers has not run yet.
  virtual ~CMediaInfoManager();
  CMediaInfoManager(const CMediaInfoManager&) = delete;
  CMediaInfoManager& operator=(const CMediaInfoManager&) = delete;

  // Stops the frame request worker, the decode queue, then the audio decode service, each waiting
  // for its thread.
  void StopWorkers();
  void SetBinWindow(HWND window) { m_hBinWindow = window; }
  HWND GetBinWindow() const { return m_hBinWindow; }
  // The document whose commands add and remove items; null: the bin adds and removes directly.
  void SetDocument(IMediaBinDocument* document) { m_pDocument = document; }
  IMediaBinDocument* GetDocument() const { return m_pDocument; }

  static int32_t GetMediaType(const CString& path);
  CRefHandle<CMediaInfo> CreateItem(const CString& path);
  CRefHandle<CAudioInfo> CreateAudioInfo(const CString& path);
  void ImportFiles(const std::vector<CString>& paths, std::vector<CString>& failedPaths, int32_t priority);
  bool WouldExceedCapacity(int32_t count);
  void AddItems(const CMediaInfoVector& items);
  void RemoveItems(const CMediaInfoVector& items);
  void RemoveSelected(int32_t selectedOnly, int32_t* inUse);
  void RemoveUnused();
  void CollectItemsByUse(CMediaInfoVector& out, int32_t used, int32_t selectedOnly);
  int32_t GetCount(int32_t selectedOnly);
  CRefHandle<CMediaInfo> GetItemAt(int32_t index);
  void GetSelectedItems(CMediaInfoVector& out);
  // The look-ups take the list lock: never call them while holding it.
  CRefHandle<CMediaInfo> FindById(int32_t mediaId);
  // The decode worker's look-up (the same, under the list lock).
  CRefHandle<CMediaInfo> FindByIdLocked(int32_t mediaId);
  CMediaInfo* FindByPath(const CString& path);
  bool ContainsPath(const CString& path);
  bool HasMissingItems();
  bool UpdateMissingFiles(int32_t removal);

  // Sorts when the key or direction changes or when forced; the caller holds the list lock.
  bool Sort(int32_t key, int32_t descending, int32_t force);
  void SetSortKey(int32_t key, int32_t descending, int32_t force);
  static int32_t GetSortKey();
  static int32_t GetSortDescending();

  void SaveMediaBin(Json::Value& root, int32_t exportFlag);
  // With assign set, gives every item a name of its own for an exported project, whose media lie
  // side by side: its file's name, or, when an earlier item took that name (compared without
  // case), the name with " (2)", " (3)", ... before its extension. Cleared, the items' own names
  // are used again.
  void SetExportNames(int32_t assign);
  void LoadMediaBin(const Json::Value& mediaBin, MediaLoadProgressCallback progress, void* context,
                    const CString& projectPath);

  std::shared_ptr<IMediaFrameCache> GetFrameCache() const { return m_frameCache; }
  // The thumbnail frame cache of the document; its frame size is set to 120 x 90 scaled pixels.
  void SetFrameCache(const std::shared_ptr<IMediaFrameCache>& cache);
  // The document's frame request worker (started by the document), owned and stopped by the bin.
  void SetFrameRequestWorker(std::unique_ptr<IFrameRequestWorker> worker);
  // A thumbnail frame of a video clip: its media id, its in-point in the media and its element id,
  // at 120 x 90 scaled pixels, high priority.
  void RequestThumbnailFrame(int32_t mediaId, const CTimeStamp& internalBegin, int32_t elementId);
  CAudioInfoDecodeService* GetAudioDecodeService() { return m_pAudioService.get(); }
  CMediaDecodeQueue* GetDecodeQueue() { return m_pDecodeQueue.get(); }
  void ReprioritizeItems(const CMediaInfoVector& items, int32_t from, int32_t to);

  // The list lock (binary, not re-entrant).
  void LockList() { m_listLock.Wait(); }
  void UnlockList() { m_listLock.Release(); }
  // Posted by the decode queue's worker after it validated an item still in the bin.
  void PostDecoded(CMediaInfo* item);

  // The views' geometry (viewFlag 1 the list, 0 the thumbnail grid), in content coordinates: the
  // content height for a width (the grid's columns and rows are kept), and every item's
  // rectangles for the client rectangle, scrolled up by scrollPos. Sizes are DPI steps; the kind
  // icons are the size of the media look's video icon.
  int32_t GetContentHeight(int32_t viewFlag, int32_t width);
  void LayoutItems(int32_t viewFlag, const RECT& client, int32_t scrollPos);
  int32_t GetColumns() const { return m_nColumns; }
  int32_t GetRows() const { return m_nRows; }
  int32_t GetCurrentIndex() const { return m_nCurrentIndex; }
  void SetCurrentIndex(int32_t index) { m_nCurrentIndex = index; }

  // The views' selection, UI thread only; points and rectangles in content coordinates. Loops
  // over every item take the list lock, single-item changes do not.
  void DrawItems(int32_t viewFlag, HDC dc, int32_t scrollPos);
  // click: the hit item becomes the only selected one; otherwise it is hovered and its
  // information tip shown (once per item).
  bool HitTestItem(int32_t viewFlag, POINT point, int32_t click);
  void ClickSelect(int32_t viewFlag, POINT point, int32_t ctrl, int32_t shift);
  void RightClickSelect(int32_t viewFlag, POINT point);
  void SelectInRect(int32_t viewFlag, const RECT& rect);
  void SetAllSelected(int32_t flag);
  void ClearHover();
  CRefHandle<CMediaInfo> GetFirstSelected();
  // The drag source's data of the selection, a movable block of {int32 kind (1 thumbnails, 2
  // list), int32 n, n media ids in display order}; null when nothing is selected.
  HGLOBAL CreateDragPayload(int32_t viewFlag);
  // The registered clipboard format "MX_DRAGDROP" of dragged library items.
  static UINT GetDragDropFormat();
  // The index of the first item whose list row (1) or thumbnail box (0) holds the point, or -1.
  int32_t ItemIndexAt(int32_t viewFlag, POINT point);

 private:
  static int Compare(CMediaInfo* a, CMediaInfo* b, int32_t key, int32_t descending);
  void QuickSort(int lo, int hi, int32_t key, int32_t descending);
  CRefHandle<CMediaInfo> FindByIdUnlocked(int32_t mediaId);
  void Send(UINT message);
  static int32_t ReadOption(int which);
  static void WriteSortOptions();

  CMediaInfoVector m_items;
  std::atomic<HWND> m_hBinWindow{nullptr};
  int32_t m_nColumns = 0;
  int32_t m_nRows = 0;
  int32_t m_nCurrentIndex = -1;
  std::shared_ptr<CMediaIdSource> m_idSource;
  std::shared_ptr<IMediaFrameCache> m_frameCache;
  std::unique_ptr<CMediaDecodeQueue> m_pDecodeQueue;
  std::unique_ptr<CAudioInfoDecodeService> m_pAudioService;
  std::unique_ptr<IFrameRequestWorker> m_pFrameWorker;
  CCountingSemaphore m_listLock;
  IMediaBinDocument* m_pDocument = nullptr;
};
