/*
 * Runs the recorder from start to exit. InitInstance first claims a named semaphore; if it already
 * exists and FindRunningInstance can bring the other recorder forward, this start ends at once.
 * Otherwise it prepares GDI+, the option store, the paths, the hot keys and the temporary folder,
 * then runs the panel as a modal dialog. ExitInstance saves the options and gives back what was
 * taken. The order matters: LoadHotkeys needs both the option store and the language file path.
 */
#include "capture/OrvaneCaptureApp.h"

#include "CommCtrl.h"
#include "DpiScale.h"
#include "TlHelp32.h"
#include "WinUser.h"
#include "capture/GeneralOptions.h"
#include "capture/HotkeyOptions.h"
#include "capture/LanguageString.h"
#include "capture/QELSCDlg.h"
#include "gdiplus.h"

namespace Capture {

const char16_t* const COrvaneCaptureApp::kInstanceName = u"QELSCInstance 3!";
const char16_t* const COrvaneCaptureApp::kWindowTitle = u"Orvane Video Recorder 3";
const char16_t* const COrvaneCaptureApp::kPanelEventName = u"QELSCInstance 3! panel";

namespace {

// The caller owns the font. A width of 0 lets Windows pick the width that suits the height.
CFont* MakeTahoma(int height, int width, int weight) {
  auto* font = new CFont();
  font->CreateFontW(height, width, 0, 0, weight, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_STROKE_PRECIS,
                    CLIP_STROKE_PRECIS, PROOF_QUALITY, 0, u"Tahoma");
  return font;
}

// The file name of the running program, the name a running recorder's process must have.
CString OwnExecutableName() {
  WCHAR path[MAX_PATH] = {0};
  DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
  // A return value equal to MAX_PATH means the path was cut short; it is then dropped, and the
  // empty name matches no process.
  CString full(path, (int)(n < MAX_PATH ? n : 0));
  // ReverseFind gives -1 when the separator is absent, so without one the Mid below starts at 0
  // and keeps the whole text.
  int slash = std::max(full.ReverseFind(u'/'), full.ReverseFind(u'\\'));
  return full.Mid(slash + 1);
}

// Whether the process that owns the window runs the executable of that name.
bool RunsExecutable(HWND hwnd, const CString& exeName, bool* noSnapshot) {
  // Finds the process by its id in a snapshot of the system and compares names, case included. A
  // failed snapshot is reported apart from a plain mismatch, because the caller ends its search on
  // the first and tries the next window on the second.
  DWORD pid = 0;
  GetWindowThreadProcessId(hwnd, &pid);
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) {
    *noSnapshot = true;
    return false;
  }
  PROCESSENTRY32W entry{};
  // Process32FirstW fails unless the size is filled in beforehand.
  entry.dwSize = sizeof entry;
  bool match = false;
  for (BOOL ok = Process32FirstW(snapshot, &entry); ok; ok = Process32NextW(snapshot, &entry)) {
    if (entry.th32ProcessID != pid) continue;
    match = exeName == entry.szExeFile;
    break;
  }
  CloseHandle(snapshot);
  return match;
}

}  // namespace

// Null when the running application object is of another class, so callers test the result.
COrvaneCaptureApp* GetCaptureApp() { return dynamic_cast<COrvaneCaptureApp*>(AfxGetApp()); }

CString AppString(LPCWSTR section, LPCWSTR key, LPCWSTR defaultText) {
  COrvaneCaptureApp* app = GetCaptureApp();
  return LoadLanguageString(section, key, defaultText, app ? app->GetLanguageFile() : CString());
}

// Takes the getter as a member pointer, so one function serves the different groups. The reference
// is empty while there is no application or no option store; callers check IsEmpty before using
// it.
CLockedOptionsRef AppGroup(CLockedOptionsRef (COptions::*group)()) {
  COrvaneCaptureApp* app = GetCaptureApp();
  return app && app->GetOptions() ? (app->GetOptions()->*group)() : CLockedOptionsRef();
}

COrvaneCaptureApp::COrvaneCaptureApp()
    : CWinApp(nullptr),
      m_dwRestartManagerSupportFlags(0x0001),  // restart support alone, no recovery or autosave
      m_pClockFont(MakeTahoma(CDpiScale::ScaleYStep(27), CDpiScale::ScaleXStep(10), 0)),
      m_pTextFont(MakeTahoma(CDpiScale::ScaleYStep(14), 0, FW_NORMAL)),
      m_strRegistryRoot(u"Software\\Qel Systems\\Orvane Montrix\\30\\Video Reocrder") {}

