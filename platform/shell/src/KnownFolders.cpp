/*
 * Maps the Windows folder identifiers, both GUIDs and CSIDL numbers, to XDG and home directories,
 * creates directory trees, and keeps the process's application ID. An identifier is first reduced
 * to one internal kind, for which Lookup finds a path and, on request, makes the directory before
 * handing the path back as UTF-16. Paths are worked out afresh on each call from the environment,
 * the user database and user-dirs.dirs, so nothing is cached. The application ID is the only state
 * kept between calls, and a mutex guards it.
 */
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <string>

#include "ShlObj.h"
#include "Utf.h"

// FromId compares these by value, so they have to stay equal to the identifiers callers know from
// Windows.
const KNOWNFOLDERID FOLDERID_Documents = {0xFDD39AD0, 0x238F, 0x46AF, {0xAD, 0xB4, 0x6C, 0x85, 0x48, 0x03, 0x69, 0xC7}};
const KNOWNFOLDERID FOLDERID_Desktop = {0xB4BFCC3A, 0xDB2C, 0x424C, {0xB0, 0x29, 0x7F, 0xE9, 0x9A, 0x87, 0xC6, 0x41}};
const KNOWNFOLDERID FOLDERID_Videos = {0x18989B1D, 0x99B5, 0x455B, {0x84, 0x1C, 0xAB, 0x7C, 0x74, 0xE4, 0xDD, 0xFC}};
const KNOWNFOLDERID FOLDERID_Pictures = {0x33E28130, 0x4E1E, 0x4676, {0x83, 0x5A, 0x98, 0x39, 0x5C, 0x3B, 0xC3, 0xBB}};
const KNOWNFOLDERID FOLDERID_Music = {0x4BD8D571, 0x6D19, 0x48D3, {0xBE, 0x97, 0x42, 0x22, 0x20, 0x08, 0x0E, 0x43}};
const KNOWNFOLDERID FOLDERID_LocalAppData = {0xF1B32785, 0x6FBA, 0x4FCF, {0x9D, 0x55, 0x7B, 0x8E, 0x7F, 0x15, 0x70, 0x91}};
const KNOWNFOLDERID FOLDERID_RoamingAppData = {0x3EB685DB, 0x65F9, 0x4CF6, {0xA0, 0x3A, 0xE3, 0xEF, 0x65, 0x72, 0x9F, 0x3D}};
const KNOWNFOLDERID FOLDERID_ProgramData = {0x62AB5D82, 0xFDC1, 0x4DC3, {0xA9, 0xDD, 0x07, 0x0D, 0x1D, 0x49, 0x5D, 0x97}};
const KNOWNFOLDERID FOLDERID_Profile = {0x5E6C858F, 0x0E22, 0x4760, {0x9A, 0xFE, 0xEA, 0x33, 0x17, 0xB6, 0x71, 0x73}};

