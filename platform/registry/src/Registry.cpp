// The registry functions over RegistryStore: handles, access rights, sizes and error codes.
#include <cstring>
#include <mutex>
#include <unordered_set>

#include "RegistryStore.h"

using namespace orvane_registry;

namespace {

constexpr uint32_t kHandleMagic = 0x4B524547;  // "KREG"
constexpr REGSAM kMaximumAllowed = 0x02000000;

// What an HKEY made by NewHandle points at. It lives on the heap from the open until RegCloseKey.
// It keeps the key's id, not its path, and the store generation it was opened under, so Resolve
// can tell when the key is gone.
struct KeyHandle {
  uint32_t magic = kHandleMagic;
  int64_t id = 0;
  int64_t root = 0;
  REGSAM access = 0;
  uint64_t generation = 0;
};

// The handles now open. An HKEY from a caller is looked up here before it is dereferenced. The
// store mutex guards this set and g_machineWrites.
std::unordered_set<KeyHandle*> g_handles;
bool g_machineWrites = false;

// What one call works on: the key id, its root and the rights the caller holds.
struct Target {
  int64_t id = 0;
  int64_t root = 0;
  REGSAM access = 0;
};

// Gives 0 for a key that is not predefined, so the store ids of the roots must be non-zero.
int64_t PredefinedRoot(HKEY key) {
  if (key == HKEY_CLASSES_ROOT) return kRootClasses;
  if (key == HKEY_CURRENT_USER) return kRootCurrentUser;
  if (key == HKEY_LOCAL_MACHINE) return kRootLocalMachine;
  if (key == HKEY_USERS) return kRootUsers;
  if (key == HKEY_CURRENT_CONFIG) return kRootCurrentConfig;
  return 0;
}

// HKEY_CURRENT_USER is always writable, the other four roots only while g_machineWrites is set.
// The flag is read on each call, so clearing it also stops writes through handles opened while it
// was set.
bool RootWritable(int64_t root) {
  return root == kRootCurrentUser || g_machineWrites;
}

// Rights that need a writable root, 0x10026 together. READ_CONTROL is left out because KEY_READ
// and KEY_WRITE both contain it: KEY_READ (0x20019) shares no bit with this mask, while KEY_WRITE
// (0x20006) leaves 0x6 and is refused under a read-only root.
constexpr REGSAM kWriteRights = KEY_SET_VALUE | KEY_CREATE_SUB_KEY | KEY_CREATE_LINK | DELETE;

// KEY_READ | KEY_WOW64_64KEY, 0x20119, becomes 0x20019. The maximum-allowed bit is swapped for
// KEY_ALL_ACCESS because the later checks compare concrete rights bit by bit.
REGSAM Normalise(REGSAM sam) {
  sam &= ~(REGSAM)KEY_WOW64_RES;  // one view only
  if (sam & kMaximumAllowed) sam = (sam & ~kMaximumAllowed) | KEY_ALL_ACCESS;
  return sam;
}

// Resolves a handle; the store mutex is held by the caller.
LSTATUS Resolve(HKEY key, Target& out) {
  if (!key) return ERROR_INVALID_HANDLE;
  int64_t root = PredefinedRoot(key);
  if (root) {
    out.id = root;
    out.root = root;
    // Predefined keys have no KeyHandle to store rights in, so these are worked out again on each
    // call.
    out.access = RootWritable(root) ? KEY_ALL_ACCESS : KEY_READ;
    return ERROR_SUCCESS;
  }
  auto* handle = reinterpret_cast<KeyHandle*>(key);
  // The set is searched first; the short circuit keeps an unknown or closed pointer from being
  // dereferenced for its magic.
  if (!g_handles.count(handle) || handle->magic != kHandleMagic) return ERROR_INVALID_HANDLE;
  RegistryStore& store = RegistryStore::Instance();
  // A handle can outlive its key, for example after a delete through another handle. That is
  // reported apart from a bad handle, and the handle still has to be closed.
  if (handle->generation != store.Generation() || !store.KeyExists(handle->id)) return ERROR_KEY_DELETED;
  out.id = handle->id;
  out.root = handle->root;
  out.access = handle->access;
  return ERROR_SUCCESS;
}

// Resolves a handle that must carry `need`; writes also need a writable root.
LSTATUS ResolveFor(HKEY key, REGSAM need, Target& out) {
  LSTATUS status = Resolve(key, out);
  if (status != ERROR_SUCCESS) return status;
  if ((out.access & need) != need) return ERROR_ACCESS_DENIED;
  // The rights in the handle date from when it was opened, so the root is tested again in case the
  // machine-write flag has changed since.
  if ((need & KEY_SET_VALUE) && !RootWritable(out.root)) return ERROR_ACCESS_DENIED;
  return ERROR_SUCCESS;
}

// Counts 16-bit units by hand, since wcslen takes wchar_t text. Null counts as empty, and the
// terminator is not included.
size_t Length(LPCWSTR text) {
  size_t n = 0;
  if (text)
    while (text[n]) ++n;
  return n;
}

// Splits a sub-key path at backslashes; a trailing one is allowed, a leading or doubled one is not.
LSTATUS SplitPath(LPCWSTR path, std::vector<std::u16string_view>& parts) {
  // The parts are views into the caller's string and are valid only as long as it is. A null or
  // empty path gives no parts, which stands for the key itself.
  std::u16string_view rest(path ? path : u"", Length(path));
  // Tested before the trimming: a lone backslash would otherwise shrink to an empty path and name
  // the key itself.
  if (!rest.empty() && rest.front() == u'\\') return ERROR_BAD_PATHNAME;
  while (!rest.empty() && rest.back() == u'\\') rest.remove_suffix(1);
  // "A\B\" has lost its tail by now and gives "A" and "B". "A\\B" gives "A" and then an empty
  // part, which is refused.
  while (!rest.empty()) {
    size_t cut = rest.find(u'\\');
    std::u16string_view part = rest.substr(0, cut);
    if (part.empty()) return ERROR_BAD_PATHNAME;
    if (part.size() > 255) return ERROR_INVALID_PARAMETER;
    parts.push_back(part);
    rest = cut == std::u16string_view::npos ? std::u16string_view() : rest.substr(cut + 1);
  }
  return ERROR_SUCCESS;
}

// Needs the store mutex held, as it changes g_handles. The caller of the API owns the result until
// RegCloseKey. Rights come from `access`; target.access is not read, so callers leave it 0.
LSTATUS NewHandle(const Target& target, REGSAM access, PHKEY result) {
  auto* handle = new KeyHandle();
  handle->id = target.id;
  handle->root = target.root;
  handle->access = access;
  handle->generation = RegistryStore::Instance().Generation();
  g_handles.insert(handle);
  *result = reinterpret_cast<HKEY>(handle);
  return ERROR_SUCCESS;
}

// Holds the store for one call and makes sure it is open.
class Call {
 public:
  // m_lock is initialised before the body runs, so Ensure already works under the mutex, which
  // stays held until the Call goes out of scope. The mutex is not recursive: code holding a Call
  // must not enter another function that makes one, which is why the thin wrappers below forward
  // without their own.
  Call() : m_lock(RegistryStore::Instance().Mutex()) { m_ok = RegistryStore::Instance().Ensure(); }
  bool ok() const { return m_ok; }
  RegistryStore& store() { return RegistryStore::Instance(); }

