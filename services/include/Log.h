// The service log's queue: messages wait in memory with their tick and thread and go to the
// output in one batch on each tick of a timer on a hidden message-only window, and at teardown.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "LogOutput.h"
#include "WinUser.h"

class LogLineFormatter {
 public:
  virtual ~LogLineFormatter() = default;
  virtual std::u16string FormatLine(const std::u16string& tick, const std::u16string& modulePath, uint32_t processId,
                                    uint32_t threadId, const std::u16string& message) = 0;
};

// "[systime:<tick> - exe:<path> - pid:<n> - tid:<n>]: <message>"
class DefaultLogLineFormatter : public LogLineFormatter {
 public:
  std::u16string FormatLine(const std::u16string& tick, const std::u16string& modulePath, uint32_t processId,
                            uint32_t threadId, const std::u16string& message) override;
};

class Log {
 public:
  static const UINT_PTR kTimerId = 1516927626;  // 0x5A6A7A8A
  static const UINT kTimerPeriod = 3600;        // ms per flush interval

  Log(std::shared_ptr<LogOutput> output, std::shared_ptr<LogLineFormatter> formatter);
  ~Log();
  Log(const Log&) = delete;
  Log& operator=(const Log&) = delete;

  void Write(const std::u16string& message);
  // Writes what is queued now (the timer does this on its own).
  void Flush();
  // "%dh-%dm-%ds-%dms" of a tick in milliseconds, divided as a signed 32-bit number.
  static std::u16string TickText(uint32_t tick);

  class LogImpl;

 private:
  std::shared_ptr<LogImpl> m_impl;
};

class Log::LogImpl {
 public:
  LogImpl(std::shared_ptr<LogOutput> output, std::shared_ptr<LogLineFormatter> formatter);
  ~LogImpl();
  // Creates the timer window for this object (held by `self`) and arms the timer.
  void Start(const std::shared_ptr<LogImpl>& self);
  void Queue(const std::u16string& message);
  void WriteBatch();

  struct TimerWindow;

 private:
  struct SEntry {
    uint32_t tick;
    uint32_t threadId;
    std::u16string message;
  };

  std::shared_ptr<LogOutput> m_output;
  std::shared_ptr<LogLineFormatter> m_formatter;
  int32_t m_flushInterval = 1;
  uint32_t m_processId;
  std::u16string m_modulePath;
  std::recursive_mutex m_lock;
  std::vector<SEntry> m_queue;
  std::unique_ptr<TimerWindow> m_timer;
};

// The process-wide log: on (HKEY_LOCAL_MACHINE, then HKEY_CURRENT_USER, "EnableLog" = 1 as a
// 4-byte value) or off, asked on every call.
bool IsServiceLogEnabled();
// Queues the message in the process-wide log ("RL2.log", mutex "RL2LogMutex"), made on first use.
void WriteServiceLog(const std::u16string& message);
// Ends the process-wide log, writing what is still queued; the services call it when they stop.
// A later WriteServiceLog starts a new one.
void ShutdownServiceLog();
