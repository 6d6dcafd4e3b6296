// A second process for the cross-process window tests: it shows a window of the class named on
// its command line and answers
//   WM_USER + 1        with wParam + lParam (numbers only cross),
//   WM_COPYDATA        with the sum of the bytes plus dwData (the data came along),
//   WM_USER + 2        by asking FindWindowW for its own parent's window class (argument 2) and
//                      sending it WM_USER + 3 while the parent waits for this answer,
// and ends its loop on a posted WM_USER + 9.
#include <cstdlib>
#include <string>

#include "Utf.h"
#include "WinUser.h"

namespace {

std::u16string g_parentClass;

LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_USER + 1: return (LRESULT)(wParam + (WPARAM)lParam);
    case WM_COPYDATA: {
      const COPYDATASTRUCT* copy = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
      LRESULT sum = (LRESULT)copy->dwData;
      for (DWORD i = 0; i < copy->cbData; ++i) sum += static_cast<const unsigned char*>(copy->lpData)[i];
      return sum;
    }
    case WM_USER + 2: {
      HWND parent = FindWindowW(g_parentClass.c_str(), nullptr);
      return parent ? SendMessageW(parent, WM_USER + 3, 5, 6) : -1;
    }
    case WM_USER + 9: PostQuitMessage(0); return 0;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  std::u16string cls = Utf8ToUtf16(argv[1]);
  g_parentClass = Utf8ToUtf16(argv[2]);
  WNDCLASSW wc{};
  wc.lpfnWndProc = Proc;
  wc.lpszClassName = cls.c_str();
  if (!RegisterClassW(&wc)) return 3;
  HWND hwnd = CreateWindowExW(0, cls.c_str(), u"peer", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr, nullptr,
                              nullptr, nullptr);
  if (!hwnd) return 4;
  MSG m;
  while (GetMessageW(&m, nullptr, 0, 0) > 0) DispatchMessageW(&m);
  DestroyWindow(hwnd);
  return 0;
}
