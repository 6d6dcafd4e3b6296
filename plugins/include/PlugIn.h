// One registered plug-in file of one kind. The library is loaded on first use; every call into it
// runs inside the fault guard (when "HandleExceptions" is on) and a fault is charged to the file
// being opened (quarantine) or to the plug-in (report, disable). The kinds derive from PlugIn and
// bring their entry tables, information records and cache encodings.
#pragma once

#include <windows.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "PlugInRecords.h"

class CByteReader;
class CByteWriter;
class CDualRegKey;
class CPlugInManager;

#define PLUGIN_FLAG_INFO_KNOWN 0x1
#define PLUGIN_FLAG_ENABLED 0x2
#define PLUGIN_FLAG_HAS_DIALOG 0x4
#define PLUGIN_FLAG_HAS_HELP 0x8

// One export of a kind's entry table. Exports with the same non-zero group are required: at least
// one of each group must be present.
struct PlugInExport {
  const char* name;
  int requiredGroup;
};

struct PlugInKindInfo {
  const char* prefix;
  uint32_t kindBit;
  const WCHAR* cacheCode;
  const PlugInExport* exports;
  int exportCount;
  int32_t unavailableCode;
  int32_t missingCode;
  uint16_t cacheVersion;
};

// A format (decoder, archive) or an item (other kinds) of a plug-in's information.
struct PlugInFormat {
  uint32_t flags = 0;
  uint32_t formatCode = 0;
  char text[40] = {};
  char shortName[8] = {};
  std::vector<char> extensions{0};  // the list with its ending empty text
  char secondShortName[8] = {};
  uint32_t value0 = 0;
  uint32_t value1 = 0;
  std::string trailing;
  bool hasTrailing = false;
  std::vector<uint8_t> metadata;  // count x 16 bytes (decoder kind)
};

struct PlugInInformation {
  uint8_t fixed[64] = {};            // the information block: 56 bytes, 64 for the pane kind
  std::vector<PlugInFormat> formats;  // archive and decoder kinds
  std::vector<std::vector<uint8_t>> items;  // the other kinds, bytes as cached

  const char* GetName(bool pane) const { return reinterpret_cast<const char*>(fixed + (pane ? 12 : 8)); }
  int32_t GetIconIndex(bool pane) const;
};

class PlugIn {
 public:
  explicit PlugIn(CPlugInManager* manager);
  virtual ~PlugIn();
  PlugIn(const PlugIn&) = delete;
  PlugIn& operator=(const PlugIn&) = delete;

  // 0 loaded; 1 library not loadable; 2 required entry point missing; 3 _Init failed; 4 no
  // information.
  virtual int32_t Load();
  virtual void Unload();
  virtual bool HasRequiredEntryPoints();
  virtual void ClearEntryPoints();
  virtual int32_t ShowPlugInDialog(void* argument);
  virtual int32_t ShowHelp(void* argument, int32_t a, int32_t b);
  virtual bool SaveInfoCache(CDualRegKey& key);
  virtual bool LoadInfoCache(CDualRegKey& key);
  virtual void FreeInfo();
  virtual void GetDisplayText(int kind, WCHAR* buffer, int capacity);
  // Shared objects carry no icons: always null.
  virtual HICON GetIcon(bool large);

  virtual const PlugInKindInfo& GetKind() const = 0;
  // Whether format lists show the "qelc" encoder format (encoder kind only).
  virtual bool ShowsAllFormats() const { return true; }

  static bool CompareOrder(const PlugIn* a, const PlugIn* b);

  void SetPath(LPCWSTR path);
  LPCWSTR GetPath() const { return m_path; }
  LPCWSTR GetFileName() const;
  void SetFileSize(uint32_t size) { m_fileSize = size; }
  void SetFileTime(uint64_t time) { m_fileTime = time; }
  uint16_t GetSortOrder() const { return m_sortOrder; }
  void SetSortOrder(uint16_t order) { m_sortOrder = order; }
  uint16_t GetFlags() const { return m_flags; }
  bool IsEnabled() const { return (m_flags & PLUGIN_FLAG_ENABLED) != 0; }
  void SetEnabled(bool enabled);
  bool IsInfoKnown() const { return (m_flags & PLUGIN_FLAG_INFO_KNOWN) != 0; }
  bool IsLoaded() const { return m_loaded != 0; }
  const PlugInInformation* GetInformation() const { return m_info.get(); }
  CPlugInManager* GetManager() const { return m_manager; }

 protected:
  // The kind's step 6 of Load: takes the information from the loaded plug-in.
  virtual int32_t ObtainInformation();
  // Cache item blocks after the information block.
  virtual bool WriteCacheItems(CByteWriter& writer);
  virtual bool ReadCacheItems(CByteReader& reader);
  // Charged to the file behind an open image handle (decoder kind), or nothing.
  void OnFault(LPCWSTR path);
  void OnFault(uint64_t handle);

  // The entry point `suffix` ("Init", "OpenImageW", ...) or null.
  void* GetEntry(const char* suffix) const;
  int FindEntryIndex(const char* suffix) const;

  // Runs call() as one guarded call of an entry point that must be present: the enabled test,
  // the load on demand, the missing-entry test and the guard. `handle` names the open image a
  // fault is charged to (0: none).
  template <class Call>
  int32_t GuardedCall(const char* suffix, uint64_t handle, Call call) {
    return GuardedInvoke(
        suffix, handle, [](void* entry, void* context) { return (*static_cast<Call*>(context))(entry); }, &call);
  }
  int32_t GuardedInvoke(const char* suffix, uint64_t handle, int32_t (*thunk)(void* entry, void* context),
                        void* context);

  // Calls into the library hold this shared; Unload waits until no call is inside.
  static bool RunInGuard(void (*fn)(void*), void* context, bool guard);
  void EnterCall();
  void LeaveCall();

  int32_t CallErrorHandler();
  void ApplyErrorFlags(int32_t flags);

  WCHAR m_path[MAX_PATH] = {};
  HMODULE m_module = nullptr;
  uint16_t m_sortOrder = 0x8000;
  uint16_t m_flags = PLUGIN_FLAG_ENABLED;
  uint32_t m_fileSize = 0;
  uint64_t m_fileTime = 0;
  std::recursive_mutex m_lock;
  std::atomic<int32_t> m_loaded{0};
  std::unique_ptr<PlugInInformation> m_info;
  std::vector<void*> m_entries;

  CPlugInManager* m_manager;

 private:
  void UnloadLibrary();

  std::mutex m_callLock;
  std::condition_variable m_callDone;
  int m_callsInside = 0;
};
