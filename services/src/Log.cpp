/*
 * Collects log lines in memory and writes them in batches. Write stamps a message with its tick
 * and thread and queues it; WriteBatch formats and empties the queue, called by the timer of a
 * message-only window, by Flush and by the destructor. The timer works only while the thread that
 * made the Log pumps messages. WriteServiceLog shares one Log, made at the first enabled message,
 * until ShutdownServiceLog lets it go. g_recordLock guards the live window records, g_logLock the
 * shared log, and m_lock the queue and its output.
 */
#include "Log.h"

#include <mutex>
#include <set>

#include "LogOutput.h"
#include "WinText.h"
#include "qelID/RegStorage.h"
#include "qelID/ServiceConstants.h"

namespace {

const char16_t kTimerClass[] = u"RL2TimerWindowClass";
const char16_t kInstanceProp[] = u"WindowInstance";

}  // namespace

// The timer window's record. The window procedure reaches the log only through a record that is
// still live, so a window that outlives its log (destroyed later by its own thread) does nothing.
struct Log::LogImpl::TimerWindow {
  HWND hwnd = nullptr;
  // Weak, because the LogImpl owns this record: a shared pointer here would keep both alive for
  // ever.
  std::weak_ptr<Log::LogImpl> owner;
  UINT_PTR timerId = Log::kTimerId;
  DWORD threadId = 0;
};

namespace {

// Allocated and never freed, so a late window message or a destructor at process exit still finds
// them.
std::mutex& g_recordLock = *new std::mutex;
std::set<const void*>& g_liveRecords = *new std::set<const void*>;

LRESULT CALLBACK TimerWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE: {
      auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
      SetPropW(hwnd, kInstanceProp, (HANDLE)create->lpCreateParams);
      return 0;
    }
    case WM_NCDESTROY:
      RemovePropW(hwnd, kInstanceProp);
      return 0;
    case WM_TIMER: {
      auto* record = static_cast<Log::LogImpl::TimerWindow*>((void*)GetPropW(hwnd, kInstanceProp));
      // Declared outside the locked block: releasing the last reference runs ~LogImpl, which takes
      // g_recordLock itself.
      std::shared_ptr<Log::LogImpl> owner;
      {
        std::lock_guard<std::mutex> lock(g_recordLock);
        // The lookup comes before any use of record's fields, since its memory may be gone; only a
        // live record may be read.
        if (record && g_liveRecords.count(record) && wParam == record->timerId) owner = record->owner.lock();
      }
      if (owner) owner->WriteBatch();
      return 0;
    }
    default: return DefWindowProcW(hwnd, message, wParam, lParam);
  }
}

}  // namespace

std::u16string DefaultLogLineFormatter::FormatLine(const std::u16string& tick, const std::u16string& modulePath,
                                                   uint32_t processId, uint32_t threadId,
                                                   const std::u16string& message) {
  // The message is an argument, never a format.
  return u"[systime:" + tick + u" - exe:" + modulePath + u" - pid:" + Utf8ToUtf16(std::to_string(processId)) +
         u" - tid:" + Utf8ToUtf16(std::to_string(threadId)) + u"]: " + message;
}

Log::Log(std::shared_ptr<LogOutput> output, std::shared_ptr<LogLineFormatter> formatter)
    : m_impl(std::make_shared<LogImpl>(std::move(output), std::move(formatter))) {
  // A second step, since the window record needs a weak pointer to m_impl, which exists only once
  // the shared pointer is made.
  m_impl->Start(m_impl);
}

Log::~Log() = default;

void Log::Write(const std::u16string& message) { m_impl->Queue(message); }

void Log::Flush() { m_impl->WriteBatch(); }

// Peels off hours, minutes and seconds without padding: 3725042 gives 1h-2m-5s-42ms.
std::u16string Log::TickText(uint32_t tick) {
  int32_t t = (int32_t)tick;
  int32_t hours = t / 3600000, rest = t % 3600000;
  int32_t minutes = rest / 60000;
  rest %= 60000;
  int32_t seconds = rest / 1000, milliseconds = rest % 1000;
  return Utf8ToUtf16(std::to_string(hours) + "h-" + std::to_string(minutes) + "m-" + std::to_string(seconds) + "s-" +
                     std::to_string(milliseconds) + "ms");
}