 private:
  std::lock_guard<std::mutex> m_lock;
  bool m_ok;
};

// One write transaction; rolled back unless committed.
class Write {
 public:
  // The result of Begin is kept for the caller to test before using the store. Declare a Write
  // after the Call: it is then destroyed first, and a rollback still runs under the mutex.
  explicit Write(RegistryStore& store) : m_store(store) { m_status = store.Begin(); }
  ~Write() {
    if (!m_done) m_store.Rollback();
  }
  LSTATUS status() const { return m_status; }
  LSTATUS Commit() {
    // From here on the destructor leaves the transaction alone, whatever the store's Commit
    // returns.
    m_done = true;
    return m_store.Commit();
  }

 private:
  RegistryStore& m_store;
  LSTATUS m_status;
  bool m_done = false;
};

// Narrow text of the ANSI code page (Windows-1252) to UTF-16.
std::u16string AnsiToWide(const char* text, size_t size) {
  static const char16_t k80[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                   0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                   0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                   0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
  std::u16string out;
  out.reserve(size);
  for (size_t i = 0; i < size; ++i) {
    // Without the unsigned type, a byte from 0x80 up could turn negative and miss the table. Byte
    // 0x85 takes entry 5, 0x2026; bytes outside 0x80 to 0x9F keep their number, so 0xE9 becomes
    // 0x00E9. One byte gives one unit, so embedded zeros survive.
    unsigned char c = (unsigned char)text[i];
    out += (c >= 0x80 && c < 0xA0) ? k80[c - 0x80] : char16_t(c);
  }
  return out;
}

// The size rules shared by RegQueryValueExW and RegEnumValueW, in bytes. Null data only asks for
// the size. A short buffer gets no data but learns the size: a 10-byte value with *size at 4 sets
// it to 10 and returns ERROR_MORE_DATA. The type is written in each of these cases.
LSTATUS CopyData(const ValueRecord& value, LPDWORD type, LPBYTE data, LPDWORD size) {
  if (type) *type = value.type;
  if (data && !size) return ERROR_INVALID_PARAMETER;
  if (!size) return ERROR_SUCCESS;
  DWORD needed = (DWORD)value.data.size();
  if (!data) {
    *size = needed;
    return ERROR_SUCCESS;
  }
  if (*size < needed) {
    *size = needed;
    return ERROR_MORE_DATA;
  }
  // An empty value may have a null data pointer, which memcpy must not be given even for zero
  // bytes.
  if (needed) memcpy(data, value.data.data(), needed);
  *size = needed;
  return ERROR_SUCCESS;
}

}  // namespace

const char* OrvaneRegistryPath() {
  Call call;
  // Static so that the text outlives the call. The next call assigns it again, so copy the text if
  // it is needed for longer.
  static std::string path;
  path = call.store().Path();
  return path.c_str();
}

void OrvaneRegistryAllowMachineWrites(bool allow) {
  // Taken for its mutex, under which the other calls read the flag.
  Call call;
  g_machineWrites = allow;
}

LSTATUS WINAPI RegCreateKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD, LPWSTR, DWORD, REGSAM samDesired,
                               const struct _SECURITY_ATTRIBUTES*, PHKEY phkResult, LPDWORD lpdwDisposition) {
  // The result is cleared right after this test, so a call that fails later leaves a null handle.
  if (!phkResult) return ERROR_INVALID_PARAMETER;
  *phkResult = nullptr;
  Call call;
  if (!call.ok()) return ERROR_CANTOPEN;
  Target target;
  LSTATUS status = Resolve(hKey, target);
  if (status != ERROR_SUCCESS) return status;
  std::vector<std::u16string_view> parts;
  if ((status = SplitPath(lpSubKey, parts)) != ERROR_SUCCESS) return status;
  REGSAM access = Normalise(samDesired);
  RegistryStore& store = call.store();

  // Open what exists without taking the write lock; create the rest in one transaction.
  size_t found = 0;
  int64_t id = target.id;
  // For "A\B\C" with only A present, the walk stops with `found` at 1. An empty path skips it and
  // leaves `id` at hKey's own key.
  for (; found < parts.size(); ++found) {
    int64_t child = 0;
    status = store.FindChild(id, parts[found], child);
    if (status == ERROR_FILE_NOT_FOUND) break;
    if (status != ERROR_SUCCESS) return status;
    id = child;
  }
  bool writable = RootWritable(target.root);
  // Tested before the creation below, so a refused request leaves no new key behind.
  if ((access & kWriteRights) && !writable) return ERROR_ACCESS_DENIED;
  DWORD disposition = REG_OPENED_EXISTING_KEY;
  if (found < parts.size()) {
    // Opening an existing key needs no particular right on hKey; adding one needs
    // KEY_CREATE_SUB_KEY there as well as a writable root.
    if (!writable || !(target.access & KEY_CREATE_SUB_KEY)) return ERROR_ACCESS_DENIED;
    Write write(store);
    if (write.status() != ERROR_SUCCESS) return write.status();
    // Another process may have created part of the path meanwhile.
    id = target.id;
    // Starts again from hKey instead of from `found`. In the example A is found, then B and C are
    // created. If the whole path has appeared meanwhile, nothing is created and the disposition
    // stays REG_OPENED_EXISTING_KEY. A return from inside the loop rolls back the parts already
    // added.
    for (size_t i = 0; i < parts.size(); ++i) {
      int64_t child = 0;
      status = store.FindChild(id, parts[i], child);
      if (status == ERROR_FILE_NOT_FOUND) {
        status = store.CreateChild(id, parts[i], child);
        disposition = REG_CREATED_NEW_KEY;
      }
      if (status != ERROR_SUCCESS) return status;
      id = child;
    }
    // Committed before NewHandle, so that no handle refers to a key that was not stored.
    if ((status = write.Commit()) != ERROR_SUCCESS) return status;
  }
  if (lpdwDisposition) *lpdwDisposition = disposition;
  Target opened{id, target.root, 0};
  return NewHandle(opened, access, phkResult);
}

