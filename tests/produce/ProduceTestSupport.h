// Shared pieces of the produce tests: an option store on a registry file of the test's own, the
// skin, a tip window, an open project the dialogs see (optionally with two short clips on disk and
// the frame compositor wired as the program wires it), captured shell launches, and steps run
// from a thread timer while a modal loop runs.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "AppServices.h"
#include "GenericOptions.h"
#include "LockedOptions.h"
#include "Options.h"
#include "ProduceOptions.h"
#include "TDocument.h"
#include "UserTestDriver.h"
#include "XTPTipWindow.h"
#include "support/TestAppContext.h"
#include "support/TimerSteps.h"

extern const char16_t kProduceTestKey[];

class CTDocumentPreviewProject;
class CPreviewEngineLink;

class ProduceTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Runs the dialog modally with the steps (each returns true when done); the fallback ends it
  // with 99. Returns the dialog's result.
  static INT_PTR RunModal(CDialog& dialog, std::vector<std::function<bool()>> steps, bool* fellBack = nullptr);
  // A step that waits for a message box (or dialog) of that title, keeps the texts of its statics
  // and presses the button.
  static std::function<bool()> Answer(const CString& title, int button, CString* text = nullptr);
  // The texts of a window's static children, joined by line feeds.
  static CString StaticTexts(HWND window);
  // A fresh store that reads what is saved.
  void ReopenStore();
  template <class F>
  void WithProduce(F f) {
    CLockedOptionsRef ref = m_options->GetProduceOptions();
    COptionsLock lock(ref);
    f(*static_cast<CProduceOptions*>(lock.Get()));
  }
  template <class F>
  void WithGeneric(F f) {
    CLockedOptionsRef ref = m_options->GetGenericOptions();
    COptionsLock lock(ref);
    f(*static_cast<CGenericOptions*>(lock.Get()));
  }
  void UseLanguageFile(const std::string& contents);
  // A folder of the test's own (created).
  std::string Folder(const std::string& name);
  static CString U16(const std::string& s);
  static std::string U8(const CString& s);
  static void WriteFile(const std::string& path, const std::string& contents);
  static bool Exists(const std::string& path);
  static std::string ReadFile(const std::string& path);

  // An empty project of the size, seen by the produce dialogs.
  void NewProject(int width, int height);
  // Two clips (dark and light grey, or moving noise that no encoder can make small, each with a
  // tone) of the size on one track, and the frame compositor registered as the program does;
  // false when the media cannot be written.
  bool TwoClipProject(int width, int height, int secondsEach = 1, bool noise = false);
  // The argument vectors the shell would have started, in order.
  std::vector<std::vector<std::u16string>> Launches();

  // The test's own context: current for the whole test, its services gone before the next.
  CTestAppContext m_app;
  std::string m_folder;
  std::unique_ptr<COptions> m_options;
  std::unique_ptr<CTDocument> m_document;
  std::unique_ptr<CTDocumentPreviewProject> m_project;
  std::unique_ptr<CPreviewEngineLink> m_link;
  CWnd m_owner;
  CXTPTipWindow m_tip;
  std::mutex m_launchLock;
  std::vector<std::vector<std::u16string>> m_launches;
};

// Input as a person gives it: a click at a window's centre, an item chosen in a combo box with the
// arrows (Home would move the caret of its edit part), and a window's text.
inline void ClickOn(CWnd& wnd) {
  CRect rc;
  wnd.GetWindowRect(&rc);
  CUserTestDriver::Click(rc.CenterPoint().x, rc.CenterPoint().y);
}
// A step that clicks the window (the object must outlive the steps; its window may come later).
inline std::function<bool()> ClickStep(CWnd& wnd) {
  return [&wnd] {
    ClickOn(wnd);
    return true;
  };
}
inline void ChooseItem(CComboBox& combo, int item) {
  combo.SetFocus();
  const int steps = item - combo.GetCurSel();
  for (int i = 0; i < (steps > 0 ? steps : -steps); ++i) CUserTestDriver::KeyPress(steps > 0 ? VK_DOWN : VK_UP);
}
inline CString TextOf(CWnd& wnd) {
  CString text;
  wnd.GetWindowText(text);
  return text;
}

// Failure messages show the text.
inline void PrintTo(const CString& text, std::ostream* os) {
  *os << '"';
  for (int i = 0; i < text.GetLength(); ++i) *os << (text[i] < 128 ? static_cast<char>(text[i]) : '?');
  *os << '"';
}

// What ffprobe reads from a file: the container's names, duration and bit rate, and per stream
// its kind, codec, size, frame rate and bit rate (empty strings where it says nothing).
struct ProbedStream {
  std::string type, codec, frameRate, bitRate;
  int width = 0, height = 0;
};
struct ProbedFile {
  bool ok = false;
  std::string formatName;
  double duration = 0.0;
  double bitRate = 0.0;
  std::vector<ProbedStream> streams;
  const ProbedStream* Stream(const std::string& type) const {
    for (const ProbedStream& s : streams)
      if (s.type == type) return &s;
    return nullptr;
  }
};
ProbedFile ProbeWithFfprobe(const std::string& path);

// Dispatches this thread's messages until the condition holds (at most the seconds given, a guard
// against a hang; the wait is for the condition).
bool PumpUntil(const std::function<bool()>& condition, int seconds = 60);
