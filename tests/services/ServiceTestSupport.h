// What the in-app service tests share: a fresh folder per test for the registry, the local
// application data and named objects; machine values written as an installer would; answers
// to the modal dialogs and message boxes the services open; the update list file.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "UserTestDriver.h"
#include "Utf.h"
#include "WinReg.h"
#include "WinEdit.h"
#include "WinGlobal.h"
#include "WinUser.h"
#include "qelID/AppContext.h"
#include "windows.h"

// The application key the tests' host reports.
inline const char16_t kTestAppKey[] = u"Software\\Qel Systems\\Orvane Montrix\\30";

class CServiceTestFolder {
 public:
  CServiceTestFolder() {
    std::string pattern = std::filesystem::temp_directory_path().string() + "/orvane-services-XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back(0);
    m_folder = mkdtemp(buffer.data()) ? buffer.data() : "/tmp";
    Set("ORVANE_REGISTRY", m_folder + "/registry.sqlite");
    Set("XDG_DATA_HOME", m_folder + "/data");
    Set("XDG_CONFIG_HOME", m_folder + "/config");
    Set("ORVANE_OBJECT_NAMESPACE", "svc" + std::to_string(getpid()));
    std::filesystem::create_directories(m_folder + "/data");
  }
  ~CServiceTestFolder() {
    for (const auto& saved : m_saved) {
      if (saved.had) {
        setenv(saved.name.c_str(), saved.value.c_str(), 1);
      } else {
        unsetenv(saved.name.c_str());
      }
    }
    std::error_code ignored;
    std::filesystem::remove_all(m_folder, ignored);
  }
  CServiceTestFolder(const CServiceTestFolder&) = delete;
  CServiceTestFolder& operator=(const CServiceTestFolder&) = delete;

  // Sets an environment variable until the folder goes.
  void Set(const std::string& name, const std::string& value) {
    const char* old = getenv(name.c_str());
    m_saved.push_back({name, old ? old : "", old != nullptr});
    setenv(name.c_str(), value.c_str(), 1);
  }
  const std::string& Folder() const { return m_folder; }
  // The local application data folder, and the service's data and update folders inside it.
  std::string DataFolder() const { return m_folder + "/data"; }
  std::string ServiceFolder() const { return DataFolder() + "/Qel Systems/qelIDReachline2/20"; }
  std::string UpdateFolder() const { return ServiceFolder() + "/update"; }

 private:
  struct SSaved {
    std::string name, value;
    bool had;
  };
  std::string m_folder;
  std::vector<SSaved> m_saved;
};

// Values under HKEY_LOCAL_MACHINE, written as the installer does (the programs only read there).
inline void SetMachineValue(const std::u16string& subKey, const std::u16string& name, DWORD type, const void* data,
                            DWORD size) {
  OrvaneRegistryAllowMachineWrites(true);
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, subKey.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  EXPECT_EQ(RegSetValueExW(key, name.c_str(), 0, type, static_cast<const BYTE*>(data), size), ERROR_SUCCESS);
  RegCloseKey(key);
  OrvaneRegistryAllowMachineWrites(false);
}
inline void SetMachineString(const std::u16string& subKey, const std::u16string& name, const std::u16string& value) {
  SetMachineValue(subKey, name, REG_SZ, value.c_str(), (DWORD)((value.size() + 1) * 2));
}
inline void SetMachineDword(const std::u16string& subKey, const std::u16string& name, DWORD value) {
  SetMachineValue(subKey, name, REG_DWORD, &value, 4);
}
inline void SetUserValue(const std::u16string& subKey, const std::u16string& name, DWORD type, const void* data,
                         DWORD size) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, subKey.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  EXPECT_EQ(RegSetValueExW(key, name.c_str(), 0, type, static_cast<const BYTE*>(data), size), ERROR_SUCCESS);
  RegCloseKey(key);
}
inline void SetUserString(const std::u16string& subKey, const std::u16string& name, const std::u16string& value) {
  SetUserValue(subKey, name, REG_SZ, value.c_str(), (DWORD)((value.size() + 1) * 2));
}
// The raw bytes and type of a user value; false when missing.
inline bool UserValue(const std::u16string& subKey, const std::u16string& name, std::string& bytes, DWORD* type = nullptr) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, subKey.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  DWORD size = 0, kind = 0;
  bool ok = RegQueryValueExW(key, name.c_str(), nullptr, &kind, nullptr, &size) == ERROR_SUCCESS;
  if (ok) {
    bytes.assign(size, '\0');
    ok = RegQueryValueExW(key, name.c_str(), nullptr, &kind, reinterpret_cast<BYTE*>(bytes.data()), &size) == ERROR_SUCCESS;
  }
  RegCloseKey(key);
  if (type) *type = kind;
  return ok;
}
inline std::u16string UserString(const std::u16string& subKey, const std::u16string& name) {
  std::string bytes;
  if (!UserValue(subKey, name, bytes) || bytes.size() < 2) return {};
  return std::u16string(reinterpret_cast<const char16_t*>(bytes.data()), bytes.size() / 2 - 1);
}

