// CSplashThread: the splash screen's own UI thread. It creates the splash window of the given
// runtime class, signals its ready event with the result, and closes the window by itself five
// seconds later (a thread timer) unless the application closed it first.
#pragma once

#include <atomic>

#include "afxwin.h"

class CSplashWnd;

// Posted to the splash thread: allow the window to close and close it (the window object is the
// splash thread's own, so other threads never touch it).
#define WM_SPLASH_CLOSE (WM_APP + 0x51)

class CSplashThread : public CWinThread {
  DECLARE_DYNCREATE(CSplashThread)
 public:
  CSplashThread();
  ~CSplashThread() override;

  BOOL InitInstance() override;
  int ExitInstance() override;

  void SetWindowClass(CRuntimeClass* windowClass) { m_pWindowClass = windowClass; }
  HANDLE GetReadyEvent() const { return m_hReady; }
  BOOL GetResult() const { return m_bResult.load(); }
  CSplashWnd* GetSplashWnd() const { return m_pSplashWnd; }
  // The splash window's handle once made (null before and when it failed); any thread.
  HWND GetSplashHwnd() const { return m_hSplash.load(); }

 protected:
  afx_msg void OnThreadTimer(WPARAM wParam, LPARAM lParam);
  afx_msg void OnCloseRequest(WPARAM wParam, LPARAM lParam);
  DECLARE_MESSAGE_MAP()

 private:
  CRuntimeClass* m_pWindowClass;
  HANDLE m_hReady;
  std::atomic<BOOL> m_bResult;
  CSplashWnd* m_pSplashWnd;
  std::atomic<HWND> m_hSplash;
  UINT_PTR m_nTimer;
};
