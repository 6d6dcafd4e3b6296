// The library pane outside the editor: in a top-level host window of the test's that records the
// messages the pane sends to the main frame, on the program's skin, at 96 dpi, with an option
// store and registry of the test's own.
#pragma once

#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "AppServices.h"
#include "DpiScale.h"
#include "GenericOptions.h"
#include "HookTable.h"
#include "LibraryWnd.h"
#include "MediaItemLook.h"
#include "MontrixMessages.h"
#include "OptionAccess.h"
#include "SkinLoader.h"
#include "UserTestDriver.h"
#include "Utf.h"
#include "WndLayoutManager.h"
#include "XTPTipWindow.h"
#include "afxwin.h"
#include "support/TestAppContext.h"
#include "support/TestClock.h"

struct CFrameMessage {
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};

// Stands for the main frame: records the library's messages to it.
class CRecordingFrame : public CWnd {
 public:
  std::vector<CFrameMessage> m_log;
  int Count(UINT message) const {
    int n = 0;
    for (const CFrameMessage& m : m_log) n += m.message == message;
    return n;
  }

 protected:
  afx_msg LRESULT OnToggle(WPARAM wParam, LPARAM lParam) {
    m_log.push_back({WM_MX_TOGGLE_LIBRARY, wParam, lParam});
    return 1;
  }
  afx_msg LRESULT OnSplitter(WPARAM wParam, LPARAM lParam) {
    m_log.push_back({WM_MX_LIBRARY_SPLITTER_MOVED, wParam, lParam});
    return 1;
  }
  DECLARE_MESSAGE_MAP()
};

inline std::string TestProgramFolder() {
  char buffer[4096];
  ssize_t n = readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
  std::string path(buffer, n > 0 ? (size_t)n : 0);
  return path.substr(0, path.rfind('/'));
}

class LibraryFixture : public testing::Test {
 protected:
  static constexpr int kFrameX = 50, kFrameY = 40;

  void SetUp() override {
    char pattern[] = "/tmp/orvane-library-test-XXXXXX";
    m_folder = mkdtemp(pattern);
    setenv("ORVANE_REGISTRY", (m_folder + "/registry.sqlite").c_str(), 1);
    setenv("HOME", m_folder.c_str(), 1);
    CDpiScale::OverrideDpi(96, 96);
    m_context.UseOptions();
    SetSkinRootFolder(CString(Utf8ToUtf16(TestProgramFolder() + "/theme").c_str()));
    InitSkin(0);
    m_context.SetValue(AppMediaItemLook, MediaItemLookFromSkin());
    CWndLayoutManager::GetInstance()->Load();
    InitHookTable();
    ASSERT_TRUE(m_frame.CreateEx(0, AfxRegisterWndClass(0), u"frame", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, kFrameX,
                                 kFrameY, 900, 700, nullptr, nullptr));
    // The main frame's balloon tip.
    ASSERT_TRUE(m_tip.Create(&m_frame));
    m_context.SetBorrowed(AppTipWindow, &m_tip);
  }
  void TearDown() override {
    if (m_library.m_hWnd) m_library.DestroyWindow();
    m_context.Clear(AppTipWindow);
    m_tip.DestroyWindow();
    m_frame.DestroyWindow();
    CWndLayoutManager::DestroyInstance();
    CUserTestDriver::ResetInput();
    std::error_code ignored;
    std::filesystem::remove_all(m_folder, ignored);
  }
  // The pane at the frame's top left, of the library width the layout manager holds.
  void CreateLibrary(int height) {
    ASSERT_TRUE(m_library.Create(u"OrvaneMXLibrary", &m_frame, CRect(0, 0, 0, 0), 2001,
                                 WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS));
    m_library.MoveWindow(0, 0, CWndLayoutManager::GetInstance()->GetLibraryWidth(FALSE) + 1, height);
    CUserTestDriver::PumpUntilIdle();
  }
  void SetShowContainer(DWORD shown) {
    WithOptions<CGenericOptions>(COptions::SlotGeneric, [&](CGenericOptions& g) { g.SetShowTabpageContainer(shown); });
  }
  // A point of a window's client area in screen coordinates.
  static CPoint Screen(CWnd* window, CPoint client) {
    window->ClientToScreen(&client);
    return client;
  }
  // Clicks a second apart, so that two in a row are no double click.
  void Click(CWnd* window, CPoint client) {
    CTestClock::Advance(1000);
    CPoint p = Screen(window, client);
    CUserTestDriver::Click(p.x, p.y);
    CUserTestDriver::PumpUntilIdle();
  }

  std::string m_folder;
  CTestClock m_clock;
  CTestAppContext m_context;
  CRecordingFrame m_frame;
  CXTPTipWindow m_tip;
  CLibraryWnd m_library;
};
