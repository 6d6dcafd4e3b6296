/*
 * Shows a message and writes a minidump when the program crashes. PrepareCrashDumps does what can
 * be done ahead: it looks up MiniDumpWriteDump, reads the file version, builds the folder paths
 * and has PrepareCrashMessage store the text, nearly all of it in g_plan. CrashExceptionFilter
 * later shows that text and calls WriteCrashDump. Preparation must come first, since without the
 * function pointer or the folder no dump is written.
 */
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

// What the filter needs, made before any crash: the filter runs in a signal handler on the
// faulting thread, which may hold the allocator's lock, so it only reads these buffers.
struct CCrashDumpPlan {
  WCHAR text[1024];
  WCHAR caption[256];
  WCHAR dumps[MAX_PATH];   // <temp>/OrvaneCrashDumps
  WCHAR folder[MAX_PATH];  // <temp>/OrvaneCrashDumps/OrvaneMontrix3
  WORD version[4];
};
CCrashDumpPlan g_plan;

template <class F>
F Bind(HMODULE module, const char* name) {
  // Gives null when the module did not load or lacks the export, so callers test the result before
  // using it.
  return module ? reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module, name))) : nullptr;
}

void ReadFileVersion(WORD version[4]) {
  version[0] = version[1] = version[2] = version[3] = 0;
  WCHAR exe[MAX_PATH];
  if (!GetModuleFileNameW(nullptr, exe, MAX_PATH)) return;
  DWORD handle = 0, size = GetFileVersionInfoSizeW(exe, &handle);
  if (size == 0) return;
  CString buffer;
  // GetBuffer counts WCHARs while size is in bytes; the extra one covers an odd size. With 2-byte
  // characters, 1001 bytes need 501 of them, or 1002 bytes.
  BYTE* block = reinterpret_cast<BYTE*>(buffer.GetBuffer((int)(size / sizeof(WCHAR)) + 1));
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  if (GetFileVersionInfoW(exe, handle, size, block) &&
      VerQueryValueW(block, u"\\", reinterpret_cast<LPVOID*>(&fixed), &length) && fixed &&
      length >= sizeof(VS_FIXEDFILEINFO) && fixed->dwSignature == VS_FFI_SIGNATURE) {
    // Each DWORD packs two parts: 0x00030001 gives 3 and 1. The block must still be held here,
    // because fixed points into it.
    version[0] = HIWORD(fixed->dwFileVersionMS);
    version[1] = LOWORD(fixed->dwFileVersionMS);
    version[2] = HIWORD(fixed->dwFileVersionLS);
    version[3] = LOWORD(fixed->dwFileVersionLS);
  }
  buffer.ReleaseBuffer(0);
}

void CopyInto(WCHAR* out, size_t size, LPCWSTR text) {
  size_t n = 0;
  // Stops one short of size to leave room for the terminator, so long text is cut. A null text
  // gives an empty string; size must be at least 1.
  for (; text && text[n] && n + 1 < size; ++n) out[n] = text[n];
  out[n] = 0;
}

// Appends to a fixed buffer, allocating nothing; false once it is full.
class CNameWriter {
 public:
  CNameWriter(LPWSTR out, size_t size) : m_out(out), m_size(size) {
    if (size) out[0] = 0;
  }
  CNameWriter& Text(LPCWSTR text) {
    for (; text && *text; ++text) Put(*text);
    return *this;
  }
  // Decimal, at least `width` digits with leading zeros (negative values as "%ld" writes them).
  CNameWriter& Number(long long value, int width = 1) {
    if (value < 0) Put(u'-');
    // Negating in unsigned arithmetic also works for the lowest long long, whose positive value
    // does not fit the signed type.
    unsigned long long v = value < 0 ? 0ull - (unsigned long long)value : (unsigned long long)value;
    WCHAR digits[24];
    int n = 0;
    // Digits come out lowest first and are written back in reverse. The loop runs once even for 0.
    // For 7 with width 2, n is 1, so one zero goes out before the 7, giving "07".
    do digits[n++] = (WCHAR)(u'0' + v % 10);
    while ((v /= 10) != 0);
    for (int i = n; i < width; ++i) Put(u'0');
    while (n > 0) Put(digits[--n]);
    return *this;
  }
  bool Fits() const { return m_fits; }

 private:
  void Put(WCHAR c) {
    // Keeps one place for the terminator. Once the buffer is full, m_used no longer moves and
    // m_fits stays false, so the caller can refuse the shortened name.
    if (m_used + 1 >= m_size) {
      m_fits = false;
      return;
    }
    m_out[m_used++] = c;
    m_out[m_used] = 0;
  }
  LPWSTR m_out;
  size_t m_size;
  size_t m_used = 0;
  bool m_fits = true;
};

}  // namespace