// Also covers a run that never reached ExitInstance. That method nulls what it frees, so nothing
// is freed twice here. Options still held at this point are dropped without being saved.
COrvaneCaptureApp::~COrvaneCaptureApp() {
  DeleteOptions();
  delete m_pClockFont;
  delete m_pTextFont;
  if (m_hInstanceSemaphore) CloseHandle(m_hInstanceSemaphore);
}

void COrvaneCaptureApp::InitFolders(const CString& exePath) {
  // Cut before the last separator, unless there is none after the first character.
  int cut = -1;
  for (int i = exePath.GetLength() - 1; i > 0; --i)
    if (exePath[i] == u'/' || exePath[i] == u'\\') {
      // For "C:\Apps\rec.exe" the cut is 7, which leaves "C:\Apps" without a trailing separator;
      // the paths below add their own.
      cut = i;
      break;
    }
  m_strAppFolder = cut > 0 ? exePath.Left(cut) : exePath;
  int step = CDpiScale::GetDpiStep();
  // Picks the picture folder by DPI step: 96 gives 100, 120 gives 125, 144 gives 150, and 192 or
  // more gives 200.
  int scale = step < 120 ? 100 : step < 144 ? 125 : step < 192 ? 150 : 200;
  m_strThemeFolder.Format(u"%s/theme/Dark/%d/", m_strAppFolder.GetString(), scale);
  m_strLanguageFile = m_strAppFolder + u"/Languages/videorecorder.ini";
}

void COrvaneCaptureApp::CreateOptions() {
  // A store from an earlier call is dropped first, together with changes not yet saved.
  DeleteOptions();
  m_pOptions = new COptions(m_strRegistryRoot);
}

void COrvaneCaptureApp::DeleteOptions() {
  delete m_pOptions;
  m_pOptions = nullptr;
}

BOOL COrvaneCaptureApp::InitInstance() {
  // 1. One recorder at a time: a second start hands over to the running one and ends.
  m_hInstanceSemaphore = CreateSemaphoreW(nullptr, 0, 1, kInstanceName);
  // CreateSemaphoreW succeeds even when the name exists, so only the last error tells the two
  // cases apart, and it must be read before another call changes it. If no running recorder can be
  // reached, this start carries on as a normal one.
  if (m_hInstanceSemaphore && GetLastError() == ERROR_ALREADY_EXISTS && FindRunningInstance()) return FALSE;
  // 2.-4. Common controls and the class library (control containers, its registry key) need
  // nothing more here.
  INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX), 0xFF};
  InitCommonControlsEx(&controls);
  CWinApp::InitInstance();
  AfxEnableControlContainer();
  // 5. GDI+ for the pictures of the previews.
  Gdiplus::GdiplusStartupInput input;
  Gdiplus::GdiplusStartup(&m_gdiplusToken, &input, nullptr);
  // 6. The option store; its groups load when first asked for.
  CreateOptions();
  // 7.-9. Paths.
  WCHAR path[MAX_PATH] = {0};
  DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
  InitFolders(CString(path, (int)(n < MAX_PATH ? n : 0)));
  // 10.
  LoadHotkeys();
  // 11. The temporary folder must exist; say so when it cannot be made.
  CString temp;
  {
    // The inner block ends the access to the general options before a message box can hold the
    // program up.
    COptionsAccess<CGeneralOptions> general(m_pOptions->GetGeneralOptions());
    temp = general->GetTempFolder();
  }
  if (GetFileAttributesW(temp) == INVALID_FILE_ATTRIBUTES && !CreateDirectoryW(temp, nullptr)) {
    DWORD error = GetLastError();
    if (error == ERROR_DISK_FULL)
      MessageBoxW(nullptr,
                  u"Your temporary storage folder is either full or unavailable. Please go to Tools | Options and "
                  u"select a larger folder.",
                  u"Warning", MB_OK);
    else if (error == ERROR_PATH_NOT_FOUND)
      MessageBoxW(nullptr,
                  u"Your temporary storage folder can not be found. Please go to Tools | Options and select another "
                  u"folder.",
                  u"Warning", MB_OK);
    else if (error > 0)
      ShowLastError(u"Failed");
  }
  // 12.-13. The main panel, modal for the program's life.
  {
    CQELSCDlg dialog(nullptr);
    // The dialog lives on the stack, so the pointer is cleared again before the block ends and the
    // object goes.
    m_pMainWnd = &dialog;
    dialog.DoModal();
    m_pMainWnd = nullptr;
  }
  // FALSE makes the class library skip its own message loop and go straight to ExitInstance; the
  // dialog has already run its own.
  return FALSE;
}

