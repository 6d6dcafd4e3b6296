// Feeds arbitrary bytes as an older project archive: read, and convert what was read.
#include <json/json.h>

#include <cstdint>
#include <string>

#include "ProjectConverter20.h"
#include "ProjectFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CProjectConverter20 converter;
  if (converter.LoadBytes(std::string(reinterpret_cast<const char*>(data), size)) == CProjectConverter20::ResultRead) {
    Json::Value root;
    converter.BuildJson(root);
    (void)FormatProjectJson(root);
  }
  return 0;
}
