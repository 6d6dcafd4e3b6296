// CommandLineFiles: the files named on the command line (or the autosave copy chosen for crash
// recovery) that the main frame opens and imports once it exists; FILE_HANDOVER_ITEM: the record a
// second start of the editor hands to the first in WM_COPYDATA. The reading and the record
// building here have no side effects beyond the file-exists test; the sending is
// HandOverToRunningInstance.
#pragma once

#include <vector>

#include "AfxColl.h"
#include "AfxString.h"
#include "WinUser.h"

struct CommandLineFiles {
  enum { KindProject = 1, KindMedia = 2 };

  int32_t hasFiles = 0;
  int32_t kinds = 0;  // KindProject | KindMedia
  CString projectPath;
  CStringArray mediaPaths;
  int32_t isRecoveredAutoSave = 0;

  BOOL HasFiles() const { return hasFiles != 0 && kinds != 0; }
  BOOL HasProjectAndMedia() const { return hasFiles != 0 && kinds == 3; }
  BOOL HasMediaOnly() const { return hasFiles != 0 && kinds == 2 && mediaPaths.GetSize() > 0; }
  BOOL IsOldProject() const { return NamesProject() && LowerExtension(projectPath) == u".mtxp"; }
  BOOL IsProject() const { return NamesProject() && LowerExtension(projectPath) == u".mtxpx"; }
  BOOL IsRecoveredAutoSave() const { return HasFiles() && IsProject() && isRecoveredAutoSave != 0; }
  void Reset();

  // The extension from the last '.' of the last element, lower-cased ("" without one).
  static CString LowerExtension(const CString& path);

 private:
  bool NamesProject() const { return hasFiles != 0 && ((kinds == 1 && !projectPath.IsEmpty()) || kinds == 3); }
};

// The lower-case extension with its dot is ".mtxpx" or ".mtxp".
BOOL IsProjectFileExtension(const CString& extension);
// The extension without its dot is one of the media bin's image, audio or video types (any case).
BOOL IsMediaFileExtension(const CString& extension);

// Fills the record from the arguments after the program name: existing files only, the first
// project file, then the media files in order; switches and other files are ignored. TRUE when a
// file was taken.
BOOL ReadCommandLineFilesFrom(const std::vector<CString>& arguments, CommandLineFiles& record);

#pragma pack(push, 1)
struct FILE_HANDOVER_ITEM {
  enum { KindProjectFile = 0, KindMediaFile = 1 };
  int32_t kind;
  WCHAR path[260];  // null-terminated, zero-filled
};
#pragma pack(pop)
static_assert(sizeof(FILE_HANDOVER_ITEM) == 524);

// The records of a hand-over, the project first. A path of 260 units or more does not fit a
// record and is left out, never cut.
std::vector<FILE_HANDOVER_ITEM> BuildHandOverRecords(const CommandLineFiles& record);

struct HandOverPath {
  int32_t kind;
  CString path;
};
// The records of a received WM_COPYDATA, copied: as many whole records as cbData holds (a trailing
// part is ignored), each path read up to its terminator and at most 260 units.
std::vector<HandOverPath> ReadHandOverRecords(const COPYDATASTRUCT* copy);

// The single-instance marker and the main window class a second start looks for.
#define MONTRIX_INSTANCE_SEMAPHORE u"OrvaneMontrixInstance3"
#define MONTRIX_MAIN_WINDOW_CLASS u"OrvaneMontrix3MainWindow"
// Creates the marker; sets *runningInstance when another instance already holds it (a failed
// creation counts as the first instance). The handle is kept until exit.
HANDLE CreateInstanceSemaphore(bool* runningInstance);
// The sending side: raises the running instance's main window (WM_MX_ACTIVATE_INSTANCE) and hands
// the files over in one WM_COPYDATA; nothing when no main window of the editor exists.
void HandOverToRunningInstance(const CommandLineFiles& record);
