// A temporary folder tree and the safety net for tests of the folder and file dialogs.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <memory>

#include "ShellDialogs.h"
#include "UserTestDriver.h"
#include "Utf.h"
#include "WinUser.h"
#include "support/TestClock.h"
#include "support/TestTempFolder.h"

// <root>/a, <root>/b/inner, <root>/c d, <root>/x.png, <root>/y.png, <root>/z.txt, <root>/.hidden
// and <root>/link.png -> x.png. A dialog still open after five seconds is cancelled.
class ShellDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_temp = std::make_unique<CTestTempFolder>("orvane-shelldlg");
    m_root = m_temp->Path();
    namespace fs = std::filesystem;
    fs::create_directories(m_root + "/a");
    fs::create_directories(m_root + "/b/inner");
    fs::create_directories(m_root + "/c d");
    fs::create_directories(m_root + "/.hidden");
    for (const char* name : {"x.png", "y.png", "z.txt"}) std::ofstream(m_root + "/" + name) << name;
    fs::create_symlink(m_root + "/x.png", m_root + "/link.png");
    m_fallback = SetTimer(nullptr, 0, 5000, Fallback);
  }
  void TearDown() override {
    KillTimer(nullptr, m_fallback);
    ShellSetDialogAnswerer(nullptr);
    m_temp.reset();
  }

  static void CALLBACK Fallback(HWND, UINT, UINT_PTR, DWORD) {
    // The topmost one: a message box above its dialog first; the timer comes back for the rest.
    HWND dialog = CUserTestDriver::FindDialog();
    if (dialog == nullptr) return;
    if (!CUserTestDriver::PressDialogButton(dialog, IDCANCEL)) CUserTestDriver::PressDialogButton(dialog, IDNO);
    ADD_FAILURE() << "a dialog was left open";
  }

  CTestClock m_clock;  // the answers and the fallback keep their order whatever the load

  std::u16string Path(const std::string& relative = "") const {
    return Utf8ToUtf16(relative.empty() ? m_root : m_root + "/" + relative);
  }

  static std::u16string Text(HWND dialog, int id) {
    WCHAR text[1024] = {};
    GetDlgItemTextW(dialog, id, text, 1024);
    return text;
  }

  static std::u16string Row(HWND dialog, int row) {
    WCHAR text[1024] = {};
    SendDlgItemMessageW(dialog, SHELL_IDC_LIST, LB_GETTEXT, row, reinterpret_cast<LPARAM>(text));
    return text;
  }

  static int FindRow(HWND dialog, const std::u16string& text) {
    int count = static_cast<int>(SendDlgItemMessageW(dialog, SHELL_IDC_LIST, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i)
      if (Row(dialog, i) == text) return i;
    return -1;
  }

  std::string m_root;
  std::unique_ptr<CTestTempFolder> m_temp;
  UINT_PTR m_fallback = 0;
};
