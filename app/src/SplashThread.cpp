/*
 * Creates the splash window and pumps its messages on a separate thread. InitInstance signals the
 * ready event on all three of its exits, after the result is set, because the creator waits
 * without a timeout. The timer and an outside WM_SPLASH_CLOSE both end in OnCloseRequest.
 */
#include "SplashThread.h"

#include "SplashWnd.h"

IMPLEMENT_DYNCREATE(CSplashThread, CWinThread)

BEGIN_MESSAGE_MAP(CSplashThread, CWinThread)
ON_THREAD_MESSAGE(WM_TIMER, OnThreadTimer)
ON_THREAD_MESSAGE(WM_SPLASH_CLOSE, OnCloseRequest)
END_MESSAGE_MAP()

namespace {
const UINT kSelfCloseMs = 5000;
}

CSplashThread::CSplashThread()
    : m_pWindowClass(nullptr), m_hReady(::CreateEventW(nullptr, FALSE, FALSE, nullptr)), m_bResult(FALSE),
      m_pSplashWnd(nullptr), m_hSplash(nullptr), m_nTimer(0) {}

CSplashThread::~CSplashThread() {
  if (m_hReady) ::CloseHandle(m_hReady);
}

BOOL CSplashThread::InitInstance() {
  CObject* object = m_pWindowClass ? m_pWindowClass->CreateObject() : nullptr;
  m_pSplashWnd = dynamic_cast<CSplashWnd*>(object);
  if (!m_pSplashWnd) {
    delete object;
    ::SetEvent(m_hReady);
    return FALSE;
  }
  // When a thread's main window is destroyed, MFC posts the quit message, and that ends this
  // thread.
  m_pMainWnd = m_pSplashWnd;
  // Without a window, SetTimer ignores the id passed in and returns a new one, which OnThreadTimer
  // has to compare.
  m_nTimer = ::SetTimer(nullptr, 1, kSelfCloseMs, nullptr);
  if (m_pSplashWnd->CreateSplash()) {
    m_hSplash = m_pSplashWnd->m_hWnd;
    m_bResult = TRUE;
    ::SetEvent(m_hReady);
    return TRUE;
  }
  m_pMainWnd = nullptr;
  delete m_pSplashWnd;
  m_pSplashWnd = nullptr;
  ::SetEvent(m_hReady);
  return FALSE;
}

void CSplashThread::OnThreadTimer(WPARAM wParam, LPARAM) {
  if (m_nTimer == 0 || wParam != m_nTimer) return;
  ::KillTimer(nullptr, m_nTimer);
  m_nTimer = 0;
  OnCloseRequest(0, 0);
}

void CSplashThread::OnCloseRequest(WPARAM, LPARAM) {
  if (m_pSplashWnd && m_pSplashWnd->m_hWnd) {
    m_pSplashWnd->AllowClose();
    m_pSplashWnd->PostMessage(WM_CLOSE);
  }
}

int CSplashThread::ExitInstance() {
  delete m_pSplashWnd;
  m_pSplashWnd = nullptr;
  if (m_nTimer) {
    ::KillTimer(nullptr, m_nTimer);
    m_nTimer = 0;
  }
  return CWinThread::ExitInstance();
}
