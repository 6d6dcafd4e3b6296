/*
 * Finds plug-in files in a set of folders, wraps them in one object per requested kind, and
 * answers which decoder handles an image or format. Init must run before a scan, because it opens
 * the registry keys and adds the default folder that ScanFolder relies on. ScanFolder feeds
 * RegisterFile, which takes information from the registry cache or by loading the module, then
 * adds the object to the combined list and the table of its kind. Lookups work on snapshots copied
 * under a per-table lock. Shutdown closes the keys and empties the tables.
 */
#include "PlugInManager.h"

#include <Shlwapi.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>

#include "FileVersionInfo.h"
#include "PlugInQuarantine.h"
#include "PlugInText.h"
#include "QAR_PlugIn.h"
#include "QCA_PlugIn.h"
#include "QCX_PlugIn.h"
#include "QDE_PlugIn.h"
#include "QEN_PlugIn.h"
#include "QPN_PlugIn.h"
#include "Win32Utils.h"

namespace {

const WCHAR kPlugInKey[] = u"Software\\Qel Systems\\PlugIns\\V2";
// Indexed by PlugInKindIndex, like kKindBits below, so both arrays must keep the enum's order. The
// codes also name the InfoCache subkeys, so changing one abandons the information cached under it.
const WCHAR* const kCacheCodes[KIND_COUNT] = {u"QAR", u"QCX", u"QCA", u"QDE", u"QEN", u"QPN"};
const uint32_t kKindBits[KIND_COUNT] = {PLUGIN_KIND_ARCHIVE, PLUGIN_KIND_COMMAND, PLUGIN_KIND_CAMERA,
                                        PLUGIN_KIND_DECODER, PLUGIN_KIND_ENCODER, PLUGIN_KIND_PANE};
const WCHAR kStandardDecoder[] = u"QDE_QelStd.qpl";

// Builds case-insensitive map keys for folders and file names. A null pointer gives an empty
// string, which is not passed on to CharLowerW.
std::u16string LowerText(LPCWSTR text) {
  std::u16string lower = text ? text : u"";
  if (!lower.empty()) CharLowerW(lower.data());
  return lower;
}

#pragma pack(push, 1)
// Stored in the registry as raw bytes, so this layout is the saved format: 8 + 8 + 4 + 20 + 200 =
// 240 bytes with packing. RegisterFile treats a shorter stored value as stale and writes it again.
struct PlugInGeneralRecord {
  uint64_t fileTime;
  uint64_t fileSize;
  uint32_t kindMask;
  uint8_t reserved[20];
  char companyName[200];
};
#pragma pack(pop)
static_assert(sizeof(PlugInGeneralRecord) == 240);

bool IsNamed(LPCWSTR path, LPCWSTR name) { return _wcsnicmp(PlugInFileNamePart(path), name, MAX_PATH) == 0; }

}  // namespace

// Fetching the quarantine here completes its static object before the fallback static manager in
// GetInstance is complete. Statics are destroyed in reverse order, so the quarantine still exists
// when the manager's destructor calls Shutdown on it.
CPlugInManager::CPlugInManager() : m_quarantine(&PlugInQuarantine::GetInstance()) {
  for (auto& table : m_tables) table = std::make_unique<PlugInSnapshot>(true);
  m_hostBlock.handleExceptions = 1;
}

CPlugInManager::~CPlugInManager() { Shutdown(); }

const CAppServiceSlot<CPlugInManager> AppPlugInManager{u"plug-in host"};

CPlugInManager& CPlugInManager::GetInstance() {
  // The context holds its host until it ends, so the reference outlives the counted one here.
  if (std::shared_ptr<CPlugInManager> host = GetAppService(AppPlugInManager)) return *host;
  static CPlugInManager manager;
  return manager;
}

// Null goes back to the shared instance, so m_quarantine can be used without a null check.
void CPlugInManager::SetQuarantine(PlugInQuarantine* quarantine) {
  m_quarantine = quarantine ? quarantine : &PlugInQuarantine::GetInstance();
}

