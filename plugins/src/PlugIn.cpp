/*
 * Loads a plug-in library, calls its exported functions behind a fault guard and keeps a private
 * copy of the information it reports. GuardedInvoke loads the library on demand, counts the caller
 * in, runs the entry and passes a fault to OnFault, which may quarantine the image or disable the
 * plug-in. m_lock serialises loading, unloading and fault handling, while m_callLock guards the
 * count of calls that UnloadLibrary waits on. The information can be written to the registry and
 * read back, so an unchanged plug-in need not be loaded just to be listed. What differs between
 * kinds of plug-in comes from the table returned by GetKind.
 */
#include "PlugIn.h"

#include <cstring>

#include "ByteReader.h"
#include "ByteWriter.h"
#include "DualRegKey.h"
#include "FaultGuard.h"
#include "PlugInManager.h"
#include "PlugInQuarantine.h"
#include "PlugInText.h"

namespace {

// Bounds on what a plug-in's information may make the host copy.
const int32_t kMaxPlugInItems = 4096;
const uint64_t kMaxExtensionList = 64 * 1024;
const uint32_t kMaxPaneItemBytes = 1024 * 1024;

#pragma pack(push, 1)
// Written to the registry byte for byte, hence the packing and the size check. A change of layout
// needs a higher cacheVersion, or old records would be misread.
struct PlugInCacheHeader {
  uint16_t sortOrder;
  uint16_t flags;
  uint32_t fileSize;
  uint64_t fileTime;
  uint16_t version;
};
#pragma pack(pop)
static_assert(sizeof(PlugInCacheHeader) == 18);

typedef int32_t (*PlugInInitFn)(const PlugInHostBlock*);
typedef int32_t (*PlugInVoidFn)();
typedef int32_t (*PlugInDialogFn)(void*);
typedef int32_t (*PlugInHelpFn)(void*, int32_t, int32_t);
typedef int32_t (*PlugInErrorHandlerFn)(int32_t*);
typedef int32_t (*PlugInMetadataFn)(uint32_t, int32_t*, const void**);

// Size of the leading part of a plug-in's record. The same bytes are copied from the plug-in,
// stored in the cache and read back.
size_t PlugInFixedSize(uint32_t kind) { return kind == PLUGIN_KIND_PANE ? 64 : 56; }
size_t PlugInItemCountOffset(uint32_t kind) { return kind == PLUGIN_KIND_PANE ? 56 : 52; }
// Zero means the kind has no single item size: pane items carry their own length, and decoder and
// archive items are copied as formats.
size_t PlugInFixedItemSize(uint32_t kind) {
  switch (kind) {
    case PLUGIN_KIND_COMMAND: return 276;
    case PLUGIN_KIND_CAMERA: return 52;
    case PLUGIN_KIND_ENCODER: return 68;
    default: return 0;
  }
}

// A short name of a plug-in's record, cut to the target and always terminated, read no further
// than the plug-in's own field.
void CopyShortName(char* target, size_t targetSize, const char* source, size_t sourceSize) {
  // One byte is kept for the terminator: 8 characters without a zero, copied to an 8-byte target,
  // give 7 characters and the zero.
  size_t length = 0;
  while (length + 1 < targetSize && length < sourceSize && source[length] != 0) ++length;
  memcpy(target, source, length);
  target[length] = 0;
}

// Copies a format record handed over by a plug-in; false when its extension list does not end
// within the bound.
bool CopyFormatRecord(const PlugInFormatRecord& source, PlugInFormat& out) {
  out.flags = source.flags;
  out.formatCode = source.formatCode;
  memcpy(out.text, source.text, sizeof out.text);
  CopyShortName(out.shortName, sizeof out.shortName, source.shortName, sizeof source.shortName);
  CopyShortName(out.secondShortName, sizeof out.secondShortName, source.secondShortName,
                sizeof source.secondShortName);
  // A missing list is stored as a single zero byte, so the vector is not empty.
  out.extensions.assign(1, 0);
  if (source.extensions) {
    uint64_t length = StringListLengthA(source.extensions, kMaxExtensionList);
    if (!length) return false;
    out.extensions.assign(source.extensions, source.extensions + length);
  }
  out.value0 = source.value0;
  out.value1 = source.value1;
  out.hasTrailing = source.trailing != nullptr;
  out.trailing = source.trailing ? std::string(source.trailing, strnlen(source.trailing, 64 * 1024)) : std::string();
  return true;
}

}  // namespace

