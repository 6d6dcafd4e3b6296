/*
 * Runs a splash window on a thread of its own, so it can repaint while the calling thread is busy.
 * ShowSplash blocks until the thread reports success or failure. CloseSplash moves the focus, asks
 * the window to close and waits for the thread before deleting it. The thread object is kept after
 * a failed start too, until CloseSplash or the destructor frees it.
 */
#include "SplashFactory.h"

#include "SplashThread.h"
#include "SplashWnd.h"

CSplashFactory::CSplashFactory() : m_pThread(nullptr) {}

CSplashFactory::~CSplashFactory() { CloseSplash(nullptr); }

BOOL CSplashFactory::ShowSplash(CRuntimeClass* windowClass, int priority) {
  auto* thread = static_cast<CSplashThread*>(
      AfxBeginThread(RUNTIME_CLASS(CSplashThread), priority, 0, CREATE_SUSPENDED, nullptr));
  if (!thread) return FALSE;
  thread->SetWindowClass(windowClass);
  // Set while the thread is still suspended; otherwise it could end and free itself before its
  // event and result are read.
  thread->m_bAutoDelete = FALSE;
  m_pThread = thread;
  thread->ResumeThread();
  ::WaitForSingleObject(thread->GetReadyEvent(), INFINITE);
  return thread->GetResult();
}

BOOL CSplashFactory::CloseSplash(CWnd* activate) {
  if (!m_pThread) return FALSE;
  DWORD self = ::GetCurrentThreadId();
  ::AttachThreadInput(self, m_pThread->m_nThreadID, TRUE);
  CWnd* target = activate ? activate : AfxGetMainWnd();
  if (target && target->m_hWnd) {
    target->SetFocus();
    target->SetForegroundWindow();
  }
  // The splash thread closes its own window (it may have done so by itself already).
  HWND splash = m_pThread->GetSplashHwnd();
  if (splash && ::IsWindow(splash)) m_pThread->PostThreadMessage(WM_SPLASH_CLOSE, 0, 0);
  ::AttachThreadInput(self, m_pThread->m_nThreadID, FALSE);
  ::WaitForSingleObject(m_pThread->m_hThread, INFINITE);
  delete m_pThread;
  m_pThread = nullptr;
  return TRUE;
}
