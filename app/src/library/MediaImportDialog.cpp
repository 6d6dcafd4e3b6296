/*
 * Asks the user for media files and hands the new ones to the application for import. The start
 * folder and the size of the result buffer come from the options. After the modal dialog closes,
 * paths that no longer exist or are already in the given bin are dropped. The function returns
 * FALSE when nothing is left to import, just as it does on cancel.
 */
#include "MediaImportDialog.h"

#include <vector>

#include "AdvancedOptions.h"
#include "AppNames.h"
#include "GenericOptions.h"
#include "MediaInfoManager.h"
#include "MontrixApp.h"
#include "OptionAccess.h"
#include "Shlwapi.h"
#include "AfxFileDialog.h"

BOOL RunMediaImportDialog(CWnd* parent, CMediaInfoManager* media) {
  // An extension appears in this list and again in both the label and the pattern of its own kind
  // further down, so a new format has to be added in all three places.
  const char16_t* all = u"*.avi;*.mp4;*.mpg;*.mpeg;*.wmv;*.flv;*.mov;*.ts;*.mts;*.m2ts;*.asf;*.m4v;*.wma;*.mp3;*.wav;"
                        u"*.aac;*.ac3;*.ogg;*.m4a;*.jpg;*.jpeg;*.png;*.bmp;*.gif";
  CString filter = AppText(u"CommonDialog", u"IDS_COMMON_DLG_SUPPORT_ALL_FORMATS", u"All Supported Formats") + u" (" +
                   all + u")|" + all + u"|" +
                   AppText(u"CommonDialog", u"IDS_COMMON_DLG_SUPPORT_VIDEO_FORMATS", u"Supported Video Formats") +
                   u" (*.avi;*.mp4;*.mpg;*.mpeg;*.wmv;*.flv;*.mov;*.ts;*.mts;*.m2ts;*.asf;*.m4v;)|*.avi;*.mp4;*.mpg;"
                   u"*.mpeg;*.wmv;*.flv;*.mov;*.ts;*.mts;*.m2ts;*.asf;*.m4v;|" +
                   AppText(u"CommonDialog", u"IDS_COMMON_DLG_SUPPORT_AUDIO_FORMATS", u"Supported Audio Formats") +
                   u" (*.wma;*.mp3;*.wav;*.aac;*.ac3;*.ogg;*.m4a)|*.wma;*.mp3;*.wav;*.aac;*.ac3;*.ogg;*.m4a|" +
                   AppText(u"CommonDialog", u"IDS_COMMON_DLG_SUPPORT_IMAGE_FORMATS", u"Supported Image Formats") +
                   u" (*.jpg;*.jpeg;*.png;*.bmp;*.gif)|*.jpg;*.jpeg;*.png;*.bmp;*.gif|";
  CFileDialog dialog(TRUE, nullptr, nullptr,
                     OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_ALLOWMULTISELECT | OFN_PATHMUSTEXIST |
                         OFN_FILEMUSTEXIST | OFN_NODEREFERENCELINKS,
                     filter, parent);
  // The dialog structure stores bare pointers to the title, the folder and the name buffer, so
  // these locals have to stay alive and unchanged until DoModal returns.
  CString title = AppText(u"LibrarayMedia", u"IDS_LIBRARY_MEDIA_MEDIA_ADD_FILES", u"Add Media Files");
  dialog.GetOFN().lpstrTitle = title;
  CString folder;
  WithOptions<CAdvancedOptions>(COptions::SlotAdvanced, [&](CAdvancedOptions& a) { folder = a.GetImportMediaFolder(); });
  dialog.GetOFN().lpstrInitialDir = folder;
  // The default of 1000 holds when the options cannot be read.
  DWORD capacity = 1000;
  WithOptions<CGenericOptions>(COptions::SlotGeneric, [&](CGenericOptions& g) { capacity = g.GetMediaBinCapacity(); });
  // A multiple selection is returned in one buffer, and the dialog fails if it is too small. A
  // capacity of 1000 gives 1000*260+1 = 260001 characters. The zero fill matters because the
  // dialog reads the buffer's start as the initial file name.
  std::vector<WCHAR> names((size_t)capacity * 260 + 1, 0);
  dialog.GetOFN().lpstrFile = names.data();
  dialog.GetOFN().nMaxFile = (DWORD)names.size();
  if (dialog.DoModal() != IDOK) return FALSE;
  std::vector<CString> paths;
  for (POSITION pos = dialog.GetStartPosition(); pos;) {
    CString path = dialog.GetNextPathName(pos);
    // With a null media pointer the duplicate check is skipped and just the file's existence
    // counts.
    if (::PathFileExistsW(path) && (!media || !media->ContainsPath(path))) paths.push_back(path);
  }
  if (paths.empty()) return FALSE;
  CMontrixApp* app = GetMontrixApp();
  return app ? app->ImportMediaFiles(paths, 0, TRUE) : FALSE;
}