// Fills the host block from the caller and the registry, and ends by clearing m_shutDown so that a
// later Shutdown does its work again.
void CPlugInManager::Init(const PlugInHostInfo& host, int32_t showAll) {
  m_showAll = showAll;
  m_readOnlyCache = host.readOnlyCache;
  m_plugInKey = std::make_unique<CDualRegKey>();
  m_plugInKey->Open(HKEY_CURRENT_USER, kPlugInKey);
  // These are subkeys of m_plugInKey, so that key has to be open first. RegisterFile uses the
  // entries without a null check and therefore depends on this loop.
  for (int kind = 0; kind < KIND_COUNT; ++kind) {
    m_cacheKeys[kind] = std::make_unique<CDualRegKey>();
    std::u16string name = std::u16string(u"InfoCache\\") + kCacheCodes[kind];
    m_cacheKeys[kind]->OpenSubKey(*m_plugInKey, name.c_str());
  }
  // The query takes size as the buffer length and hands back the stored length, which is why it is
  // set to 1 again before the second query. A missing value, or one that isn't exactly one byte,
  // leaves the host block as it was.
  uint8_t value = 1;
  DWORD size = 1;
  if (m_plugInKey->QueryBinary(u"HandleExceptions", &value, &size) == ERROR_SUCCESS && size == 1)
    m_hostBlock.handleExceptions = value;
  value = 0;
  size = 1;
  if (m_plugInKey->QueryBinary(u"IgnoreFileExtension", &value, &size) == ERROR_SUCCESS && size == 1)
    m_hostBlock.ignoreFileExtension = value;
  std::string company = PlugInNarrow(host.companyName, CP_ACP), product = PlugInNarrow(host.productName, CP_ACP);
  // Copying at most 39 characters into 40 cleared bytes keeps a terminator at the end. A
  // 50-character company name is cut to its first 39.
  memset(m_hostBlock.companyName, 0, 40);
  memset(m_hostBlock.productName, 0, 40);
  strncpy(m_hostBlock.companyName, company.c_str(), 39);
  strncpy(m_hostBlock.productName, product.c_str(), 39);
  m_hostBlock.hostFlag = host.hostFlag ? 1 : 0;
  m_hostBlock.quiet = uint8_t(host.quiet & 0xFF);
  // The default folder is PlugIns beside the running executable. AddFolder ignores it if it
  // doesn't exist.
  WCHAR folder[MAX_PATH];
  if (GetModuleFileNameW(nullptr, folder, MAX_PATH) && PathRemoveFileSpecW(folder) && PathAppendW(folder, u"PlugIns"))
    AddFolder(folder);
  m_shutDown = false;
}

void CPlugInManager::SetNoPrompt() { m_hostBlock.noPrompt = 1; }

void CPlugInManager::Shutdown() {
  // Makes a second call harmless, such as the destructor's after an explicit Shutdown. Init clears
  // the flag again.
  if (m_shutDown) return;
  m_shutDown = true;
  for (auto& key : m_cacheKeys)
    if (key) key->Close();
  if (m_plugInKey) m_plugInKey->Close();
  // The archive, command, camera, encoder, decoder, pane order.
  const PlugInKindIndex order[] = {KIND_QAR, KIND_QCX, KIND_QCA, KIND_QEN, KIND_QDE, KIND_QPN};
  m_all.RemoveAll();
  for (PlugInKindIndex kind : order) m_tables[kind]->RemoveAll();
  m_quarantine->Shutdown();
}

void CPlugInManager::AddFolder(LPCWSTR folder) {
  WCHAR full[MAX_PATH];
  DWORD n = GetFullPathNameW(folder, MAX_PATH, full, nullptr);
  // When the buffer is too small, GetFullPathNameW returns the size it needs and full holds no
  // usable path, so n >= MAX_PATH counts as failure. The lower-case map key keeps one folder from
  // being added twice under different casing.
  if (n == 0 || n >= MAX_PATH || !PathFileExistsW(full)) return;
  m_folders.emplace(LowerText(full), full);
}

