/*
 * Keeps the folder, autosave and hardware encoding settings, stored under one registry key. The
 * constructor loads them at once; Load repairs unusable folders and intervals, then matches the
 * GPU choice to what the engine's encoder source reports at that moment. Edits stay in memory
 * until Save, except the exit marker and the autosave file, whose setters write straight through.
 * RestoreSnapshot undoes edits in memory but leaves those two values alone.
 */
#include "AdvancedOptions.h"

#include <cstring>

#include "DefaultFolders.h"
#include "DualRegKey.h"

namespace {

// A stored value wins even when it is an empty text; the fallback serves just for a missing one.
// QueryString hands over a buffer that must be freed here with delete[].
CString ReadAdvancedString(CDualRegKey& key, LPCWSTR name, const CString& fallback) {
  BYTE* data = key.QueryString(name);
  if (!data) return fallback;
  CString text(reinterpret_cast<const WCHAR*>(data));
  delete[] data;
  return text;
}

CString RecordName(const HardwareEncoderRecord& record) {
  int length = 0;
  while (length < 260 && record.name[length]) ++length;  // the engine's name need not end
  return CString(record.name, length);
}

// False both without a registered source and when the enumeration fails. The list is cleared
// first, so no old records survive a failure.
bool AskEngine(std::vector<HardwareEncoderRecord>& list) {
  list.clear();
  std::shared_ptr<IHardwareEncoderSource> source = GetAppService(AppHardwareEncoderSource);
  return source && source->EnumHardwareEncoders(&list);
}

}  // namespace

const CAppServiceSlot<IHardwareEncoderSource> AppHardwareEncoderSource{u"hardware encoder source"};

CAdvancedOptions::CAdvancedOptions(const CString& keyName) : COptionsTemplate(HKEY_CURRENT_USER, keyName) {
  Load();
}

void CAdvancedOptions::Load() {
  CDualRegKey key;
  key.Open(GetRootKey(), GetKeyName());
  // Minutes between autosaves: 0 would re-arm the timer without pause.
  m_dwAutoSaveInterval = key.GetDWORD(u"AutoSaveInterval", 2);
  // Stored values are held within 1 to 60: 0 becomes 1 and 90 becomes 60.
  if (m_dwAutoSaveInterval < 1) m_dwAutoSaveInterval = 1;
  if (m_dwAutoSaveInterval > 60) m_dwAutoSaveInterval = 60;
  m_bAutoSaveEnable = key.GetDWORD(u"AutoSaveEnable", 1) ? TRUE : FALSE;
  m_nExitUnexpected = (int)key.GetDWORD(u"ExitUnexpected", 0);
  CString autoSave = GetDefaultAutoSaveFolder();
  m_strAutoSaveFolder = ReadAdvancedString(key, u"AutoSaveFolder", autoSave);
  // An empty or uncreatable folder turns into the default here, which also covers a value stored
  // as empty text.
  ApplyFolderRule(m_strAutoSaveFolder, autoSave);
  m_strAutoSaveFile = ReadAdvancedString(key, u"AutoSaveFile", CString());
  CString temp = GetDefaultTempFolder();
  struct {
    LPCWSTR name;
    CString* value;
    CString fallback;
  } folders[] = {{u"TempFolder", &m_strTempFolder, temp},
                 {u"OpenFolder", &m_strOpenFolder, temp},
                 {u"SaveFolder", &m_strSaveFolder, temp},
                 {u"ExportFolder", &m_strExportFolder, temp},
                 {u"ImportMediaFolder", &m_strImportMediaFolder, GetDefaultImportFolder()}};
  for (auto& folder : folders) {
    *folder.value = ReadAdvancedString(key, folder.name, folder.fallback);
    ApplyFolderRule(*folder.value, folder.fallback);
  }
  m_bShowAllElements = key.GetDWORD(u"ShowAllElements", 0) ? TRUE : FALSE;
  m_bUseGPU = key.GetDWORD(u"UseGPU", 1) ? TRUE : FALSE;
  m_nGPUType = (int)key.GetDWORD(u"GPUType", 0);
  // Must come after UseGPU and GPUType are read, because it may override both.
  BuildDeviceList();
}

