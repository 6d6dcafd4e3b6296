/*
 * Reads a plug-in's version details from a section of its ELF file, which holds "name=value" texts
 * divided by NULs. The constructor loads this record, FindValue searches it, and the other methods
 * turn the values into numbers or strings in the language that suits the user best. A failure is
 * stored in m_status and makes later queries on the same object fail too. CompareFileVersions uses
 * the numeric version to put two files in order.
 */
#include "FileVersionInfo.h"

#include <elf.h>

#include <cstdio>
#include <cstring>
#include <fstream>

#include "PlugInText.h"

namespace {

// Shared by the whole process; ChooseTranslation compares the record's languages with it.
uint16_t g_userLanguage = 0x0409;
uint16_t g_userCodePage = 0;  // 0: GetACP()

// Sections are bounded so that a damaged file cannot make the reader allocate much.
const uint64_t kMaxVersionSection = 64 * 1024;

}  // namespace

// Finds a section by name in a 64-bit ELF file: header, then section table, then name table, then
// contents. On false, out is empty.
bool ReadElfSection(const std::string& nativePath, const char* name, std::vector<char>& out) {
  out.clear();
  std::ifstream file(nativePath, std::ios::binary);
  if (!file) return false;
  Elf64_Ehdr header;
  if (!file.read(reinterpret_cast<char*>(&header), sizeof header)) return false;
  if (memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64) return false;
  // The entry size must match the structure because the table is read straight into it. The count
  // is bounded before memory is reserved, and the name table's index must lie inside the table.
  if (header.e_shentsize != sizeof(Elf64_Shdr) || header.e_shnum == 0 || header.e_shnum > 4096 ||
      header.e_shstrndx >= header.e_shnum)
    return false;
  std::vector<Elf64_Shdr> sections(header.e_shnum);
  file.seekg(std::streamoff(header.e_shoff));
  if (!file.read(reinterpret_cast<char*>(sections.data()), std::streamsize(sizeof(Elf64_Shdr) * sections.size())))
    return false;
  const Elf64_Shdr& names = sections[header.e_shstrndx];
  if (names.sh_size > 1024 * 1024) return false;
  // The extra zero byte ends the last name, so strcmp cannot run past the table.
  std::vector<char> nameTable(names.sh_size + 1, 0);
  file.seekg(std::streamoff(names.sh_offset));
  if (!file.read(nameTable.data(), std::streamsize(names.sh_size))) return false;
  for (const Elf64_Shdr& section : sections) {
    if (section.sh_name >= names.sh_size || strcmp(nameTable.data() + section.sh_name, name) != 0) continue;
    // The first section with the name decides, and later ones are not tried. SHT_NOBITS sections
    // have no bytes in the file to read.
    if (section.sh_type == SHT_NOBITS || section.sh_size == 0 || section.sh_size > kMaxVersionSection) return false;
    out.resize(section.sh_size);
    file.seekg(std::streamoff(section.sh_offset));
    if (!file.read(out.data(), std::streamsize(section.sh_size))) {
      out.clear();
      return false;
    }
    out.push_back(0);
    out.push_back(0);  // the record always ends, even when the file's copy was cut
    return true;
  }
  return false;
}

// A file that cannot be opened and one without a readable section get the same status.
CFileVersionInfo::CFileVersionInfo(LPCWSTR path) {
  std::vector<char> record;
  std::string native = PlugInNativePath(path);
  FILE* probe = fopen(native.c_str(), "rb");
  if (!probe) {
    m_status = STATUS_NO_RESOURCE;
    return;
  }
  fclose(probe);
  if (!ReadElfSection(native, ".qelversion", record)) {
    m_status = STATUS_NO_RESOURCE;
    return;
  }
  m_record.swap(record);
}

void CFileVersionInfo::SetUserLanguageForTest(uint16_t language, uint16_t codePage) {
  g_userLanguage = language;
  g_userCodePage = codePage;
}

// Returns a pointer into m_record, so it is valid as long as the record is. An empty text or the
// end of the record stops the search, and null means not found.
const char* CFileVersionInfo::FindValue(const std::string& name) const {
  const char* at = m_record.data();
  const char* end = at + m_record.size();
  while (at < end && *at) {
    size_t length = strnlen(at, size_t(end - at));
    if (length > name.size() && at[name.size()] == '=' && strncmp(at, name.c_str(), name.size()) == 0)
      return at + name.size() + 1;
    at += length + 1;
  }
  return nullptr;
}

