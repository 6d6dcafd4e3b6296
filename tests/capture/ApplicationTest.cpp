// The application object: paths by the screen's DPI step, hot keys from their stored names and
// modifier codes, their registration, and the search for a running recorder's panel.
#include <vector>

#include "CaptureTestSupport.h"
#include "DpiScale.h"
#include "atlconv.h"
#include "capture/HotkeyOptions.h"

using namespace Capture;

namespace {

class Application : public CaptureTest {
 protected:
  HWND MakeWindow(LPCWSTR title, DWORD style = WS_POPUP | WS_VISIBLE) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.lpszClassName = u"CaptureAppTestWindow";
    RegisterClassW(&wc);
    HWND hwnd = CreateWindowExW(0, u"CaptureAppTestWindow", title, style, 10, 10, 100, 100, nullptr, nullptr, nullptr,
                                nullptr);
    m_windows.push_back(hwnd);
    return hwnd;
  }
  void TearDown() override {
    for (HWND hwnd : m_windows) DestroyWindow(hwnd);
    CaptureTest::TearDown();
  }
  std::vector<HWND> m_windows;
};

}  // namespace

TEST_F(Application, ThemeFolderFollowsTheDpiStep) {
  struct Step {
    int dpi;
    const char* scale;
  };
  for (Step s : std::vector<Step>{{96, "100"}, {110, "100"}, {120, "125"}, {143, "125"}, {144, "150"},
                                  {191, "150"}, {192, "200"}, {288, "200"}}) {
    MakeApp(s.dpi);
    EXPECT_EQ(m_app->GetThemeFolder(), Wide(m_appFolder + "/theme/Dark/" + s.scale + "/")) << s.dpi;
  }
  EXPECT_EQ(m_app->GetAppFolder(), Wide(m_appFolder));
  EXPECT_EQ(m_app->GetLanguageFile(), Wide(m_appFolder + "/Languages/videorecorder.ini"));
  EXPECT_EQ(m_app->GetRegistryRoot(), CString(kRecorderKey));
  // A path without a separator after its first character is kept whole.
  m_app->InitFolders(u"/orvane-capture");
  EXPECT_EQ(m_app->GetAppFolder(), CString(u"/orvane-capture"));
}

TEST_F(Application, KeyNamesAndModifierCodes) {
  struct Key {
    const char16_t* name;
    bool hasKey;
    int vk;
  };
  std::vector<Key> keys = {{u"None", false, -1}, {u"Keine", false, -1},  {u"Print Screen", true, VK_SNAPSHOT},
                           {u"F1", true, VK_F1}, {u"F10", true, VK_F10}, {u"F12", true, VK_F12}};
  for (char16_t c = u'A'; c <= u'Z'; ++c) keys.push_back({nullptr, true, c});
  for (char16_t c = u'0'; c <= u'9'; ++c) keys.push_back({nullptr, true, c});
  for (const Key& k : keys) {
    CString name = k.name ? CString(k.name) : CString((char16_t)k.vk, 1);
    int vk = -1;
    // "Keine" is the language file's none text in this table.
    EXPECT_EQ(COrvaneCaptureApp::KeyFromName(name, u"Keine", &vk), k.hasKey) << CStringA(name).GetString();
    EXPECT_EQ(vk, k.vk) << CStringA(name).GetString();
  }
  struct Code {
    int ctrl, shift, alt, code;
    UINT flags;
  };
  const Code codes[] = {{0, 0, 0, 0, 0},
                        {1, 0, 0, 1, MOD_CONTROL},
                        {0, 1, 0, 2, MOD_SHIFT},
                        {0, 0, 1, 3, MOD_ALT},
                        {1, 1, 0, 4, MOD_CONTROL | MOD_SHIFT},
                        {1, 0, 1, 5, MOD_CONTROL | MOD_ALT},
                        {0, 1, 1, 6, MOD_SHIFT | MOD_ALT},
                        {1, 1, 1, 7, MOD_CONTROL | MOD_SHIFT | MOD_ALT}};
  for (const Code& c : codes) {
    EXPECT_EQ(COrvaneCaptureApp::ModifierCode(c.ctrl, c.shift, c.alt), c.code);
    EXPECT_EQ(COrvaneCaptureApp::ModifierFlags(c.code), c.flags);
  }
  EXPECT_EQ(COrvaneCaptureApp::ModifierFlags(8), 0u);
}