LSTATUS WINAPI RegCreateKeyW(HKEY hKey, LPCWSTR lpSubKey, PHKEY phkResult) {
  // Asks for full rights, so under a read-only root it returns ERROR_ACCESS_DENIED even when the
  // key exists.
  return RegCreateKeyExW(hKey, lpSubKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, phkResult, nullptr);
}

LSTATUS WINAPI RegOpenKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD, REGSAM samDesired, PHKEY phkResult) {
  if (!phkResult) return ERROR_INVALID_PARAMETER;
  *phkResult = nullptr;
  Call call;
  if (!call.ok()) return ERROR_CANTOPEN;
  Target target;
  LSTATUS status = Resolve(hKey, target);
  if (status != ERROR_SUCCESS) return status;
  std::vector<std::u16string_view> parts;
  if ((status = SplitPath(lpSubKey, parts)) != ERROR_SUCCESS) return status;
  int64_t id = target.id;
  // With no parts the result is a second handle to the same key, with its own rights and its own
  // RegCloseKey.
  for (auto part : parts) {
    int64_t child = 0;
    if ((status = call.store().FindChild(id, part, child)) != ERROR_SUCCESS) return status;
    id = child;
  }
  REGSAM access = Normalise(samDesired);
  // Comes after the walk, so a missing key reports the lookup's error even where write rights
  // would be refused.
  if ((access & kWriteRights) && !RootWritable(target.root)) return ERROR_ACCESS_DENIED;
  Target opened{id, target.root, 0};
  return NewHandle(opened, access, phkResult);
}

