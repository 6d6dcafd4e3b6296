// Shared pieces of the list box and combo box tests: a popup parent at the screen origin (so its
// client points are screen points) that logs what its controls tell it.
#pragma once

#include <utility>
#include <vector>

#include "../UserTestUtil.h"
#include "WinGdi.h"

class ListTest : public UserTest {
 protected:
  void SetUp() override {
    UserTest::SetUp();
    m_parent = Top(0, 0, 500, 400, WS_POPUP | WS_VISIBLE);
    CUserTestDriver::PumpUntilIdle();
    CMessageLog::Get().Clear();
  }
  HWND Make(const char16_t* cls, DWORD style, int x, int y, int w, int h, int id = 10) {
    return CreateWindowExW(0, cls, u"", WS_CHILD | WS_VISIBLE | style, x, y, w, h, m_parent,
                           reinterpret_cast<HMENU>(static_cast<intptr_t>(id)), nullptr, nullptr);
  }
  // A list box with fixed 20-pixel rows holding the given strings.
  HWND List(DWORD style, std::vector<const char16_t*> items, int x = 10, int y = 10, int w = 150, int h = 100) {
    HWND lb = Make(u"ListBox", style, x, y, w, h);
    SendMessageW(lb, LB_SETITEMHEIGHT, 0, 20);
    MoveWindow(lb, x, y, w, h, TRUE);  // the integral height again, now with 20-pixel rows
    for (auto s : items) SendMessageW(lb, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
    CUserTestDriver::PumpUntilIdle();
    CMessageLog::Get().Clear();
    return lb;
  }
  // The notification codes the parent received from one control, in order.
  std::vector<int> Codes(HWND from) {
    std::vector<int> out;
    for (auto& i : CMessageLog::Get().Items())
      if (i.hwnd == m_parent && i.msg == WM_COMMAND && reinterpret_cast<HWND>(i.lParam) == from)
        out.push_back(HIWORD(i.wParam));
    return out;
  }
  // Screen centre of a list item.
  static POINT ItemCentre(HWND lb, int i) {
    RECT r{};
    SendMessageW(lb, LB_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&r));
    POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    ClientToScreen(lb, &p);
    return p;
  }
  static void ClickAt(POINT p) {
    CUserTestDriver::Click(p.x, p.y);
    CUserTestDriver::PumpUntilIdle();
  }
  static void Key(UINT vk) {
    CUserTestDriver::KeyPress(vk);
    CUserTestDriver::PumpUntilIdle();
  }
  static void ChordKey(UINT mod, UINT vk) {
    CUserTestDriver::KeyDown(mod);
    CUserTestDriver::KeyPress(vk);
    CUserTestDriver::KeyUp(mod);
    CUserTestDriver::PumpUntilIdle();
  }
  static std::u16string Text(HWND lb, int i) {
    char16_t buf[256] = {};
    SendMessageW(lb, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(buf));
    return buf;
  }
  static std::vector<int> SelItems(HWND lb) {
    int n = static_cast<int>(SendMessageW(lb, LB_GETSELCOUNT, 0, 0));
    std::vector<int> out(static_cast<size_t>(std::max(0, n)));
    if (n > 0) SendMessageW(lb, LB_GETSELITEMS, static_cast<WPARAM>(n), reinterpret_cast<LPARAM>(out.data()));
    return out;
  }
  HWND m_parent = nullptr;
};
