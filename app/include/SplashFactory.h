// CSplashFactory: the application's holder of the splash thread (it never runs as a thread).
// ShowSplash starts the thread and waits until its window exists (or failed); CloseSplash
// brings the given window to the front, lets the splash close and waits for its thread.
#pragma once

#include "afxwin.h"

class CSplashThread;

class CSplashFactory : public CWinThread {
 public:
  CSplashFactory();
  ~CSplashFactory() override;

  virtual BOOL ShowSplash(CRuntimeClass* windowClass, int priority);
  virtual BOOL CloseSplash(CWnd* activate);
  CSplashThread* GetSplashThread() const { return m_pThread; }

 private:
  CSplashThread* m_pThread;
};
