// Shared pieces of the scroll bar and slider tests: an owner window that logs what its children
// tell it (and may act like a real owner), and a fixture that leaves no windows or input behind.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "UserTestDriver.h"
#include "afxwin.h"

struct CNote {
  UINT msg;
  UINT code;  // low word of wParam
  UINT pos;   // high word of wParam
  WPARAM wParam;
  LPARAM lParam;
};

class COwnerLog {
 public:
  static COwnerLog& Get() {
    static COwnerLog log;
    return log;
  }
  std::vector<CNote> notes;
  // Called for WM_HSCROLL / WM_VSCROLL after logging, to act like an owner.
  std::function<void(const CNote&)> onScroll;

  std::vector<UINT> Codes() const {
    std::vector<UINT> out;
    for (const CNote& n : notes)
      if (n.msg == WM_HSCROLL || n.msg == WM_VSCROLL) out.push_back(n.code);
    return out;
  }
  int Count(UINT msg, UINT code) const {
    int k = 0;
    for (const CNote& n : notes)
      if (n.msg == msg && n.code == code) ++k;
    return k;
  }
  std::vector<CNote> Of(UINT msg) const {
    std::vector<CNote> out;
    for (const CNote& n : notes)
      if (n.msg == msg) out.push_back(n);
    return out;
  }
};

// Private message of the slider track, logged too.
#ifndef SCROLLTEST_SLIDER_MOVED
#define SCROLLTEST_SLIDER_MOVED 10450
#endif

inline LRESULT CALLBACK ScrollTestOwnerProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_HSCROLL || m == WM_VSCROLL || m == SCROLLTEST_SLIDER_MOVED) {
    CNote note{m, LOWORD(w), HIWORD(w), w, l};
    COwnerLog::Get().notes.push_back(note);
    if (m != SCROLLTEST_SLIDER_MOVED && COwnerLog::Get().onScroll) COwnerLog::Get().onScroll(note);
    return 0;
  }
  return DefWindowProcW(h, m, w, l);
}

class ScrollTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WNDCLASSW wc{};
    wc.lpfnWndProc = ScrollTestOwnerProc;
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    wc.lpszClassName = u"ScrollTestOwner";
    RegisterClassW(&wc);
    CUserTestDriver::ResetInput();
    COwnerLog::Get().notes.clear();
    COwnerLog::Get().onScroll = nullptr;
    m_hOwner = CreateWindowExW(0, u"ScrollTestOwner", u"owner", WS_POPUP | WS_VISIBLE, kOwnerX, kOwnerY, 400, 300,
                               nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(m_hOwner, nullptr);
    m_pOwner = CWnd::FromHandle(m_hOwner);
  }
  void TearDown() override {
    COwnerLog::Get().onScroll = nullptr;
    if (IsWindow(m_hOwner)) DestroyWindow(m_hOwner);
    Drain();
    CUserTestDriver::ResetInput();
    COwnerLog::Get().notes.clear();
  }
  // Dispatches what is queued now (posted notifications, input, paints).
  static void Drain() { CUserTestDriver::PumpUntilIdle(); }
  // Screen point of a client point of a window.
  static POINT Screen(HWND h, int x, int y) {
    POINT p{x, y};
    ClientToScreen(h, &p);
    return p;
  }
  static void Move(HWND h, int x, int y) {
    POINT p = Screen(h, x, y);
    CUserTestDriver::MouseMove(p.x, p.y);
  }
  static void Down(HWND h, int x, int y) {
    POINT p = Screen(h, x, y);
    CUserTestDriver::MouseDown(p.x, p.y);
  }
  static void Up(HWND h, int x, int y) {
    POINT p = Screen(h, x, y);
    CUserTestDriver::MouseUp(p.x, p.y);
  }
  static DWORD Rgb(HWND h, int x, int y) { return CUserTestDriver::Pixel(h, x, y) & 0x00FFFFFFu; }
  static COwnerLog& Log() { return COwnerLog::Get(); }

  static constexpr int kOwnerX = 100, kOwnerY = 100;
  HWND m_hOwner = nullptr;
  CWnd* m_pOwner = nullptr;
};