LSTATUS WINAPI RegCloseKey(HKEY hKey) {
  // Predefined keys have no KeyHandle to free, so closing one does nothing.
  if (PredefinedRoot(hKey)) return ERROR_SUCCESS;
  // Takes the mutex directly instead of through a Call, so a handle can be closed even when the
  // database cannot be opened.
  std::lock_guard<std::mutex> lock(RegistryStore::Instance().Mutex());
  auto* handle = reinterpret_cast<KeyHandle*>(hKey);
  // The erase is both test and removal: a pointer not in the set is refused before anything is
  // read or freed through it.
  if (!hKey || !g_handles.erase(handle)) return ERROR_INVALID_HANDLE;
  handle->magic = 0;
  delete handle;
  return ERROR_SUCCESS;
}

LSTATUS WINAPI RegFlushKey(HKEY hKey) {
  Call call;
  Target target;
  return Resolve(hKey, target);  // every write is already durable when it returns
}

LSTATUS WINAPI RegQueryValueExW(HKEY hKey, LPCWSTR lpValueName, LPDWORD, LPDWORD lpType, LPBYTE lpData,
                                LPDWORD lpcbData) {
  if (lpData && !lpcbData) return ERROR_INVALID_PARAMETER;
  Call call;
  if (!call.ok()) return ERROR_CANTREAD;
  Target target;
  LSTATUS status = ResolveFor(hKey, KEY_QUERY_VALUE, target);
  if (status != ERROR_SUCCESS) return status;
  ValueRecord value;
  // A null and an empty name select the same value, the key's unnamed default. The usual pattern
  // is one call with null data for the size and a second for the bytes; if the value grows in
  // between, CopyData returns ERROR_MORE_DATA with the new size.
  status = call.store().GetValue(target.id, std::u16string_view(lpValueName ? lpValueName : u"", Length(lpValueName)),
                                 value);
  if (status != ERROR_SUCCESS) return status;
  return CopyData(value, lpType, lpData, lpcbData);
}

