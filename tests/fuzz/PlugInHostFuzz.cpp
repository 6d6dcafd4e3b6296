// Open-and-decode of the image plug-in host with the standard decoder plug-in: the input becomes a
// file whose extension the first byte picks, and every page of it is decoded. The fault guard is
// off, so that a fault inside the plug-in reaches the sanitizers instead of the quarantine.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "DualRegKey.h"
#include "Image.h"
#include "PlugInManager.h"
#include "PlugInQuarantine.h"
#include "PlugInText.h"

namespace {

std::string g_fuzzFolder;
CPlugInManager* g_fuzzManager = nullptr;

void StartFuzzHost() {
  char pattern[] = "/tmp/orvane-fuzz-plugins-XXXXXX";
  g_fuzzFolder = mkdtemp(pattern) ? pattern : "/tmp";
  setenv("ORVANE_REGISTRY", (g_fuzzFolder + "/registry.sqlite").c_str(), 1);
  {
    CDualRegKey key;
    key.Open(HKEY_CURRENT_USER, u"Software\\Qel Systems\\PlugIns\\V2");
    uint8_t off = 0, on = 1;
    key.SetBinary(u"HandleExceptions", &off, 1);
    key.SetBinary(u"IgnoreFileExtension", &on, 1);
  }
  static PlugInQuarantine quarantine;
  quarantine.Create();
  g_fuzzManager = new CPlugInManager;
  g_fuzzManager->SetQuarantine(&quarantine);
  g_fuzzManager->Init(PlugInHostInfo(), 0);
  g_fuzzManager->SetNoPrompt();
  g_fuzzManager->ScanFolder(0x0C);
  if (g_fuzzManager->LoadPlugInByName(u"QDE_QelStd.qpl") != 0) {
    fprintf(stderr, "the standard decoder plug-in did not load\n");
    abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!g_fuzzManager) StartFuzzHost();
  static const char* const kExtensions[] = {"png", "jpg", "tif", "webp", "gif", "bmp", "cr2", "xyz"};
  if (size < 1) return 0;
  std::string path = g_fuzzFolder + "/input." + kExtensions[data[0] % 8];
  FILE* file = fopen(path.c_str(), "wb");
  if (!file) return 0;
  fwrite(data + 1, 1, size - 1, file);
  fclose(file);
  {
    Image image(PlugInWiden(path.c_str(), CP_UTF8).c_str(), g_fuzzManager);
    // Native output: the pages as the plug-in delivers them, without the fitting and conversion
    // steps, which would spend most of the run resizing pictures that claim a large size.
    ImageDecodeParams params;
    params.allPages = 1;
    params.nativeOutput = 1;
    params.keepAlpha = 1;
    image.DecodePage(params);
    image.GetWidth();
  }
  unlink(path.c_str());
  return 0;
}