// An installed product as the installer leaves it: the record below the products key and the
// installation key HKEY_LOCAL_MACHINE\<regPath>\Reachline2 with its build (and, when given, the
// service program and product identifier the client reads).
inline void InstallProduct(const std::u16string& pid, const std::u16string& regPath, DWORD build,
                           const std::u16string& servicePath = u"") {
  std::u16string record = std::u16string(u"Software\\Qel Systems\\qelIDReachline2\\20\\Products\\") + pid;
  SetMachineString(record, u"name", u"Product " + pid);
  SetMachineString(record, u"reg_path", regPath);
  SetMachineDword(record, u"conly", 0);
  std::u16string install = regPath + u"\\Reachline2";
  SetMachineDword(install, u"BuildNumber", build);
  SetMachineString(install, u"pid", pid);
  if (!servicePath.empty()) SetMachineString(install, u"exe", servicePath);
}

inline std::string ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}
inline void WriteFileBytes(const std::string& path, const std::string& bytes) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

// One <update> of manifest.xml in the service program's format.
struct SManifestEntry {
  std::string pid = "montrix";
  std::string id = "upd-1";
  std::string version = "200";
  int status = 1;
  long long reminder = 0;
  std::string changeLogUrl;
  std::string downloadUrl = "https://downloads.example/montrix-200";
  std::string title = "Orvane Montrix 3.1";
};
inline std::string ManifestXml(const std::vector<SManifestEntry>& entries) {
  std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<updates>\r\n";
  for (const auto& e : entries) {
    xml += "\t<update>\r\n\t\t<pid>" + e.pid + "</pid>\r\n\t\t<id>" + e.id + "</id>\r\n\t\t<title>" + e.title +
           "</title>\r\n\t\t<content-url></content-url>\r\n\t\t<download-url>" + e.downloadUrl +
           "</download-url>\r\n\t\t<date>2024-05-01</date>\r\n\t\t<url></url>\r\n\t\t<version>" + e.version +
           "</version>\r\n\t\t<status>" + std::to_string(e.status) + "</status>\r\n\t\t<reminder>" +
           std::to_string(e.reminder) + "</reminder>\r\n\t\t<change-log-url>" + e.changeLogUrl +
           "</change-log-url>\r\n\t</update>\r\n";
  }
  return xml + "</updates>\r\n";
}

// A host application for the service client.
class CTestServiceHost : public qelID::AppContext {
 public:
  std::u16string GetDisplayName() override { return u"Orvane Montrix 3"; }
  std::u16string GetRegistryKey() override { return kTestAppKey; }
};

// Answers the modal dialogs and message boxes opened while it lives: every 10 ms (of the test
// clock) the answer function gets the topmost dialog of the thread, once it is up, until it returns
// true for it; the next dialog starts over.
class CDialogAnswerer {
 public:
  explicit CDialogAnswerer(std::function<bool(HWND)> answer) {
    Answer() = std::move(answer);
    Done() = nullptr;
    m_timer = SetTimer(nullptr, 0, 10, &Tick);
  }
  ~CDialogAnswerer() {
    KillTimer(nullptr, m_timer);
    Answer() = nullptr;
  }
  CDialogAnswerer(const CDialogAnswerer&) = delete;
  CDialogAnswerer& operator=(const CDialogAnswerer&) = delete;

  // The text of a window and of a dialog's control.
  static std::u16string Text(HWND hwnd) {
    char16_t buffer[8192] = {};
    GetWindowTextW(hwnd, buffer, 8192);
    return buffer;
  }
  static std::u16string ItemText(HWND dialog, int id) { return Text(GetDlgItem(dialog, id)); }
  // A message box as Ctrl+C copies it: "caption|text|buttons" (labels separated by spaces).
  static std::u16string BoxText(HWND box) {
    SendMessageW(box, WM_COPY, 0, 0);
    std::u16string all;
    if (OpenClipboard(nullptr)) {
      if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
        all = static_cast<const char16_t*>(GlobalLock(data));
        GlobalUnlock(data);
      }
      CloseClipboard();
    }
    std::u16string out;
    const std::u16string rule = u"---------------------------\r\n";
    for (size_t pos = rule.size(); pos < all.size();) {
      size_t next = all.find(rule, pos);
      if (next == std::u16string::npos) break;
      std::u16string part = all.substr(pos, next - pos);
      while (!part.empty() && (part.back() == u'\n' || part.back() == u'\r' || part.back() == u' ')) part.pop_back();
      out += (out.empty() ? u"" : u"|") + part;
      pos = next + rule.size();
    }
    return out;
  }

 private:
  static std::function<bool(HWND)>& Answer() {
    static std::function<bool(HWND)> answer;
    return answer;
  }
  static HWND& Done() {
    static HWND done = nullptr;
    return done;
  }
  static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
    HWND dialog = CUserTestDriver::FindDialog();
    if (!dialog || dialog == Done() || !Answer() || !IsWindowVisible(dialog)) return;
    if (Answer()(dialog)) Done() = dialog;
  }
  UINT_PTR m_timer = 0;
};