// Runs after the early return for a second start too, when there are no options and no GDI+ token
// yet, hence the tests. Saving comes before deleting, as the store does not save itself when
// destroyed.
int COrvaneCaptureApp::ExitInstance() {
  if (m_pOptions) {
    m_pOptions->SaveAll();
    DeleteOptions();
  }
  if (m_gdiplusToken) Gdiplus::GdiplusShutdown(m_gdiplusToken);
  m_gdiplusToken = 0;
  if (m_hInstanceSemaphore) CloseHandle(m_hInstanceSemaphore);
  m_hInstanceSemaphore = nullptr;
  return CWinApp::ExitInstance();
}

// Packs three switches into one code from 0 to 7, with any nonzero value counting as on. Ctrl and
// Alt without Shift read codes[1][0][1], which is 5, and ModifierFlags turns 5 back into
// MOD_CONTROL | MOD_ALT. The two tables must stay in step.
int COrvaneCaptureApp::ModifierCode(int ctrl, int shift, int alt) {
  static const int codes[2][2][2] = {{{0, 3}, {2, 6}}, {{1, 5}, {4, 7}}};  // [ctrl][shift][alt]
  return codes[ctrl ? 1 : 0][shift ? 1 : 0][alt ? 1 : 0];
}

UINT COrvaneCaptureApp::ModifierFlags(int code) {
  static const UINT flags[8] = {0,
                                MOD_CONTROL,
                                MOD_SHIFT,
                                MOD_ALT,
                                MOD_CONTROL | MOD_SHIFT,
                                MOD_CONTROL | MOD_ALT,
                                MOD_SHIFT | MOD_ALT,
                                MOD_CONTROL | MOD_SHIFT | MOD_ALT};
  return code >= 0 && code < 8 ? flags[code] : 0;
}

// Returns false for the none item and leaves virtualKey as it was. A single letter or digit is its
// own key code, so "A" gives 65; "F12" skips the F and gives 12 + 111 = 123, which is VK_F12.
bool COrvaneCaptureApp::KeyFromName(const CString& name, const CString& noneText, int* virtualKey) {
  // The page stores the text of its none item, which a language file may translate.
  if (name == u"None" || (!noneText.IsEmpty() && name == noneText)) return false;
  if (name.GetLength() == 1)
    *virtualKey = (int)(signed char)(name[0] & 0xFF);
  else if (name == u"Print Screen")
    *virtualKey = VK_SNAPSHOT;  // the key Print Screen sends
  else
    *virtualKey = _wtoi(name.GetString() + 1) + 111;  // "F1" gives VK_F1 (112)
  return true;
}

// Index 0 is the start key and anything else the save key. Without an option store the three
// outputs keep their old values.
void COrvaneCaptureApp::ReadHotkey(int which, int* virtualKey, int* hasKey, int* modifiers) {
  if (!m_pOptions) return;
  CLockedOptionsRef ref = m_pOptions->GetHotkeyOptions();
  // Opens the options for one value at a time and closes them again before the next is read.
  auto read = [&](auto get) {
    COptionsAccess<CHotkeyOptions> hotkeys(ref);
    return get(*hotkeys.Get());
  };
  bool start = which == 0;
  int ctrl = read([&](CHotkeyOptions& h) { return start ? h.GetStartCtrl() : h.GetSaveCtrl(); });
  int shift = read([&](CHotkeyOptions& h) { return start ? h.GetStartShift() : h.GetSaveShift(); });
  int alt = read([&](CHotkeyOptions& h) { return start ? h.GetStartAlt() : h.GetSaveAlt(); });
  CString key = read([&](CHotkeyOptions& h) { return start ? h.GetStartKey() : h.GetSaveKey(); });
  *modifiers = ModifierCode(ctrl, shift, alt);
  CString none = LoadLanguageString(u"HotKeyOptionDlg", u"IDS_STATIC_HOTKEY_NONE", u"None", m_strLanguageFile);
  *hasKey = KeyFromName(key, none, virtualKey) ? 1 : 0;
}

void COrvaneCaptureApp::LoadHotkeys() {
  ReadHotkey(0, &m_nStartVirtualKey, &m_bStartHasKey, &m_nStartModifiers);
  ReadHotkey(1, &m_nSaveVirtualKey, &m_bSaveHasKey, &m_nSaveModifiers);
}

// Hands out the values of the last LoadHotkeys, not a fresh read of the options.
void COrvaneCaptureApp::GetHotkey(int which, int* virtualKey, int* hasKey, int* modifiers) const {
  *virtualKey = which == 0 ? m_nStartVirtualKey : m_nSaveVirtualKey;
  *hasKey = which == 0 ? m_bStartHasKey : m_bSaveHasKey;
  *modifiers = which == 0 ? m_nStartModifiers : m_nSaveModifiers;
}

