// CRecordingHandoff: hands a saved recording to the editor through the two named objects both
// programs make alike: a 2048-byte section "QELMX3Map" holding the path (UTF-16, NUL-terminated,
// no header) and the manual-reset event "QELMX3Event" that says a path waits. The editor is found
// by its executable's name among the processes, else started from the recorder's folder.
#pragma once

#include "afxwin.h"

namespace Capture {

class CRecordingHandoff {
 public:
  static constexpr DWORD kSectionSize = 2048;
  static constexpr int kMaxPathLength = kSectionSize / 2 - 1;  // code units before the NUL
  static constexpr const char16_t* kMappingName = u"QELMX3Map";
  static constexpr const char16_t* kEventName = u"QELMX3Event";
  static constexpr const char16_t* kEditorName = u"OrvaneMontrix 3.exe";

  enum Result {
    kNothing,      // no path: nothing searched, started or written
    kHandedOff,    // written and signalled
    kTooLong,      // the path does not fit into the section: refused
    kUnread,       // the editor has not taken the previous path in time: this one is not written
    kNoSnapshot,   // the process list could not be read
    kNoSection,    // the objects could not be made at start-up
  };

  CRecordingHandoff() = default;
  ~CRecordingHandoff() { Release(); }
  CRecordingHandoff(const CRecordingHandoff&) = delete;
  CRecordingHandoff& operator=(const CRecordingHandoff&) = delete;

  // Makes or opens both objects and clears a signal still pending from an earlier recorder.
  bool Create();
  void Release();
  // waitMs bounds the wait (kernel clock) for the editor to take a path it has not read yet.
  Result HandOff(const CString& path, const CString& appFolder, DWORD waitMs = kUnreadWaitMs);
  // True when a process runs under exactly this executable name (letter case counts).
  static bool IsRunning(const CString& exeName);

  static constexpr DWORD kUnreadWaitMs = 3000;
  static constexpr DWORD kPollMs = 50;

  HANDLE m_hHandoffEvent = nullptr;
  HANDLE m_hHandoffMapping = nullptr;
  void* m_pHandoffView = nullptr;
};

}  // namespace Capture
