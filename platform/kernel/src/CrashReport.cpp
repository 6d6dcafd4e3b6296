// MiniDumpWriteDump of "DBGHELP.DLL": a text report of a crash, written through the file handle.
// It is called from the crash filter, inside a signal handler on the faulting thread, so it
// allocates nothing and takes no lock: the text goes out through a buffer on the stack with write,
// and the thread and module lists are read with plain system calls.
#include <dirent.h>
#include <errno.h>
#include <execinfo.h>
#include <fcntl.h>
#include <string.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "DbgHelp.h"
#include "KernelCrash.h"

int KernelFileDescriptor(HANDLE handle);  // FileApi.cpp

namespace {

// Collects text in a fixed buffer inside the object and passes it to a descriptor it does not own
// or close. The calls return the writer so that they can be chained. Copying is disabled because
// two copies would each write the same pending bytes.
class CReportWriter {
 public:
  explicit CReportWriter(int fd) : m_fd(fd) {}
  ~CReportWriter() { Flush(); }
  CReportWriter(const CReportWriter&) = delete;
  CReportWriter& operator=(const CReportWriter&) = delete;

  CReportWriter& Text(const char* text, size_t length) {
    for (size_t i = 0; i < length; ++i) {
      // Flushing only when the next character has no room lets text of any length pass through the
      // 1024-byte buffer in pieces.
      if (m_used == sizeof m_buffer) Flush();
      m_buffer[m_used++] = text[i];
    }
    return *this;
  }
  CReportWriter& Text(const char* text) { return Text(text, strlen(text)); }
  // Digits are filled in from the end of the array, so 407 stores 7, 0, 4 leftwards and needs no
  // reversal. The largest 64-bit value has 20 digits, which fits, and the do loop makes 0 print as
  // "0".
  CReportWriter& Decimal(uint64_t value) {
    char digits[24];
    size_t n = 0;
    do digits[sizeof digits - ++n] = (char)('0' + value % 10);
    while ((value /= 10) != 0);
    return Text(digits + sizeof digits - n, n);
  }
  CReportWriter& Hex(uint64_t value) {
    char digits[24];
    size_t n = 0;
    do digits[sizeof digits - ++n] = "0123456789ABCDEF"[value & 15];
    while ((value >>= 4) != 0);
    return Text("0x").Text(digits + sizeof digits - n, n);
  }
  // Prints the last two decimal digits with a leading zero: 7 gives "07".
  CReportWriter& Two(unsigned value) { return Decimal(value / 10 % 10).Decimal(value % 10); }
  // A partial write continues from where it stopped and an interrupted one is repeated. On a real
  // failure the rest is dropped but the buffer is still emptied, so Text always has room
  // afterwards. m_failed then stays set.
  void Flush() {
    size_t done = 0;
    while (done < m_used) {
      ssize_t n = write(m_fd, m_buffer + done, m_used - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        m_failed = true;
        break;
      }
      done += (size_t)n;
    }
    m_used = 0;
  }
  bool Failed() const { return m_failed; }
  int Descriptor() const { return m_fd; }