// A key without modifiers is registered alone; with neither there is nothing to register. Codes
// outside 0 to 7 are refused before they reach ModifierFlags, which would turn them into 0.
BOOL COrvaneCaptureApp::RegisterHotKey(HWND hwnd, int id, int hasKey, int modifiers, UINT virtualKey) {
  if (modifiers == 0) return hasKey ? ::RegisterHotKey(hwnd, id, 0, virtualKey) : FALSE;
  if (modifiers < 0 || modifiers > 7) return FALSE;
  return ::RegisterHotKey(hwnd, id, ModifierFlags(modifiers), hasKey ? virtualKey : 0);
}

DWORD COrvaneCaptureApp::ShowLastError(const CString& text) {
  // Read first, since the calls below can overwrite it.
  DWORD code = GetLastError();
  LPWSTR system = nullptr;
  FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM, nullptr, code, 0, (LPWSTR)&system, 0,
                 nullptr);
  CString message;
  message.Format(u"%s with error %d: %s", text.GetString(), (int)code, system ? system : u"");
  MessageBoxW(nullptr, message, u"Error", MB_OK);
  // FormatMessageW allocated this text, so it has to go back through LocalFree. It stays null when
  // the system has no text for the code.
  if (system) LocalFree(system);
  return code;
}

// TRUE means another recorder was brought forward or signalled and this one should end; FALSE
// means this one should start. Each round looks through the top-level windows first and then tries
// the panel's event.
BOOL COrvaneCaptureApp::FindRunningInstance(int rounds) {
  m_strWindowTitle = kWindowTitle;
  m_strTitlePrefix = m_strWindowTitle + u" -";
  const CString exeName = OwnExecutableName();
  for (int round = 0; round < rounds; ++round) {
    for (HWND hwnd = GetWindow(GetDesktopWindow(), GW_CHILD); hwnd; hwnd = GetWindow(hwnd, GW_HWNDNEXT)) {
      WCHAR buffer[512] = {0};
      GetWindowTextW(hwnd, buffer, 512);
      CString title(buffer);
      // Accepts the plain title in any case, or a title that begins with "Orvane Video Recorder 3
      // -". Find must give 0: a later match or -1 does not count.
      if (title.CompareNoCase(m_strWindowTitle) != 0 && title.Find(m_strTitlePrefix) != 0) continue;
      bool noSnapshot = false;
      bool ours = RunsExecutable(hwnd, exeName, &noSnapshot);
      // Without a process list no window can be checked, so the search ends and this start goes
      // ahead.
      if (noSnapshot) return FALSE;
      // The window may have closed while the processes were being walked.
      if (!ours || !IsWindow(hwnd)) continue;
      ShowWindow(hwnd, SW_RESTORE);
      SetForegroundWindow(hwnd);
      // When the panel has a dialog open, that dialog takes the input, so it has to end up in
      // front.
      SetForegroundWindow(GetLastActivePopup(hwnd));
      return TRUE;
    }
    // A recorder in another process: its windows are not listed here, but its panel watches
    // this event while it is shown and comes to the front when it is set.
    if (HANDLE panel = OpenEventW(EVENT_MODIFY_STATE, FALSE, kPanelEventName)) {
      BOOL signalled = SetEvent(panel);
      CloseHandle(panel);
      if (signalled) return TRUE;
    }
    // No wait follows the last round, so n rounds sleep at most n - 1 times.
    if (round + 1 == rounds) break;
    // The first instance may have ended meanwhile (a restart just after closing): then this one
    // is the first and starts at once.
    if (!AnotherInstanceHolds()) return FALSE;
    // Or it is still starting: look again a second later.
    Sleep(1000);
  }
  return FALSE;
}

// Our own handle has to be closed first: while it is open the name exists, and the test would find
// ourselves. The new handle is kept as this process's claim on the name.
bool COrvaneCaptureApp::AnotherInstanceHolds() {
  if (m_hInstanceSemaphore) CloseHandle(m_hInstanceSemaphore);
  m_hInstanceSemaphore = CreateSemaphoreW(nullptr, 0, 1, kInstanceName);
  return m_hInstanceSemaphore && GetLastError() == ERROR_ALREADY_EXISTS;
}

// The empty picture is static so that the returned reference stays valid. It stands in while no
// panel has set a skin, and again after the panel has gone.
const CSkinPicture& COrvaneCaptureApp::GetSkinPicture(CRecorderSkin::Image image) const {
  static const CSkinPicture empty;
  return m_pSkin ? m_pSkin->Get(image) : empty;
}

}  // namespace Capture
