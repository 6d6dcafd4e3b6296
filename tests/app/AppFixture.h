// The editor's application object started in the test's process, on a home, data, temporary and
// registry folder of the test's own, on the test clock, headless or on an X display alike. The
// fixed waits of start-up and loading are recorded instead of slept.
#pragma once

#include <gtest/gtest.h>

#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "DualRegKey.h"
#include "MontrixApp.h"
#include "WndLayoutManager.h"
#include "MontrixFrame.h"
#include "ShellDialogs.h"
#include "TDocument.h"
#include "UserTestDriver.h"
#include "Utf.h"
#include "support/TestClock.h"
#include "support/TimerSteps.h"

// The editor's registry values.
inline DWORD RegistryDword(LPCWSTR name) {
  CDualRegKey key;
  key.Open(HKEY_CURRENT_USER, MONTRIX_REGISTRY_KEY);
  return key.GetDWORD(name, 0xFFFF);
}
inline CString RegistryString(LPCWSTR name) {
  CDualRegKey key;
  key.Open(HKEY_CURRENT_USER, MONTRIX_REGISTRY_KEY);
  DWORD size = 0;
  BYTE* data = key.QueryString(name, &size);
  CString text = data ? CString(reinterpret_cast<const WCHAR*>(data)) : CString();
  delete[] data;
  return text;
}
inline void SetRegistryString(LPCWSTR name, const CString& value) {
  CDualRegKey key;
  key.Open(HKEY_CURRENT_USER, MONTRIX_REGISTRY_KEY);
  key.SetString(name, value);
}
// The folder of the test program (the programs it starts lie beside it).
inline std::string ProgramFolder() {
  char buffer[4096];
  ssize_t n = readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
  std::string path(buffer, n > 0 ? (size_t)n : 0);
  return path.substr(0, path.rfind('/'));
}

// Texts in failure messages.
inline void PrintTo(const CString& text, std::ostream* out) { *out << '"' << Utf16ToUtf8(text.GetString()) << '"'; }

class CTestMontrixApp : public CMontrixApp {
 public:
  std::vector<DWORD> m_pauses;
  // The files of the command line the start reads (the test program's own arguments are none).
  std::vector<CString> m_arguments;
  BOOL ReadCommandLineFiles() override { return ReadCommandLineFilesFrom(m_arguments, *GetCommandLineInfo()); }

 protected:
  void Pause(DWORD milliseconds) override { m_pauses.push_back(milliseconds); }
};

// Answers the shell's file dialogs while it lives.
class CAnswerer {
 public:
  explicit CAnswerer(std::function<void(HWND, int)> answer) {
    ShellSetDialogAnswerer([this, answer](HWND dialog, int kind) {
      ++m_count;
      answer(dialog, kind);
    });
  }
  ~CAnswerer() { ShellSetDialogAnswerer(nullptr); }
  int Count() const { return m_count; }

 private:
  int m_count = 0;
};