TEST_F(Application, HotkeysReadFromTheGroupIncludingATranslatedNone) {
  WriteLanguageFile("[HotKeyOptionDlg]\nIDS_STATIC_HOTKEY_NONE=Keine\n");
  SetDword(u"ScreenCaptureHotkeyStartCtrl", 1);
  SetDword(u"ScreenCaptureHotkeyStartShift", 1);
  SetString(u"ScreenCaptureHotkeyStartKey", u"F9");
  SetDword(u"ScreenCaptureHotkeySaveAlt", 1);
  SetString(u"ScreenCaptureHotkeySaveKey", u"Keine");
  MakeApp();
  m_app->LoadHotkeys();
  int vk = 0, hasKey = 0, modifiers = 0;
  m_app->GetHotkey(0, &vk, &hasKey, &modifiers);
  EXPECT_EQ(vk, VK_F9);
  EXPECT_EQ(hasKey, 1);
  EXPECT_EQ(modifiers, 4);
  vk = 0;
  m_app->GetHotkey(1, &vk, &hasKey, &modifiers);
  EXPECT_EQ(hasKey, 0);  // not function key 111
  EXPECT_EQ(modifiers, 3);
}

TEST_F(Application, RegisterHotKeyByModifierCode) {
  MakeApp();
  HWND hwnd = MakeWindow(u"hot keys");
  struct Case {
    const char* name;
    int hasKey, code;
    UINT vk;
    BOOL registered;
    std::vector<UINT> keys;  // pressed in order, the last one then released with the others
    LPARAM lParam;
  };
  const Case cases[] = {
      {"a bare key", 1, 0, VK_F9, TRUE, {VK_F9}, MAKELPARAM(0, VK_F9)},
      {"no key and no modifier", 0, 0, VK_F9, FALSE, {}, 0},
      {"Ctrl+Shift", 1, 4, VK_F9, TRUE, {VK_CONTROL, VK_SHIFT, VK_F9}, MAKELPARAM(MOD_CONTROL | MOD_SHIFT, VK_F9)},
      {"modifiers without a key", 0, 3, 'X', TRUE, {}, MAKELPARAM(MOD_ALT, 0)},
      {"a code out of range", 1, 9, 'X', FALSE, {}, 0},
  };
  int id = 6000;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ++id;
    EXPECT_EQ(m_app->RegisterHotKey(hwnd, id, c.hasKey, c.code, c.vk), c.registered);
    if (!c.registered) continue;
    if (c.keys.empty()) {
      // Key 0 cannot be pressed; the combination is taken, so registering it again fails.
      EXPECT_FALSE(::RegisterHotKey(hwnd, id + 100, HIWORD(0) | LOWORD(c.lParam), HIWORD(c.lParam)));
      UnregisterHotKey(hwnd, id);
      continue;
    }
    for (UINT k : c.keys) CUserTestDriver::KeyDown(k);
    for (auto it = c.keys.rbegin(); it != c.keys.rend(); ++it) CUserTestDriver::KeyUp(*it);
    MSG msg{};
    ASSERT_TRUE(PeekMessageW(&msg, hwnd, WM_HOTKEY, WM_HOTKEY, PM_REMOVE));
    EXPECT_EQ(msg.wParam, (WPARAM)id);
    EXPECT_EQ(msg.lParam, c.lParam);
    UnregisterHotKey(hwnd, id);
    CUserTestDriver::PumpUntilIdle();
  }
}

TEST_F(Application, RunningInstanceIsFoundByTitleAndProgram) {
  MakeApp();
  struct Case {
    const char16_t* title;
    bool found;
  };
  const Case cases[] = {{u"Orvane Video Recorder 3", true},
                        {u"ORVANE VIDEO RECORDER 3", true},  // the whole title in any case
                        {u"Orvane Video Recorder 3 - Recording", true},
                        {u"orvane video recorder 3 - recording", false},  // the prefix keeps its case
                        {u"Orvane Video Recorder", false},
                        {u"An Orvane Video Recorder 3", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(CStringA(c.title).GetString());
    HWND hwnd = MakeWindow(c.title);
    ShowWindow(hwnd, SW_MINIMIZE);
    // The windows belong to this test program, the program the search compares with.
    EXPECT_EQ(m_app->FindRunningInstance(1), c.found ? TRUE : FALSE);
    if (c.found) {
      EXPECT_FALSE(IsIconic(hwnd));
      EXPECT_EQ(GetForegroundWindow(), hwnd);
    }
    DestroyWindow(hwnd);
    m_windows.pop_back();
  }
}

TEST_F(Application, ASecondStartWhoseFirstHasEndedStartsAtOnce) {
  MakeApp();
  HANDLE first = CreateSemaphoreW(nullptr, 0, 1, COrvaneCaptureApp::kInstanceName);
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(m_app->AnotherInstanceHolds());
  // The first ended: the search gives up after its first round instead of waiting out its
  // thousand, and this application holds the semaphore for a later start to find.
  CloseHandle(first);
  EXPECT_EQ(m_app->FindRunningInstance(1000), FALSE);
  HANDLE later = CreateSemaphoreW(nullptr, 0, 1, COrvaneCaptureApp::kInstanceName);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_ALREADY_EXISTS);
  CloseHandle(later);
}