 private:
  int m_fd;
  char m_buffer[1024];
  size_t m_used = 0;
  bool m_failed = false;
};

// Each entry of /proc/self/task is named after a thread id, so the names can be printed as they
// are. The raw system call is used because opendir would allocate.
void WriteThreads(CReportWriter& out) {
  out.Text("Threads:");
  int dir = open("/proc/self/task", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return void(out.Text("\n"));
  // Aligned because the kernel's records are read in place through a struct pointer.
  alignas(8) char entries[2048];
  for (;;) {
    long n = syscall(SYS_getdents64, dir, entries, sizeof entries);
    if (n <= 0) break;
    for (long at = 0; at < n;) {
      const auto* entry = reinterpret_cast<const struct dirent64*>(entries + at);
      // Leaves out the "." and ".." entries.
      if (entry->d_name[0] != '.') out.Text(" ").Text(entry->d_name);
      // Records vary in length with the name, so the step comes from the record itself.
      at += entry->d_reclen;
    }
  }
  close(dir);
  out.Text("\n");
}

// The executable mappings of /proc/self/maps, line by line; a line longer than the buffer is cut.
void WriteModules(CReportWriter& out) {
  out.Text("Modules:\n");
  int maps = open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
  if (maps < 0) return;
  char chunk[1024], line[512];
  // The partial line is kept across reads, since a chunk may end in the middle of one.
  size_t length = 0;
  bool cut = false;
  auto endLine = [&] {
    // strstr needs the terminator. The length test in the loop reserves one byte for it, so at
    // most 511 characters of a line are kept.
    line[length] = '\0';
    if (strstr(line, " r-xp ")) out.Text("  ").Text(line, length).Text("\n");
    length = 0;
    cut = false;
  };
  for (;;) {
    ssize_t n = read(maps, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    for (ssize_t i = 0; i < n; ++i) {
      if (chunk[i] == '\n') {
        endLine();
      } else if (length + 1 < sizeof line) {
        line[length++] = chunk[i];
      } else {
        cut = true;
      }
    }
  }
  // Handles a last line that does not end in a newline.
  if (length > 0 || cut) endLine();
  close(maps);
}

void WriteReport(CReportWriter& out, DWORD processId, PMINIDUMP_EXCEPTION_INFORMATION exception) {
  char exe[PATH_MAX];
  ssize_t exeLength = readlink("/proc/self/exe", exe, sizeof exe - 1);
  out.Text("Orvane crash report\nProcess: ").Decimal(processId).Text(" ");
  // readlink does not terminate the path, so its returned length is used.
  if (exeLength > 0) out.Text(exe, (size_t)exeLength);
  SYSTEMTIME t;
  GetLocalTime(&t);
  out.Text("\nTime: ").Decimal(t.wYear).Text("-").Two(t.wMonth).Text("-").Two(t.wDay).Text(" ").Two(t.wHour);
  out.Text(":").Two(t.wMinute).Text(":").Two(t.wSecond).Text("\n");
  // The faulting thread's id is used when given. It also decides below whether a stack can be
  // shown.
  DWORD thread = exception ? exception->ThreadId : GetCurrentThreadId();
  out.Text("Thread: ").Decimal(thread).Text("\n");
  if (exception && exception->ExceptionPointers) {
    const EXCEPTION_POINTERS* p = exception->ExceptionPointers;
    if (const EXCEPTION_RECORD* r = p->ExceptionRecord) {
      out.Text("Exception: ").Hex(r->ExceptionCode).Text(" at ").Hex((uintptr_t)r->ExceptionAddress).Text("\n");
      // For an access violation the second parameter is the address that was touched, which
      // differs from the instruction address printed above.
      if (r->NumberParameters >= 2) out.Text("Fault address: ").Hex(r->ExceptionInformation[1]).Text("\n");
    }
    if (const CONTEXT* c = p->ContextRecord) {
      out.Text("Signal: ").Decimal(c->Signal).Text("  rip ").Hex(c->Rip).Text("  rsp ").Hex(c->Rsp);
      out.Text("  rbp ").Hex(c->Rbp).Text("\n");
    }
  }
  out.Text("Stack:\n");
  // backtrace can only walk the stack of the thread that calls it.
  if (thread == GetCurrentThreadId()) {
    // The unwinder was loaded when the filter was installed; the names are written straight to
    // the file (backtrace_symbols would allocate).
    void* frames[64];
    int count = backtrace(frames, 64);
    for (int i = 0; i < count; ++i) {
      out.Text("  ");
      // backtrace_symbols_fd writes past the buffer straight to the descriptor. Without this flush
      // the frame lines would land ahead of the text still waiting.
      out.Flush();
      backtrace_symbols_fd(&frames[i], 1, out.Descriptor());
    }
  } else {
    out.Text("  (not the calling thread)\n");
  }
  WriteThreads(out);
  WriteModules(out);
}

}  // namespace

BOOL WINAPI MiniDumpWriteDump(HANDLE, DWORD ProcessId, HANDLE hFile, MINIDUMP_TYPE,
                              PMINIDUMP_EXCEPTION_INFORMATION ExceptionParam, PMINIDUMP_USER_STREAM_INFORMATION,
                              PMINIDUMP_CALLBACK_INFORMATION) {
  // Only the calling process can be reported, because the report reads /proc/self and its own
  // stack.
  if (ProcessId != GetCurrentProcessId()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const int fd = hFile == nullptr || hFile == INVALID_HANDLE_VALUE ? -1 : KernelFileDescriptor(hFile);
  if (fd < 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  CReportWriter out(fd);
  WriteReport(out, ProcessId, ExceptionParam);
  // Flushed explicitly so that an error on the last bytes is seen by Failed; the destructor would
  // run after the result is decided.
  out.Flush();
  if (out.Failed()) {
    SetLastError(ERROR_WRITE_FAULT);
    return FALSE;
  }
  return TRUE;
}

FARPROC KernelLookupDbgHelp(LPCSTR lpProcName) {
  // An ordinal is a small number in place of a pointer and must be turned away before strcmp reads
  // it. Names match by exact case.
  if (IS_INTRESOURCE(lpProcName)) return nullptr;
  if (strcmp(lpProcName, "MiniDumpWriteDump") == 0) return KernelProc(&MiniDumpWriteDump);
  return nullptr;
}
