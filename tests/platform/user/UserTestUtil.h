// Shared helpers of the window-manager tests: a logging window class and a fixture that leaves
// no windows or input state behind.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <mutex>
#include <vector>

#include "UserTestDriver.h"
#include "WinGdi.h"
#include "WinUser.h"
#include "windows.h"

// Captures what a window procedure received so that a test can check it afterwards. TestWndProc
// appends each message to the one CMessageLog, offers it to CurrentHandler, and falls back to
// DefWindowProcW when the handler is empty or declines. Log and handler are process-wide statics,
// so UserTest resets both before and after each test.
struct CLogged {
  HWND hwnd;
  UINT msg;
  WPARAM wParam;
  LPARAM lParam;
};

// Queries loop over the copy that Items() returns, so the lock is held just while copying and a
// message arriving meanwhile cannot invalidate the iteration.
class CMessageLog {
 public:
  static CMessageLog& Get() {
    static CMessageLog log;
    return log;
  }
  void Add(HWND h, UINT m, WPARAM w, LPARAM l) {
    std::lock_guard<std::mutex> g(m_lock);
    m_items.push_back({h, m, w, l});
  }
  void Clear() {
    std::lock_guard<std::mutex> g(m_lock);
    m_items.clear();
  }
  std::vector<CLogged> Items() {
    std::lock_guard<std::mutex> g(m_lock);
    return m_items;
  }
  // The messages of one window (or all), keeping only those in `keep` when it is not empty.
  std::vector<UINT> Messages(HWND h = nullptr, const std::vector<UINT>& keep = {}) {
    std::vector<UINT> out;
    for (auto& i : Items()) {
      if (h && i.hwnd != h) continue;
      if (!keep.empty() && std::find(keep.begin(), keep.end(), i.msg) == keep.end()) continue;
      out.push_back(i.msg);
    }
    return out;
  }
  int Count(HWND h, UINT m) {
    int n = 0;
    for (auto& i : Items())
      if ((!h || i.hwnd == h) && i.msg == m) ++n;
    return n;
  }
  // Gives the oldest match. A null h matches every window, out may be null, and *out stays
  // untouched when nothing matches.
  bool Find(HWND h, UINT m, CLogged* out) {
    for (auto& i : Items())
      if ((!h || i.hwnd == h) && i.msg == m) {
        if (out) *out = i;
        return true;
      }
    return false;
  }

 private:
  std::mutex m_lock;
  std::vector<CLogged> m_items;
};

// Per-test message handler; returns true when it handled the message (result in *result).
using TestHandler = std::function<bool(HWND, UINT, WPARAM, LPARAM, LRESULT*)>;
inline TestHandler& CurrentHandler() {
  static TestHandler handler;
  return handler;
}

inline LRESULT CALLBACK TestWndProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  CMessageLog::Get().Add(h, m, w, l);
  LRESULT r = 0;
  // A handler that returns false may still have changed data behind l; DefWindowProcW then sees
  // the change.
  if (CurrentHandler() && CurrentHandler()(h, m, w, l, &r)) return r;
  return DefWindowProcW(h, m, w, l);
}

inline const char16_t* TestClass() { return u"OrvaneUserTest"; }
inline const char16_t* TestClassDbl() { return u"OrvaneUserTestDbl"; }

inline void RegisterTestClasses() {
  WNDCLASSW wc{};
  wc.lpfnWndProc = TestWndProc;
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  // Room for two 8-byte values, at offsets 0 and 8.
  wc.cbWndExtra = 16;
  wc.lpszClassName = TestClass();
  RegisterClassW(&wc);
  wc.style = CS_DBLCLKS;
  wc.lpszClassName = TestClassDbl();
  RegisterClassW(&wc);
}

class UserTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterTestClasses();
    CUserTestDriver::ResetInput();
    CurrentHandler() = nullptr;
    CMessageLog::Get().Clear();
  }
  void TearDown() override {
    // Must come before the windows are destroyed: handlers may capture locals of the finished test
    // body by reference, and destruction sends messages.
    CurrentHandler() = nullptr;
    for (HWND h : m_windows)
      if (IsWindow(h)) DestroyWindow(h);
    CUserTestDriver::PumpUntilIdle();
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    }
    CUserTestDriver::ResetInput();
    CMessageLog::Get().Clear();
  }
  // Remembers the window for TearDown, which skips those already destroyed. Child does not,
  // because children go with their parent.
  HWND Top(int x = 100, int y = 100, int w = 300, int h = 200, DWORD style = WS_OVERLAPPEDWINDOW | WS_VISIBLE,
           const char16_t* cls = nullptr, DWORD ex = 0) {
    HWND hwnd = CreateWindowExW(ex, cls ? cls : TestClass(), u"top", style, x, y, w, h, nullptr, nullptr, nullptr,
                                nullptr);
    m_windows.push_back(hwnd);
    return hwnd;
  }
  HWND Child(HWND parent, int x, int y, int w, int h, DWORD style = WS_CHILD | WS_VISIBLE, int id = 1,
             const char16_t* cls = nullptr) {
    return CreateWindowExW(0, cls ? cls : TestClass(), u"child", style, x, y, w, h, parent,
                           reinterpret_cast<HMENU>(static_cast<intptr_t>(id)), nullptr, nullptr);
  }
  std::vector<HWND> m_windows;
};