static LSTATUS SetValue(HKEY hKey, std::u16string_view name, DWORD type, const BYTE* data, DWORD size) {
  // Null data with size 0 passes and sets an empty value.
  if (!data && size) return ERROR_NOACCESS;
  if (name.size() > 16383) return ERROR_INVALID_PARAMETER;
  Call call;
  if (!call.ok()) return ERROR_CANTWRITE;
  Target target;
  LSTATUS status = ResolveFor(hKey, KEY_SET_VALUE, target);
  if (status != ERROR_SUCCESS) return status;
  // From here each early return undoes the change through Write's destructor; only the Commit at
  // the end keeps it.
  Write write(call.store());
  if (write.status() != ERROR_SUCCESS) return write.status();
  if ((status = call.store().SetValue(target.id, name, type, data, size)) != ERROR_SUCCESS) return status;
  return write.Commit();
}

LSTATUS WINAPI RegSetValueExW(HKEY hKey, LPCWSTR lpValueName, DWORD, DWORD dwType, const BYTE* lpData,
                              DWORD cbData) {
  return SetValue(hKey, std::u16string_view(lpValueName ? lpValueName : u"", Length(lpValueName)), dwType, lpData,
                  cbData);
}

LSTATUS WINAPI RegSetValueExA(HKEY hKey, LPCSTR lpValueName, DWORD, DWORD dwType, const BYTE* lpData,
                              DWORD cbData) {
  // SetValue has the same test, but the conversion below would already have read through lpData by
  // then.
  if (!lpData && cbData) return ERROR_NOACCESS;
  std::u16string name = AnsiToWide(lpValueName ? lpValueName : "", lpValueName ? strlen(lpValueName) : 0);
  if (dwType == REG_SZ || dwType == REG_EXPAND_SZ || dwType == REG_MULTI_SZ) {
    // Every byte, terminators included, becomes one UTF-16 unit, as the wide functions expect.
    std::u16string wide = AnsiToWide((const char*)lpData, cbData);
    // "Hi" with its terminator, 3 bytes, goes on as 6. `wide` must stay alive until SetValue
    // returns, since only a pointer to its text is passed.
    return SetValue(hKey, name, dwType, (const BYTE*)wide.data(), (DWORD)(wide.size() * sizeof(char16_t)));
  }
  return SetValue(hKey, name, dwType, lpData, cbData);
}

LSTATUS WINAPI RegDeleteValueW(HKEY hKey, LPCWSTR lpValueName) {
  Call call;
  if (!call.ok()) return ERROR_CANTWRITE;
  Target target;
  LSTATUS status = ResolveFor(hKey, KEY_SET_VALUE, target);
  if (status != ERROR_SUCCESS) return status;
  Write write(call.store());
  if (write.status() != ERROR_SUCCESS) return write.status();
  status = call.store().DeleteValue(target.id,
                                    std::u16string_view(lpValueName ? lpValueName : u"", Length(lpValueName)));
  if (status != ERROR_SUCCESS) return status;
  return write.Commit();
}

static LSTATUS DeleteKey(HKEY hKey, LPCWSTR lpSubKey, bool tree) {
  Call call;
  if (!call.ok()) return ERROR_CANTWRITE;
  Target target;
  LSTATUS status = Resolve(hKey, target);
  if (status != ERROR_SUCCESS) return status;
  std::vector<std::u16string_view> parts;
  if ((status = SplitPath(lpSubKey, parts)) != ERROR_SUCCESS) return status;
  // A plain delete must name a sub-key, so hKey itself, which may be a root, cannot be removed
  // this way.
  if (!tree && parts.empty()) return ERROR_INVALID_PARAMETER;
  RegistryStore& store = call.store();
  // Opened before the path is walked, so the lookup, the test for children and the delete belong
  // to one transaction.
  Write write(store);
  if (write.status() != ERROR_SUCCESS) return write.status();
  int64_t id = target.id;
  for (auto part : parts) {
    int64_t child = 0;
    if ((status = store.FindChild(id, part, child)) != ERROR_SUCCESS) return status;
    id = child;
  }
  // Comes after the walk, so a path that does not exist reports that first, even under a read-only
  // root.
  if (!RootWritable(target.root)) return ERROR_ACCESS_DENIED;
  if (tree) {
    // An empty string counts like null here: the key stays and only its contents go. With a path,
    // the named key goes too.
    if (lpSubKey == nullptr || parts.empty()) {
      status = store.DeleteChildrenAndValues(id);  // empties the key itself
    } else {
      status = store.DeleteSubtree(id);
    }
  } else {
    int64_t children = 0;
    if ((status = store.ChildCount(id, children)) != ERROR_SUCCESS) return status;
    // Refused so that the children are not left without a parent; RegDeleteTreeW is the call that
    // removes them as well.
    if (children > 0) return ERROR_ACCESS_DENIED;
    status = store.DeleteKey(id);
  }
  if (status != ERROR_SUCCESS) return status;
  return write.Commit();
}

