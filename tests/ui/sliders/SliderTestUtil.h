// Shared pieces of the slider tests: a parent window that records the messages its children
// send or post to it, skin images of one colour, and a fixture at 96 dpi.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "DpiScale.h"
#include "UserTestDriver.h"
#include "afxcmn.h"
#include "afxwin.h"
#include "../support/TestBitmap.h"

struct CReceived {
  UINT msg;
  WPARAM wParam;
  LPARAM lParam;
};

class CRecordingParent : public CWnd {
 public:
  std::vector<CReceived> m_got;
  int Count(UINT msg) const {
    int n = 0;
    for (auto& r : m_got) n += r.msg == msg;
    return n;
  }
  std::vector<WPARAM> WParams(UINT msg) const {
    std::vector<WPARAM> out;
    for (auto& r : m_got)
      if (r.msg == msg) out.push_back(r.wParam);
    return out;
  }

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message >= WM_USER && message < 0x8000) m_got.push_back({message, wParam, lParam});
    return CWnd::WindowProc(message, wParam, lParam);
  }
};

// A 32-bpp top-down DIB section filled with one opaque colour.
inline HBITMAP SolidBitmap(int w, int h, COLORREF c) {
  DWORD* p = nullptr;
  HBITMAP hbm = CreateTestDib(w, h, &p);
  for (int i = 0; i < w * h; ++i) p[i] = OpaquePixel(c);
  return hbm;
}

inline DWORD Rgb(HWND h, int x, int y) { return CUserTestDriver::Pixel(h, x, y) & 0xFFFFFF; }

class SliderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CDpiScale::OverrideDpi(96, 96);
    CUserTestDriver::ResetInput();
    ASSERT_TRUE(m_parent.CreateEx(0, nullptr, u"parent", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 100, 100, 500, 300,
                                  nullptr, nullptr));
    CUserTestDriver::PumpUntilIdle();
  }
  void TearDown() override {
    m_parent.DestroyWindow();
    CUserTestDriver::PumpUntilIdle();
    CUserTestDriver::ResetInput();
  }
  // Screen point of a client point of a window.
  static POINT At(CWnd& w, int x, int y) {
    POINT p{x, y};
    w.ClientToScreen(&p);
    return p;
  }
  CRecordingParent m_parent;
};