// Rebuilds m_devices and corrects the GPU settings against it. Without hardware the use flag is
// cleared but m_nGPUType keeps its stored number.
void CAdvancedOptions::BuildDeviceList() {
  m_devices.clear();
  std::vector<HardwareEncoderRecord> list;
  m_bHardwareAvailable = AskEngine(list);
  if (!m_bHardwareAvailable) {
    m_bUseGPU = FALSE;
    return;
  }
  // The order of kinds is the order of preference: it sets the order of the list and so which
  // device becomes the fallback. Records of kinds 1 and 2 give the list 2, 1, and a stored type of
  // 0 then becomes 2.
  for (int kind : {2, 3, 1}) {
    for (const auto& record : list) {
      if (record.kind != kind) continue;
      CString name = RecordName(record);
      bool listed = false;
      // Names are compared across kinds and without case, so a name already listed under kind 2 is
      // not listed again under kind 1.
      for (const auto& device : m_devices) listed = listed || device.name.CompareNoCase(name) == 0;
      if (!listed) m_devices.push_back({kind, name});
    }
  }
  if (m_devices.empty()) {
    // Hardware, but none of the kinds the editor drives: nothing to encode on.
    m_bUseGPU = FALSE;
    m_nGPUType = 0;
    return;
  }
  for (const auto& device : m_devices)
    if (device.kind == m_nGPUType) return;
  m_nGPUType = m_devices.front().kind;
}

// Leaves out ExitUnexpected and AutoSaveFile, which their own setters write.
void CAdvancedOptions::Save() {
  CDualRegKey key;
  key.Open(GetRootKey(), GetKeyName());
  key.SetString(u"TempFolder", m_strTempFolder);
  key.SetString(u"OpenFolder", m_strOpenFolder);
  key.SetString(u"SaveFolder", m_strSaveFolder);
  key.SetString(u"ExportFolder", m_strExportFolder);
  key.SetString(u"ImportMediaFolder", m_strImportMediaFolder);
  key.SetString(u"AutoSaveFolder", m_strAutoSaveFolder);
  key.SetDWORD(u"ShowAllElements", m_bShowAllElements ? 1 : 0);
  key.SetDWORD(u"UseGPU", m_bUseGPU ? 1 : 0);
  key.SetDWORD(u"GPUType", (DWORD)m_nGPUType);
  key.SetDWORD(u"AutoSaveEnable", m_bAutoSaveEnable ? 1 : 0);
  key.SetDWORD(u"AutoSaveInterval", m_dwAutoSaveInterval);
}

// Changes memory only; the registry keeps the old values until Save. The engine is asked again,
// since GPU use can be on by default only where hardware is available.
void CAdvancedOptions::ResetToDefaults() {
  CString temp = GetDefaultTempFolder();
  m_strTempFolder = temp;
  m_strOpenFolder = temp;
  m_strSaveFolder = temp;
  m_strExportFolder = temp;
  m_strImportMediaFolder = GetDefaultImportFolder();
  m_bShowAllElements = FALSE;
  m_bUseGPU = TRUE;
  m_nGPUType = 0;
  m_bAutoSaveEnable = TRUE;
  m_dwAutoSaveInterval = 2;
  std::vector<HardwareEncoderRecord> list;
  m_bHardwareAvailable = AskEngine(list);
  if (!m_bHardwareAvailable) m_bUseGPU = FALSE;
}

// The argument must really be a CAdvancedOptions, as the cast is unchecked. The two kept values
// are copied out first because the assignment overwrites every member.
void CAdvancedOptions::RestoreSnapshot(const COptionsTemplate& other) {
  const auto& saved = static_cast<const CAdvancedOptions&>(other);
  // The two values written at once belong to the shell, not to the dialog: keep the current ones.
  int exitUnexpected = m_nExitUnexpected;
  CString autoSaveFile = m_strAutoSaveFile;
  *this = saved;
  m_nExitUnexpected = exitUnexpected;
  m_strAutoSaveFile = autoSaveFile;
}

void CAdvancedOptions::SetExitUnexpected(int marker) {
  m_nExitUnexpected = marker;
  CDualRegKey key;
  key.Open(GetRootKey(), GetKeyName());
  key.SetDWORD(u"ExitUnexpected", (DWORD)marker);
}

void CAdvancedOptions::SetAutoSaveFile(const CString& path) {
  m_strAutoSaveFile = path;
  CDualRegKey key;
  key.Open(GetRootKey(), GetKeyName());
  key.SetString(u"AutoSaveFile", path);
}

// Takes a kind only if the engine reports it now; otherwise the present choice stays. The new
// choice reaches the registry with the next Save.
void CAdvancedOptions::SetGPUType(int kind) {
  std::vector<HardwareEncoderRecord> list;
  if (!AskEngine(list)) return;
  for (const auto& record : list) {
    if (record.kind == kind) {
      m_nGPUType = kind;
      return;
    }
  }
}

// Appends to the caller's array without emptying it first.
void CAdvancedOptions::GetHardwareDevices(CArray<HardwareDevice, const HardwareDevice&>& devices) const {
  for (const auto& device : m_devices) devices.Add(device);
}