LSTATUS WINAPI RegDeleteKeyW(HKEY hKey, LPCWSTR lpSubKey) {
  return DeleteKey(hKey, lpSubKey, false);
}

LSTATUS WINAPI RegDeleteKeyExW(HKEY hKey, LPCWSTR lpSubKey, REGSAM, DWORD) {
  // The access argument could only choose a 32-bit or 64-bit view, and the store has a single one.
  return DeleteKey(hKey, lpSubKey, false);
}

LSTATUS WINAPI RegDeleteTreeW(HKEY hKey, LPCWSTR lpSubKey) {
  return DeleteKey(hKey, lpSubKey, true);
}

// Copies an enumerated name with its terminator; the count excludes it, as the Reg*Enum
// functions report.
static bool CopyEnumName(const std::u16string& name, LPWSTR out, LPDWORD cch) {
  // "Tools" has 5 units and needs *cch of at least 6; on success *cch becomes 5. Callers must
  // therefore set it back to the buffer size before the next call. When the buffer is too small,
  // *cch and the buffer stay as they were.
  if (name.size() + 1 > *cch) return false;
  memcpy(out, name.data(), name.size() * sizeof(char16_t));
  out[name.size()] = 0;
  *cch = (DWORD)name.size();
  return true;
}

LSTATUS WINAPI RegEnumKeyExW(HKEY hKey, DWORD dwIndex, LPWSTR lpName, LPDWORD lpcchName, LPDWORD, LPWSTR lpClass,
                             LPDWORD lpcchClass, PFILETIME lpftLastWriteTime) {
  if (!lpName || !lpcchName) return ERROR_INVALID_PARAMETER;
  Call call;
  if (!call.ok()) return ERROR_CANTREAD;
  Target target;
  LSTATUS status = ResolveFor(hKey, KEY_ENUMERATE_SUB_KEYS, target);
  if (status != ERROR_SUCCESS) return status;
  std::vector<KeyInfo> children;
  // The list is read anew for each index, so nothing is remembered between calls. Deleting a
  // sub-key moves the later ones down by one: a loop that deletes as it goes should stay at index
  // 0 or count downwards.
  if ((status = call.store().ListChildren(target.id, children)) != ERROR_SUCCESS) return status;
  if (dwIndex >= children.size()) return ERROR_NO_MORE_ITEMS;
  const KeyInfo& child = children[dwIndex];
  // The needed length is not reported here; RegQueryInfoKeyW gives the longest name, to which the
  // caller adds one for the terminator.
  if (!CopyEnumName(child.name, lpName, lpcchName)) return ERROR_MORE_DATA;
  // Classes are not kept by RegCreateKeyExW, so each key reports an empty one.
  if (lpClass && lpcchClass && *lpcchClass) lpClass[0] = 0;
  if (lpcchClass) *lpcchClass = 0;
  if (lpftLastWriteTime) {
    // FILETIME holds the 64-bit time as two halves: 0x01D0000012345678 gives low 0x12345678 and
    // high 0x01D00000.
    lpftLastWriteTime->dwLowDateTime = (DWORD)(child.mtime & 0xFFFFFFFF);
    lpftLastWriteTime->dwHighDateTime = (DWORD)(child.mtime >> 32);
  }
  return ERROR_SUCCESS;
}