Log::LogImpl::LogImpl(std::shared_ptr<LogOutput> output, std::shared_ptr<LogLineFormatter> formatter)
    : m_output(std::move(output)), m_formatter(std::move(formatter)), m_processId(GetCurrentProcessId()) {
  WCHAR path[520] = {};
  DWORD length = GetModuleFileNameW(nullptr, path, 520);
  // A length of 520 means the path was cut, so it is left empty instead.
  m_modulePath = length > 0 && length < 520 ? std::u16string(path, length) : std::u16string();
}

void Log::LogImpl::Start(const std::shared_ptr<LogImpl>& self) {
  HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSEXW info{};
  info.cbSize = sizeof(info);
  // The class stays registered for the process, so a second Log finds it here and does not
  // register it again.
  if (!GetClassInfoExW(instance, kTimerClass, &info)) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = &TimerWindowProc;
    wc.hInstance = instance;
    wc.lpszClassName = kTimerClass;
    RegisterClassExW(&wc);
  }
  m_timer = std::make_unique<TimerWindow>();
  m_timer->owner = self;
  m_timer->threadId = GetCurrentThreadId();
  {
    std::lock_guard<std::mutex> lock(g_recordLock);
    g_liveRecords.insert(m_timer.get());
  }
  m_timer->hwnd = CreateWindowExW(0, kTimerClass, u"RL2TimerWindow", 0, 1, 1, 10, 10, HWND_MESSAGE, nullptr, instance,
                                  m_timer.get());
  // Without a window no timer runs, and lines are written only by Flush and at destruction.
  if (m_timer->hwnd) SetTimer(m_timer->hwnd, m_timer->timerId, (UINT)(m_flushInterval * kTimerPeriod), nullptr);
}

Log::LogImpl::~LogImpl() {
  if (m_timer) {
    {
      std::lock_guard<std::mutex> lock(g_recordLock);
      // Done before the window is dealt with, so that no timer message can use the record while
      // the window still exists.
      g_liveRecords.erase(m_timer.get());
    }
    if (m_timer->hwnd) {
      if (m_timer->threadId == GetCurrentThreadId()) {
        KillTimer(m_timer->hwnd, m_timer->timerId);
        DestroyWindow(m_timer->hwnd);
      } else {
        // A window belongs to its thread: that thread closes it when it next pumps.
        PostMessageW(m_timer->hwnd, WM_CLOSE, 0, 0);
      }
    }
  }
  // What is still queued is written now, not lost with the process.
  WriteBatch();
}

void Log::LogImpl::Queue(const std::u16string& message) {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  m_queue.push_back(SEntry{timeGetTime(), GetCurrentThreadId(), message});
}

void Log::LogImpl::WriteBatch() {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  if (!m_output && m_queue.empty()) return;
  bool begun = m_output && m_output->Begin();
  for (const SEntry& entry : m_queue) {
    std::u16string line = m_formatter->FormatLine(Log::TickText(entry.tick), m_modulePath, m_processId,
                                                  entry.threadId, entry.message);
    if (begun) m_output->WriteLine(line);
  }
  if (begun) m_output->End();
  // Cleared even when Begin failed: those lines are dropped, not kept for the next batch.
  m_queue.clear();
}

namespace {

std::mutex& g_logLock = *new std::mutex;
std::shared_ptr<Log>& g_log = *new std::shared_ptr<Log>;

}  // namespace

bool IsServiceLogEnabled() {
  qelID::RegStorage storage;
  for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) {
    // Only exactly 1 enables the log. A missing or different machine value does not decide: the
    // user's value is asked next.
    int32_t value = 0;
    if (storage.GetInt(root, qelID::ServiceConstants::ServiceSettingsKey, qelID::ServiceConstants::EnableLogValue,
                       value, KEY_READ) &&
        value == 1)
      return true;
  }
  return false;
}

void WriteServiceLog(const std::u16string& message) {
  if (!IsServiceLogEnabled()) return;
  std::shared_ptr<Log> log;
  {
    std::lock_guard<std::mutex> lock(g_logLock);
    if (!g_log) {
      g_log = std::make_shared<Log>(std::make_shared<FileLogOutput>(u"RL2.log", u"RL2LogMutex"),
                                    std::make_shared<DefaultLogLineFormatter>());
    }
    log = g_log;
  }
  // Outside g_logLock; the copied pointer keeps the Log alive even if ShutdownServiceLog runs
  // meanwhile.
  log->Write(message);
}

void ShutdownServiceLog() {
  std::shared_ptr<Log> log;
  {
    std::lock_guard<std::mutex> lock(g_logLock);
    // Leaves g_log empty, so a later enabled message makes a new Log.
    log.swap(g_log);
  }
  log.reset();  // the last batch is written here
}
