#include "CrashDump.h"

#include "AppNames.h"
#include "MultiLanguage.h"
#include "Shlwapi.h"
#include "WinUser.h"
#include "afxwin.h"

MINIDUMP_WRITE_DUMP g_pfnMiniDumpWriteDump = nullptr;

namespace {

typedef BOOL(WINAPI* GET_POLICY)(LPDWORD);
typedef BOOL(WINAPI* SET_POLICY)(DWORD);

template <class F>
F Bind(HMODULE module, const char* name) {
  return module ? reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module, name))) : nullptr;
}

void ReadFileVersion(WORD version[4]) {
  version[0] = version[1] = version[2] = version[3] = 0;
  WCHAR exe[MAX_PATH];
  if (!GetModuleFileNameW(nullptr, exe, MAX_PATH)) return;
  DWORD handle = 0, size = GetFileVersionInfoSizeW(exe, &handle);
  if (size == 0) return;
  CString buffer;
  BYTE* block = reinterpret_cast<BYTE*>(buffer.GetBuffer((int)(size / sizeof(WCHAR)) + 1));
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  if (GetFileVersionInfoW(exe, handle, size, block) &&
      VerQueryValueW(block, u"\\", reinterpret_cast<LPVOID*>(&fixed), &length) && fixed &&
      length >= sizeof(VS_FIXEDFILEINFO) && fixed->dwSignature == VS_FFI_SIGNATURE) {
    version[0] = HIWORD(fixed->dwFileVersionMS);
    version[1] = LOWORD(fixed->dwFileVersionMS);
    version[2] = HIWORD(fixed->dwFileVersionLS);
    version[3] = LOWORD(fixed->dwFileVersionLS);
  }
  buffer.ReleaseBuffer(0);
}

}  // namespace

void PrepareCrashDumps() {
  HMODULE kernel = LoadLibraryW(u"kernel32.dll");
  auto get = Bind<GET_POLICY>(kernel, "GetProcessUserModeExceptionPolicy");
  auto set = Bind<SET_POLICY>(kernel, "SetProcessUserModeExceptionPolicy");
  DWORD flags = 0;
  if (get && set && get(&flags)) set(flags & ~(DWORD)PROCESS_CALLBACK_FILTER_ENABLED);
  g_pfnMiniDumpWriteDump = Bind<MINIDUMP_WRITE_DUMP>(LoadLibraryW(u"DBGHELP.DLL"), "MiniDumpWriteDump");
}

CString FormatTextArgument(const CString& text, const CString& argument) {
  int at = text.Find(u"%s");
  if (at < 0) return text;
  return text.Left(at) + argument + text.Mid(at + 2);
}

LONG WINAPI CrashExceptionFilter(PEXCEPTION_POINTERS pointers) {
  CString text = u"%s has encountered a system error and will close now.";
  if (auto language = GetAppLanguage())
    text = language->GetString(u"MontrixDlg", u"IDS_PROJECT_SYSTEM_ERROR", text);
  text = FormatTextArgument(text, g_strAppName);
  CWinApp* app = AfxGetApp();
  HWND owner = app && app->m_pMainWnd ? app->m_pMainWnd->m_hWnd : nullptr;
  MessageBoxW(owner, text, GetAppName(), MB_ICONWARNING | MB_OK);
  return WriteCrashDump(pointers);
}

CString CrashDumpFileName(const CString& folder, const SYSTEMTIME& t, const WORD version[4], DWORD processId,
                          DWORD threadId) {
  CString name;
  name.Format(u"%s/%s_%d.%d.%d.%d_%04d-%02d-%02d_%02d-%02d-%02d_%ld_%ld.dmp", folder.GetString(),
              g_strAppName.GetString(), version[0], version[1], version[2], version[3], t.wYear, t.wMonth, t.wDay,
              t.wHour, t.wMinute, t.wSecond, (long)processId, (long)threadId);
  return name;
}

LONG WriteCrashDump(PEXCEPTION_POINTERS pointers) {
  if (!g_pfnMiniDumpWriteDump) return 1;
  SYSTEMTIME now;
  GetLocalTime(&now);
  WORD version[4];
  ReadFileVersion(version);
  WCHAR temp[MAX_PATH], folder[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  PathCombineW(folder, temp, u"OrvaneCrashDumps");
  CreateDirectoryW(folder, nullptr);
  PathCombineW(folder, CString(folder), u"OrvaneMontrix3");
  CreateDirectoryW(folder, nullptr);
  CString path = CrashDumpFileName(folder, now, version, GetCurrentProcessId(), GetCurrentThreadId());
  HANDLE file = CreateFileW(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  MINIDUMP_EXCEPTION_INFORMATION info{GetCurrentThreadId(), pointers, TRUE};
  g_pfnMiniDumpWriteDump(GetCurrentProcess(), GetCurrentProcessId(), file, MiniDumpNormal, &info, nullptr, nullptr);
  if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
  return 1;
}