// The index is the four bytes just before the item count, which lies at 56 for panes and at 52
// otherwise.
int32_t PlugInInformation::GetIconIndex(bool pane) const {
  int32_t index;
  memcpy(&index, fixed + (pane ? 52 : 48), 4);
  return index;
}

PlugIn::PlugIn(CPlugInManager* manager) : m_manager(manager ? manager : &CPlugInManager::GetInstance()) {}

// The kinds' destructors run Unload and FreeInfo while their tables still exist; this only
// releases a library still present.
PlugIn::~PlugIn() {
  if (m_module) UnloadLibrary();
}

// A longer path is cut to MAX_PATH - 1 characters, and null gives an empty path. The path also
// serves as the value name in the cache.
void PlugIn::SetPath(LPCWSTR path) {
  m_path[0] = 0;
  if (!path) return;
  size_t n = 0;
  for (; path[n] && n < MAX_PATH - 1; ++n) m_path[n] = path[n];
  m_path[n] = 0;
}

LPCWSTR PlugIn::GetFileName() const { return PlugInFileNamePart(m_path); }

void PlugIn::SetEnabled(bool enabled) {
  if (enabled)
    m_flags |= PLUGIN_FLAG_ENABLED;
  else
    m_flags &= uint16_t(~PLUGIN_FLAG_ENABLED);
}

// Orders by the stored position and breaks ties by file name, ignoring case. Equal plug-ins
// compare false both ways, as a sort needs.
bool PlugIn::CompareOrder(const PlugIn* a, const PlugIn* b) {
  if (a->m_sortOrder != b->m_sortOrder) return a->m_sortOrder < b->m_sortOrder;
  return _wcsicmp(a->GetFileName(), b->GetFileName()) < 0;
}

// Export names are the kind's prefix followed by a common suffix, so the same suffix finds the
// matching function of each kind. Names in the table must be at least as long as the prefix.
int PlugIn::FindEntryIndex(const char* suffix) const {
  const PlugInKindInfo& kind = GetKind();
  size_t prefix = strlen(kind.prefix);
  for (int i = 0; i < kind.exportCount; ++i)
    if (strcmp(kind.exports[i].name + prefix, suffix) == 0) return i;
  return -1;
}

// Gives null before the first load and after an unload, as well as for an optional function the
// library lacks.
void* PlugIn::GetEntry(const char* suffix) const {
  int index = FindEntryIndex(suffix);
  return index >= 0 && size_t(index) < m_entries.size() ? m_entries[size_t(index)] : nullptr;
}

// Group 0 marks an optional export. Exports sharing another number are alternatives, so if two
// carry group 2, either one is enough. Before the first load the sizes differ and the answer is
// false.
bool PlugIn::HasRequiredEntryPoints() {
  const PlugInKindInfo& kind = GetKind();
  if (m_entries.size() != size_t(kind.exportCount)) return false;
  for (int i = 0; i < kind.exportCount; ++i) {
    int group = kind.exports[i].requiredGroup;
    if (!group) continue;
    bool found = false;
    for (int j = 0; j < kind.exportCount && !found; ++j)
      found = kind.exports[j].requiredGroup == group && m_entries[size_t(j)];
    if (!found) return false;
  }
  return true;
}

void PlugIn::ClearEntryPoints() { m_entries.assign(m_entries.size(), nullptr); }

// Returns false when fn was stopped by a fault. It takes a plain function pointer, so callers pass
// a lambda without captures and hand over the capturing one as the context.
bool PlugIn::RunInGuard(void (*fn)(void*), void* context, bool guard) {
  if (!guard) {
    fn(context);
    return true;
  }
  return KernelGuardedCall(fn, context) == 0;
}

// Pairs with LeaveCall. While a caller is counted in, UnloadLibrary cannot release the library.
void PlugIn::EnterCall() {
  std::unique_lock<std::mutex> lock(m_callLock);
  ++m_callsInside;
}

