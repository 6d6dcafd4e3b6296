// Shared pieces of the toolkit tests: a top-level parent that records the commands and
// task-panel notifications it receives, and a fixture that cleans up the input state.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "UserTestDriver.h"
#include "XTPToolkit.h"

struct CRecordedNotify {
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};

class CTestParent : public CWnd {
 public:
  BOOL CreateParent(int x = 100, int y = 100, int cx = 400, int cy = 300) {
    return CreateEx(0, AfxRegisterWndClass(0, nullptr, (HBRUSH)::GetStockObject(BLACK_BRUSH)), u"parent",
                    WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, x, y, cx, cy, nullptr, nullptr);
  }
  std::vector<CRecordedNotify> m_notify;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == XTPWM_TASKPANEL_NOTIFY || message == WM_COMMAND) m_notify.push_back({message, wParam, lParam});
    return CWnd::WindowProc(message, wParam, lParam);
  }
};

class ToolkitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CUserTestDriver::ResetInput();
    ASSERT_TRUE(m_parent.CreateParent());
  }
  void TearDown() override {
    if (m_parent.m_hWnd != nullptr) m_parent.DestroyWindow();
    CUserTestDriver::PumpUntilIdle();
    CWnd::DeleteTempMap();
    CUserTestDriver::ResetInput();
  }
  // Centre of a child-relative rectangle in screen coordinates.
  static CPoint ScreenCentre(CWnd& wnd, CRect rc) {
    CPoint pt = rc.CenterPoint();
    wnd.ClientToScreen(&pt);
    return pt;
  }
  static COLORREF ToColorRef(DWORD argb) {
    return RGB((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF);
  }
  static COLORREF PixelAt(CWnd& wnd, CPoint client) {
    CUserTestDriver::PumpUntilIdle();
    return ToColorRef(CUserTestDriver::Pixel(wnd.m_hWnd, client.x, client.y));
  }

  CTestParent m_parent;
};
