// A fixture for the MFC control wrappers: a visible popup parent of the given window class,
// created fresh for each test, and no input state left behind.
#pragma once

#include <gtest/gtest.h>

#include "UserTestDriver.h"
#include "afxwin.h"

template <class TParent = CWnd, int Width = 400, int Height = 300>
class CMfcParentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CUserTestDriver::ResetInput();
    ASSERT_TRUE(m_parent.CreateEx(0, nullptr, u"parent", WS_POPUP | WS_VISIBLE, 0, 0, Width, Height, nullptr, nullptr));
  }
  void TearDown() override {
    m_parent.DestroyWindow();
    CUserTestDriver::PumpUntilIdle();
    CUserTestDriver::ResetInput();
  }
  TParent m_parent;
};