void PlugIn::LeaveCall() {
  std::lock_guard<std::mutex> lock(m_callLock);
  if (--m_callsInside == 0) m_callDone.notify_all();
}

// A thread that is itself counted in must not get here, or it would wait for itself. The entries
// are cleared under the same lock, so no pointer into the freed library stays in the table.
void PlugIn::UnloadLibrary() {
  // Never release the library while another thread is inside one of its calls.
  std::unique_lock<std::mutex> lock(m_callLock);
  m_callDone.wait(lock, [this] { return m_callsInside == 0; });
  PlugInTrace(u"Unloading %s\n", GetFileName());
  FreeLibrary(m_module);
  m_module = nullptr;
  ClearEntryPoints();
}

// Returns 0, or 1 when the library does not load, 2 when required exports are missing, 3 when Init
// fails and 4 when the information cannot be obtained. The lock has to be recursive, because
// OnFault takes it again on the same thread.
int32_t PlugIn::Load() {
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  const PlugInKindInfo& kind = GetKind();
  const bool guarded = m_manager->GetHandleExceptions();
  if (!m_module) {
    PlugInTrace(u"Loading %s\n", GetFileName());
    HMODULE module = nullptr;
    auto load = [&] { module = LoadLibraryExW(m_path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH); };
    // The library's own start-up code runs inside LoadLibraryExW and can fault too.
    if (!RunInGuard([](void* c) { (*static_cast<decltype(load)*>(c))(); }, &load, guarded)) {
      OnFault(static_cast<LPCWSTR>(nullptr));
      return 1;
    }
    if (!module) {
      PlugInTrace(u"LoadLibrary failed on %s\n", GetFileName());
      return 1;
    }
    m_module = module;
  }
  bool haveInfo = false;
  // A library that is already set up is not initialised again; only its information is fetched if
  // it is lacking.
  if (HasRequiredEntryPoints()) {
    haveInfo = m_info != nullptr;
  } else {
    {
      std::lock_guard<std::mutex> calls(m_callLock);
      m_entries.assign(size_t(kind.exportCount), nullptr);
      for (int i = 0; i < kind.exportCount; ++i)
        m_entries[size_t(i)] = reinterpret_cast<void*>(GetProcAddress(m_module, kind.exports[i].name));
    }
    if (!HasRequiredEntryPoints()) {
      UnloadLibrary();
      return 2;
    }
    int32_t result = -1;
    auto init = [&] { result = reinterpret_cast<PlugInInitFn>(GetEntry("Init"))(&m_manager->GetHostBlock()); };
    if (!RunInGuard([](void* c) { (*static_cast<decltype(init)*>(c))(); }, &init, guarded)) {
      OnFault(static_cast<LPCWSTR>(nullptr));
      result = -1;
    }
    if (result != 0) {
      // OnFault may have unloaded the library already, so the module is tested again.
      if (m_module) UnloadLibrary();
      return 3;
    }
    if (GetEntry("ShowPlugInDialog")) m_flags |= PLUGIN_FLAG_HAS_DIALOG;
    if (GetEntry("Help")) m_flags |= PLUGIN_FLAG_HAS_HELP;
    m_flags |= PLUGIN_FLAG_INFO_KNOWN;
    FreeInfo();  // the information is always taken fresh after a new load
  }
  if (!haveInfo && ObtainInformation() != 0) {
    if (m_module) UnloadLibrary();
    return 4;
  }
  // Set last, because GuardedInvoke reads it without m_lock and must not find a half-prepared
  // plug-in.
  m_loaded = 1;
  return 0;
}

void PlugIn::Unload() {
  if (m_module) {
    // Free has to run while the library and its entries are still there, so it comes before
    // m_loaded is cleared.
    if (GetEntry("Free")) GuardedCall("Free", 0, [](void* entry) { return reinterpret_cast<PlugInVoidFn>(entry)(); });
  }
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  // Cleared before the wait in UnloadLibrary, so a thread that enters a call from now on sees it
  // and leaves again.
  m_loaded = 0;
  if (m_module) UnloadLibrary();
  ClearEntryPoints();
}