// Returns 0 on success, 1 after an earlier failure and 5 for a missing or unsuitable text. Four
// numbers up to 65535 are required, so "1.2.3" is refused, and the outputs are written only on
// success.
int32_t CFileVersionInfo::GetFixedVersion(uint16_t& major, uint16_t& minor, uint16_t& build, uint16_t& revision) {
  if (m_status != STATUS_OK) return 1;
  const char* text = FindValue("FileVersion");
  unsigned parts[4];
  if (!text || sscanf(text, "%u.%u.%u.%u", &parts[0], &parts[1], &parts[2], &parts[3]) != 4 || parts[0] > 0xFFFF ||
      parts[1] > 0xFFFF || parts[2] > 0xFFFF || parts[3] > 0xFFFF) {
    m_status = STATUS_QUERY_FAILED;
    return 5;
  }
  major = uint16_t(parts[0]);
  minor = uint16_t(parts[1]);
  build = uint16_t(parts[2]);
  revision = uint16_t(parts[3]);
  return 0;
}

// Picks the language and code page once and keeps them for later queries.
bool CFileVersionInfo::ChooseTranslation() {
  if (m_translationChosen) return true;
  const char* list = FindValue("Translation");
  if (!list) {
    m_status = STATUS_QUERY_FAILED;
    return false;
  }
  uint16_t codePage = g_userCodePage ? g_userCodePage : uint16_t(GetACP());
  int best = -1;
  for (const char* at = list; *at;) {
    while (*at == ' ') ++at;
    unsigned pair = 0;
    int used = 0;
    // Text that is not a hexadecimal number ends the list; pairs read before it still count.
    if (sscanf(at, "%8x%n", &pair, &used) != 1 || used == 0) break;
    at += used;
    // The language is the upper half: "040904b0" gives 0x0409 and code page 0x04B0.
    uint16_t language = uint16_t(pair >> 16), page = uint16_t(pair & 0xFFFF);
    // The same language scores 6, the same primary language 4 and a neutral one 2. For the user
    // language 0x0409, 0x0809 gets 4 since the low ten bits agree.
    int score = language == g_userLanguage                         ? 6
                : (language & 0x3FF) == (g_userLanguage & 0x3FF) ? 4
                : (language & 0x3FF) == 0                          ? 2
                                                                   : 0;
    // One point settles ties between equal languages but cannot lift a weaker match over a better
    // one, as the steps are 2 apart.
    if (page == codePage) ++score;
    // Starting from -1, even a pair with score 0 is accepted if nothing better comes, and the
    // first of equal pairs wins.
    if (score > best) {
      best = score;
      m_language = language;
      m_codePage = page;
    }
  }
  if (best < 0) {
    m_status = STATUS_NO_TRANSLATION;
    return false;
  }
  m_translationChosen = true;
  return true;
}

// Returns the bytes copied, counting the NUL when it fits, or 0 on failure. A value of 10 bytes
// with capacity 4 gives its first 4 bytes and no NUL.
int32_t CFileVersionInfo::QueryString(char* destination, int32_t capacity, const char* name) {
  if (!destination || capacity <= 0 || m_status != STATUS_OK || !ChooseTranslation()) return 0;
  char key[300];
  // The key has the form "040904b0\CompanyName", with the hexadecimal digits in lower case, and
  // must match the record's spelling exactly.
  snprintf(key, sizeof key, "%04x%04x\\%s", m_language, m_codePage, name);
  const char* value = FindValue(key);
  if (!value) {
    m_status = STATUS_QUERY_FAILED;
    return 0;
  }
  int32_t length = int32_t(strlen(value)) + 1;
  int32_t copied = length < capacity ? length : capacity;
  memcpy(destination, value, size_t(copied));
  return copied;
}

int32_t CFileVersionInfo::GetCompanyName(char* destination, int32_t capacity) {
  if (m_status != STATUS_OK) return 0;
  return QueryString(destination, capacity, "CompanyName");
}

bool GetFixedFileInfo(LPCWSTR path, PlugInFixedVersion& out) {
  CFileVersionInfo info(path);
  return info.GetFixedVersion(out.major, out.minor, out.build, out.revision) == 0;
}

int32_t CompareFileVersions(LPCWSTR pathA, LPCWSTR pathB) {
  PlugInFixedVersion a, b;
  bool hasA = GetFixedFileInfo(pathA, a), hasB = GetFixedFileInfo(pathB, b);
  if (!hasA || !hasB) return hasA == hasB ? 0 : (hasA ? 1 : -1);
  if (a.major != b.major) return int32_t(a.major) - int32_t(b.major);
  if (a.minor != b.minor) return int32_t(a.minor) - int32_t(b.minor);
  if (a.build != b.build) return int32_t(a.build) - int32_t(b.build);
  return int32_t(a.revision) - int32_t(b.revision);
}
