// Feeds arbitrary bytes as an INI file to the private-profile readers.
#include <cstdint>

#include "FuzzSupport.h"
#include "Utf.h"
#include "windows.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::u16string path = Utf8ToUtf16(FuzzWriteFile("fuzz.ini", data, size));
  WCHAR buffer[512];
  GetPrivateProfileSectionNamesW(buffer, 512, path.c_str());
  // A null section name asks for the list of sections, and the null key in the next call for the
  // keys of General.
  GetPrivateProfileStringW(nullptr, nullptr, u"", buffer, 512, path.c_str());
  GetPrivateProfileStringW(u"General", nullptr, u"", buffer, 512, path.c_str());
  GetPrivateProfileStringW(u"General", u"Name", u"default ", buffer, 512, path.c_str());
  // Room for two characters and the terminator, so a longer Name has to be cut short.
  GetPrivateProfileStringW(u"General", u"Name", u"", buffer, 3, path.c_str());
  GetPrivateProfileIntW(u"General", u"Count", 7, path.c_str());
  return 0;
}