// Runs thunk on the named entry. It returns the kind's unavailableCode when the plug-in is
// disabled, cannot be loaded or faults, its missingCode when the export is absent, and otherwise
// what the thunk returned.
int32_t PlugIn::GuardedInvoke(const char* suffix, uint64_t handle, int32_t (*thunk)(void* entry, void* context),
                              void* context) {
  const PlugInKindInfo& kind = GetKind();
  for (int attempt = 0;; ++attempt) {
    if (!IsEnabled()) return kind.unavailableCode;
    if (!m_loaded && Load() != 0) return kind.unavailableCode;
    EnterCall();
    // The test is repeated because another thread may unload before this one is counted in. After
    // EnterCall the library can no longer go away.
    if (!m_loaded) {  // unloaded between the test and the entry: load again once
      LeaveCall();
      if (attempt) return kind.unavailableCode;
      continue;
    }
    break;
  }
  // Looked up only after EnterCall, since UnloadLibrary clears the table once the count is zero.
  void* entry = GetEntry(suffix);
  if (!entry) {
    LeaveCall();
    return kind.missingCode;
  }
  int32_t result = kind.unavailableCode;
  auto run = [&] { result = thunk(entry, context); };
  bool completed = RunInGuard([](void* c) { (*static_cast<decltype(run)*>(c))(); }, &run, m_manager->GetHandleExceptions());
  // Must come before OnFault, which may unload the library and would wait forever for this call to
  // end.
  LeaveCall();
  if (!completed) {
    // A nonzero handle ties the fault to an image that can be quarantined. The cast in the other
    // branch selects the overload for a path.
    if (handle)
      OnFault(handle);
    else
      OnFault(static_cast<LPCWSTR>(nullptr));
    return kind.unavailableCode;
  }
  return result;
}

int32_t PlugIn::ShowPlugInDialog(void* argument) {
  if (!GetEntry("ShowPlugInDialog")) Load();
  return GuardedCall("ShowPlugInDialog", 0,
                     [argument](void* entry) { return reinterpret_cast<PlugInDialogFn>(entry)(argument); });
}

int32_t PlugIn::ShowHelp(void* argument, int32_t a, int32_t b) {
  if (!GetEntry("Help")) Load();
  return GuardedCall("Help", 0, [=](void* entry) { return reinterpret_cast<PlugInHelpFn>(entry)(argument, a, b); });
}

// Asks the plug-in which actions should follow its fault; ApplyErrorFlags carries them out. The
// guard is on here whatever the manager's setting, because the plug-in has just faulted. A missing
// handler, or one that faults as well, gives 1, which only writes the debug line.
int32_t PlugIn::CallErrorHandler() {
  void* entry = GetEntry("ErrorHandler");
  if (!entry) return 1;
  // The handler gets the address of a local copy, so it cannot alter the host block through it.
  int32_t quiet = m_manager->GetHostBlock().quiet;
  int32_t flags = 1;
  auto call = [&] { flags = reinterpret_cast<PlugInErrorHandlerFn>(entry)(&quiet); };
  if (!RunInGuard([](void* c) { (*static_cast<decltype(call)*>(c))(); }, &call, true)) flags = 1;
  return flags;
}

// The bits can be combined. Bit 4 disables and unloads the plug-in; bit 2 does the same and also
// has the manager save the caches, whose header holds the enabled flag.
void PlugIn::ApplyErrorFlags(int32_t flags) {
  if (flags & 1) {
    std::u16string product = PlugInWiden(m_manager->GetHostBlock().productName, CP_ACP);
    std::u16string line = u"PIM: " + product + u": the plug-in " + GetFileName() + u" faulted and was stopped\n";
    OutputDebugStringW(line.c_str());
  }
  if (flags & 4) {
    SetEnabled(false);
    Unload();
  }
  if (flags & 2) {
    SetEnabled(false);
    Unload();
    m_manager->SaveAllInfoCaches(-1);
  }
}

// Handles a fault that may belong to a file. If the quarantine accepts the file, the flags are
// dropped and the plug-in stays enabled.
void PlugIn::OnFault(LPCWSTR path) {
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  // Ends the recursion: a plug-in disabled by ApplyErrorFlags that faults again while unloading is
  // not handled a second time.
  if (!IsEnabled()) return;
  int32_t flags = CallErrorHandler();
  if (path && *path && m_manager->GetQuarantine().QuarantineFile(path)) flags = 0;
  ApplyErrorFlags(flags);
}

