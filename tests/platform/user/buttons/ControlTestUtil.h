// Shared pieces of the standard-control tests: a popup parent at the screen origin that logs
// what its controls tell it.
#pragma once

#include <utility>
#include <vector>

#include "../UserTestUtil.h"
#include "WinGdi.h"

class ControlTest : public UserTest {
 protected:
  void SetUp() override {
    UserTest::SetUp();
    m_parent = Top(0, 0, 400, 300, WS_POPUP | WS_VISIBLE);
    CUserTestDriver::PumpUntilIdle();
    CMessageLog::Get().Clear();
  }
  HWND Make(const char16_t* cls, const char16_t* text, DWORD style, int x, int y, int w, int h, int id,
            DWORD ex = 0) {
    return CreateWindowExW(ex, cls, text, WS_CHILD | WS_VISIBLE | style, x, y, w, h, m_parent,
                           reinterpret_cast<HMENU>(static_cast<intptr_t>(id)), nullptr, nullptr);
  }
  // The (id, code) pairs of the WM_COMMAND messages the parent received, with the sender.
  std::vector<std::pair<int, int>> Commands(HWND from = nullptr) {
    std::vector<std::pair<int, int>> out;
    for (auto& i : CMessageLog::Get().Items())
      if (i.hwnd == m_parent && i.msg == WM_COMMAND && (!from || reinterpret_cast<HWND>(i.lParam) == from))
        out.emplace_back(LOWORD(i.wParam), HIWORD(i.wParam));
    return out;
  }
  int CountCode(HWND from, int code) {
    int n = 0;
    for (auto& c : Commands(from))
      if (c.second == code) ++n;
    return n;
  }
  HWND m_parent = nullptr;
};

inline DWORD ArgbOf(COLORREF c) { return 0xFF000000 | (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c); }
inline DWORD SysArgb(int index) { return ArgbOf(GetSysColor(index)); }
