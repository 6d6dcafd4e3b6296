// The version record of a plug-in file (see PlugInVersion.h), read without loading the file.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

struct PlugInFixedVersion {
  uint16_t major = 0, minor = 0, build = 0, revision = 0;
};

class CFileVersionInfo {
 public:
  enum { STATUS_OK = 0, STATUS_NO_TRANSLATION = 1, STATUS_NO_RESOURCE = 3, STATUS_READ_FAILED = 4,
         STATUS_QUERY_FAILED = 5 };

  explicit CFileVersionInfo(LPCWSTR path);

  int32_t GetStatus() const { return m_status; }
  // 0 with the four numbers; 1 when the status is not 0; 5 when the fixed version cannot be read.
  int32_t GetFixedVersion(uint16_t& major, uint16_t& minor, uint16_t& build, uint16_t& revision);
  // Bytes copied; the terminator only when it fits.
  int32_t QueryString(char* destination, int32_t capacity, const char* name);
  int32_t GetCompanyName(char* destination, int32_t capacity);

  // The user's language and code page that the translation choice scores against.
  static void SetUserLanguageForTest(uint16_t language, uint16_t codePage);

 private:
  const char* FindValue(const std::string& name) const;
  bool ChooseTranslation();

  int32_t m_status = STATUS_OK;
  std::vector<char> m_record;
  bool m_translationChosen = false;
  uint16_t m_language = 0;
  uint16_t m_codePage = 0;
};

bool GetFixedFileInfo(LPCWSTR path, PlugInFixedVersion& out);
// Positive when A's version is greater; a file without a version record is smaller.
int32_t CompareFileVersions(LPCWSTR pathA, LPCWSTR pathB);
// The bytes of the ELF section `name` of a file; false when the file or the section is missing.
bool ReadElfSection(const std::string& nativePath, const char* name, std::vector<char>& out);
