// Where the service log's batches go: LogOutput, and FileLogOutput, a file shared between
// processes under a named mutex and opened only for each batch.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

#include "windows.h"

namespace qelID {

// One mutex handle, closed when the last holder lets it go.
class Mutex {
 public:
  explicit Mutex(HANDLE handle) : m_handle(handle) {}
  ~Mutex() {
    if (m_handle) CloseHandle(m_handle);
  }
  Mutex(const Mutex&) = delete;
  Mutex& operator=(const Mutex&) = delete;
  HANDLE Get() const { return m_handle; }

 private:
  HANDLE m_handle;
};

}  // namespace qelID

class LogOutput {
 public:
  virtual ~LogOutput() = default;
  virtual bool Begin() = 0;
  virtual void WriteLine(const std::u16string& line) = 0;
  virtual void End() = 0;
};

class FileLogOutput : public LogOutput {
 public:
  // A name with a path separator is used as it is; otherwise the file lies in the user's local
  // application data folder, and without that folder there is no file (every batch is dropped).
  FileLogOutput(const std::u16string& fileName, const std::u16string& mutexName);
  ~FileLogOutput() override;

  // Takes the mutex (when there is one) and opens the file for appending; false, with the mutex
  // released, when the file does not open.
  bool Begin() override;
  // The line in UTF-8 and CR LF.
  void WriteLine(const std::u16string& line) override;
  void End() override;
  const std::u16string& GetPath() const { return m_path; }

 private:
  std::u16string m_path;
  FILE* m_file = nullptr;
  std::shared_ptr<qelID::Mutex> m_mutex;
};