void PlugIn::OnFault(uint64_t handle) {
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  if (!IsEnabled()) return;
  int32_t flags = CallErrorHandler();
  // As with a path, a quarantined image takes the blame and the plug-in goes on working.
  if (handle && m_manager->GetQuarantine().QuarantineImage(handle)) flags = 0;
  ApplyErrorFlags(flags);
}

void PlugIn::FreeInfo() { m_info.reset(); }

// Copies the plug-in's information into memory of the host. The copying runs inside the guard with
// the call, because following the plug-in's pointers can fault as well. Returns 0, 4 for a fault
// or unusable data, or the plug-in's own code.
int32_t PlugIn::ObtainInformation() {
  const PlugInKindInfo& kind = GetKind();
  const bool guarded = m_manager->GetHandleExceptions();
  const void* record = nullptr;
  int32_t result = -1;
  void* entry = GetEntry("GetPlugInInfo");
  std::unique_ptr<PlugInInformation> info;
  bool copied = true;
  auto call = [&] {
    // Panes fill a record of a different layout, so their function has its own signature.
    if (kind.kindBit == PLUGIN_KIND_PANE) {
      const PaneInfoRecord* pane = nullptr;
      result = reinterpret_cast<PaneGetInfoFn>(entry)(&pane);
      record = pane;
    } else {
      const PlugInInfoRecord* plain = nullptr;
      result = reinterpret_cast<PlugInGetInfoFn>(entry)(&plain);
      record = plain;
    }
    // Apart from encoders, a plug-in may return 0 without a record. m_info is then null, which is
    // why its readers test it.
    if (!record) return;
    info = std::make_unique<PlugInInformation>();
    if (kind.kindBit == PLUGIN_KIND_PANE) {
      const PaneInfoRecord* pane = static_cast<const PaneInfoRecord*>(record);
      memcpy(info->fixed, pane, 64);
      int32_t count = pane->itemCount;
      // A lambda returning void can only report through copied. An empty list may have a null
      // pointer; a list with entries may not.
      if (count < 0 || count > kMaxPlugInItems || (count && !pane->items)) return void(copied = false);
      for (int32_t i = 0; i < count; ++i) {
        const uint8_t* item = static_cast<const uint8_t*>(pane->items[i]);
        uint32_t size = 0;
        // The first four bytes of a pane item give its full size, including themselves, so less
        // than 4 cannot be right.
        if (item) memcpy(&size, item, 4);
        if (!item || size < 4 || size > kMaxPaneItemBytes) return void(copied = false);
        info->items.emplace_back(item, item + size);
      }
      return;
    }
    const PlugInInfoRecord* plain = static_cast<const PlugInInfoRecord*>(record);
    memcpy(info->fixed, plain, 56);
    // Byte 47 is the last of the 40 that start at offset 8; the zero makes sure text there ends
    // inside the field.
    info->fixed[8 + 39] = 0;
    int32_t count = plain->itemCount;
    if (count < 0 || count > kMaxPlugInItems || (count && !plain->items)) return void(copied = false);
    if (kind.kindBit == PLUGIN_KIND_DECODER || kind.kindBit == PLUGIN_KIND_ARCHIVE) {
      const PlugInFormatRecord* formats = static_cast<const PlugInFormatRecord*>(plain->items);
      info->formats.resize(size_t(count));
      for (int32_t i = 0; i < count; ++i)
        if (!CopyFormatRecord(formats[i], info->formats[size_t(i)])) return void(copied = false);
      return;
    }
    size_t itemSize = PlugInFixedItemSize(kind.kindBit);
    const uint8_t* items = static_cast<const uint8_t*>(plain->items);
    for (int32_t i = 0; i < count; ++i) {
      const uint8_t* item = items + size_t(i) * itemSize;
      std::vector<uint8_t> bytes(itemSize, 0);
      // A command record whose first byte is even is the short form of 236 bytes.
      size_t take = kind.kindBit == PLUGIN_KIND_COMMAND && !(item[0] & 1) ? 236 : itemSize;
      // For the short form the remaining 40 of the 276 bytes stay zero, so later code can treat
      // both forms alike.
      memcpy(bytes.data(), item, take);
      info->items.push_back(std::move(bytes));
    }
  };
  if (!RunInGuard([](void* c) { (*static_cast<decltype(call)*>(c))(); }, &call, guarded)) {
    OnFault(static_cast<LPCWSTR>(nullptr));
    return 4;
  }
  if (!copied) return 4;
  if (kind.kindBit == PLUGIN_KIND_ENCODER && !record) return 4;
  if (result != 0) {
    m_info = std::move(info);
    return result;
  }
  // Decoders are also asked for the metadata of each format, in entries of 16 bytes: 3 entries
  // make 48. One refused query fails the whole information.
  if (kind.kindBit == PLUGIN_KIND_DECODER && info) {
    void* metadataEntry = GetEntry("GetSupportedMetadata");
    for (size_t i = 0; metadataEntry && i < info->formats.size(); ++i) {
      int32_t count = 0;
      const void* entries = nullptr;
      int32_t status = -1;
      auto query = [&] {
        status = reinterpret_cast<PlugInMetadataFn>(metadataEntry)(info->formats[i].formatCode, &count, &entries);
        if (status == 0 && count > 0 && entries) {
          if (count > kMaxPlugInItems) count = kMaxPlugInItems;
          const uint8_t* bytes = static_cast<const uint8_t*>(entries);
          info->formats[i].metadata.assign(bytes, bytes + size_t(count) * 16);
        }
      };
      if (!RunInGuard([](void* c) { (*static_cast<decltype(query)*>(c))(); }, &query, guarded)) {
        OnFault(static_cast<LPCWSTR>(nullptr));
        return 4;
      }
      if (status != 0) return 4;
    }
  }
  // Replaced only when everything has been copied, so a failure in the metadata queries leaves the
  // former m_info as it was.
  m_info = std::move(info);
  return 0;
}