namespace {

// The common ground of the two identifier schemes: FromId and FromCsidl lead here, and PathOf goes
// on from here. None stands for an identifier without a mapping, which Lookup refuses.
enum class Folder { None, Documents, Desktop, Videos, Pictures, Music, LocalData, Config, Profile };

// Takes HOME only if it is absolute, then the user database, then /tmp, so there is a result even
// without an environment or an account entry.
std::string Home() {
  const char* home = getenv("HOME");
  if (home && *home == '/') return home;
  struct passwd* pw = getpwuid(getuid());
  return pw && pw->pw_dir ? pw->pw_dir : "/tmp";
}

// The fallback is appended straight to the home directory, so it must begin with a slash, unlike
// the one UserFolder takes.
std::string FromEnvironment(const char* name, const char* fallback) {
  const char* value = getenv(name);
  if (value && *value == '/') return value;  // XDG: relative values are ignored
  return Home() + fallback;
}

// The XDG user folder: the variable, else the line of user-dirs.dirs, else ~/<default>.
std::string UserFolder(const char* variable, const char* fallback) {
  const char* value = getenv(variable);
  if (value && *value == '/') return value;
  std::ifstream dirs(FromEnvironment("XDG_CONFIG_HOME", "/.config") + "/user-dirs.dirs");
  // The "=" belongs to the prefix, so a longer variable name with the same beginning does not
  // match.
  std::string line, prefix = std::string(variable) + "=";
  while (std::getline(dirs, line)) {
    if (line.compare(0, prefix.size(), prefix) != 0) continue;
    std::string path = line.substr(prefix.size());
    if (path.size() >= 2 && path.front() == '"' && path.back() == '"') path = path.substr(1, path.size() - 2);
    // With home /home/u, the line value "$HOME/Music" in quotes loses them above and becomes
    // /home/u/Music here.
    if (path.compare(0, 5, "$HOME") == 0) path = Home() + path.substr(5);
    // A value of "$HOME/" is the XDG way to switch a folder off. It is passed over, so the default
    // name under home is used, unless a later line gives a path.
    if (!path.empty() && path[0] == '/' && path != Home() + "/") return path;
  }
  return Home() + "/" + fallback;
}

std::string PathOf(Folder folder) {
  switch (folder) {
    case Folder::Documents: return UserFolder("XDG_DOCUMENTS_DIR", "Documents");
    case Folder::Desktop: return UserFolder("XDG_DESKTOP_DIR", "Desktop");
    case Folder::Videos: return UserFolder("XDG_VIDEOS_DIR", "Videos");
    case Folder::Pictures: return UserFolder("XDG_PICTURES_DIR", "Pictures");
    case Folder::Music: return UserFolder("XDG_MUSIC_DIR", "Music");
    case Folder::LocalData: return FromEnvironment("XDG_DATA_HOME", "/.local/share");
    case Folder::Config: return FromEnvironment("XDG_CONFIG_HOME", "/.config");
    case Folder::Profile: return Home();
    default: return std::string();
  }
}

Folder FromId(REFKNOWNFOLDERID id) {
  if (id == FOLDERID_Documents) return Folder::Documents;
  if (id == FOLDERID_Desktop) return Folder::Desktop;
  if (id == FOLDERID_Videos) return Folder::Videos;
  if (id == FOLDERID_Pictures) return Folder::Pictures;
  if (id == FOLDERID_Music) return Folder::Music;
  // Program data has no shared place here: it resolves to the same per-user directory as the local
  // application data.
  if (id == FOLDERID_LocalAppData || id == FOLDERID_ProgramData) return Folder::LocalData;
  if (id == FOLDERID_RoamingAppData) return Folder::Config;
  if (id == FOLDERID_Profile) return Folder::Profile;
  return Folder::None;
}

Folder FromCsidl(int csidl) {
  // The flag bits are removed first, so a value combined with CSIDL_FLAG_CREATE still finds its
  // case.
  switch (csidl & ~CSIDL_FLAG_MASK) {
    case CSIDL_PERSONAL: return Folder::Documents;
    case CSIDL_DESKTOP:
    case CSIDL_DESKTOPDIRECTORY: return Folder::Desktop;
    case CSIDL_MYVIDEO: return Folder::Videos;
    case CSIDL_MYPICTURES: return Folder::Pictures;
    case CSIDL_MYMUSIC: return Folder::Music;
    case CSIDL_LOCAL_APPDATA:
    case CSIDL_COMMON_APPDATA: return Folder::LocalData;
    case CSIDL_APPDATA: return Folder::Config;
    case CSIDL_PROFILE: return Folder::Profile;
    default: return Folder::None;
  }
}

// Creates an absolute path one level at a time and returns a Win32 error code. An existing
// directory gives ERROR_ALREADY_EXISTS, which callers may treat as success. If a level fails, the
// parents already made stay in place.
int MakeTree(const std::string& path) {
  if (path.empty() || path[0] != '/') return ERROR_BAD_PATHNAME;
  struct stat st;
  if (stat(path.c_str(), &st) == 0) return S_ISDIR(st.st_mode) ? ERROR_ALREADY_EXISTS : ERROR_FILE_EXISTS;
  // Each slash, and the end of the string, closes one prefix: "/a/b" gives "/a" at 2 and "/a/b" at
  // 4. Starting at 1 skips the root.
  for (size_t i = 1; i <= path.size(); ++i) {
    if (i != path.size() && path[i] != '/') continue;
    std::string part = path.substr(0, i);
    // EEXIST is normal for parents and also covers another process making the directory first. The
    // stat below then makes sure the name is a directory and not a file.
    if (mkdir(part.c_str(), 0777) == 0 || errno == EEXIST) {
      if (stat(part.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return ERROR_PATH_NOT_FOUND;
      continue;
    }
    switch (errno) {
      case EACCES:
      case EPERM: return ERROR_ACCESS_DENIED;
      case EROFS: return ERROR_WRITE_PROTECT;
      case ENAMETOOLONG: return ERROR_FILENAME_EXCED_RANGE;
      case ENOSPC: return ERROR_DISK_FULL;
      default: return ERROR_PATH_NOT_FOUND;
    }
  }
  return ERROR_SUCCESS;
}

// Turns backslashes into slashes and drops trailing ones, so "\tmp\x\" becomes "/tmp/x". A lone
// "/" is kept, as the root would otherwise become empty.
std::string Native(LPCWSTR path) {
  std::u16string text;
  if (path)
    for (const WCHAR* p = path; *p; ++p) text += *p == u'\\' ? u'/' : *p;
  while (text.size() > 1 && text.back() == u'/') text.pop_back();
  return Utf16ToUtf8(text);
}

// Looks a folder up, creating it when asked; the path in UTF-16 or an HRESULT.
HRESULT Lookup(Folder folder, bool create, std::u16string& out) {
  if (folder == Folder::None) return E_INVALIDARG;
  std::string path = PathOf(folder);
  // Without the create flag the path is returned whether or not the directory exists.
  if (create) {
    int rc = MakeTree(path);
    if (rc != ERROR_SUCCESS && rc != ERROR_ALREADY_EXISTS) return HRESULT_FROM_WIN32(rc);
  }
  out = Utf8ToUtf16(path);
  return S_OK;
}

}  // namespace

HRESULT WINAPI SHGetKnownFolderPath(REFKNOWNFOLDERID rfid, DWORD dwFlags, HANDLE, PWSTR* ppszPath) {
  if (!ppszPath) return E_INVALIDARG;
  *ppszPath = nullptr;
  std::u16string path;
  HRESULT hr = Lookup(FromId(rfid), (dwFlags & KF_FLAG_CREATE) != 0, path);
  if (FAILED(hr)) return hr;
  auto* copy = static_cast<PWSTR>(malloc((path.size() + 1) * sizeof(WCHAR)));
  if (!copy) return E_OUTOFMEMORY;
  memcpy(copy, path.c_str(), (path.size() + 1) * sizeof(WCHAR));
  *ppszPath = copy;
  return S_OK;
}

HRESULT WINAPI SHGetFolderPathW(HWND, int csidl, HANDLE, DWORD, LPWSTR pszPath) {
  if (!pszPath) return E_INVALIDARG;
  pszPath[0] = 0;
  std::u16string path;
  HRESULT hr = Lookup(FromCsidl(csidl), (csidl & CSIDL_FLAG_CREATE) != 0, path);
  if (FAILED(hr)) return hr;
  // The caller's buffer is taken to hold MAX_PATH units with the NUL, so a longer path is refused,
  // not cut short.
  if (path.size() >= MAX_PATH) return HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE);
  memcpy(pszPath, path.c_str(), (path.size() + 1) * sizeof(WCHAR));
  return S_OK;
}

BOOL WINAPI SHGetSpecialFolderPathW(HWND hwnd, LPWSTR pszPath, int csidl, BOOL fCreate) {
  return SUCCEEDED(SHGetFolderPathW(hwnd, csidl | (fCreate ? CSIDL_FLAG_CREATE : 0), nullptr, 0, pszPath));
}

// Returns a plain Win32 code, not an HRESULT, and passes ERROR_ALREADY_EXISTS on to the caller,
// where Lookup counts it as success.
int WINAPI SHCreateDirectoryExW(HWND, LPCWSTR pszPath, const struct _SECURITY_ATTRIBUTES*) {
  if (!pszPath || !*pszPath) return ERROR_BAD_PATHNAME;
  return MakeTree(Native(pszPath));
}

int WINAPI SHCreateDirectory(HWND hwnd, LPCWSTR pszPath) { return SHCreateDirectoryExW(hwnd, pszPath, nullptr); }

namespace {
std::mutex g_appIdLock;
std::u16string g_appId;
// Tells an ID that was never set, which reads as E_FAIL, from one set to an empty string.
bool g_appIdSet = false;
}  // namespace

HRESULT WINAPI SetCurrentProcessExplicitAppUserModelID(PCWSTR AppID) {
  if (!AppID) return E_INVALIDARG;
  std::lock_guard<std::mutex> lock(g_appIdLock);
  g_appId = AppID;
  g_appIdSet = true;
  return S_OK;
}

HRESULT WINAPI GetCurrentProcessExplicitAppUserModelID(PWSTR* AppID) {
  if (!AppID) return E_INVALIDARG;
  *AppID = nullptr;
  // Held until the copy is done, so a set on another thread cannot change the string between
  // measuring and copying it.
  std::lock_guard<std::mutex> lock(g_appIdLock);
  if (!g_appIdSet) return E_FAIL;
  size_t bytes = (g_appId.size() + 1) * sizeof(WCHAR);
  *AppID = static_cast<PWSTR>(CoTaskMemAlloc(bytes));
  if (!*AppID) return E_OUTOFMEMORY;
  memcpy(*AppID, g_appId.c_str(), bytes);
  return S_OK;
}
