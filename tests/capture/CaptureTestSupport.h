// What the recorder's tests share: a fixture with its own settings file, home and data folders,
// no user disks to probe, an application object whose program folder is a temporary folder (with
// the built theme and an optional language file) and the option store; helpers to read registry
// values and to run steps while a modal dialog runs.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include "UserTestDriver.h"
#include "support/TestAppContext.h"
#include "WinReg.h"
#include "atlconv.h"
#include "capture/OrvaneCaptureApp.h"
#include "capture/Resource.h"
#include "support/TestClock.h"
#include "support/TimerSteps.h"

// A folder in which no file can be made, or a file that cannot be written, also for root (who
// passes over permissions: the file system's immutable attribute is set then); writable again
// when this goes. A folder is made when the path does not exist.
class CUnwritable {
 public:
  explicit CUnwritable(std::string path);
  ~CUnwritable();
  CUnwritable(const CUnwritable&) = delete;
  CUnwritable& operator=(const CUnwritable&) = delete;
  // Whether it refuses to be written, as the recorder will find.
  bool Holds() const;
  const std::string& Path() const { return m_path; }

 private:
  void SetImmutable(bool on);
  std::string m_path;
  bool m_folder = true;
  bool m_immutable = false;
};

inline CString TextOf(const CWnd* wnd) {
  CString text;
  if (wnd) wnd->GetWindowText(text);
  return text;
}

class CaptureTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The application at this DPI (fonts and theme folder follow it); the option store is made.
  void MakeApp(int dpi = 96);
  // "[section]\nkey=value" lines of the program's language file.
  void WriteLanguageFile(const std::string& contents);
  // The skin pictures of the built theme, handed to the application's accessors.
  void LoadSkin();

  // A value of the recorder's key: its type (0 when absent) and DWORD or text.
  static DWORD ValueType(LPCWSTR name);
  static DWORD DwordValue(LPCWSTR name);
  static CString StringValue(LPCWSTR name);
  static void SetDword(LPCWSTR name, DWORD value);
  static void SetString(LPCWSTR name, LPCWSTR value);

  static COLORREF Pixel(HWND hwnd, int x, int y) {
    DWORD argb = CUserTestDriver::Pixel(hwnd, x, y);
    return RGB((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF);
  }
  // The recorder's message box now shown on this thread (a dialog with its message static).
  static HWND FindMessageBox();
  // Answers the next recorder message box with this button, keeping its text (steps of a timer
  // while the box runs; the box is ended after all if the button never got pressed).
  static std::unique_ptr<CTimerSteps> AnswerMessageBox(CString* message, int button = IDOK) {
    return std::make_unique<CTimerSteps>(std::vector<std::function<bool()>>{[message, button] {
                                           HWND box = FindMessageBox();
                                           if (!box) return false;
                                           *message = TextOf(CWnd::FromHandle(box)->GetDlgItem(Capture::IDC_MSG_TEXT));
                                           CUserTestDriver::PressDialogButton(box, button);
                                           return true;
                                         }},
                                         [] { ::EndDialog(FindMessageBox(), IDCANCEL); });
  }
  // Saves the window as "recorder-<name>.png" into shots/ beside the test program, or into
  // $ORVANE_CAPTURE_SHOTS when that is set.
  static void SaveShot(HWND hwnd, const char* name);

  CTestAppContext m_context;  // the program's services, the test's own
  std::string m_folder;       // everything of the test below here
  std::string m_appFolder;  // the program folder the application sees
  std::unique_ptr<Capture::COrvaneCaptureApp> m_app;
  std::unique_ptr<Capture::CRecorderSkin> m_skin;
};

// The recorder's dark colours as the test driver reads them.
inline const COLORREF kPanelBackground = RGB(0x21, 0x2B, 0x32);
inline const COLORREF kDialogBorder = RGB(0x31, 0x59, 0x81);

// Texts in failure messages as text.
inline void PrintTo(const CString& s, std::ostream* os) { *os << '"' << CStringA(CW2A(s, CP_UTF8)).GetString() << '"'; }

// Rectangles compared and printed as numbers.
inline bool operator==(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
inline void PrintTo(const RECT& r, std::ostream* os) {
  *os << "{" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << "}";
}

inline CString Wide(const std::string& s) { return CString(CA2W(s.c_str(), CP_UTF8)); }

static const LPCWSTR kRecorderKey = u"Software\\Qel Systems\\Orvane Montrix\\30\\Video Reocrder";

// Moves the test clock to each next timed wait while the test's thread is blocked in a call that
// waits for the libraries' threads (they pace themselves on the clock).
class CClockStepper {
 public:
  CClockStepper() : m_thread([this] {
      while (!m_stop) CTestClock::AdvanceToNextWait(20);
    }) {}
  ~CClockStepper() {
    m_stop = true;
    m_thread.join();
  }

 private:
  std::atomic<bool> m_stop{false};
  std::thread m_thread;
};

template <class F>
auto Stepping(F call) {
  CClockStepper stepper;
  return call();
}
