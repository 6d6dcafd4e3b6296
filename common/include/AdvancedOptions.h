// CAdvancedOptions: autosave, folders and hardware encoding. Registry values:
//   AutoSaveInterval DWORD 2 (minutes, bounded to 1..60 at load), AutoSaveEnable DWORD 1,
//   ExitUnexpected DWORD 0 and AutoSaveFile string (both written at once by their setters),
//   AutoSaveFolder, TempFolder, OpenFolder, SaveFolder, ExportFolder, ImportMediaFolder (folders),
//   ShowAllElements DWORD 0, UseGPU DWORD 1 (0 without hardware encoders), GPUType DWORD 0.
// The device list comes from the video engine's hardware encoders at load.
#pragma once

#include <cstdint>
#include <vector>

#include "AfxColl.h"
#include "AppContext.h"
#include "OptionsTemplate.h"

struct HardwareDevice {
  int kind;
  CString name;
};

// One record of the engine's hardware encoder list, laid out as the engine's own record.
struct HardwareEncoderRecord {
  int32_t kind;
  char16_t name[260];
};
static_assert(sizeof(HardwareEncoderRecord) == 524, "hardware encoder record layout");

// Where the group asks for hardware encoders: the video engine's EnumHardwareEncoders, which the
// program puts into its context at start-up (CEngineHardwareEncoderSource), or a test's own
// source. Without one no hardware encoder is available.
class IHardwareEncoderSource {
 public:
  virtual bool EnumHardwareEncoders(std::vector<HardwareEncoderRecord>* list) = 0;

 protected:
  ~IHardwareEncoderSource() = default;
};
extern const CAppServiceSlot<IHardwareEncoderSource> AppHardwareEncoderSource;

class CAdvancedOptions : public COptionsTemplate {
 public:
  explicit CAdvancedOptions(const CString& keyName);

  void Load() override;
  void Save() override;
  void ResetToDefaults() override;
  COptionsTemplate* Snapshot() const override { return new CAdvancedOptions(*this); }
  void RestoreSnapshot(const COptionsTemplate& other) override;

  DWORD GetAutoSaveInterval() const { return m_dwAutoSaveInterval; }
  void SetAutoSaveInterval(DWORD minutes) { m_dwAutoSaveInterval = minutes; }
  BOOL GetAutoSaveEnable() const { return m_bAutoSaveEnable; }
  void SetAutoSaveEnable(BOOL enable) { m_bAutoSaveEnable = enable; }
  int GetExitUnexpected() const { return m_nExitUnexpected; }
  void SetExitUnexpected(int marker);  // written at once
  const CString& GetAutoSaveFile() const { return m_strAutoSaveFile; }
  void SetAutoSaveFile(const CString& path);  // written at once
  const CString& GetAutoSaveFolder() const { return m_strAutoSaveFolder; }
  const CString& GetTempFolder() const { return m_strTempFolder; }
  void SetTempFolder(const CString& folder) { m_strTempFolder = folder; }
  const CString& GetOpenFolder() const { return m_strOpenFolder; }
  void SetOpenFolder(const CString& folder) { m_strOpenFolder = folder; }
  const CString& GetSaveFolder() const { return m_strSaveFolder; }
  void SetSaveFolder(const CString& folder) { m_strSaveFolder = folder; }
  const CString& GetExportFolder() const { return m_strExportFolder; }
  void SetExportFolder(const CString& folder) { m_strExportFolder = folder; }
  const CString& GetImportMediaFolder() const { return m_strImportMediaFolder; }
  void SetImportMediaFolder(const CString& folder) { m_strImportMediaFolder = folder; }
  BOOL GetShowAllElements() const { return m_bShowAllElements; }
  void SetShowAllElements(BOOL show) { m_bShowAllElements = show; }
  BOOL GetUseGPU() const { return m_bUseGPU; }
  void SetUseGPU(BOOL use) { m_bUseGPU = use; }
  int GetGPUType() const { return m_nGPUType; }
  // Takes the kind only when the engine still lists a device of exactly that kind.
  void SetGPUType(int kind);
  bool IsHardwareAvailable() const { return m_bHardwareAvailable; }
  // Appends the device list to the caller's list.
  void GetHardwareDevices(CArray<HardwareDevice, const HardwareDevice&>& devices) const;

 private:
  CAdvancedOptions(const CAdvancedOptions&) = default;
  CAdvancedOptions& operator=(const CAdvancedOptions&) = default;
  void BuildDeviceList();

  DWORD m_dwAutoSaveInterval = 2;
  BOOL m_bAutoSaveEnable = TRUE;
  int m_nExitUnexpected = 0;
  CString m_strAutoSaveFolder;
  CString m_strAutoSaveFile;
  CString m_strTempFolder;
  CString m_strOpenFolder;
  CString m_strSaveFolder;
  CString m_strExportFolder;
  CString m_strImportMediaFolder;
  BOOL m_bShowAllElements = FALSE;
  BOOL m_bUseGPU = TRUE;
  int m_nGPUType = 0;
  bool m_bHardwareAvailable = false;
  std::vector<HardwareDevice> m_devices;
};