class AppFixture : public testing::Test {
 protected:
  // Runs `step` until `done`, for work another thread or process does on real time while the test
  // clock stands still; the minute is only a guard against work that never happens.
  static bool WaitUntil(const std::function<bool()>& done, const std::function<void()>& step) {
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!done()) {
      if (std::chrono::steady_clock::now() > giveUp) return false;
      step();
    }
    return true;
  }
  void SetUp() override {
    char pattern[] = "/tmp/orvane-app-test-XXXXXX";
    m_folder = mkdtemp(pattern);
    for (const char* sub : {"/home", "/data", "/config", "/temp"}) std::filesystem::create_directories(m_folder + sub);
    // Given back at the end: the folders go with the test, and a later test of another suite
    // must not make its files in them.
    for (const char* name : kOwnVariables) {
      const char* value = getenv(name);
      m_savedVariables.push_back({name, value != nullptr, value ? value : ""});
    }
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
    for (const SavedVariable& v : m_savedVariables) {
      if (v.set)
        setenv(v.name, v.value.c_str(), 1);
      else
        unsetenv(v.name);
    }
    m_savedVariables.clear();
  }

  // InitInstance; modal boxes it shows are answered by the steps.
  BOOL Start(std::vector<std::function<bool()>> steps = {}) {
    m_app = std::make_unique<CTestMontrixApp>();
    m_app->m_arguments = m_startArguments;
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
      CTDocument* document = Document();
      if (frame->m_hWnd && document && (document->IsModified() || document->IsAutoSave())) {
        // A test that left its project changed: the save question is answered No.
        CTimerSteps answer({Press(IDNO)}, [] {
          if (HWND box = CUserTestDriver::FindDialog()) ::EndDialog(box, IDCANCEL);
        });
        frame->SendMessage(WM_CLOSE);
      } else if (frame->m_hWnd) {
        frame->SendMessage(WM_CLOSE);
      }
      CUserTestDriver::PumpUntilIdle();
    }
    int result = m_app->ExitInstance();
    m_app.reset();
    // The main window's end posted WM_QUIT for the loop: the next test's loop must not see it.
    MSG quit;
    while (::PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
    }
    return result;
  }
  CMontrixFrame* Frame() const { return m_app ? m_app->GetMainFrame() : nullptr; }
  CTDocument* Document() const { return m_app ? m_app->GetDocument() : nullptr; }
  // Runs the application's own loop (PreTranslateMessage included) until the queue is empty.
  void PumpApp() {
    MSG msg;
    for (int i = 0; i < 10000 && ::PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE); ++i)
      if (!m_app->PumpMessage()) break;
  }
  // A key with Ctrl (and Shift) held, through the application's loop.
  void PressWithControl(UINT key, bool shift = false) {
    CUserTestDriver::KeyDown(VK_CONTROL);
    if (shift) CUserTestDriver::KeyDown(VK_SHIFT);
    CUserTestDriver::KeyPress(key);
    if (shift) CUserTestDriver::KeyUp(VK_SHIFT);
    CUserTestDriver::KeyUp(VK_CONTROL);
    PumpApp();
  }
  // A person's drag between two screen points: press, move past the drag start threshold, over
  // to the point and release there (a second after the last click, so no double click).
  static void DragWithMouse(CPoint from, CPoint to) {
    DragOver(from, to);
    CUserTestDriver::MouseUp(to.x, to.y);
    CUserTestDriver::PumpUntilIdle();
  }
  // The same drag's input up to the release, queued (a drag loop takes it in order).
  static void DragOver(CPoint from, CPoint to) {
    CTestClock::Advance(1000);
    CUserTestDriver::MouseMove(from.x, from.y);
    CUserTestDriver::MouseDown(from.x, from.y);
    CUserTestDriver::MouseMove(from.x + 8, from.y);
    CUserTestDriver::MouseMove(to.x - 10, to.y);
    CUserTestDriver::MouseMove(to.x, to.y);
  }
  // A step that presses a button of the topmost dialog (a message box) and records its title.
  static std::function<bool()> Press(int button, CString* title = nullptr) {
    return [button, title] {
      HWND box = CUserTestDriver::FindDialog();
      if (!box) return false;
      if (title) {
        WCHAR text[256] = {};
        ::GetWindowTextW(box, text, 256);
        *title = text;
      }
      return CUserTestDriver::PressDialogButton(box, button) != FALSE;
    };
  }
  std::string Path(const char* name) const { return m_folder + "/" + name; }
  CString WidePath(const char* name) const { return CString(Utf8ToUtf16(Path(name)).c_str()); }

  static constexpr const char* kOwnVariables[] = {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "TMPDIR", "ORVANE_REGISTRY",
                                                  "ORVANE_CRASH_HELPER"};
  struct SavedVariable {
    const char* name;
    bool set;
    std::string value;
  };
  std::vector<SavedVariable> m_savedVariables;
  std::string m_folder;
  std::vector<CString> m_startArguments;  // the command line's files of the next Start
  std::unique_ptr<CTestMontrixApp> m_app;
  CTestClock m_clock;
};
