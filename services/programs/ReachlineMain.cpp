// The stand-in of the outside Reachline service program. It records every switch it is started
// with, one line each, in "reachline-switches.txt" of its data folder (<local application
// data>/Qel Systems/qelIDReachline2/20); "/start" ends at once; "/showui" opens a plain message
// centre window, records "/showui shown" once it is up, and runs until the window is closed.
#include <cstdio>
#include <string>

#include "ShlObj.h"
#include "Utf.h"
#include "WinUser.h"
#include "windows.h"

namespace {

std::string DataFolder() {
  WCHAR base[MAX_PATH] = {};
  if (FAILED(SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA | CSIDL_FLAG_CREATE, nullptr, SHGFP_TYPE_DEFAULT, base)))
    return {};
  std::string folder = Utf16ToUtf8(base) + "/Qel Systems/qelIDReachline2/20";
  SHCreateDirectoryExW(nullptr, (LPCWSTR)Utf8ToUtf16(folder).c_str(), nullptr);
  return folder;
}

void Record(const std::string& line) {
  std::string folder = DataFolder();
  if (folder.empty()) return;
  if (FILE* f = std::fopen((folder + "/reachline-switches.txt").c_str(), "a")) {
    std::fprintf(f, "%s\n", line.c_str());
    std::fclose(f);
  }
}

LRESULT CALLBACK CentreProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_DESTROY) {
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

int ShowMessageCentre() {
  HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  wc.lpfnWndProc = &CentreProc;
  wc.hInstance = instance;
  wc.hbrBackground = (HBRUSH)(COLOR_WINDOW + 1);
  wc.lpszClassName = u"ReachlineMessageCentre";
  RegisterClassExW(&wc);
  HWND window = CreateWindowExW(0, u"ReachlineMessageCentre", u"Message Centre", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                                CW_USEDEFAULT, CW_USEDEFAULT, 420, 300, nullptr, nullptr, instance, nullptr);
  if (!window) return 1;
  CreateWindowExW(0, u"Static", u"There are no new messages.", WS_CHILD | WS_VISIBLE, 16, 16, 360, 20, window, nullptr,
                  instance, nullptr);
  UpdateWindow(window);
  Record("/showui shown");
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string switchText = argc > 1 ? argv[1] : "";
  Record(switchText.empty() ? "(none)" : switchText);
  if (switchText == "/start") return 0;
  if (switchText == "/showui") return ShowMessageCentre();
  return 2;
}
