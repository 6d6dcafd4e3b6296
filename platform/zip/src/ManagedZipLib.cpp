// The zip component on libzip. Archive layout: the project file and each media file at the top
// level under their bare names (the zipped project refers to its media by bare name). The
// callbacks run on the calling thread: the save-project callback right after packing, the
// import-finished callback when unpacking ends.
#include "ManagedZipLib.h"

#include <fcntl.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "Utf.h"
#include "WinReg.h"

const CLSID CLSID_ManagedZipLib{0x4d2b7e90, 0x1f3c, 0x4a85, {0xb6, 0x0e, 0x7a, 0x21, 0xc9, 0x54, 0x3d, 0x18}};

namespace {

enum : DISPID { kDispRegister = 1, kDispOnCompress = 2, kDispOnUncompress = 3 };

std::string Narrow(const std::u16string& text) { return Utf16ToUtf8(text); }

std::string BareName(const std::string& path) {
  size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool SameNameIgnoringCase(const OLECHAR* a, const char16_t* b) {
  for (; *a && *b; ++a, ++b) {
    char16_t x = *a, y = *b;
    if (x >= u'A' && x <= u'Z') x = char16_t(x - u'A' + u'a');
    if (y >= u'A' && y <= u'Z') y = char16_t(y - u'A' + u'a');
    if (x != y) return false;
  }
  return *a == 0 && *b == 0;
}

// The strings of a one-dimensional VT_BSTR array argument.
bool StringsOf(const VARIANT& argument, std::vector<std::u16string>& out) {
  if (argument.vt != (VT_ARRAY | VT_BSTR) || !argument.parray) return false;
  SAFEARRAY* array = argument.parray;
  VARTYPE vt = VT_EMPTY;
  LONG low = 0, high = -1;
  if (SafeArrayGetDim(array) != 1 || FAILED(SafeArrayGetVartype(array, &vt)) || vt != VT_BSTR ||
      FAILED(SafeArrayGetLBound(array, 1, &low)) || FAILED(SafeArrayGetUBound(array, 1, &high)))
    return false;
  for (LONG i = low; i <= high; ++i) {
    BSTR text = nullptr;
    if (FAILED(SafeArrayGetElement(array, &i, &text))) return false;
    out.emplace_back(text ? std::u16string(text, SysStringLen(text)) : std::u16string());
    SysFreeString(text);
  }
  return true;
}

bool AddFile(zip_t* archive, const std::string& path, std::set<std::string>& names) {
  std::string name = BareName(path);
  // Two media of one name cannot both lie at the top level: the first one stays.
  if (name.empty() || !names.insert(name).second) return true;
  zip_source_t* source = zip_source_file(archive, path.c_str(), 0, -1);
  if (!source) return false;
  if (zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8) < 0) {
    zip_source_free(source);
    return false;
  }
  return true;
}

// The largest expanded size of one entry an import accepts: the DWORD "MaxEntrySizeMB" of
// HKCU\Software\Qel Systems\ManagedZipLib, 65536 (64 GB) when absent or 0.
uint64_t MaxEntryBytes() {
  DWORD megabytes = 0, size = sizeof megabytes, type = 0;
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Qel Systems\\ManagedZipLib", 0, KEY_READ, &key) == ERROR_SUCCESS) {
    if (RegQueryValueExW(key, u"MaxEntrySizeMB", nullptr, &type, reinterpret_cast<BYTE*>(&megabytes), &size) !=
            ERROR_SUCCESS ||
        type != REG_DWORD)
      megabytes = 0;
    RegCloseKey(key);
  }
  return uint64_t(megabytes ? megabytes : 65536) << 20;
}

// Writes one entry below the destination, at most `limit` bytes of it (its declared size: data
// that expands beyond it is damage); false on any read or write failure.
bool ExtractEntry(zip_t* archive, zip_uint64_t index, const std::filesystem::path& target, uint64_t limit) {
  std::error_code error;
  std::filesystem::create_directories(target.parent_path(), error);
  if (error) return false;
  zip_file_t* entry = zip_fopen_index(archive, index, 0);
  if (!entry) return false;
  int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  bool ok = fd >= 0;
  char buffer[65536];
  uint64_t total = 0;
  while (ok) {
    zip_int64_t n = zip_fread(entry, buffer, sizeof buffer);
    if (n < 0) ok = false;
    if (n <= 0) break;
    total += uint64_t(n);
    if (total > limit) ok = false;
    for (zip_int64_t done = 0; ok && done < n;) {
      ssize_t written = ::write(fd, buffer + done, size_t(n - done));
      if (written <= 0) ok = false;
      else done += written;
    }
  }
  if (fd >= 0 && ::close(fd) != 0) ok = false;
  zip_fclose(entry);
  return ok;
}

