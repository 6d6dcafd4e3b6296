// Points the registry at a database in a fresh temporary folder for one test.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <string>

class CaptionRegistryFolder {
 public:
  CaptionRegistryFolder() {
    char pattern[] = "/tmp/orvane-settings-test-XXXXXX";
    m_folder = mkdtemp(pattern) ? pattern : "/tmp";
    setenv("ORVANE_REGISTRY", (m_folder + "/registry.sqlite").c_str(), 1);
  }
  ~CaptionRegistryFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(m_folder, ignored);
  }
  const std::string& Folder() const { return m_folder; }

 private:
  std::string m_folder;
};