// Writes a header block, then the fixed part and one block for each item. Without known
// information the header alone is stored, which still preserves the order and the flags. A failure
// while building the data leaves the registry value untouched.
bool PlugIn::SaveInfoCache(CDualRegKey& key) {
  const PlugInKindInfo& kind = GetKind();
  CByteWriter writer(1024);
  PlugInCacheHeader header{m_sortOrder, m_flags, m_fileSize, m_fileTime, kind.cacheVersion};
  if (!writer.AppendBlock(&header, sizeof header)) return false;
  if (m_info && IsInfoKnown()) {
    if (!writer.AppendBlock(m_info->fixed, uint16_t(PlugInFixedSize(kind.kindBit)))) return false;
    if (!WriteCacheItems(writer)) return false;
  }
  return key.SetBinary(m_path, writer.GetData(), DWORD(writer.GetSize())) == ERROR_SUCCESS;
}

// Returns true when the stored data fits the file. m_fileSize and m_fileTime must be set
// beforehand, as they decide whether the record is still current.
bool PlugIn::LoadInfoCache(CDualRegKey& key) {
  const PlugInKindInfo& kind = GetKind();
  DWORD size = 0;
  // The first query asks for the size alone, the second fetches that many bytes.
  if (key.QueryBinary(m_path, nullptr, &size) != ERROR_SUCCESS || size == 0) return false;
  std::vector<uint8_t> bytes(size);
  if (key.QueryBinary(m_path, bytes.data(), &size) != ERROR_SUCCESS) return false;
  CByteReader reader(bytes.data(), size);
  PlugInCacheHeader header{};
  if (!reader.ReadBlock(&header, sizeof header)) return false;
  // Taken before the comparison, so a plug-in keeps its position even when its file has been
  // replaced.
  m_sortOrder = header.sortOrder;
  if (header.fileSize != m_fileSize || header.fileTime != m_fileTime || header.version < kind.cacheVersion) return false;
  FreeInfo();
  m_flags = header.flags;
  // A record holding only the header is valid: the flags count and the information is still to be
  // fetched.
  if (!(header.flags & PLUGIN_FLAG_INFO_KNOWN)) return true;
  m_info = std::make_unique<PlugInInformation>();
  if (!reader.ReadBlock(m_info->fixed, PlugInFixedSize(kind.kindBit)) || !ReadCacheItems(reader)) {
    // Items read before the error are dropped, so m_info is either complete or null.
    FreeInfo();
    return false;
  }
  return true;
}