// Collects one path per file name over the given folders, keyed by the lower-case name. When a
// name turns up again, the later path replaces the earlier one only if CompareFileVersions is
// positive, so on a tie the folder that sorts first in the map keeps its place.
void FindPlugInFiles(const std::map<std::u16string, std::u16string>& folders,
                     std::map<std::u16string, std::u16string>& files, LPCWSTR pattern) {
  for (const auto& [key, folder] : folders) {
    std::u16string search = folder + u"/" + pattern;
    WIN32_FIND_DATAW found;
    HANDLE find = FindFirstFileW(search.c_str(), &found);
    if (find == INVALID_HANDLE_VALUE) continue;
    do {
      if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
      std::u16string full = folder + u"/" + found.cFileName;
      std::u16string key = LowerText(found.cFileName);
      auto at = files.find(key);
      if (at == files.end())
        files.emplace(key, full);
      else if (CompareFileVersions(full.c_str(), at->second.c_str()) > 0)
        at->second = full;
    } while (FindNextFileW(find, &found));
    FindClose(find);
  }
}

// Returns how much the combined list grew, which counts objects rather than files: one file
// accepted as both decoder and encoder adds 2. Renumbering waits until the whole batch is
// registered, because positions shift while files are still being added.
int32_t CPlugInManager::ScanFolder(uint32_t kindMask) {
  int before = m_all.GetCount();
  std::map<std::u16string, std::u16string> files;
  FindPlugInFiles(m_folders, files, u"*.QPL");
  for (const auto& [name, path] : files) RegisterFile(kindMask, path.c_str());
  RenumberPlugIns();
  return m_all.GetCount() - before;
}

// Matches one file name at version 1.1.0, whatever its revision. RegisterFile drops such a file
// before creating an object for it.
bool IsExcludedPlugInVersion(LPCWSTR path) {
  if (!IsNamed(path, u"QAR_CAB.QPL")) return false;
  PlugInFixedVersion version;
  return GetFixedFileInfo(path, version) && version.major == 1 && version.minor == 1 && version.build == 0;
}

