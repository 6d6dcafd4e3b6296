// MiniDumpWriteDump of "DBGHELP.DLL": a text report of a crash, written through the file handle.
#include <dirent.h>
#include <execinfo.h>
#include <string.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "DbgHelp.h"
#include "KernelCrash.h"
#include "KernelPath.h"

namespace {

std::string Hex(uint64_t value) {
  char text[32];
  snprintf(text, sizeof text, "0x%llX", (unsigned long long)value);
  return text;
}

std::string Threads() {
  std::string out;
  if (DIR* tasks = opendir("/proc/self/task")) {
    while (dirent* entry = readdir(tasks))
      if (entry->d_name[0] != '.') out += std::string(" ") + entry->d_name;
    closedir(tasks);
  }
  return out;
}

std::string Report(DWORD processId, PMINIDUMP_EXCEPTION_INFORMATION exception) {
  std::string out = "Orvane crash report\n";
  out += "Process: " + std::to_string(processId) + " " + KernelExecutablePath() + "\n";
  SYSTEMTIME t;
  GetLocalTime(&t);
  char when[64];
  snprintf(when, sizeof when, "%04u-%02u-%02u %02u:%02u:%02u", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute,
           t.wSecond);
  out += std::string("Time: ") + when + "\n";
  DWORD thread = exception ? exception->ThreadId : GetCurrentThreadId();
  out += "Thread: " + std::to_string(thread) + "\n";
  if (exception && exception->ExceptionPointers) {
    const EXCEPTION_POINTERS* p = exception->ExceptionPointers;
    if (const EXCEPTION_RECORD* r = p->ExceptionRecord) {
      out += "Exception: " + Hex(r->ExceptionCode) + " at " + Hex((uintptr_t)r->ExceptionAddress) + "\n";
      if (r->NumberParameters >= 2) out += "Fault address: " + Hex(r->ExceptionInformation[1]) + "\n";
    }
    if (const CONTEXT* c = p->ContextRecord)
      out += "Signal: " + std::to_string(c->Signal) + "  rip " + Hex(c->Rip) + "  rsp " + Hex(c->Rsp) + "  rbp " +
             Hex(c->Rbp) + "\n";
  }
  out += "Stack:\n";
  if (thread == GetCurrentThreadId()) {
    void* frames[64];
    int count = backtrace(frames, 64);
    char** names = backtrace_symbols(frames, count);
    for (int i = 0; i < count; ++i) out += std::string("  ") + (names ? names[i] : Hex((uintptr_t)frames[i])) + "\n";
    free(names);
  } else {
    out += "  (not the calling thread)\n";
  }
  out += "Threads:" + Threads() + "\n";
  out += "Modules:\n";
  std::ifstream maps("/proc/self/maps");
  std::string line;
  while (std::getline(maps, line))
    if (line.find(" r-xp ") != std::string::npos) out += "  " + line + "\n";
  return out;
}

}  // namespace

BOOL WINAPI MiniDumpWriteDump(HANDLE, DWORD ProcessId, HANDLE hFile, MINIDUMP_TYPE,
                              PMINIDUMP_EXCEPTION_INFORMATION ExceptionParam, PMINIDUMP_USER_STREAM_INFORMATION,
                              PMINIDUMP_CALLBACK_INFORMATION) {
  if (ProcessId != GetCurrentProcessId()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (hFile == nullptr || hFile == INVALID_HANDLE_VALUE) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  std::string text = Report(ProcessId, ExceptionParam);
  DWORD written = 0;
  if (!WriteFile(hFile, text.data(), (DWORD)text.size(), &written, nullptr)) return FALSE;
  return written == text.size() ? TRUE : FALSE;
}

FARPROC KernelLookupDbgHelp(LPCSTR lpProcName) {
  if (IS_INTRESOURCE(lpProcName)) return nullptr;
  if (strcmp(lpProcName, "MiniDumpWriteDump") == 0) return KernelProc(&MiniDumpWriteDump);
  return nullptr;
}
