/*
 * Holds the general capture settings: the folders, the screensaver and prompt flags and the GPU
 * choice, read from and written to one registry key. Load also starts a thread that runs Probe to
 * list the hardware encoders and, if needed, correct the GPU type. The GPU fields and the encoder
 * list are shared with that thread and guarded by m_probeLock; the other settings are used without
 * it. The thread has to be joined before another Load and before the object goes.
 */
#include "capture/GeneralOptions.h"

#include "AdvancedOptions.h"
#include "AppContext.h"
#include "DefaultFolders.h"
#include "DriveList.h"
#include "DualRegKey.h"
#include "RegistryValues.h"
#include "ShlObj.h"

namespace Capture {

namespace {

bool IsFolder(const CString& path) {
  DWORD attributes = GetFileAttributesW(path);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Extra and removable disks are mounted in a folder named "media" or "mnt" (/media/<user>/<disk>,
// /run/media/..., /mnt/...); the root file system and the system's own mounts are not the user's
// to fill.
bool IsUserDiskRoot(const CString& root) {
  // Works on a copy with one kind of separator. The slashes around the names make them match as
  // whole path parts: "/mnt/d/" matches, "/mnt2/d/" does not.
  CString path = root;
  path.Replace(u'\\', u'/');
  return path.Find(u"/media/") >= 0 || path.Find(u"/mnt/") >= 0;
}

bool MakeFolder(const CString& path) {
  if (path.IsEmpty()) return false;
  // Makes missing parent folders as well. The result is an error code, and a folder that is
  // already there counts as success.
  int result = SHCreateDirectoryExW(nullptr, path, nullptr);
  return result == ERROR_SUCCESS || result == ERROR_ALREADY_EXISTS;
}

}  // namespace

CGeneralOptions::CGeneralOptions(const CString& keyName) : COptionsTemplate(HKEY_CURRENT_USER, keyName) { Load(); }

// Probe uses this object, and destroying a std::thread that is still joinable ends the program.
CGeneralOptions::~CGeneralOptions() { WaitForProbe(); }

namespace {

struct CGeneralSnapshot : public COptionsTemplate {
  CGeneralSnapshot(HKEY root, const CString& key) : COptionsTemplate(root, key) {}
  int32_t screensaver = 0, prompt = 0, useGpu = 0, gpuType = 0;
  CString output, temp;
};

}  // namespace

// The copy is made with new and no pointer to it is kept here, so whoever receives it has to
// delete it. The encoder list is left out, as it is found and not set.
COptionsTemplate* CGeneralOptions::Snapshot() const {
  auto* copy = new CGeneralSnapshot(GetRootKey(), GetKeyName());
  copy->screensaver = m_bScreensaver;
  copy->prompt = m_bPrompt;
  copy->output = m_strOutputFolder;
  copy->temp = m_strTempFolder;
  // The getters take m_probeLock themselves. The mutex is not recursive, so they must not be
  // called with it held.
  copy->useGpu = GetUseGpu();
  copy->gpuType = GetGpuType();
  return copy;
}

void CGeneralOptions::RestoreSnapshot(const COptionsTemplate& copy) {
  // The cast is not checked: the argument must come from Snapshot of this class.
  const auto& values = static_cast<const CGeneralSnapshot&>(copy);
  m_bScreensaver = values.screensaver;
  m_bPrompt = values.prompt;
  m_strOutputFolder = values.output;
  m_strTempFolder = values.temp;
  SetUseGpu(values.useGpu);
  SetGpuType(values.gpuType);
}

// Keeps a folder that exists or can be made; otherwise overwrites the caller's string with the
// default and tries to make that one.
void CGeneralOptions::CheckFolder(CString& folder, const CString& defaultFolder) {
  if (IsFolder(folder) || MakeFolder(folder)) return;
  folder = defaultFolder;
  if (!IsFolder(folder)) MakeFolder(folder);
}

void CGeneralOptions::Load() {
  // An earlier thread must end first: assigning to a joinable std::thread ends the program, and
  // two probes would work on the same fields.
  WaitForProbe();
  CDualRegKey key;
  key.Open(GetRootKey(), GetKeyName());
  m_strTempFolder = ReadString(key, u"ScreenCaptureTempFolder");
  if (m_strTempFolder.IsEmpty()) m_strTempFolder = GetDefaultTempFolder();
  CheckFolder(m_strTempFolder, GetDefaultTempFolder());
  m_strOutputFolder = ReadString(key, u"ScreenCaptureOutputFolder");
  if (m_strOutputFolder.IsEmpty()) m_strOutputFolder = GetDefaultOutputFolder();
  CheckFolder(m_strOutputFolder, GetDefaultOutputFolder());
  m_bScreensaver = (int32_t)key.GetDWORD(u"ScreenCaptureScreensaver", 1);
  m_bPrompt = (int32_t)key.GetDWORD(u"ScreenCapturePrompt", 1);
  {
    std::lock_guard<std::mutex> hold(m_probeLock);
    m_bUseGpu = (int32_t)key.GetDWORD(u"ScreenCaptureUseGPU", 1);
    m_nGpuType = (int32_t)key.GetDWORD(u"ScreenCaptureGPUType", 0);
  }
  // Started last because Probe compares m_nGpuType with what it finds, so the stored type must
  // already be in place.
  m_probe = std::thread([this] { Probe(); });
}

void CGeneralOptions::Save() {
  CDualRegKey key;
  key.Open(GetRootKey(), GetKeyName());
  key.SetDWORD(u"ScreenCaptureScreensaver", (DWORD)m_bScreensaver);
  key.SetString(u"ScreenCaptureOutputFolder", m_strOutputFolder);
  key.SetDWORD(u"ScreenCapturePrompt", (DWORD)m_bPrompt);
  key.SetString(u"ScreenCaptureTempFolder", m_strTempFolder);
  // Covers the two GPU writes. If Probe has replaced the type by now, the replacement is what gets
  // stored.
  std::lock_guard<std::mutex> hold(m_probeLock);
  key.SetDWORD(u"ScreenCaptureUseGPU", (DWORD)m_bUseGpu);
  key.SetDWORD(u"ScreenCaptureGPUType", (DWORD)m_nGpuType);
}

CString CGeneralOptions::GetOutputFolder() {
  // Checked at every read, since the folder may have vanished after Load. A getter call can
  // therefore create a folder or switch the member to the default.
  CheckFolder(m_strOutputFolder, GetDefaultOutputFolder());
  return m_strOutputFolder;
}

CString CGeneralOptions::GetTempFolder() {
  CheckFolder(m_strTempFolder, GetDefaultTempFolder());
  return m_strTempFolder;
}

int32_t CGeneralOptions::GetUseGpu() const {
  std::lock_guard<std::mutex> hold(m_probeLock);
  return m_bUseGpu;
}

void CGeneralOptions::SetUseGpu(int32_t v) {
  std::lock_guard<std::mutex> hold(m_probeLock);
  m_bUseGpu = v;
}

int32_t CGeneralOptions::GetEffectiveUseGpu() const {
  std::lock_guard<std::mutex> hold(m_probeLock);
  // Joins the user's choice with what the machine offers: a stored 1 without encoders gives 0,
  // while GetUseGpu still answers 1.
  return m_bUseGpu && m_bHasHardwareEncoders ? 1 : 0;
}

int32_t CGeneralOptions::GetGpuType() const {
  std::lock_guard<std::mutex> hold(m_probeLock);
  return m_nGpuType;
}

void CGeneralOptions::SetGpuType(int32_t v) {
  std::lock_guard<std::mutex> hold(m_probeLock);
  m_nGpuType = v;
}

int32_t CGeneralOptions::HasHardwareEncoders() const {
  std::lock_guard<std::mutex> hold(m_probeLock);
  return m_bHasHardwareEncoders;
}

std::vector<HardwareEncoderItem> CGeneralOptions::GetHardwareEncoders() const {
  std::lock_guard<std::mutex> hold(m_probeLock);
  // Returns a copy, as Probe may clear and refill the list on its own thread.
  return m_hardwareEncoders;
}

void CGeneralOptions::WaitForProbe() {
  // Must not be called with m_probeLock held: Probe needs that lock to finish, and the join would
  // wait forever.
  if (m_probe.joinable()) m_probe.join();
}

void CGeneralOptions::Probe() {
  std::vector<HardwareEncoderRecord> records;
  std::shared_ptr<IHardwareEncoderSource> source = GetAppService(AppHardwareEncoderSource);
  // Runs before the lock is taken, so the getters do not have to wait for the enumeration.
  bool has = source && source->EnumHardwareEncoders(&records);
  std::lock_guard<std::mutex> hold(m_probeLock);
  m_bHasHardwareEncoders = has ? 1 : 0;
  // Without hardware encoders the stored choice stays; GetEffectiveUseGpu answers 0.
  if (!has) return;
  m_hardwareEncoders.clear();
  // This order decides the order of the list, and so which kind is first when a replacement is
  // needed. Records of other kinds are left out.
  for (int32_t kind : {2, 3, 1}) {
    for (const HardwareEncoderRecord& r : records) {
      if (r.kind != kind) continue;
      CString name(r.name, (int)std::char_traits<char16_t>::length(r.name));
      bool seen = false;
      // Names are compared without case and across kinds, so the first kind in the order keeps a
      // name: "Abc" of kind 2 shuts out "ABC" of kind 3.
      for (const HardwareEncoderItem& item : m_hardwareEncoders) seen = seen || item.name.CompareNoCase(name) == 0;
      if (!seen) m_hardwareEncoders.push_back(HardwareEncoderItem{kind, name});
    }
  }
  bool offered = false;
  for (const HardwareEncoderItem& item : m_hardwareEncoders) offered = offered || item.kind == m_nGpuType;
  // A type that is not on offer gives way to the first in the list: a stored 0 with items of kinds
  // 3 and 1 becomes 3. An empty list leaves it alone.
  if (!m_hardwareEncoders.empty() && !offered) m_nGpuType = m_hardwareEncoders.front().kind;
}

CString CGeneralOptions::GetDefaultOutputFolder() { return ::GetDefaultOutputFolder(); }

// Picks the user disk with the most space available to this user, among fixed and removable drives
// that accept a new folder.
CString CGeneralOptions::GetDefaultTempFolder() {
  CDriveList drives;
  drives.Refresh();
  CString best;
  ULONGLONG bestFree = 0;
  for (int i = 0; i < drives.GetCount(TRUE); ++i) {
    const CDriveInfo* drive = drives.GetAt(i);
    if (!drive || (drive->GetType() != DRIVE_LIST_FIXED && drive->GetType() != DRIVE_LIST_REMOVABLE)) continue;
    // Names are appended to the root as it is, which relies on a separator at its end: "/mnt/d/"
    // gives "/mnt/d/OrvaneMontrix".
    CString root = drive->GetRoot();
    if (!IsUserDiskRoot(root)) continue;
    ULARGE_INTEGER available{}, total{}, free{};
    if (!GetDiskFreeSpaceExW(root, &available, &total, &free)) continue;
    // The root must take a folder of ours.
    CString test = root + u"Test";
    if (!CreateDirectoryW(test, nullptr)) continue;
    RemoveDirectoryW(test);
    // On equal space the later disk wins.
    if (best.IsEmpty() || available.QuadPart >= bestFree) {
      best = root;
      bestFree = available.QuadPart;
    }
  }
  // No disk root takes a folder of ours: the user's own temporary folder of the suite.
  return best.IsEmpty() ? ::GetDefaultTempFolder() : best + u"OrvaneMontrix";
}

}  // namespace Capture
