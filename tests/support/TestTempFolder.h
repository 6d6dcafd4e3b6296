// A private temporary folder for one test or one suite: made under $TMPDIR (or /tmp) with a name
// of its own, so that test programs and their shards running at once never share files, and
// removed with everything in it when the object goes.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <string>

class CTestTempFolder {
 public:
  explicit CTestTempFolder(const char* prefix = "orvane-test") {
    const char* tmp = getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/" + prefix + "-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) abort();  // no test can run without its folder
    m_path = pattern;
  }
  ~CTestTempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
  }
  CTestTempFolder(const CTestTempFolder&) = delete;
  CTestTempFolder& operator=(const CTestTempFolder&) = delete;

  const std::string& Path() const { return m_path; }
  std::string File(const std::string& name) const { return m_path + "/" + name; }
  // Points ORVANE_REGISTRY at a registry file of this folder.
  void UseForRegistry() const { setenv("ORVANE_REGISTRY", File("registry.sqlite").c_str(), 1); }

 private:
  std::string m_path;
};

// A temporary folder whose registry file the test uses from its construction on.
class CTestRegistryFolder : public CTestTempFolder {
 public:
  explicit CTestRegistryFolder(const char* prefix = "orvane-settings-test") : CTestTempFolder(prefix) {
    UseForRegistry();
  }
  const std::string& Folder() const { return Path(); }
};