void PrepareCrashDumps() {
  HMODULE kernel = LoadLibraryW(u"kernel32.dll");
  auto get = Bind<GET_POLICY>(kernel, "GetProcessUserModeExceptionPolicy");
  auto set = Bind<SET_POLICY>(kernel, "SetProcessUserModeExceptionPolicy");
  DWORD flags = 0;
  // Clearing this flag lets exceptions raised inside window callbacks reach the crash filter
  // instead of being swallowed by Windows. It is done only where both functions exist.
  if (get && set && get(&flags)) set(flags & ~(DWORD)PROCESS_CALLBACK_FILTER_ENABLED);
  g_pfnMiniDumpWriteDump = Bind<MINIDUMP_WRITE_DUMP>(LoadLibraryW(u"DBGHELP.DLL"), "MiniDumpWriteDump");
  ReadFileVersion(g_plan.version);
  WCHAR temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  if (!PathCombineW(g_plan.dumps, temp, u"OrvaneCrashDumps")) g_plan.dumps[0] = 0;
  // An empty folder string marks failure; WriteCrashDump tests it and gives up.
  if (!g_plan.dumps[0] || !PathCombineW(g_plan.folder, g_plan.dumps, u"OrvaneMontrix3")) g_plan.folder[0] = 0;
  PrepareCrashMessage();
}

void PrepareCrashMessage() {
  CString text = u"%s has encountered a system error and will close now.";
  // The English text stays in use when no language is loaded.
  if (auto language = GetAppLanguage())
    text = language->GetString(u"MontrixDlg", u"IDS_PROJECT_SYSTEM_ERROR", text);
  CopyInto(g_plan.text, sizeof g_plan.text / sizeof(WCHAR), FormatTextArgument(text, g_strAppName));
  CopyInto(g_plan.caption, sizeof g_plan.caption / sizeof(WCHAR), GetAppName());
}

// Replaces the first %s only and does no other formatting, so other percent signs in a translation
// do no harm. In "Close %s now" the mark is at 6, and the rest is taken from 8.
CString FormatTextArgument(const CString& text, const CString& argument) {
  int at = text.Find(u"%s");
  if (at < 0) return text;
  return text.Left(at) + argument + text.Mid(at + 2);
}

LONG WINAPI CrashExceptionFilter(PEXCEPTION_POINTERS pointers) {
  CWinApp* app = AfxGetApp();
  HWND owner = app && app->m_pMainWnd ? app->m_pMainWnd->m_hWnd : nullptr;
  // The box blocks until the user closes it, so the dump is written after that.
  MessageBoxW(owner, g_plan.text, g_plan.caption, MB_ICONWARNING | MB_OK);
  return WriteCrashDump(pointers);
}

BOOL CrashDumpFileName(LPWSTR out, size_t size, LPCWSTR folder, const SYSTEMTIME& t, const WORD version[4],
                       DWORD processId, DWORD threadId) {
  CNameWriter name(out, size);
  name.Text(folder).Text(u"/").Text(g_strAppName.GetString()).Text(u"_");
  for (int i = 0; i < 4; ++i) name.Number(version[i]).Text(i < 3 ? u"." : u"_");
  name.Number(t.wYear, 4).Text(u"-").Number(t.wMonth, 2).Text(u"-").Number(t.wDay, 2).Text(u"_");
  name.Number(t.wHour, 2).Text(u"-").Number(t.wMinute, 2).Text(u"-").Number(t.wSecond, 2).Text(u"_");
  name.Number((long)processId).Text(u"_").Number((long)threadId).Text(u".dmp");
  return name.Fits() ? TRUE : FALSE;
}

LONG WriteCrashDump(PEXCEPTION_POINTERS pointers) {
  if (!g_pfnMiniDumpWriteDump || !g_plan.folder[0]) return 1;
  SYSTEMTIME now;
  GetLocalTime(&now);
  // CreateDirectoryW makes one level at a time, so the parent comes first. The results are ignored
  // because the folders may exist from an earlier crash.
  CreateDirectoryW(g_plan.dumps, nullptr);
  CreateDirectoryW(g_plan.folder, nullptr);
  WCHAR path[2 * MAX_PATH];
  if (!CrashDumpFileName(path, sizeof path / sizeof(WCHAR), g_plan.folder, now, g_plan.version, GetCurrentProcessId(),
                         GetCurrentThreadId()))
    return 1;
  HANDLE file = CreateFileW(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  // The current thread is recorded as the one that crashed, so this must run on the faulting
  // thread.
  MINIDUMP_EXCEPTION_INFORMATION info{GetCurrentThreadId(), pointers, TRUE};
  g_pfnMiniDumpWriteDump(GetCurrentProcess(), GetCurrentProcessId(), file, MiniDumpNormal, &info, nullptr, nullptr);
  if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
  return 1;
}