bool IsQuickTimeInstalled() {
  CDualRegKey key;
  if (key.OpenReadOnly(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Apple Computer, Inc.\\QuickTime") != ERROR_SUCCESS) return false;
  DWORD size = 0;
  std::unique_ptr<BYTE[]> data(key.QueryString(u"Version", &size));
  return data && size >= 4 && data[3] > 5;  // the major version, the high byte of a little-endian DWORD
}

bool IsDirectX9Installed() {
  CDualRegKey key;
  if (key.OpenReadOnly(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Microsoft\\DirectX") != ERROR_SUCCESS) return false;
  DWORD size = 0;
  std::unique_ptr<BYTE[]> data(key.QueryString(u"Version", &size));
  if (!data || size < 10) return false;
  // QueryString ends the data with two zero bytes, so the text always ends.
  std::u16string text(size / 2 + 1, u'\0');
  memcpy(text.data(), data.get(), size_t(size / 2) * 2);
  text.resize(std::char_traits<char16_t>::length(text.c_str()));
  size_t first = text.find(u'.');
  if (first == std::u16string::npos) return false;
  size_t second = text.find(u'.', first + 1);
  if (second == std::u16string::npos) return false;
  // Takes the digits between the first two dots. For "4.09.00.0904" the dots are at 1 and 4, so
  // minor is "09" and the test sees 4 and 9, which passes; "4.08.01.0881" gives 8 and fails.
  std::u16string minor = text.substr(first + 1, second - first - 1);
  return _wtoi(text.c_str()) >= 4 && _wtoi(minor.c_str()) >= 9;
}

bool IsGhostscriptInstalled() {
  HKEY root = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\AFPL Ghostscript", 0, KEY_READ, &root) != ERROR_SUCCESS) return false;
  bool found = false;
  for (DWORD index = 0;; ++index) {
    WCHAR name[261];
    DWORD length = 260;
    if (RegEnumKeyExW(root, index, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    std::string narrow;
    // atof needs narrow text. A non-ASCII character becomes '?', which ends the number there.
    for (DWORD i = 0; i < length; ++i) narrow.push_back(name[i] < 0x80 ? char(name[i]) : '?');
    const double version = atof(narrow.c_str());
    // Accepts versions from 7.0 up to but not including 8.99: "8.14" qualifies, while "6.50" moves
    // on to the next subkey. The first version in range settles the answer, depending on whether
    // its key opens.
    if (version < 7.0 || version >= 8.99) continue;
    HKEY sub = nullptr;
    found = RegOpenKeyExW(root, name, 0, KEY_READ, &sub) == ERROR_SUCCESS;
    if (sub) RegCloseKey(sub);
    break;
  }
  RegCloseKey(root);
  return found;
}

// Tells whether software that two particular plug-ins depend on has come or gone since the last
// check. The new state is stored at once, so one change is reported by one call only.
bool PlugInEnvironmentChanged(LPCWSTR path) {
  auto compare = [](CDualRegKey& key, LPCWSTR value, DWORD absent, bool present) {
    // The absent default decides what a first run reports. DWORD(-1) equals neither 0 nor 1, so a
    // missing QuickTime or DirectX value counts as a change, while the Ghostscript default of 0
    // reports one only if Ghostscript is found.
    DWORD stored = key.GetDWORD(value, absent);
    if (stored == DWORD(present ? 1 : 0)) return false;
    key.SetDWORD(value, present ? 1 : 0);
    return true;
  };
  bool media = IsNamed(path, u"QDE_MEDIA.QPL"), postScript = IsNamed(path, u"QDE_PS.QPL");
  if (!media && !postScript) return false;
  CDualRegKey key;
  key.Open(HKEY_CURRENT_USER, kPlugInKey);
  if (postScript) return compare(key, u"LAST-GS-STATE", 0, IsGhostscriptInstalled());
  bool changed = compare(key, u"LAST-QT-STATE", DWORD(-1), IsQuickTimeInstalled());
  // The call stands left of || so that it runs even when changed is already true. Swapping the
  // operands would skip storing the DirectX state whenever QuickTime had changed.
  return compare(key, u"LAST-DX-STATE", DWORD(-1), IsDirectX9Installed()) || changed;
}

PlugIn* CPlugInManager::CreatePlugIn(PlugInKindIndex kind) {
  switch (kind) {
    case KIND_QAR: return new QAR_PlugIn(this);
    case KIND_QCX: return new QCX_PlugIn(this);
    case KIND_QCA: return new QCA_PlugIn(this);
    case KIND_QDE: return new QDE_PlugIn(this);
    case KIND_QEN: return new QEN_PlugIn(this, m_showAll);
    case KIND_QPN: return new QPN_PlugIn(this);
    default: return nullptr;
  }
}

// Creates an object for each requested kind the file isn't registered under yet, fills in its
// information, refreshes the registry records, and keeps the objects whose information became
// known. The kind itself is settled only at the end, by IsInfoKnown.
void CPlugInManager::RegisterFile(uint32_t kindMask, LPCWSTR path) {
  if (!path || !*path || IsExcludedPlugInVersion(path)) return;
  if (m_fileFilter && !m_fileFilter(PlugInFileNamePart(path))) return;
  // Asked once per file, ahead of the loop over kinds, because asking also stores the new state
  // and a second call would find no change. A true result bypasses the information cache below.
  bool force = PlugInEnvironmentChanged(path);
  std::u16string full;
  // ScanFolder passes full paths, which are used as they are. Otherwise the text serves as a
  // search pattern and as the map key, so it has to be a bare file name.
  if (PlugInHasSeparator(path) && GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES) {
    full = path;
  } else {
    std::map<std::u16string, std::u16string> files;
    FindPlugInFiles(m_folders, files, path);
    auto at = files.find(LowerText(path));
    if (at == files.end()) return;
    full = at->second;
  }
  FILETIME time{};
  ULONGLONG size = 0;
  GetFileTimeAndSize(full.c_str(), &time, &size);
  // Joins the two halves into one 64-bit value: high 1 and low 2 give 0x100000002.
  uint64_t fileTime = uint64_t(time.dwHighDateTime) << 32 | time.dwLowDateTime;
  LPCWSTR fileName = PlugInFileNamePart(full.c_str());
  PlugIn* created[KIND_COUNT] = {};
  bool refreshed = false;
  for (int kind = 0; kind < KIND_COUNT; ++kind) {
    bool present = false;
    // Compares file names without folders, so a second copy elsewhere is not registered again for
    // the same kind.
    for (int i = 0; i < m_tables[kind]->GetCount() && !present; ++i)
      present = _wcsicmp(m_tables[kind]->GetAt(i)->GetFileName(), fileName) == 0;
    if (present || !(kindMask & kKindBits[kind])) continue;
    PlugIn* plugIn = CreatePlugIn(PlugInKindIndex(kind));
    plugIn->SetPath(full.c_str());
    plugIn->SetFileSize(uint32_t(size));
    plugIn->SetFileTime(fileTime);
    if (kind == KIND_QCX && PlugInContainsNoCase(full.c_str(), u"qcx_postview.qpl")) plugIn->SetEnabled(false);
    if (force || !plugIn->LoadInfoCache(*m_cacheKeys[kind])) {
      int32_t result = plugIn->Load();
      // Both 0 and 2 count as results worth caching. Other results leave the cache as it is, and
      // so does a read-only cache.
      if ((result == 0 || result == 2) && !m_readOnlyCache) {
        plugIn->SaveInfoCache(*m_cacheKeys[kind]);
        refreshed = true;
      }
    }
    created[kind] = plugIn;
  }
  // The general record is rewritten when a cache entry was just saved, or when the stored record
  // is missing, too short, or differs from the file in time or size.
  bool writeGeneral = refreshed;
  CDualRegKey general;
  general.OpenSubKey(*m_plugInKey, u"InfoCache\\General");
  if (!writeGeneral) {
    PlugInGeneralRecord stored{};
    DWORD storedSize = sizeof stored;
    writeGeneral = general.QueryBinary(full.c_str(), &stored, &storedSize) != ERROR_SUCCESS ||
                   storedSize < sizeof stored || stored.fileTime != fileTime || stored.fileSize != size;
  }
  if (writeGeneral) {
    CFileVersionInfo version(full.c_str());
    uint16_t major, minor, build, revision;
    if (version.GetFixedVersion(major, minor, build, revision) == 0) {
      char text[64];
      // The revision is padded to four digits, so 2, 1, 0, 35 becomes "2.1.0.0035". The text goes
      // under a subkey named after the file without its extension.
      snprintf(text, sizeof text, "%d.%d.%d.%.4d", major, minor, build, revision);
      std::u16string title = fileName;
      size_t dot = title.rfind(u'.');
      if (dot != std::u16string::npos) title.resize(dot);
      CDualRegKey versionKey;
      versionKey.Open(HKEY_CURRENT_USER, (std::u16string(kPlugInKey) + u"\\" + title).c_str());
      versionKey.SetStringA(u"version", text);
      PlugInGeneralRecord record{};
      record.fileTime = fileTime;
      record.fileSize = size;
      record.kindMask = kindMask;
      version.GetCompanyName(record.companyName, 200);
      record.companyName[199] = 0;
      general.SetBinary(full.c_str(), &record, sizeof record);
    }
  }
  for (int kind = 0; kind < KIND_COUNT; ++kind) {
    PlugIn* plugIn = created[kind];
    if (!plugIn) continue;
    // Objects whose information is known go to the manager and are unloaded, since the scan needed
    // only their information. The rest are in no table yet, so they are deleted here.
    if (plugIn->IsInfoKnown()) {
      AddPlugIn(PlugInKindIndex(kind), plugIn);
      plugIn->Unload();
    } else {
      delete plugIn;
    }
  }
}

// Writes each object's place in its snapshot back as its sort order for archives, decoders and
// encoders: three decoders get 0, 1 and 2. The other kinds share the value 0x8000.
void CPlugInManager::RenumberPlugIns() {
  for (int kind = 0; kind < KIND_COUNT; ++kind) {
    PlugInSnapshot snapshot;
    CopyPlugIns(PlugInKindIndex(kind), snapshot);
    bool positional = kind == KIND_QAR || kind == KIND_QDE || kind == KIND_QEN;
    for (int i = 0; i < snapshot.GetCount(); ++i) snapshot[i]->SetSortOrder(positional ? uint16_t(i) : 0x8000);
  }
}

void CPlugInManager::SaveAllInfoCaches(uint32_t kindMask) {
  const PlugInKindIndex order[] = {KIND_QAR, KIND_QCX, KIND_QCA, KIND_QDE, KIND_QEN};
  for (PlugInKindIndex kind : order) {
    // A key is null until Init has run, so an earlier call saves nothing. Panes are absent from
    // the order above, so their bit in kindMask has no effect here.
    if (!(kindMask & kKindBits[kind]) || !m_cacheKeys[kind]) continue;
    PlugInSnapshot snapshot;
    CopyPlugIns(kind, snapshot);
    for (int i = 0; i < snapshot.GetCount(); ++i) snapshot[i]->SaveInfoCache(*m_cacheKeys[kind]);
  }
}

// Takes the two locks one after the other, never nested, so no lock order has to be kept. For a
// moment the object is in the combined list but not yet in the table of its kind.
int32_t CPlugInManager::AddPlugIn(PlugInKindIndex kind, PlugIn* plugIn) {
  if (!plugIn || kind >= KIND_COUNT) return 0;
  {
    std::lock_guard<std::mutex> lock(m_locks[KIND_ALL]);
    m_all.Add(plugIn);
  }
  std::lock_guard<std::mutex> lock(m_locks[kind]);
  m_tables[kind]->InsertSorted(plugIn);
  return 0;
}

// Replaces the contents of out with the pointers from one table, or from the combined list for
// KIND_ALL. Callers loop over the copy after the lock is released, so slow work such as loading a
// module doesn't hold up other users of the table.
void CPlugInManager::CopyPlugIns(PlugInKindIndex kind, PlugInSnapshot& out) {
  out.RemoveAll();
  std::lock_guard<std::mutex> lock(m_locks[kind]);
  const PlugInSnapshot& source = kind == KIND_ALL ? m_all : *m_tables[kind];
  for (int i = 0; i < source.GetCount(); ++i) out.InsertSorted(source[i]);
}

// Loads each object with this file name, as one file can be registered under several kinds. It
// returns -1 if none matches or at the first nonzero Load result, which leaves later matches
// unloaded.
int32_t CPlugInManager::LoadPlugInByName(LPCWSTR fileName) {
  PlugInSnapshot snapshot;
  CopyPlugIns(KIND_ALL, snapshot);
  bool found = false;
  for (int i = 0; i < snapshot.GetCount(); ++i) {
    if (lstrcmpiW(snapshot[i]->GetFileName(), fileName) != 0) continue;
    found = true;
    if (snapshot[i]->Load() != 0) return -1;
  }
  return found ? 0 : -1;
}

int32_t CPlugInManager::GetFormatCodeForFile(LPCWSTR path) {
  LPCWSTR extension = PlugInFindExtension(path ? path : u"");
  // 1 is the answer for "no match", here and in GetFormatCodeForExtension. The + 1 below steps
  // over the dot.
  if (!*extension) return 1;
  return GetFormatCodeForExtension(extension + 1);
}

int32_t CPlugInManager::GetFormatCodeForExtension(LPCWSTR extension) {
  std::string ansi = PlugInNarrow(extension, CP_ACP);
  PlugInSnapshot snapshot;
  CopyPlugIns(KIND_QDE, snapshot);
  for (int i = 0; i < snapshot.GetCount(); ++i) {
    const PlugIn* decoder = snapshot[i];
    if (!decoder->IsEnabled() || !decoder->GetInformation()) continue;
    for (const PlugInFormat& format : decoder->GetInformation()->formats)
      for (const char* at = format.extensions.data(); *at; at += strlen(at) + 1)
        if (lstrcmpiA(at, ansi.c_str()) == 0) return int32_t(format.formatCode);
  }
  return 1;
}

QDE_PlugIn* CPlugInManager::FindDecoderForFormat(uint32_t formatCode, int* formatIndex) {
  PlugInSnapshot snapshot;
  CopyPlugIns(KIND_QDE, snapshot);
  for (int i = 0; i < snapshot.GetCount(); ++i) {
    QDE_PlugIn* decoder = static_cast<QDE_PlugIn*>(snapshot[i]);
    if (decoder->IsEnabled() && decoder->FindFormat(formatCode, formatIndex)) return decoder;
  }
  return nullptr;
}

// Opens the image to find out which decoder accepts it, going from likely to unlikely: the
// candidate, decoders listing the extension, then a fallback that depends on hasFileName. If
// handle is given, the image stays open and the caller has to close it; otherwise it is closed at
// once and only the decoder is returned.
QDE_PlugIn* CPlugInManager::FindDecoder(const ImageOpenRecord& record, QDE_PlugIn* candidate, uint64_t* handle,
                                        bool hasFileName) {
  if (handle) *handle = 0;
  LPCWSTR path = static_cast<LPCWSTR>(record.path);
  LPCWSTR extension = path ? PlugInFindExtension(path) : u"";
  std::u16string ext = *extension ? extension + 1 : u"";
  // Matches "tiff" as well as "tif". The caller's candidate is dropped even when no decoder offers
  // the CR2 format, in which case candidate becomes null and the search moves on to the extension.
  if (!ext.empty() && PlugInContainsNoCase(ext.c_str(), u"tif")) candidate = FindDecoderForFormat(FORMAT_CODE_CR2);
  std::vector<QDE_PlugIn*> tried;
  auto attempt = [&](QDE_PlugIn* decoder) {
    tried.push_back(decoder);
    uint64_t opened = 0;
    if (decoder->OpenImage(&record, &opened) != 0) return false;
    if (handle)
      *handle = opened;
    else
      decoder->CloseImage(opened);
    return true;
  };
  auto wasTried = [&](QDE_PlugIn* decoder) {
    for (QDE_PlugIn* t : tried)
      if (t == decoder) return true;
    return false;
  };
  if (candidate && attempt(candidate)) return candidate;
  PlugInSnapshot snapshot;
  CopyPlugIns(KIND_QDE, snapshot);
  if (!ext.empty()) {
    std::string ansi = PlugInNarrow(ext.c_str(), CP_ACP);
    for (int i = 0; i < snapshot.GetCount(); ++i) {
      QDE_PlugIn* decoder = static_cast<QDE_PlugIn*>(snapshot[i]);
      if (decoder->IsEnabled() && decoder->ListsExtension(ansi.c_str()) && attempt(decoder)) return decoder;
    }
  }
  // Without a file name the extension can't be relied on, so the remaining enabled decoders with
  // the required entry points are tried in snapshot order.
  if (!hasFileName) {
    for (int i = 0; i < snapshot.GetCount(); ++i) {
      QDE_PlugIn* decoder = static_cast<QDE_PlugIn*>(snapshot[i]);
      if (decoder->IsEnabled() && decoder->HasRequiredEntryPoints() && !wasTried(decoder) && attempt(decoder))
        return decoder;
    }
    return nullptr;
  }
  // With a file name, a mismatched extension is overlooked only if the host setting allows it, and
  // then only for an existing file that is neither a directory nor a system file. Just the
  // standard decoder gets this last attempt.
  if (!GetIgnoreFileExtension()) return nullptr;
  DWORD attributes = GetFileAttributesW(path);
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_SYSTEM)))
    return nullptr;
  for (int i = 0; i < snapshot.GetCount(); ++i) {
    QDE_PlugIn* decoder = static_cast<QDE_PlugIn*>(snapshot[i]);
    if (lstrcmpiW(decoder->GetFileName(), kStandardDecoder) == 0 && decoder->IsEnabled() && !wasTried(decoder) &&
        attempt(decoder))
      return decoder;
  }
  return nullptr;
}

void StartImagePlugInHost(CPlugInManager& manager) {
  manager.Init(PlugInHostInfo(), 0);
  manager.SetNoPrompt();
  manager.SetFileFilter(nullptr);
  // Keeps Windows from showing critical-error boxes while plug-in modules load. The mode belongs
  // to the whole process, so the previous one is put back afterwards.
  UINT mode = SetErrorMode(SEM_FAILCRITICALERRORS);
  manager.ScanFolder(PLUGIN_KIND_DECODER | PLUGIN_KIND_ENCODER);
  // Has to follow the scan, which registers the decoder but leaves it unloaded.
  manager.LoadPlugInByName(kStandardDecoder);
  SetErrorMode(mode);
}
