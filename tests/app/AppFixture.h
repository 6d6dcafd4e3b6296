// The editor's application object started in the test's process, on a home, data, temporary and
// registry folder of the test's own, headless and on the test clock. The fixed waits of start-up
// and loading are recorded instead of slept.
#pragma once

#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "MontrixApp.h"
#include "MontrixFrame.h"
#include "UserTestDriver.h"
#include "Utf.h"
#include "support/TestClock.h"
#include "support/TimerSteps.h"

class CTestMontrixApp : public CMontrixApp {
 public:
  std::vector<DWORD> m_pauses;

 protected:
  void Pause(DWORD milliseconds) override { m_pauses.push_back(milliseconds); }
};

class AppFixture : public testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/orvane-app-test-XXXXXX";
    m_folder = mkdtemp(pattern);
    for (const char* sub : {"/home", "/data", "/config", "/temp"}) std::filesystem::create_directories(m_folder + sub);
    setenv("HOME", (m_folder + "/home").c_str(), 1);
    setenv("XDG_DATA_HOME", (m_folder + "/data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (m_folder + "/config").c_str(), 1);
    setenv("TMPDIR", (m_folder + "/temp").c_str(), 1);
    setenv("ORVANE_REGISTRY", (m_folder + "/registry.sqlite").c_str(), 1);
    setenv("ORVANE_CRASH_HELPER", "", 1);
  }
  void TearDown() override {
    Stop();
    CUserTestDriver::ResetInput();
    std::error_code ignored;
    std::filesystem::remove_all(m_folder, ignored);
  }

  // InitInstance; modal boxes it shows are answered by the steps.
  BOOL Start(std::vector<std::function<bool()>> steps = {}) {
    m_app = std::make_unique<CTestMontrixApp>();
    BOOL started;
    if (steps.empty()) {
      started = m_app->InitInstance();
    } else {
      CTimerSteps answer(std::move(steps), [] {
        if (HWND box = CUserTestDriver::FindDialog()) ::EndDialog(box, IDCANCEL);
      });
      started = m_app->InitInstance();
    }
    if (started) CUserTestDriver::PumpUntilIdle();  // WM_MX_AFTER_STARTUP
    return started;
  }
  // Closes the frame as the user does and ends the application; ExitInstance's result.
  int Stop() {
    if (!m_app) return 0;
    if (CMontrixFrame* frame = m_app->GetMainFrame()) {
      if (frame->m_hWnd) frame->SendMessage(WM_CLOSE);
      CUserTestDriver::PumpUntilIdle();
    }
    int result = m_app->ExitInstance();
    m_app.reset();
    return result;
  }
  CMontrixFrame* Frame() const { return m_app ? m_app->GetMainFrame() : nullptr; }
  std::string Path(const char* name) const { return m_folder + "/" + name; }
  CString WidePath(const char* name) const { return CString(Utf8ToUtf16(Path(name)).c_str()); }

  std::string m_folder;
  std::unique_ptr<CTestMontrixApp> m_app;
  CTestClock m_clock;
};
