/*
 * Gives each recorder test surroundings of its own and takes them down afterwards. SetUp makes a
 * temporary folder and points the environment, the drive list and the program folder into it;
 * MakeApp then builds the application on that program folder, and LoadSkin must follow because it
 * asks the application for its theme folder. TearDown undoes this in reverse and restores the
 * process-wide settings for the next test. The value helpers open the recorder's key anew on each
 * call, so they see what is stored at that moment. CUnwritable stands apart and makes a path
 * refuse writing for as long as the object lives.
 */
#include "CaptureTestSupport.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "AdvancedOptions.h"
#include "DpiScale.h"
#include "DriveList.h"
#include "Utf.h"
#include "atlconv.h"

namespace fs = std::filesystem;

namespace {

std::string TestBinFolder() {
  char path[4096];
  // readlink adds no terminator, so the string is built from the returned length; a failure gives
  // an empty folder.
  ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  std::string p(path, n > 0 ? (size_t)n : 0);
  return p.substr(0, p.rfind('/'));
}

}  // namespace

CUnwritable::CUnwritable(std::string path) : m_path(std::move(path)) {
  if (!std::filesystem::exists(m_path)) std::filesystem::create_directories(m_path);
  // Decided once here, since the mode bits, the open flags and the probe all differ between folder
  // and file.
  m_folder = std::filesystem::is_directory(m_path);
  ::chmod(m_path.c_str(), m_folder ? 0555 : 0444);
  // The mode bits are tested by a real write, and the attribute is used only when that write still
  // succeeds.
  if (!Holds()) SetImmutable(true);
}

CUnwritable::~CUnwritable() {
  // The attribute has to go first: an immutable file refuses a change of its mode as well.
  if (m_immutable) SetImmutable(false);
  ::chmod(m_path.c_str(), m_folder ? 0755 : 0644);
}

void CUnwritable::SetImmutable(bool on) {
  // A read-only descriptor is enough for the flag calls and can still be had when writing is
  // refused.
  const int fd = ::open(m_path.c_str(), O_RDONLY | O_CLOEXEC | (m_folder ? O_DIRECTORY : 0));
  if (fd < 0) return;
  int flags = 0;
  if (::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
    // Only this one bit changes; the other flags are written back as they were read.
    flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
    // Records success only, so the destructor clears the attribute only if it was really set here.
    if (::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0) m_immutable = on;
  }
  ::close(fd);
}

bool CUnwritable::Holds() const {
  if (!m_folder) {
    // Opened without O_TRUNC, so asking does not alter the file's contents.
    const int fd = ::open(m_path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) return true;
    ::close(fd);
    return false;
  }
  const std::string probe = m_path + "/.probe";
  const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return true;
  ::close(fd);
  ::unlink(probe.c_str());
  return false;
}

void CaptureTest::SetUp() {
  CUserTestDriver::ResetInput();
  // mkdtemp writes the final name into this array, which is why it cannot be a literal.
  char pattern[] = "/tmp/orvane-capture-test-XXXXXX";
  m_folder = mkdtemp(pattern);
  setenv("ORVANE_REGISTRY", (m_folder + "/registry.sqlite").c_str(), 1);
  setenv("HOME", (m_folder + "/home").c_str(), 1);
  setenv("XDG_DATA_HOME", (m_folder + "/data").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (m_folder + "/config").c_str(), 1);
  // The panel's named event is this process's alone (shards run side by side).
  setenv("ORVANE_OBJECT_NAMESPACE", ("capturetest" + std::to_string(getpid())).c_str(), 1);
  setenv("XDG_DOCUMENTS_DIR", (m_folder + "/home/Documents").c_str(), 1);
  fs::create_directories(m_folder + "/home/Documents");
  // No disk of the machine is probed for the temporary folder.
  std::ofstream(m_folder + "/mounts") << "";
  CDriveList::SetSystemFiles(m_folder + "/mounts", m_folder + "/sys");
  // The program folder: the built theme beside an optional language file.
  m_appFolder = m_folder + "/app";
  fs::create_directories(m_appFolder + "/Languages");
  fs::create_symlink(TestBinFolder() + "/theme", m_appFolder + "/theme");
}

void CaptureTest::TearDown() {
  // The application holds only a plain pointer to the skin, so it lets go before the skin is
  // freed.
  if (m_app) m_app->SetSkin(nullptr);
  m_skin.reset();
  m_app.reset();
  CUserTestDriver::PumpUntilIdle();
  CWnd::DeleteTempMap();
  // The DPI override outlives the application object; a test at 192 would otherwise scale the next
  // one.
  CDpiScale::OverrideDpi(96, 96);
  CUserTestDriver::ResetInput();
  CDriveList::SetSystemFiles("/proc/mounts", "/sys");
  std::error_code ignored;
  // Removes the theme link itself and not the built theme it points to; a failure does not throw.
  fs::remove_all(m_folder, ignored);
}

