// Feeds arbitrary bytes, read as UTF-16 text, to the settings XML parser.
#include <cstdint>
#include <cstring>
#include <vector>

#include "XMLParser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<char16_t> text(size / 2 + 1, 0);
  std::memcpy(text.data(), data, size / 2 * 2);
  CXMLParser parser;
  parser.Parse(reinterpret_cast<LPCWSTR>(text.data()));
  return 0;
}
