/*
 * Passes a recording's path to the editor process through a named shared section and a named
 * event. Create sets up both, HandOff starts the editor if needed, waits until the previous path
 * is taken, then writes the new one and signals. Without a successful Create, HandOff ends in
 * kNoSection.
 */
#include "capture/RecordingHandoff.h"

#include <cstring>

#include "ShellAPI.h"
#include "TlHelp32.h"

namespace Capture {

// Each step is skipped when its handle already exists, so a repeated call after a partial failure
// fills in only what is absent.
bool CRecordingHandoff::Create() {
  if (!m_hHandoffEvent) {
    m_hHandoffEvent = CreateEventW(nullptr, TRUE, FALSE, kEventName);
    // A named event may already exist, and opening it keeps its current state, so it is cleared
    // explicitly.
    if (m_hHandoffEvent) ResetEvent(m_hHandoffEvent);
  }
  if (!m_hHandoffMapping)
    m_hHandoffMapping = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, kSectionSize, kMappingName);
  if (m_hHandoffMapping && !m_pHandoffView)
    m_pHandoffView = MapViewOfFile(m_hHandoffMapping, FILE_MAP_WRITE, 0, 0, kSectionSize);
  return m_hHandoffEvent && m_pHandoffView;
}

void CRecordingHandoff::Release() {
  if (m_hHandoffEvent) CloseHandle(m_hHandoffEvent);
  if (m_pHandoffView) UnmapViewOfFile(m_pHandoffView);
  if (m_hHandoffMapping) CloseHandle(m_hHandoffMapping);
  m_hHandoffEvent = m_hHandoffMapping = nullptr;
  m_pHandoffView = nullptr;
}

bool CRecordingHandoff::IsRunning(const CString& exeName) {
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return false;
  PROCESSENTRY32W entry{};
  // Process32FirstW fails unless the size is filled in first.
  entry.dwSize = sizeof(entry);
  bool found = false;
  for (BOOL more = Process32FirstW(snapshot, &entry); more && !found; more = Process32NextW(snapshot, &entry))
    found = CString(entry.szExeFile) == exeName;
  CloseHandle(snapshot);
  return found;
}

CRecordingHandoff::Result CRecordingHandoff::HandOff(const CString& path, const CString& appFolder, DWORD waitMs) {
  if (path.IsEmpty()) return kNothing;
  // Nothing may go past the section's end: a longer path is refused before anything starts.
  if (path.GetLength() > kMaxPathLength) return kTooLong;
  // Tested here because IsRunning also returns false when it gets no snapshot, which would read as
  // the editor not running and start it again.
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return kNoSnapshot;
  CloseHandle(snapshot);
  if (!IsRunning(kEditorName)) {
    CString editor = appFolder;
    if (!editor.IsEmpty() && editor[editor.GetLength() - 1] != u'/' && editor[editor.GetLength() - 1] != u'\\')
      editor += u"/";
    ShellExecuteW(nullptr, u"open", editor + kEditorName, nullptr, nullptr, SW_SHOWNORMAL);
  }
  if (!m_pHandoffView || !m_hHandoffEvent) return kNoSection;
  // One path at a time: a path the editor has not taken yet is not overwritten. The editor
  // clears the signal before it reads.
  HANDLE pause = nullptr;
  // A zero timeout only looks at the state, and the manual-reset event stays set when a wait
  // succeeds. With waitMs 0 a set signal returns kUnread on the first pass.
  for (DWORD waited = 0; WaitForSingleObject(m_hHandoffEvent, 0) == WAIT_OBJECT_0; waited += kPollMs) {
    if (waited >= waitMs) {
      if (pause) CloseHandle(pause);
      return kUnread;
    }
    if (!pause) pause = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    // Nothing sets this event, so the wait ends by timeout.
    WaitForSingleObject(pause, kPollMs);  // a timed wait of the kernel clock
  }
  if (pause) CloseHandle(pause);
  // The extra character copies the terminator. The signal follows the copy, so a woken reader
  // finds a complete path.
  std::memcpy(m_pHandoffView, path.GetString(), (path.GetLength() + 1) * sizeof(WCHAR));
  SetEvent(m_hHandoffEvent);
  return kHandedOff;
}

}  // namespace Capture