LSTATUS WINAPI RegEnumValueW(HKEY hKey, DWORD dwIndex, LPWSTR lpValueName, LPDWORD lpcchValueName, LPDWORD,
                             LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData) {
  if (!lpValueName || !lpcchValueName) return ERROR_INVALID_PARAMETER;
  if (lpData && !lpcbData) return ERROR_INVALID_PARAMETER;
  Call call;
  if (!call.ok()) return ERROR_CANTREAD;
  Target target;
  LSTATUS status = ResolveFor(hKey, KEY_QUERY_VALUE, target);
  if (status != ERROR_SUCCESS) return status;
  std::vector<ValueRecord> values;
  if ((status = call.store().ListValues(target.id, values)) != ERROR_SUCCESS) return status;
  if (dwIndex >= values.size()) return ERROR_NO_MORE_ITEMS;
  const ValueRecord& value = values[dwIndex];
  // The name is copied before the data, so ERROR_MORE_DATA has two meanings. If the name did not
  // fit, lpcbData is untouched; if the data did not fit, the name is already written and lpcbData
  // holds the size needed.
  if (!CopyEnumName(value.name, lpValueName, lpcchValueName)) return ERROR_MORE_DATA;
  return CopyData(value, lpType, lpData, lpcbData);
}

LSTATUS WINAPI RegQueryInfoKeyW(HKEY hKey, LPWSTR lpClass, LPDWORD lpcchClass, LPDWORD, LPDWORD lpcSubKeys,
                                LPDWORD lpcbMaxSubKeyLen, LPDWORD lpcbMaxClassLen, LPDWORD lpcValues,
                                LPDWORD lpcbMaxValueNameLen, LPDWORD lpcbMaxValueLen,
                                LPDWORD lpcbSecurityDescriptor, PFILETIME lpftLastWriteTime) {
  Call call;
  if (!call.ok()) return ERROR_CANTREAD;
  Target target;
  LSTATUS status = ResolveFor(hKey, KEY_QUERY_VALUE, target);
  if (status != ERROR_SUCCESS) return status;
  std::vector<KeyInfo> children;
  std::vector<ValueRecord> values;
  int64_t mtime = 0;
  // All three reads finish before any output is written, so a failing call leaves the caller's
  // variables unchanged. They share one Call, so no other thread can change the key between them.
  if ((status = call.store().ListChildren(target.id, children)) != ERROR_SUCCESS) return status;
  if ((status = call.store().ListValues(target.id, values)) != ERROR_SUCCESS) return status;
  if ((status = call.store().GetMTime(target.id, mtime)) != ERROR_SUCCESS) return status;
  // Names are measured in 16-bit units without the terminator, data in bytes. Sub-keys "Ab" and
  // "Tools" give 5, so an enumeration buffer needs 6 units. With no entries the maxima stay 0.
  size_t maxKey = 0, maxName = 0, maxData = 0;
  for (const auto& child : children) maxKey = std::max(maxKey, child.name.size());
  for (const auto& value : values) {
    maxName = std::max(maxName, value.name.size());
    maxData = std::max(maxData, value.data.size());
  }
  if (lpClass && lpcchClass && *lpcchClass) lpClass[0] = 0;
  if (lpcchClass) *lpcchClass = 0;
  if (lpcSubKeys) *lpcSubKeys = (DWORD)children.size();
  if (lpcbMaxSubKeyLen) *lpcbMaxSubKeyLen = (DWORD)maxKey;
  if (lpcbMaxClassLen) *lpcbMaxClassLen = 0;
  if (lpcValues) *lpcValues = (DWORD)values.size();
  if (lpcbMaxValueNameLen) *lpcbMaxValueNameLen = (DWORD)maxName;
  if (lpcbMaxValueLen) *lpcbMaxValueLen = (DWORD)maxData;
  if (lpcbSecurityDescriptor) *lpcbSecurityDescriptor = 0;
  if (lpftLastWriteTime) {
    lpftLastWriteTime->dwLowDateTime = (DWORD)(mtime & 0xFFFFFFFF);
    lpftLastWriteTime->dwHighDateTime = (DWORD)(mtime >> 32);
  }
  return ERROR_SUCCESS;
}
