/*
 * Hosts the audio recorder pane as a library page and forwards stop requests and device changes to
 * it, but only while the pane has a window; before that they are ignored.
 */
#include "AudioRecorderWnd.h"

IMPLEMENT_DYNAMIC(CAudioRecorderWnd, CLibraryPageWnd)

CAudioRecorderWnd::CAudioRecorderWnd() : CAudioRecorderWnd(new CAudioRecorderLibrarySubWnd) {}

CAudioRecorderWnd::CAudioRecorderWnd(CAudioRecorderLibrarySubWnd* pane) : CLibraryPageWnd(pane, IDC_SUBWND, 0) {}

void CAudioRecorderWnd::StopActivity() {
  if (CAudioRecorderLibrarySubWnd* pane = GetSubWnd(); pane && pane->m_hWnd) pane->StopActivity();
}

void CAudioRecorderWnd::OnDeviceChange(UINT nEventType, DWORD_PTR dwData) {
  if (CAudioRecorderLibrarySubWnd* pane = GetSubWnd(); pane && pane->m_hWnd) pane->OnDeviceChange(nEventType, dwData);
}