// The order of the fields must match ReadCacheItems exactly, as nothing in the data names them.
// The extension list stands between the two short names.
bool PlugIn::WriteCacheItems(CByteWriter& writer) {
  const uint32_t kind = GetKind().kindBit;
  if (kind == PLUGIN_KIND_DECODER || kind == PLUGIN_KIND_ARCHIVE) {
    for (const PlugInFormat& format : m_info->formats) {
      CByteWriter item(256);
      item.Append(&format.flags, 4);
      item.Append(&format.formatCode, 4);
      item.Append(format.text, 40);
      item.Append(format.shortName, 8);
      item.Append(format.extensions.data(), format.extensions.size());
      item.Append(format.secondShortName, 8);
      item.Append(&format.value0, 4);
      item.Append(&format.value1, 4);
      item.AppendStringA(format.trailing.c_str());
      if (kind == PLUGIN_KIND_DECODER) {
        // The count is in entries, not bytes, and is written for decoders alone; archives end
        // after the trailing text.
        uint32_t count = uint32_t(format.metadata.size() / 16);
        item.Append(&count, 4);
        item.Append(format.metadata.data(), format.metadata.size());
      }
      // A record longer than a block can say is not cached at all: its length would not match its
      // bytes and every later block would be misread. The plug-in is then read again next start.
      if (item.GetSize() > 0xFFFF) return false;
      if (!writer.AppendBlock(item.GetData(), uint16_t(item.GetSize()))) return false;
    }
    return true;
  }
  for (const std::vector<uint8_t>& item : m_info->items) {
    // Block lengths have 16 bits, while a pane item may have up to 1 MiB, so a large one prevents
    // caching here too.
    if (item.size() > 0xFFFF) return false;
    if (!writer.AppendBlock(item.data(), uint16_t(item.size()))) return false;
  }
  return true;
}

// Rebuilds the items that WriteCacheItems stored. On false m_info may be partly filled, and
// LoadInfoCache discards it.
bool PlugIn::ReadCacheItems(CByteReader& reader) {
  const uint32_t kind = GetKind().kindBit;
  int32_t count;
  memcpy(&count, m_info->fixed + PlugInItemCountOffset(kind), 4);
  // Each block needs at least its 2-byte length, so a count of 1000 with 1500 bytes left is
  // refused before anything is allocated.
  if (count < 0 || uint64_t(count) * 2 > reader.GetRemaining()) return false;
  for (int32_t i = 0; i < count; ++i) {
    // Looking ahead at the length gives the buffer its size; ReadBlock then consumes the block.
    uint16_t length = reader.PeekUInt16();
    std::vector<uint8_t> block(length, 0);
    if (!reader.ReadBlock(block.data(), length)) return false;
    if (kind == PLUGIN_KIND_DECODER || kind == PLUGIN_KIND_ARCHIVE) {
      CByteReader fields(block.data(), block.size());
      PlugInFormat format;
      if (!fields.Read(&format.flags, 4) || !fields.Read(&format.formatCode, 4) || !fields.Read(format.text, 40) ||
          !fields.Read(format.shortName, 8))
        return false;
      std::unique_ptr<char[]> list(fields.ReadStringListA());
      if (!list) return false;
      format.extensions.assign(list.get(), list.get() + StringListLengthA(list.get(), UINT64_MAX));
      if (!fields.Read(format.secondShortName, 8) || !fields.Read(&format.value0, 4) || !fields.Read(&format.value1, 4))
        return false;
      std::unique_ptr<char[]> trailing(fields.ReadStringA());
      if (!trailing) return false;
      format.trailing = trailing.get();
      // The cache holds just the text, so an empty one is read back as absent.
      format.hasTrailing = !format.trailing.empty();
      // Stored names might fill their fields completely; the zeros make sure they end.
      format.text[39] = format.shortName[7] = format.secondShortName[7] = 0;
      if (kind == PLUGIN_KIND_DECODER) {
        uint32_t metadataCount = 0;
        // Multiplied in 64 bits and checked against the remaining bytes before resize, so a
        // damaged count cannot cause a huge allocation.
        if (!fields.Read(&metadataCount, 4) || uint64_t(metadataCount) * 16 > fields.GetRemaining()) return false;
        format.metadata.resize(size_t(metadataCount) * 16);
        fields.Read(format.metadata.data(), format.metadata.size());
      }
      m_info->formats.push_back(std::move(format));
    } else {
      size_t fixedSize = PlugInFixedItemSize(kind);
      // Brings a short block up to full size with zeros, so reads at fixed offsets, such as the
      // encoder name at 48, stay inside it. Pane items keep their stored length.
      if (fixedSize) block.resize(fixedSize, 0);
      m_info->items.push_back(std::move(block));
    }
  }
  return true;
}