class CManagedZipLib final : public OrvaneComObject<IDispatch> {
 public:
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* pctinfo) override {
    if (!pctinfo) return E_POINTER;
    *pctinfo = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo** ppTInfo) override {
    if (ppTInfo) *ppTInfo = nullptr;
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override {
    if (!names || !ids || count == 0) return E_INVALIDARG;
    static const struct {
      const char16_t* name;
      DISPID id;
    } methods[] = {{u"Register", kDispRegister}, {u"OnCompress", kDispOnCompress}, {u"OnUncompress", kDispOnUncompress}};
    HRESULT result = S_OK;
    for (UINT i = 0; i < count; ++i) {
      ids[i] = DISPID_UNKNOWN;
      if (i == 0 && names[0])
        for (const auto& method : methods)
          if (SameNameIgnoringCase(names[0], method.name)) ids[0] = method.id;
      if (ids[i] == DISPID_UNKNOWN) result = DISP_E_UNKNOWNNAME;  // the methods have no named arguments
    }
    return result;
  }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID riid, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                                   EXCEPINFO*, UINT* argErr) override {
    if (riid != IID_NULL) return DISP_E_UNKNOWNNAME;
    if (id != kDispRegister && id != kDispOnCompress && id != kDispOnUncompress) return DISP_E_MEMBERNOTFOUND;
    if (!(flags & DISPATCH_METHOD)) return DISP_E_MEMBERNOTFOUND;
    if (!params || params->cArgs != 1 || !params->rgvarg) return DISP_E_BADPARAMCOUNT;
    if (params->cNamedArgs) return DISP_E_NONAMEDARGS;
    if (result) VariantInit(result);
    HRESULT hr = id == kDispRegister     ? Register(params->rgvarg[0])
                 : id == kDispOnCompress ? OnCompress(params->rgvarg[0])
                                         : OnUncompress(params->rgvarg[0]);
    if (hr == DISP_E_TYPEMISMATCH && argErr) *argErr = 0;
    return hr;
  }

 private:
  // [save callback, import callback, ignored, 3, 4, ..., 9] as VT_I8, lower bound 0.
  HRESULT Register(const VARIANT& argument) {
    if (!(argument.vt & VT_ARRAY) || (argument.vt & ~VT_TYPEMASK & ~VT_ARRAY) || !argument.parray)
      return DISP_E_TYPEMISMATCH;
    SAFEARRAY* array = argument.parray;
    VARTYPE vt = VT_EMPTY;
    LONG low = -1, high = -1;
    if (SafeArrayGetDim(array) != 1 || FAILED(SafeArrayGetVartype(array, &vt)) || vt != VT_I8 ||
        FAILED(SafeArrayGetLBound(array, 1, &low)) || FAILED(SafeArrayGetUBound(array, 1, &high)) || low != 0 ||
        high != 9)
      return DISP_E_TYPEMISMATCH;
    LONGLONG values[10] = {};
    for (LONG i = 0; i < 10; ++i)
      if (FAILED(SafeArrayGetElement(array, &i, &values[i]))) return E_INVALIDARG;
    for (LONG i = 3; i < 10; ++i)
      if (values[i] != i) return E_INVALIDARG;
    if (!values[0] || !values[1]) return E_INVALIDARG;
    m_save = reinterpret_cast<ZIP_SAVE_PROJECT_CALLBACK>(static_cast<intptr_t>(values[0]));
    m_finished = reinterpret_cast<ZIP_IMPORT_FINISHED_CALLBACK>(static_cast<intptr_t>(values[1]));
    return S_OK;
  }

  // [archive, project, media...]
  HRESULT OnCompress(const VARIANT& argument) {
    std::vector<std::u16string> paths;
    if (!StringsOf(argument, paths) || paths.size() < 2) return DISP_E_TYPEMISMATCH;
    if (!m_save) return E_UNEXPECTED;
    HRESULT hr = Compress(paths);
    m_save();
    return hr;
  }

  HRESULT Compress(const std::vector<std::u16string>& paths) {
    std::string archivePath = Narrow(paths[0]);
    int error = 0;
    zip_t* archive = zip_open(archivePath.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!archive) return E_FAIL;
    std::set<std::string> names;
    bool ok = true;
    for (size_t i = 1; ok && i < paths.size(); ++i) {
      std::string path = Narrow(paths[i]);
      // The project must be there; a media file that went away meanwhile is left out.
      if (i > 1 && !std::filesystem::is_regular_file(path)) continue;
      ok = AddFile(archive, path, names);
    }
    // libzip writes a temporary file and renames it, so a failure leaves an older archive as it was.
    if (!ok) {
      zip_discard(archive);
      return E_FAIL;
    }
    if (zip_close(archive) != 0) {
      zip_discard(archive);
      return E_FAIL;
    }
    return S_OK;
  }

  // [archive, destination]
  HRESULT OnUncompress(const VARIANT& argument) {
    std::vector<std::u16string> paths;
    if (!StringsOf(argument, paths) || paths.size() != 2) return DISP_E_TYPEMISMATCH;
    if (!m_finished) return E_UNEXPECTED;
    std::string project;
    HRESULT hr = Uncompress(Narrow(paths[0]), Narrow(paths[1]), project);
    m_finished(project.c_str(), SUCCEEDED(hr) ? 1 : 0);
    return hr;
  }

  // Unpacks everything or nothing of an archive whose entries all stay inside the destination,
  // expand to at most the largest entry size each and fit the free space together: into a
  // folder of its own inside the destination first, moved into place once complete. `project`
  // receives the unpacked project file nearest the top.
  HRESULT Uncompress(const std::string& archivePath, const std::string& destination, std::string& project) {
    if (!std::filesystem::is_directory(destination)) return E_INVALIDARG;
    int error = 0;
    zip_t* archive = zip_open(archivePath.c_str(), ZIP_RDONLY, &error);
    if (!archive) return E_FAIL;
    zip_int64_t count = zip_get_num_entries(archive, 0);
    std::vector<std::string> names;
    std::vector<uint64_t> sizes;
    const uint64_t largest = MaxEntryBytes();
    uint64_t total = 0;
    bool ok = count >= 0;
    for (zip_int64_t i = 0; ok && i < count; ++i) {
      zip_stat_t stat;
      const char* name = zip_get_name(archive, zip_uint64_t(i), 0);
      ok = name && ZipEntryNameIsContained(name) && zip_stat_index(archive, zip_uint64_t(i), 0, &stat) == 0 &&
           (stat.valid & ZIP_STAT_SIZE) && stat.size <= largest;
      if (!ok) break;
      names.emplace_back(name);
      sizes.push_back(stat.size);
      total += stat.size;
    }
    const std::filesystem::path root(destination);
    std::error_code spaceError;
    const std::filesystem::space_info space = std::filesystem::space(root, spaceError);
    ok = ok && !spaceError && total <= space.available;
    std::string staging = (root / ".orvane-import-XXXXXX").string();
    if (ok && !::mkdtemp(staging.data())) ok = false;
    const std::filesystem::path temporary = ok ? std::filesystem::path(staging) : std::filesystem::path();
    size_t projectDepth = SIZE_MAX;
    std::string relativeProject;
    for (size_t i = 0; ok && i < names.size(); ++i) {
      std::string relative = names[i];
      for (char& c : relative)
        if (c == '\\') c = '/';
      std::filesystem::path target = temporary / relative;
      if (!relative.empty() && relative.back() == '/') {
        std::error_code made;
        std::filesystem::create_directories(target, made);
        ok = !made;
        continue;
      }
      ok = ExtractEntry(archive, zip_uint64_t(i), target, sizes[i]);
      std::string lower = relative;
      for (char& c : lower) c = char(tolower((unsigned char)c));
      size_t depth = size_t(std::count(relative.begin(), relative.end(), '/'));
      if (ok && lower.size() > 6 && lower.compare(lower.size() - 6, 6, ".mtxpx") == 0 && depth < projectDepth) {
        projectDepth = depth;
        relativeProject = relative;
      }
    }
    zip_discard(archive);
    ok = ok && !relativeProject.empty() && MoveIntoPlace(temporary, root);
    if (!temporary.empty()) {
      std::error_code ignored;
      std::filesystem::remove_all(temporary, ignored);
    }
    if (!ok) return E_FAIL;
    project = (root / relativeProject).string();
    return S_OK;
  }

  // Moves the unpacked files from the staging folder to their places below the destination
  // (the same file system: each is a rename), replacing files of the same names.
  static bool MoveIntoPlace(const std::filesystem::path& from, const std::filesystem::path& to) {
    std::error_code error;
    for (auto it = std::filesystem::recursive_directory_iterator(from, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
      const std::filesystem::path target = to / std::filesystem::relative(it->path(), from, error);
      if (error) return false;
      if (it->is_directory(error)) {
        std::filesystem::create_directories(target, error);
      } else if (!error) {
        std::filesystem::rename(it->path(), target, error);
      }
      if (error) return false;
    }
    return !error;
  }

  ~CManagedZipLib() override = default;

  ZIP_SAVE_PROJECT_CALLBACK m_save = nullptr;
  ZIP_IMPORT_FINISHED_CALLBACK m_finished = nullptr;
  friend HRESULT CreateManagedZipLib(REFIID riid, void** ppv);
};

HRESULT CreateManagedZipLib(REFIID riid, void** ppv) {
  auto* object = new CManagedZipLib();
  HRESULT hr = object->QueryInterface(riid, ppv);
  object->Release();
  return hr;
}

const bool g_registered = [] {
  ComRegisterInProcClass(CLSID_ManagedZipLib, CreateManagedZipLib);
  ComRegisterProgID(MANAGED_ZIP_PROGID, CLSID_ManagedZipLib);
  return true;
}();

}  // namespace

bool ZipEntryNameIsContained(const char* name) {
  if (!name || !*name) return false;
  std::string text(name);
  if (text[0] == '/' || text[0] == '\\') return false;
  if (text.size() >= 2 && text[1] == ':') return false;  // a drive
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find_first_of("/\\", start);
    if (end == std::string::npos) end = text.size();
    if (text.compare(start, end - start, "..") == 0) return false;
    start = end + 1;
  }
  return true;
}
