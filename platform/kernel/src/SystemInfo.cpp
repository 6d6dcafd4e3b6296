// Debug output, error mode, version and system information.
#include <sys/sysinfo.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <string>

#include "KernelExtras.h"
#include "Utf.h"
#include "WinBase.h"

namespace {

// Negative means no override, 0 forces tracing off and a positive value forces it on.
std::atomic<int> g_traceOverride{-1};
std::atomic<void (*)(const char*)> g_traceSink{nullptr};

bool TraceEnabled() {
  const int forced = g_traceOverride.load();
  if (forced >= 0) return forced != 0;
  // The environment is read once, at the first call without an override, so later changes to it go
  // unnoticed. Only emptiness is tested: a value of "0" still turns tracing on.
  static const bool enabled = [] {
    const char* value = getenv("ORVANE_TRACE");
    return value && *value;
  }();
  return enabled;
}

void TraceWrite(const char* text) {
  // Loaded once into a local, so the pointer cannot become null between the test and the call.
  if (auto sink = g_traceSink.load())
    sink(text);
  else
    fputs(text, stderr);
}

std::atomic<UINT> g_errorMode{0};

}  // namespace

void WINAPI OutputDebugStringA(LPCSTR lpOutputString) {
  if (!TraceEnabled() || !lpOutputString) return;
  TraceWrite(lpOutputString);
}

void WINAPI OutputDebugStringW(LPCWSTR lpOutputString) {
  if (!TraceEnabled() || !lpOutputString) return;
  TraceWrite(Utf16ToUtf8(lpOutputString).c_str());
}

BOOL KernelTraceEnabled() { return TraceEnabled() ? TRUE : FALSE; }

void KernelTraceV(const char* channel, const char* format, va_list args) {
  if (!TraceEnabled() || !format) return;
  char text[1024];
  // Longer text is cut to 1023 characters plus the terminator. The channel and line break are
  // added afterwards, so they survive the cut: channel "disk" with "5 left" gives "disk: 5 left"
  // and a newline.
  vsnprintf(text, sizeof text, format, args);
  std::string line = std::string(channel ? channel : "trace") + ": " + text + "\n";
  TraceWrite(line.c_str());
}

void KernelTrace(const char* channel, const char* format, ...) {
  va_list args;
  va_start(args, format);
  KernelTraceV(channel, format, args);
  va_end(args);
}

// A negative value hands the decision back to the environment, and a null sink sends the text to
// stderr again. The sink must stay callable for as long as it is set.
void KernelTraceOverride(int enabled, void (*sink)(const char* line)) {
  g_traceOverride = enabled;
  g_traceSink = sink;
}

BOOL WINAPI IsDebuggerPresent() { return FALSE; }

// The exchange sets the new mode and returns the former one in a single step, so concurrent
// callers each get the value they replaced.
UINT WINAPI SetErrorMode(UINT uMode) { return g_errorMode.exchange(uMode); }
UINT WINAPI GetErrorMode() { return g_errorMode.load(); }

BOOL WINAPI GetVersionExW(LPOSVERSIONINFOW info) {
  // The caller's size field tells which of the two structures was passed, so it must be set before
  // the call.
  if (!info || (info->dwOSVersionInfoSize != sizeof(OSVERSIONINFOW) &&
                info->dwOSVersionInfoSize != sizeof(OSVERSIONINFOEXW))) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  DWORD size = info->dwOSVersionInfoSize;
  // Clears everything but the size field, up to the size the caller stated; the shorter structure
  // is never written past its end.
  memset((char*)info + sizeof(DWORD), 0, size - sizeof(DWORD));
  info->dwMajorVersion = 10;
  info->dwMinorVersion = 0;
  info->dwBuildNumber = 19045;
  info->dwPlatformId = VER_PLATFORM_WIN32_NT;
  if (size == sizeof(OSVERSIONINFOEXW)) reinterpret_cast<OSVERSIONINFOEXW*>(info)->wProductType = VER_NT_WORKSTATION;
  return TRUE;
}

// Callers depend on these exact layouts, so a changed field stops the build instead of shifting
// data at run time.
static_assert(sizeof(OSVERSIONINFOW) == 276 && sizeof(OSVERSIONINFOEXW) == 284);
static_assert(sizeof(SYSTEM_INFO) == 48 && sizeof(MEMORYSTATUSEX) == 64);
static_assert(sizeof(WIN32_FIND_DATAW) == 592 && sizeof(CRITICAL_SECTION) <= 64);

void WINAPI GetSystemInfo(LPSYSTEM_INFO si) {
  memset(si, 0, sizeof(*si));
#if defined(__aarch64__)
  si->wProcessorArchitecture = PROCESSOR_ARCHITECTURE_ARM64;
#else
  si->wProcessorArchitecture = PROCESSOR_ARCHITECTURE_AMD64;
  si->dwProcessorType = 8664;
#endif
  long page = sysconf(_SC_PAGESIZE);
  si->dwPageSize = page > 0 ? (DWORD)page : 4096;
  si->lpMinimumApplicationAddress = (LPVOID)0x10000;
  si->lpMaximumApplicationAddress = (LPVOID)0x7FFFFFFEFFFFull;
  long count = sysconf(_SC_NPROCESSORS_ONLN);
  if (count < 1) count = 1;
  // The mask has one bit for each processor, so 64 is the most it can describe.
  if (count > 64) count = 64;
  si->dwNumberOfProcessors = (DWORD)count;
  // 8 processors give 0xFF. The full count is handled apart because shifting a 64-bit value by 64
  // is undefined.
  si->dwActiveProcessorMask = count >= 64 ? ~(DWORD_PTR)0 : (((DWORD_PTR)1 << count) - 1);
  si->dwAllocationGranularity = 65536;
  si->wProcessorLevel = 6;
}

void WINAPI GetNativeSystemInfo(LPSYSTEM_INFO si) { GetSystemInfo(si); }

BOOL WINAPI GlobalMemoryStatusEx(LPMEMORYSTATUSEX status) {
  if (!status || status->dwLength != sizeof(MEMORYSTATUSEX)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  struct sysinfo info;
  if (sysinfo(&info) != 0) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return FALSE;
  }
  // sysinfo reports memory in blocks of mem_unit bytes; a unit of 0 is taken as 1, so the totals
  // do not vanish.
  uint64_t unit = info.mem_unit ? info.mem_unit : 1;
  status->ullTotalPhys = (uint64_t)info.totalram * unit;
  status->ullAvailPhys = (uint64_t)(info.freeram + info.bufferram) * unit;
  // The page file figures cover RAM and swap together, not swap alone.
  status->ullTotalPageFile = status->ullTotalPhys + (uint64_t)info.totalswap * unit;
  status->ullAvailPageFile = status->ullAvailPhys + (uint64_t)info.freeswap * unit;
  status->ullTotalVirtual = 0x7FFFFFFE0000ull;
  status->ullAvailVirtual = status->ullTotalVirtual;
  status->ullAvailExtendedVirtual = 0;
  // Percentage in use: with 16 GB in total and 4 GB available, 100 - 25 gives 75. A total of 0
  // gives 0 instead of a division by zero.
  status->dwMemoryLoad =
      status->ullTotalPhys ? (DWORD)(100 - status->ullAvailPhys * 100 / status->ullTotalPhys) : 0;
  return TRUE;
}
