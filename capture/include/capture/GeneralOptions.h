// CGeneralOptions: where recordings go and how they are encoded: the output and temporary
// folders (each replaced by its default when it is missing and cannot be made), whether saving
// asks for a file name, the screen-saver option and the hardware-encoder choice. Every Load starts
// a worker that asks the hardware-encoder source (the video engine, the service
// AppHardwareEncoderSource of the application context) which encoders there are.
#pragma once

#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "OptionsTemplate.h"

namespace Capture {

struct HardwareEncoderItem {
  int32_t kind;
  CString name;
};

class CGeneralOptions : public COptionsTemplate {
 public:
  explicit CGeneralOptions(const CString& keyName);
  ~CGeneralOptions() override;

  void Load() override;
  void Save() override;
  // The values the general page edits.
  COptionsTemplate* Snapshot() const override;
  void RestoreSnapshot(const COptionsTemplate& copy) override;

  // The folder after the check: a missing folder that cannot be created becomes the default.
  CString GetOutputFolder();
  CString GetTempFolder();
  void SetOutputFolder(const CString& folder) { m_strOutputFolder = folder; }
  void SetTempFolder(const CString& folder) { m_strTempFolder = folder; }
  int32_t GetScreensaver() const { return m_bScreensaver; }
  void SetScreensaver(int32_t v) { m_bScreensaver = v; }
  int32_t GetPrompt() const { return m_bPrompt; }
  void SetPrompt(int32_t v) { m_bPrompt = v; }
  // The user's choice, as stored; the probe never changes it.
  int32_t GetUseGpu() const;
  void SetUseGpu(int32_t v);
  // What a recording uses: the choice, and only when the engine has hardware encoders.
  int32_t GetEffectiveUseGpu() const;
  int32_t GetGpuType() const;
  void SetGpuType(int32_t v);
  int32_t HasHardwareEncoders() const;
  std::vector<HardwareEncoderItem> GetHardwareEncoders() const;

  // Documents + "/Qel Systems/Orvane Montrix/30".
  static CString GetDefaultOutputFolder();
  // "OrvaneMontrix" at the root of the extra or removable disk (mounted in a "media" or "mnt"
  // folder) with the most space the user may use, where a folder can be made at the root; without
  // one, the user's own temporary folder of the suite.
  static CString GetDefaultTempFolder();

  // Waits for the encoder probe of the last Load.
  void WaitForProbe();

 private:
  void Probe();
  // A missing folder is created; when that fails, folder becomes the default (created if missing).
  static void CheckFolder(CString& folder, const CString& defaultFolder);

  int32_t m_bScreensaver = 1;
  CString m_strOutputFolder;
  int32_t m_bPrompt = 1;
  CString m_strTempFolder;
  // Written by the probe.
  mutable std::mutex m_probeLock;
  int32_t m_bUseGpu = 1;
  int32_t m_bHasHardwareEncoders = 0;
  std::vector<HardwareEncoderItem> m_hardwareEncoders;
  int32_t m_nGpuType = 0;
  std::thread m_probe;
};

}  // namespace Capture