// Kind 0 gives the file name without extension, 2 the plug-in's name, 3 its formats and 4 its
// folder. When there is nothing to show, the buffer is left untouched, so the caller should set it
// beforehand.
void PlugIn::GetDisplayText(int kind, WCHAR* buffer, int capacity) {
  if (!buffer || capacity <= 0) return;
  const uint32_t kindBit = GetKind().kindBit;
  const bool listsFormats = kindBit == PLUGIN_KIND_ARCHIVE || kindBit == PLUGIN_KIND_DECODER || kindBit == PLUGIN_KIND_ENCODER;
  // Cuts the text to the buffer and terminates it; a capacity of 1 gives an empty string.
  auto put = [&](const std::u16string& text) {
    size_t n = text.size() < size_t(capacity - 1) ? text.size() : size_t(capacity - 1);
    memcpy(buffer, text.data(), n * sizeof(WCHAR));
    buffer[n] = 0;
  };
  switch (kind) {
    case 0: {
      std::u16string title = GetFileName();
      size_t dot = title.rfind(u'.');
      // Only the last extension goes, so a.b.dll becomes a.b, and a name that merely starts with a
      // dot is kept whole.
      if (dot != std::u16string::npos && dot > 0) title.resize(dot);
      put(title);
      break;
    }
    case 2:
      if (m_info && IsInfoKnown()) {
        // The 41st byte ends a name that fills all 40 characters.
        char name[41] = {};
        memcpy(name, m_info->GetName(kindBit == PLUGIN_KIND_PANE), 40);
        put(PlugInWiden(name, CP_ACP));
      }
      break;
    case 3: {
      if (!listsFormats || !m_info || !IsInfoKnown()) break;
      std::u16string list;
      int remaining = capacity - 1;
      auto add = [&](const char* shortName) {
        std::u16string entry = list.empty() ? std::u16string() : std::u16string(u" ");
        entry += PlugInWiden(shortName, CP_ACP);
        // Names are added whole or not at all. With a capacity of 10, JPEG leaves 5, and a space
        // plus TIFF is not below 5, so it is skipped; a shorter name after it can still fit.
        if (int(entry.size()) < remaining) {
          list += entry;
          remaining -= int(entry.size());
        }
      };
      if (kindBit == PLUGIN_KIND_ENCODER) {
        for (const std::vector<uint8_t>& item : m_info->items) {
          char name[21] = {};
          // Encoder items are raw bytes with a 16-byte name at offset 48. The larger zeroed buffer
          // terminates it.
          memcpy(name, item.data() + 48, 16);
          if (!ShowsAllFormats() && lstrcmpiA(name, "qelc") == 0) continue;
          add(name);
        }
      } else {
        for (const PlugInFormat& format : m_info->formats) add(format.shortName);
      }
      put(list);
      // Works in place and relies on the terminator written by put.
      CharUpperW(buffer);
      break;
    }
    case 4:
      if (listsFormats) {
        // The path up to the file name, without separators at its end: C:\plug\a.dll gives
        // C:\plug.
        std::u16string folder(m_path, size_t(GetFileName() - m_path));
        while (!folder.empty() && (folder.back() == u'/' || folder.back() == u'\\')) folder.pop_back();
        put(folder);
      }
      break;
    default:
      break;
  }
}

HICON PlugIn::GetIcon(bool) { return nullptr; }
