// Threads: AfxBeginThread for workers and UI threads, suspended starts, auto-delete, the message
// loop with idle time and the thread message map.
#include <gtest/gtest.h>

#include <atomic>

#include "afx.h"

namespace {

std::atomic<int> g_ran{0};

// Copies the int behind pParam and returns 7 as the exit code. The int must outlive the thread;
// the test waits for the end before its local goes.
UINT Worker(LPVOID pParam) {
  g_ran = *(int*)pParam;
  return 7;
}

TEST(ThreadTest, WorkerRunsAndKeepsItsObjectWhenNotAutoDeleted) {
  g_ran = 0;
  int value = 5;
  // Started suspended so that m_bAutoDelete can be cleared before the worker runs; otherwise the
  // object could delete itself before its handle is read below.
  CWinThread* pThread = AfxBeginThread(Worker, &value, THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
  ASSERT_NE(pThread, nullptr);
  pThread->m_bAutoDelete = FALSE;
  ::Sleep(20);
  EXPECT_EQ(g_ran.load(), 0);  // still suspended
  pThread->ResumeThread();
  ASSERT_EQ(::WaitForSingleObject(pThread->m_hThread, 5000), WAIT_OBJECT_0);
  EXPECT_EQ(g_ran.load(), 5);
  DWORD code = 0;
  EXPECT_TRUE(::GetExitCodeThread(pThread->m_hThread, &code));
  EXPECT_EQ(code, 7u);
  // With auto-delete off the object belongs to the test.
  delete pThread;
}

std::atomic<int> g_idle{0};
std::atomic<int> g_posted{0};
std::atomic<int> g_exit{0};
std::atomic<int> g_deleted{0};
HANDLE g_hReady = nullptr;

class CUiThread : public CWinThread {
  DECLARE_DYNCREATE(CUiThread)
public:
  ~CUiThread() override { ++g_deleted; }
  BOOL InitInstance() override {
    MSG msg;
    ::PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);  // make the queue before saying ready
    ::SetEvent(g_hReady);
    return TRUE;
  }
  BOOL OnIdle(LONG lCount) override {
    ++g_idle;
    return CWinThread::OnIdle(lCount);
  }
  int ExitInstance() override {
    g_exit = 1;
    return CWinThread::ExitInstance();
  }

protected:
  afx_msg void OnWork(WPARAM wParam, LPARAM lParam) {
    g_posted += (int)(wParam + lParam);
    // Zero ends the loop with exit code 3, after the sum has been updated.
    if (wParam == 0) ::PostQuitMessage(3);
  }
  DECLARE_MESSAGE_MAP()
};

IMPLEMENT_DYNCREATE(CUiThread, CWinThread)

BEGIN_MESSAGE_MAP(CUiThread, CWinThread)
  ON_THREAD_MESSAGE(WM_APP + 10, OnWork)
END_MESSAGE_MAP()

TEST(ThreadTest, UiThreadRunsItsLoopAndDeletesItself) {
  g_idle = g_posted = g_exit = g_deleted = 0;
  g_hReady = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
  CWinThread* pThread = AfxBeginThread(RUNTIME_CLASS(CUiThread));
  ASSERT_NE(pThread, nullptr);
  ASSERT_TRUE(pThread->IsKindOf(RUNTIME_CLASS(CUiThread)));
  // Posting to a thread that has no message queue fails, so the test waits for the event
  // InitInstance sets.
  ASSERT_EQ(::WaitForSingleObject(g_hReady, 5000), WAIT_OBJECT_0);
  // The thread object deletes itself and closes its own handle, so the wait and the exit code need
  // a duplicate.
  HANDLE hThread = nullptr;
  ASSERT_TRUE(::DuplicateHandle(::GetCurrentProcess(), pThread->m_hThread, ::GetCurrentProcess(), &hThread, 0,
                                FALSE, DUPLICATE_SAME_ACCESS));
  DWORD id = pThread->m_nThreadID;
  // An empty queue gives idle time.
  for (int i = 0; i < 2000 && g_idle.load() == 0; ++i) ::Sleep(1);
  EXPECT_GE(g_idle.load(), 1);
  EXPECT_TRUE(::PostThreadMessageW(id, WM_APP + 10, 2, 3));
  // Messages arrive in the order posted: 2 + 3, then 0 + 1, which makes 6 and quits.
  EXPECT_TRUE(::PostThreadMessageW(id, WM_APP + 10, 0, 1));
  ASSERT_EQ(::WaitForSingleObject(hThread, 5000), WAIT_OBJECT_0);
  DWORD code = 0;
  ::GetExitCodeThread(hThread, &code);
  EXPECT_EQ(code, 3u);
  EXPECT_EQ(g_posted.load(), 6);
  EXPECT_EQ(g_exit.load(), 1);
  EXPECT_EQ(g_deleted.load(), 1);  // m_bAutoDelete
  ::CloseHandle(hThread);
  ::CloseHandle(g_hReady);
}

TEST(ThreadTest, BeginThreadRefusesAClassThatIsNoThread) {
  // CWnd does not derive from CWinThread, so no thread is started and null comes back.
  EXPECT_EQ(AfxBeginThread(RUNTIME_CLASS(CWnd)), nullptr);
}

}  // namespace