void CaptureTest::MakeApp(int dpi) {
  CDpiScale::OverrideDpi(dpi, dpi);
  // Frees the old application before the new one is constructed; assigning alone would let both
  // exist for a moment.
  m_app.reset();
  m_app = std::make_unique<Capture::COrvaneCaptureApp>();
  m_app->InitFolders(CString(CA2W((m_appFolder + "/orvane-capture").c_str(), CP_UTF8)));
  m_app->CreateOptions();
}

void CaptureTest::WriteLanguageFile(const std::string& contents) {
  std::ofstream(m_appFolder + "/Languages/videorecorder.ini") << contents;
}

void CaptureTest::LoadSkin() {
  // The fixture keeps ownership; a later MakeApp creates an application without a skin, so this
  // must be called again.
  m_skin = std::make_unique<Capture::CRecorderSkin>();
  m_skin->Load(m_app->GetThemeFolder());
  m_app->SetSkin(m_skin.get());
}

DWORD CaptureTest::ValueType(LPCWSTR name) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, kRecorderKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return 0;
  DWORD type = 0;
  LONG rc = RegQueryValueExW(key, name, nullptr, &type, nullptr, nullptr);
  RegCloseKey(key);
  return rc == ERROR_SUCCESS ? type : 0;
}

DWORD CaptureTest::DwordValue(LPCWSTR name) {
  HKEY key = nullptr;
  // This start value comes back when the key cannot be opened, which keeps a missing key apart
  // from a stored 0.
  DWORD value = 0xDEADBEEF, size = sizeof value;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, kRecorderKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return value;
  RegQueryValueExW(key, name, nullptr, nullptr, (BYTE*)&value, &size);
  RegCloseKey(key);
  return value;
}

CString CaptureTest::StringValue(LPCWSTR name) {
  HKEY key = nullptr;
  WCHAR text[1024] = {0};
  // One character is held back, so the zeroed array stays terminated even with 1023 characters
  // read.
  DWORD size = sizeof text - sizeof(WCHAR);
  if (RegOpenKeyExW(HKEY_CURRENT_USER, kRecorderKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return CString();
  RegQueryValueExW(key, name, nullptr, nullptr, (BYTE*)text, &size);
  RegCloseKey(key);
  return CString(text);
}

void CaptureTest::SetDword(LPCWSTR name, DWORD value) {
  HKEY key = nullptr;
  RegCreateKeyExW(HKEY_CURRENT_USER, kRecorderKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
  RegSetValueExW(key, name, 0, REG_DWORD, (const BYTE*)&value, sizeof value);
  RegCloseKey(key);
}

void CaptureTest::SetString(LPCWSTR name, LPCWSTR value) {
  HKEY key = nullptr;
  RegCreateKeyExW(HKEY_CURRENT_USER, kRecorderKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
  // The size is in bytes and includes the terminator: "F9" is stored as (2 + 1) * 2 = 6.
  RegSetValueExW(key, name, 0, REG_SZ, (const BYTE*)value,
                 (DWORD)((std::char_traits<char16_t>::length(value) + 1) * sizeof(WCHAR)));
  RegCloseKey(key);
}

void CaptureTest::SaveShot(HWND hwnd, const char* name) {
  const char* chosen = getenv("ORVANE_CAPTURE_SHOTS");
  // A variable that is set but empty counts as unset.
  const std::string folder = chosen && *chosen ? std::string(chosen) : TestBinFolder() + "/shots";
  std::error_code ignored;
  fs::create_directories(folder, ignored);
  EXPECT_TRUE(CUserTestDriver::SavePng(hwnd, folder + "/recorder-" + name + ".png")) << name;
}

HWND CaptureTest::FindMessageBox() {
  HWND found = nullptr;
  EnumThreadWindows(
      GetCurrentThreadId(),
      [](HWND hwnd, LPARAM out) {
        // Known by being visible and having both controls; FALSE ends the enumeration at the first
        // match, and no match leaves null.
        if (IsWindowVisible(hwnd) && GetDlgItem(hwnd, 1056) && GetDlgItem(hwnd, IDOK)) {
          *(HWND*)out = hwnd;
          return FALSE;
        }
        return TRUE;
      },
      (LPARAM)&found);
  return found;
}
