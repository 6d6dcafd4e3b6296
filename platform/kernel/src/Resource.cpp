// Resource lookup over the tables orvane-rc writes into the programs.
#include <dlfcn.h>
#include <link.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "KernelExtras.h"
#include "Utf.h"
#include "WinBase.h"
#include "WinError.h"
#include "WinResource.h"

#ifndef ERROR_RESOURCE_ENUM_USER_STOP
#define ERROR_RESOURCE_ENUM_USER_STOP 15106L
#endif

namespace {

// The record points to the table without owning it, so the table must stay in memory until it is
// unregistered.
struct CTableRecord {
  const KERNEL_RESOURCE_TABLE* table;
  bool executable;
  std::string key;  // lower-case base name without extension, for other modules
};

struct CRegistry {
  std::mutex lock;
  std::vector<CTableRecord> tables;  // newest first
};

// Never destroyed: tables of other objects unregister during exit.
CRegistry& Registry() {
  // Built on first use, so a table that registers during static initialization finds the registry
  // ready.
  static CRegistry* registry = new CRegistry;
  return *registry;
}

// Brings a module path to the form in which keys are compared: "C:\Dir\Foo.DLL" and "/opt/foo.so"
// both give "foo".
std::string ResourceModuleKey(std::string path) {
  size_t slash = path.find_last_of("/\\");
  if (slash != std::string::npos) path = path.substr(slash + 1);
  for (char& c : path)
    if (c >= 'A' && c <= 'Z') c = (char)(c + 32);
  for (const char* ext : {".dll", ".so", ".exe"}) {
    size_t n = strlen(ext);
    // One extension at most is removed, and a name that consists of nothing else, such as ".dll",
    // is kept so that the key does not become empty.
    if (path.size() > n && path.compare(path.size() - n, n, ext) == 0) return path.substr(0, path.size() - n);
  }
  return path;
}

// Carries the address into the walk over the loaded objects and brings back the position and name
// of the object that holds it; found stays -1 if none does.
struct CLoadedObjectSearch {
  const void* address;
  int index = 0;
  int found = -1;
  std::string name;
};

// Callback for dl_iterate_phdr: returning 1 ends the walk, 0 goes on to the next object.
int FindLoadedObjectOf(dl_phdr_info* info, size_t, void* data) {
  auto* find = static_cast<CLoadedObjectSearch*>(data);
  uintptr_t address = (uintptr_t)find->address;
  for (int i = 0; i < info->dlpi_phnum; ++i) {
    const ElfW(Phdr)& header = info->dlpi_phdr[i];
    if (header.p_type != PT_LOAD) continue;
    // p_vaddr is relative to where the object was loaded, so the load address must be added before
    // comparing.
    uintptr_t start = info->dlpi_addr + header.p_vaddr;
    if (address >= start && address < start + header.p_memsz) {
      find->found = find->index;
      find->name = info->dlpi_name ? info->dlpi_name : "";
      return 1;
    }
  }
  // Counts the objects passed over, so that found is the position in the list and 0 means the
  // first.
  ++find->index;
  return 0;
}

// Which module a lookup names: the executable, or another module's key.
struct CModuleRef {
  bool executable = false;
  std::string key;
};

CModuleRef ResolveModule(HMODULE hModule) {
  CModuleRef ref;
  if (!hModule || hModule == GetModuleHandleW(nullptr)) {
    ref.executable = true;
    return ref;
  }
  // The caller's last error is put back afterwards, so looking up the path leaves no trace in it.
  DWORD error = GetLastError();
  WCHAR path[4096];
  DWORD length = GetModuleFileNameW(hModule, path, 4096);
  SetLastError(error);
  // A length of 4096 would mean a cut path. The key then stays empty, and SameModule matches an
  // empty key with no table.
  if (length > 0 && length < 4096) ref.key = ResourceModuleKey(Utf16ToUtf8(std::u16string_view(path, length)));
  return ref;
}

bool SameModule(const CTableRecord& record, const CModuleRef& ref) {
  // As soon as one side is the executable, the flags alone decide and the keys are not compared.
  if (record.executable || ref.executable) return record.executable == ref.executable;
  return !ref.key.empty() && record.key == ref.key;
}

WCHAR Upper(WCHAR c) { return (c >= u'a' && c <= u'z') ? (WCHAR)(c - 32) : c; }

// A type or name the caller gave: an id, or text ("#123" is the id 123).
struct CKey {
  bool isId = true;
  WORD id = 0;
  std::u16string text;  // upper case
};

CKey MakeKey(LPCWSTR value) {
  CKey key;
  // This test must come before value is read as text, because an id is a small number stored in
  // the pointer and not an address.
  if (IS_INTRESOURCE(value)) {
    key.id = LOWORD((ULONG_PTR)value);
    return key;
  }
  if (value[0] == u'#') {
    unsigned number = 0;
    for (LPCWSTR p = value + 1; *p >= u'0' && *p <= u'9'; ++p) number = number * 10 + (*p - u'0');
    key.id = (WORD)number;
    return key;
  }
  key.isId = false;
  // Matches raises the table's characters in the same way while comparing, so names are found
  // regardless of ASCII case.
  for (LPCWSTR p = value; *p; ++p) key.text += Upper(*p);
  return key;
}

bool Matches(WORD id, LPCWSTR name, const CKey& key) {
  // Ids and texts do not mix: an id key matches just entries without a name, and a text key just
  // entries with one.
  if (key.isId) return !name && id == key.id;
  if (!name) return false;
  size_t i = 0;
  for (; name[i] && i < key.text.size(); ++i)
    if (Upper(name[i]) != key.text[i]) return false;
  // Both must end together, or "AB" would match "ABC".
  return !name[i] && i == key.text.size();
}

// Entries of the module, newest tables first; call with the registry lock held.
std::vector<const KERNEL_RESOURCE_ENTRY*> EntriesOf(const CModuleRef& ref) {
  // The pointers lead into the registered tables themselves; nothing is copied.
  std::vector<const KERNEL_RESOURCE_ENTRY*> entries;
  for (const CTableRecord& record : Registry().tables)
    if (SameModule(record, ref))
      for (UINT i = 0; i < record.table->cEntries; ++i) entries.push_back(&record.table->pEntries[i]);
  return entries;
}

// The low 10 bits hold the primary language: 0x0400 is neutral, while 0x0409 leaves 9 and is not.
bool LanguageIsNeutral(WORD language) { return (language & 0x3FF) == 0; }

// Neutral first, then US English, then whatever comes first.
const KERNEL_RESOURCE_ENTRY* PreferredLanguage(const std::vector<const KERNEL_RESOURCE_ENTRY*>& candidates) {
  for (auto* entry : candidates)
    if (LanguageIsNeutral(entry->wLanguage)) return entry;
  for (auto* entry : candidates)
    if (entry->wLanguage == 0x0409) return entry;
  return candidates.empty() ? nullptr : candidates.front();
}

// Narrows the module's entries by type, then name, then language. Each stage that comes out empty
// sets its own error code, so the caller can tell which part was not found. With anyLanguage set,
// wLanguage is ignored.
HRSRC Find(HMODULE hModule, LPCWSTR lpType, LPCWSTR lpName, bool anyLanguage, WORD wLanguage) {
  // An id of 0 is the same as a null pointer and is refused here too.
  if (!lpType || !lpName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  CKey type = MakeKey(lpType), name = MakeKey(lpName);
  CModuleRef ref = ResolveModule(hModule);
  std::lock_guard<std::mutex> lock(Registry().lock);
  std::vector<const KERNEL_RESOURCE_ENTRY*> entries = EntriesOf(ref);
  if (entries.empty()) {
    SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
    return nullptr;
  }
  std::vector<const KERNEL_RESOURCE_ENTRY*> ofType, named;
  for (auto* entry : entries)
    if (Matches(entry->wTypeId, entry->pszType, type)) ofType.push_back(entry);
  if (ofType.empty()) {
    SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
    return nullptr;
  }
  for (auto* entry : ofType)
    if (Matches(entry->wNameId, entry->pszName, name)) named.push_back(entry);
  if (named.empty()) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  const KERNEL_RESOURCE_ENTRY* found = nullptr;
  // An explicitly requested neutral language first looks for exactly that value and then falls
  // back to the general preference, just as a search without a language does.
  if (anyLanguage || LanguageIsNeutral(wLanguage)) {
    for (auto* entry : named)
      if (!found && !anyLanguage && entry->wLanguage == wLanguage) found = entry;
    if (!found) found = PreferredLanguage(named);
  } else {
    // A request for 0x0409 accepts that language alone, while 0x0009 has no sub-language bits and
    // may also take 0x0409 or 0x0809.
    for (auto* entry : named)
      if (!found && entry->wLanguage == wLanguage) found = entry;
    // A neutral sub-language takes any entry of the same primary language.
    if (!found && (wLanguage >> 10) == 0)
      for (auto* entry : named)
        if (!found && (entry->wLanguage & 0x3FF) == wLanguage) found = entry;
  }
  if (!found) {
    SetLastError(ERROR_RESOURCE_LANG_NOT_FOUND);
    return nullptr;
  }
  // The handle is the address of the table entry; LoadResource and SizeofResource cast it back.
  return (HRSRC)found;
}

// Callbacks receive the name inside the table or an id packed into a pointer; the cast removes
// const because they expect a writable string type.
LPWSTR AsResourceString(WORD id, LPCWSTR name) { return name ? const_cast<LPWSTR>(name) : MAKEINTRESOURCEW(id); }

// Ordered as the system enumerates: names alphabetically, then ids ascending.
bool EnumLess(WORD idA, LPCWSTR nameA, WORD idB, LPCWSTR nameB) {
  // A name comes before an id. Two names are compared by character code, so "B" sorts before "a".
  if (!nameA || !nameB) return nameA ? true : (nameB ? false : idA < idB);
  return std::u16string_view(nameA) < std::u16string_view(nameB);
}

// Used to drop duplicates in the enumerations. Unlike Matches it respects case, so "Abc" and "ABC"
// are listed separately.
bool SameField(WORD idA, LPCWSTR nameA, WORD idB, LPCWSTR nameB) {
  if (!nameA || !nameB) return !nameA && !nameB && idA == idB;
  return std::u16string_view(nameA) == std::u16string_view(nameB);
}

}  // namespace

BOOL KernelRegisterResources(const KERNEL_RESOURCE_TABLE* pTable, LPCWSTR lpModuleName) {
  if (!pTable) return FALSE;
  CTableRecord record{pTable, false, {}};
  // A table registered with a name belongs to that module and is not marked as the executable's.
  if (lpModuleName) {
    record.key = ResourceModuleKey(Utf16ToUtf8(lpModuleName));
  } else {
    CLoadedObjectSearch find;
    // Without a name, the table's own address tells which loaded object contains it, and thereby
    // its module.
    find.address = pTable;
    dl_iterate_phdr(FindLoadedObjectOf, &find);
    // If no loaded segment holds the table, it cannot be assigned to a module and is not
    // registered.
    if (find.found < 0) return FALSE;
    // The first object listed is the executable itself.
    record.executable = find.found == 0;
    record.key = ResourceModuleKey(find.name);
  }
  std::lock_guard<std::mutex> lock(Registry().lock);
  // Inserting at the front puts the newest table first, so its entry wins when several are equally
  // suitable.
  Registry().tables.insert(Registry().tables.begin(), record);
  return TRUE;
}

void KernelUnregisterResources(const KERNEL_RESOURCE_TABLE* pTable) {
  std::lock_guard<std::mutex> lock(Registry().lock);
  auto& tables = Registry().tables;
  // Removes every record of this table, also if it was registered more than once; an unknown table
  // changes nothing.
  tables.erase(std::remove_if(tables.begin(), tables.end(),
                              [pTable](const CTableRecord& record) { return record.table == pTable; }),
               tables.end());
}

HRSRC WINAPI FindResourceW(HMODULE hModule, LPCWSTR lpName, LPCWSTR lpType) {
  // The name comes before the type in this function's parameters, but Find takes the type first.
  return Find(hModule, lpType, lpName, true, 0);
}

HRSRC WINAPI FindResourceExW(HMODULE hModule, LPCWSTR lpType, LPCWSTR lpName, WORD wLanguage) {
  return Find(hModule, lpType, lpName, false, wLanguage);
}

HGLOBAL WINAPI LoadResource(HMODULE, HRSRC hResInfo) {
  if (!hResInfo) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  // The handle is the address of the data itself, which is why LockResource can return it
  // unchanged.
  return (HGLOBAL) reinterpret_cast<const KERNEL_RESOURCE_ENTRY*>(hResInfo)->pData;
}

LPVOID WINAPI LockResource(HGLOBAL hResData) { return hResData; }

DWORD WINAPI SizeofResource(HMODULE, HRSRC hResInfo) {
  if (!hResInfo) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  return reinterpret_cast<const KERNEL_RESOURCE_ENTRY*>(hResInfo)->cbData;
}

// Resource data lives as long as its module.
BOOL WINAPI FreeResource(HGLOBAL) { return FALSE; }

BOOL WINAPI EnumResourceTypesW(HMODULE hModule, ENUMRESTYPEPROCW lpEnumFunc, LONG_PTR lParam) {
  if (!lpEnumFunc) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Holds one entry for each distinct type, standing for all entries of that type.
  std::vector<const KERNEL_RESOURCE_ENTRY*> types;
  {
    // The lock is released before the callbacks run. A callback may well call FindResourceW, which
    // takes the same mutex, and would hang if it were still held here.
    std::lock_guard<std::mutex> lock(Registry().lock);
    for (auto* entry : EntriesOf(ResolveModule(hModule))) {
      bool seen = false;
      for (auto* type : types) seen = seen || SameField(type->wTypeId, type->pszType, entry->wTypeId, entry->pszType);
      if (!seen) types.push_back(entry);
    }
  }
  if (types.empty()) {
    SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
    return FALSE;
  }
  std::stable_sort(types.begin(), types.end(), [](auto* a, auto* b) {
    return EnumLess(a->wTypeId, a->pszType, b->wTypeId, b->pszType);
  });
  // A callback that returns FALSE ends the enumeration, which then reports failure with an error
  // code of its own.
  for (auto* type : types)
    if (!lpEnumFunc(hModule, AsResourceString(type->wTypeId, type->pszType), lParam)) {
      SetLastError(ERROR_RESOURCE_ENUM_USER_STOP);
      return FALSE;
    }
  return TRUE;
}

BOOL WINAPI EnumResourceNamesW(HMODULE hModule, LPCWSTR lpType, ENUMRESNAMEPROCW lpEnumFunc, LONG_PTR lParam) {
  if (!lpEnumFunc || !lpType) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  CKey type = MakeKey(lpType);
  std::vector<const KERNEL_RESOURCE_ENTRY*> names;
  {
    // Only the collecting runs under the lock, so the callback is free to look up the names it is
    // given.
    std::lock_guard<std::mutex> lock(Registry().lock);
    for (auto* entry : EntriesOf(ResolveModule(hModule))) {
      if (!Matches(entry->wTypeId, entry->pszType, type)) continue;
      bool seen = false;
      for (auto* name : names) seen = seen || SameField(name->wNameId, name->pszName, entry->wNameId, entry->pszName);
      if (!seen) names.push_back(entry);
    }
  }
  // A module without resources ends up here as well and gets the same error as an unknown type.
  if (names.empty()) {
    SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
    return FALSE;
  }
  std::stable_sort(names.begin(), names.end(), [](auto* a, auto* b) {
    return EnumLess(a->wNameId, a->pszName, b->wNameId, b->pszName);
  });
  for (auto* name : names)
    if (!lpEnumFunc(hModule, lpType, AsResourceString(name->wNameId, name->pszName), lParam)) {
      SetLastError(ERROR_RESOURCE_ENUM_USER_STOP);
      return FALSE;
    }
  return TRUE;
}

BOOL WINAPI EnumResourceLanguagesW(HMODULE hModule, LPCWSTR lpType, LPCWSTR lpName, ENUMRESLANGPROCW lpEnumFunc,
                                   LONG_PTR lParam) {
  if (!lpEnumFunc || !lpType || !lpName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  CKey type = MakeKey(lpType), name = MakeKey(lpName);
  std::vector<WORD> languages;
  // Tells an unknown type from an unknown name when no language was collected.
  bool typeSeen = false;
  {
    std::lock_guard<std::mutex> lock(Registry().lock);
    for (auto* entry : EntriesOf(ResolveModule(hModule))) {
      if (!Matches(entry->wTypeId, entry->pszType, type)) continue;
      typeSeen = true;
      if (!Matches(entry->wNameId, entry->pszName, name)) continue;
      // A language found in several tables is reported once.
      if (std::find(languages.begin(), languages.end(), entry->wLanguage) == languages.end())
        languages.push_back(entry->wLanguage);
    }
  }
  if (languages.empty()) {
    SetLastError(typeSeen ? ERROR_RESOURCE_NAME_NOT_FOUND : ERROR_RESOURCE_TYPE_NOT_FOUND);
    return FALSE;
  }
  std::sort(languages.begin(), languages.end());
  for (WORD language : languages)
    if (!lpEnumFunc(hModule, lpType, lpName, language, lParam)) {
      SetLastError(ERROR_RESOURCE_ENUM_USER_STOP);
      return FALSE;
    }
  return TRUE;
}

int WINAPI LoadStringW(HINSTANCE hInstance, UINT uID, LPWSTR lpBuffer, int cchBufferMax) {
  if (!lpBuffer || cchBufferMax < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const WCHAR* text = nullptr;
  WORD length = 0;
  // Strings are stored in blocks of 16, numbered from 1: string 100 is in block (100 >> 4) + 1 =
  // 7, at position 100 & 15 = 4.
  HRSRC info = FindResourceW(hInstance, MAKEINTRESOURCEW((LOWORD(uID) >> 4) + 1), RT_STRING);
  if (info) {
    // A block holds 16 counted strings; walk them within the block's size.
    const WCHAR* p = static_cast<const WCHAR*>(LockResource(LoadResource(hInstance, info)));
    size_t words = SizeofResource(hInstance, info) / sizeof(WCHAR);
    size_t at = 0;
    // At each step p[at] is the length of the current string, so 1 + p[at] leads past the length
    // word and its characters to the next one.
    for (UINT i = 0; i < (uID & 15) && at < words; ++i) at += 1 + p[at];
    // The string is accepted if it lies wholly within the block; otherwise it counts as missing.
    if (at < words && at + 1 + p[at] <= words) {
      length = p[at];
      text = p + at + 1;
    }
  }
  // With a size of 0 the buffer is taken as a pointer variable and receives the address of the
  // text inside the resource. The returned length must be used, as stored strings are counted and
  // need not end in a zero.
  if (cchBufferMax == 0) {
    *reinterpret_cast<const WCHAR**>(lpBuffer) = length ? text : nullptr;
    if (!length) SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return length;
  }
  // One place is kept for the terminator: a size of 4 takes at most 3 characters.
  int copied = std::min<int>(length, cchBufferMax - 1);
  if (copied > 0) memcpy(lpBuffer, text, copied * sizeof(WCHAR));
  lpBuffer[copied] = 0;
  // An empty string and a missing one both have length 0, so both set this error.
  if (!length) SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
  return copied;
}
