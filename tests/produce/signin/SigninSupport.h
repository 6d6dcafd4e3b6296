// What the sign-in tests share: one X server for the process (the browser engine keeps its
// connection to the end), and steps run while a modal loop runs.
//
// Steps of a test run from a thread timer while a dialog's modal loop runs, one per 20-ms tick (a
// step returning false runs again). The browser engine loads pages in real time, so the minute of
// real time only guards against a page that never comes: the dialog then ends with 99.
#pragma once

#include <stdlib.h>

#include <chrono>
#include <functional>
#include <utility>
#include <vector>

#include "ExDisp.h"
#include "afxwin.h"
#include "support/TestXvfb.h"

// Every DC of these programs reports 144 dpi (read once, before the first drawing), and the
// browser engine draws without compositing on the X server.
inline const bool g_signinEnvironment = [] {
  setenv("ORVANE_DPI", "144", 1);
  setenv("WEBKIT_DISABLE_COMPOSITING_MODE", "1", 1);
  return true;
}();

// Starts the X server once and names it in DISPLAY; false when there is none.
inline bool EnsureTestDisplay() {
  static CTestXvfb* xvfb = nullptr;
  static bool started = false;
  if (xvfb == nullptr) {
    xvfb = new CTestXvfb();  // kept: the server ends by itself with its last client
    started = xvfb->Start("1024x768x24");
    if (started) setenv("DISPLAY", xvfb->Display().c_str(), 1);
  }
  return started;
}

class CModalSteps {
 public:
  CModalSteps(CDialog& dialog, std::vector<std::function<bool()>> steps) : m_dialog(dialog), m_steps(std::move(steps)) {
    s_current = this;
    m_start = std::chrono::steady_clock::now();
    m_timer = ::SetTimer(nullptr, 0, 20, &CModalSteps::Tick);
  }
  ~CModalSteps() {
    ::KillTimer(nullptr, m_timer);
    s_current = nullptr;
  }
  bool TimedOut() const { return m_timedOut; }
  size_t Next() const { return m_next; }

 private:
  static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
    CModalSteps* self = s_current;
    if (self == nullptr || self->m_dialog.m_hWnd == nullptr) return;
    if (std::chrono::steady_clock::now() - self->m_start > std::chrono::seconds(60)) {
      self->m_timedOut = true;
      self->m_dialog.EndDialog(99);
      return;
    }
    if (self->m_next < self->m_steps.size() && self->m_steps[self->m_next]()) ++self->m_next;
  }
  static inline CModalSteps* s_current = nullptr;
  CDialog& m_dialog;
  std::vector<std::function<bool()>> m_steps;
  size_t m_next = 0;
  bool m_timedOut = false;
  UINT_PTR m_timer = 0;
  std::chrono::steady_clock::time_point m_start;
};
