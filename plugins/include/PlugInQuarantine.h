// The files that made a decoder plug-in fault. No decoder is asked to open them again. The list is
// kept in the registry (HKCU "Software\Qel Systems\PlugIns\V2\Quarantine", "quarantinedfiles") and
// re-read before every addition, so that other instances' additions survive.
#pragma once

#include <windows.h>

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "HandlePathMap.h"

struct ImageOpenRecord;

class PlugInQuarantine {
 public:
  PlugInQuarantine();
  ~PlugInQuarantine();

  // Reads "enable" and the list from the registry.
  void Create();
  void Shutdown();

  bool IsQuarantined(const ImageOpenRecord& record);
  bool IsQuarantinedPath(LPCWSTR path);
  void RememberImage(uint64_t handle, const ImageOpenRecord& record);
  void ForgetImage(uint64_t handle);
  bool QuarantineFile(LPCWSTR path);
  bool QuarantineImage(uint64_t handle);

  bool IsEnabled() const { return m_enabled != 0; }
  int GetRememberedCount();
  std::vector<std::u16string> GetQuarantinedFiles();

  // The program-wide quarantine.
  static PlugInQuarantine& GetInstance();

 private:
  void ReadList();

  int32_t m_enabled = 1;
  std::recursive_mutex m_lock;
  // The full paths, UTF-16 in memory and UTF-8 in the registry, so that every path matches.
  std::vector<std::u16string> m_files;
  HandlePathMap m_images{2729};
  bool m_shutDown = false;
};
