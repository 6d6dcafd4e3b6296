// Shared pieces of the skin control tests: a logging MFC parent at the screen origin, a pump that
// runs PreTranslateMessage as the program's message loop does, and skin-like image strips.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "DpiScale.h"
#include "UserTestDriver.h"
#include "afxwin.h"
#include "../support/TestBitmap.h"
#include "support/TestClock.h"

struct CUiLogged {
  UINT msg;
  WPARAM wParam;
  LPARAM lParam;
};

class CLogParent : public CWnd {
 public:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_COMMAND || (message >= 0x0400 && message < 0x8000)) m_log.push_back({message, wParam, lParam});
    return CWnd::WindowProc(message, wParam, lParam);
  }
  int Count(UINT message) const {
    int n = 0;
    for (auto& l : m_log)
      if (l.msg == message) ++n;
    return n;
  }
  // WM_COMMAND clicks from one control (id in the low word, BN_CLICKED in the high word).
  int Clicks(HWND from) const {
    int n = 0;
    for (auto& l : m_log)
      if (l.msg == WM_COMMAND && (HWND)l.lParam == from && HIWORD(l.wParam) == BN_CLICKED) ++n;
    return n;
  }
  std::vector<CUiLogged> m_log;
};

class UiControlTest : public ::testing::Test {
 protected:
  CTestClock m_clock;  // first made, last gone
  void SetUp() override {
    CDpiScale::OverrideDpi(96, 96);
    CUserTestDriver::ResetInput();
    ASSERT_TRUE(m_parent.CreateEx(0, nullptr, u"parent", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, nullptr, nullptr));
    Pump();
    m_parent.m_log.clear();
  }
  void TearDown() override {
    m_parent.DestroyWindow();
    Pump();
    for (HBITMAP b : m_bitmaps) DeleteObject(b);
    CUserTestDriver::ResetInput();
  }
  // Dispatches this thread's messages, PreTranslateMessage first, while the test clock moves on by
  // ms a millisecond at a time (timers and hover fire at their exact times).
  void Pump(DWORD ms = 0) {
    for (DWORD done = 0;; ++done) {
      MSG msg;
      while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) continue;
        if (!CWnd::WalkPreTranslateTree(m_parent.m_hWnd, &msg)) {
          TranslateMessage(&msg);
          DispatchMessageW(&msg);
        }
      }
      if (done >= ms) break;
      CTestClock::Advance(1);
    }
  }
  // A premultiplied 32-bit strip of opaque states, one colour each.
  HBITMAP Strip(const std::vector<COLORREF>& colours, int w, int h, bool horizontal = true) {
    int n = (int)colours.size();
    int W = horizontal ? w * n : w, H = horizontal ? h : h * n;
    DWORD* p = nullptr;
    HBITMAP bmp = CreateTestDib(W, H, &p);
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) p[y * W + x] = OpaquePixel(colours[horizontal ? x / w : y / h]);
    m_bitmaps.push_back(bmp);
    return bmp;
  }
  DWORD Px(CWnd& w, int x, int y) { return CUserTestDriver::Pixel(w.m_hWnd, x, y); }
  static DWORD Argb(COLORREF c) { return 0xFF000000u | (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c); }
  // Pixels of the colour inside a client rectangle.
  int CountColour(CWnd& w, const RECT& r, COLORREF c) {
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x)
        if (Px(w, x, y) == Argb(c)) ++n;
    return n;
  }

  CLogParent m_parent;
  std::vector<HBITMAP> m_bitmaps;
};

// Distinct colours for the states of a strip and for the backgrounds.
constexpr COLORREF kState0 = RGB(200, 0, 0), kState1 = RGB(0, 200, 0), kState2 = RGB(0, 0, 200),
                   kState3 = RGB(200, 200, 0);
constexpr COLORREF kBk = RGB(10, 20, 30), kHover = RGB(40, 50, 60), kPressed = RGB(70, 80, 90),
                   kChecked = RGB(100, 110, 120), kBorder = RGB(250, 250, 250);
