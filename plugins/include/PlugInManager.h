// The one owner of every plug-in object: per-kind tables, the registry keys of the information
// cache, the host block handed to plug-ins, the folder scan and the decoder choice.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <map>
#include <set>
#include <string>

#include "AppContext.h"
#include "DualRegKey.h"
#include "PlugIn.h"
#include "PlugInTable.h"

class PlugInQuarantine;
class QDE_PlugIn;

struct PlugInHostInfo {
  HINSTANCE resourceModule = nullptr;
  LPCWSTR version = u"3.0.0.0";
  LPCWSTR companyName = u"Qel Systems";
  LPCWSTR productName = u"Orvane Montrix 3";
  int32_t hostFlag = 0;
  int32_t quiet = 1;
  int32_t readOnlyCache = 0;
};

typedef BOOL (*PlugInFileFilter)(LPCWSTR fileName);
typedef STable<PlugIn, PlugIn*> PlugInSnapshot;

// Kind indexes of the manager's tables.
enum PlugInKindIndex { KIND_QAR, KIND_QCX, KIND_QCA, KIND_QDE, KIND_QEN, KIND_QPN, KIND_COUNT, KIND_ALL = KIND_COUNT };

class CPlugInManager {
 public:
  CPlugInManager();
  ~CPlugInManager();
  CPlugInManager(const CPlugInManager&) = delete;
  CPlugInManager& operator=(const CPlugInManager&) = delete;

  // The application context's host (AppPlugInManager) when one is set, else the process's own.
  static CPlugInManager& GetInstance();

  void Init(const PlugInHostInfo& host, int32_t showAll);
  void SetNoPrompt();
  void SetFileFilter(PlugInFileFilter filter) { m_fileFilter = filter; }
  void Shutdown();

  void AddFolder(LPCWSTR folder);
  int32_t ScanFolder(uint32_t kindMask);
  void RegisterFile(uint32_t kindMask, LPCWSTR path);
  void RenumberPlugIns();
  void SaveAllInfoCaches(uint32_t kindMask);

  int32_t AddPlugIn(PlugInKindIndex kind, PlugIn* plugIn);
  void CopyPlugIns(PlugInKindIndex kind, PlugInSnapshot& out);
  int32_t LoadPlugInByName(LPCWSTR fileName);

  int32_t GetFormatCodeForFile(LPCWSTR path);
  int32_t GetFormatCodeForExtension(LPCWSTR extension);
  QDE_PlugIn* FindDecoderForFormat(uint32_t formatCode, int* formatIndex = nullptr);
  bool GetIgnoreFileExtension() const { return m_hostBlock.ignoreFileExtension != 0; }
  QDE_PlugIn* FindDecoder(const ImageOpenRecord& record, QDE_PlugIn* candidate, uint64_t* handle, bool hasFileName);

  const PlugInHostBlock& GetHostBlock() const { return m_hostBlock; }
  bool GetHandleExceptions() const { return m_hostBlock.handleExceptions != 0; }
  int32_t GetShowAll() const { return m_showAll; }
  PlugInQuarantine& GetQuarantine() { return *m_quarantine; }
  // Tests give a manager its own quarantine; the program uses the program-wide one.
  void SetQuarantine(PlugInQuarantine* quarantine);
  const std::map<std::u16string, std::u16string>& GetFolders() const { return m_folders; }
  CDualRegKey& GetCacheKey(PlugInKindIndex kind) { return *m_cacheKeys[kind]; }

 private:
  PlugIn* CreatePlugIn(PlugInKindIndex kind);

  std::unique_ptr<PlugInSnapshot> m_tables[KIND_COUNT];
  PlugInSnapshot m_all{false};
  std::unique_ptr<CDualRegKey> m_plugInKey;
  std::unique_ptr<CDualRegKey> m_cacheKeys[KIND_COUNT];
  PlugInHostBlock m_hostBlock{};
  int32_t m_showAll = 0;
  int32_t m_readOnlyCache = 0;
  PlugInFileFilter m_fileFilter = nullptr;
  // Full folder paths keyed by their lower-case form: ordered and unique without regard to case,
  // while the file system, which tells cases apart, gets the path as it was given.
  std::map<std::u16string, std::u16string> m_folders;
  std::mutex m_locks[KIND_COUNT + 1];
  PlugInQuarantine* m_quarantine;
  bool m_shutDown = false;
};

// Searches the folders for `pattern`; the map goes from the lower-case file name to the full path
// of the file with the greatest version.
void FindPlugInFiles(const std::map<std::u16string, std::u16string>& folders, std::map<std::u16string, std::u16string>& files,
                     LPCWSTR pattern);
bool IsExcludedPlugInVersion(LPCWSTR path);
// The application start of the plug-in host: the editor's host information, no prompts, no file
// filter, the scan for image decoders and encoders, and the standard decoder loaded.
void StartImagePlugInHost(CPlugInManager& manager);
// Whether the decoder of that file name ("QDE_MEDIA.QPL", "QDE_PS.QPL") must be read afresh because
// an outside component it relies on came or went since the last probe (the probes' results are kept).
bool PlugInEnvironmentChanged(LPCWSTR path);
// The probes read what the machine hive holds of those components.
bool IsQuickTimeInstalled();
bool IsDirectX9Installed();
bool IsGhostscriptInstalled();

// The program's plug-in host, once the program (or a test) has made and started one.
extern const CAppServiceSlot<CPlugInManager> AppPlugInManager;
