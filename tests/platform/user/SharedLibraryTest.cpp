// The kernel and the window system are one per process: a handle or a window made inside a
// loaded shared object is valid in the program.
#include <gtest/gtest.h>

#include "WinGdi.h"
#include "WinUser.h"
#include <windows.h>

TEST(SharedLibraries, HandlesAndWindowsOfALoadedModuleWorkInTheProgram) {
  HMODULE module = LoadLibraryW(u"SharedHandleModule.dll");
  ASSERT_NE(module, nullptr) << GetLastError();
  auto createEvent = (HANDLE (*)())(void (*)())GetProcAddress(module, "SharedModuleCreateEvent");
  auto setLater = (void (*)(HANDLE))(void (*)())GetProcAddress(module, "SharedModuleSetLater");
  auto join = (void (*)())GetProcAddress(module, "SharedModuleJoin");
  auto createWindow = (HWND (*)())(void (*)())GetProcAddress(module, "SharedModuleCreateWindow");
  ASSERT_TRUE(createEvent && setLater && join && createWindow);

  HANDLE event = createEvent();
  ASSERT_NE(event, nullptr);
  EXPECT_EQ(WaitForSingleObject(event, 0), (DWORD)WAIT_TIMEOUT);
  setLater(event);
  EXPECT_EQ(WaitForSingleObject(event, INFINITE), (DWORD)WAIT_OBJECT_0);
  join();
  EXPECT_TRUE(CloseHandle(event));

  HWND window = createWindow();
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(IsWindow(window));
  EXPECT_EQ(SendMessageW(window, WM_USER + 7, 20, 0), 41);
  WCHAR text[16] = {};
  EXPECT_EQ(GetWindowTextW(window, text, 16), 6);
  EXPECT_EQ(std::u16string(text), u"module");
  EXPECT_TRUE(DestroyWindow(window));
  EXPECT_FALSE(IsWindow(window));
  // The class's window procedure lives in the module.
  EXPECT_TRUE(UnregisterClassW(u"SharedModuleWindow", nullptr));
  EXPECT_TRUE(FreeLibrary(module));
}
