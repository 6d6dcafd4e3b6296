// CMontrixApp: importing media files into the media bin, with the questions about files on
// network or removable drives, the capacity refusal and the report of unusable files.
#include "AppNames.h"
#include "CustomMsgBox.h"
#include "DriveList.h"
#include "GenericOptions.h"
#include "AdvancedOptions.h"
#include "MediaInfo.h"
#include "MediaInfoManager.h"
#include "MontrixApp.h"
#include "MontrixFrame.h"
#include "MultiLanguage.h"
#include "OptionAccess.h"
#include "Shlwapi.h"
#include "TDocument.h"

namespace {



}  // namespace

// Returns TRUE when the import may go on. The first external path ends the scan, so the question
// appears at most once however many files are affected.
BOOL CMontrixApp::ConfirmExternalSources(const std::vector<CString>& paths) {
  bool external = false;
  for (const CString& path : paths) {
    int drive = ::PathGetDriveNumberW(path);
    if (drive < 0) {
      external = true;  // no drive of this machine: a network share or file system
    } else {
      WCHAR root[MAX_PATH];
      ::PathBuildRootW(root, drive);
      external = m_pDriveList && m_pDriveList->IsRemovablePath(root);
    }
    if (external) break;
  }
  if (!external) return TRUE;
  CString text =
      AppText(u"MediaBinMenu", u"IDS_MEDIA_BIN_EXTERNAL_DEVICE_WARNING_SECTION1",
           u"To prevent crashes and poor performance, it is recommended that you avoid importing media into the Media "
           u"Bin from a network or USB drive.") +
      u"\r\n\r\n" +
      AppText(u"MediaBinMenu", u"IDS_MEDIA_BIN_EXTERNAL_DEVICE_WARNING_SECTION2",
           u"First, download the media onto your hard drive, then import it into Orvane Montrix.") +
      u"\r\n\r\n" +
      AppText(u"MediaBinMenu", u"IDS_MEDIA_BIN_EXTERNAL_DEVICE_WARNING_SECTION3",
           u"Would you like to cancel this import in order to download the media to your hard drive?");
  // The question is whether to cancel, so Yes means FALSE here and any other answer continues the
  // import.
  return AppMessageBox(GetMainFrame(), text, 2, 0, 2) == IDYES ? FALSE : TRUE;
}

// TRUE means the import was run, not that every file loaded; unusable files are only reported.
BOOL CMontrixApp::ImportMediaFiles(const std::vector<CString>& paths, int marker, BOOL rememberFolder) {
  CMediaInfoManager* media = m_pDocument ? m_pDocument->GetMediaInfoManager() : nullptr;
  if (!media || paths.empty()) return FALSE;
  if (!ConfirmExternalSources(paths)) return FALSE;
  // All or nothing: the whole list is counted, unsupported files included, and an excess refuses
  // it before anything is imported.
  if (media->WouldExceedCapacity((int32_t)paths.size())) {
    DWORD capacity = 1000;
    WithOptions<CGenericOptions>(COptions::SlotGeneric, [&](CGenericOptions& g) { capacity = g.GetMediaBinCapacity(); });
    CString text;
    text.Format(u"Dragging more than %d files into the Media Bin is not supported.", (int)capacity);
    AppMessageBox(GetMainFrame(), text, 0, 0);
    return FALSE;
  }
  std::vector<CString> failed;
  media->ImportFiles(paths, failed, marker);
  // Adds files that failed to load to those of no known type. With 5 paths, 1 failure and 2
  // unknown types this gives 3, and since 3 < 5 the folder is still remembered.
  size_t unusable = failed.size();
  for (const CString& path : paths)
    if (CMediaInfoManager::GetMediaType(path) == CMediaInfo::TypeNone) ++unusable;  // not even tried
  if (unusable > 0)
    AppMessageBox(GetMainFrame(),
        AppText(u"MediaBinMenu", u"IDS_MEDIA_BIN_UNSUPPORTED",
             u"Cannot load one or more media files because of unsupported file type or missing codec."),
        0, 0);
  if (rememberFolder && unusable < paths.size()) {
    CString folder = paths.front();
    // Paths may mix both separators, and a missing one yields -1, so the larger index is the last
    // separator. For C:\a/b.mp4 that is 4, leaving C:\a.
    int slash = std::max(folder.ReverseFind(u'/'), folder.ReverseFind(u'\\'));
    if (slash >= 0) folder = folder.Left(slash);
    WithOptions<CAdvancedOptions>(COptions::SlotAdvanced, [&](CAdvancedOptions& a) { a.SetImportMediaFolder(folder); });
  }
  return TRUE;
}

BOOL CMontrixApp::ImportDroppedFiles(const std::vector<CString>& paths, BOOL toTimeline, POINT position) {
  CMediaInfoManager* media = m_pDocument ? m_pDocument->GetMediaInfoManager() : nullptr;
  if (paths.empty() || !media) return FALSE;
  std::vector<CString> fresh;
  // Files already in the bin are skipped, so dropping one again doesn't import it twice.
  for (const CString& path : paths)
    if (!media->ContainsPath(path)) fresh.push_back(path);
  if (toTimeline) {
    if (!fresh.empty()) ImportMediaFiles(fresh, 1, FALSE);
    // Placement gets the full list, not just the fresh files, because one already in the bin still
    // has to land on the timeline. The import comes first so that new files are in the bin by
    // then.
    m_pDocument->InsertDroppedFiles(paths, position);
    return FALSE;
  }
  if (fresh.empty()) return FALSE;
  return ImportMediaFiles(fresh, 0, FALSE);
}
