// The records a decoder plug-in hands the host: a plug-in (plugin/FuzzRecordsPlugIn.cpp) answers
// every call with the next bytes of the input, and the host opens, probes and decodes the page
// whole and band by band. The fault guard is off, so that faults reach the sanitizers.
#include <dlfcn.h>
#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "DualRegKey.h"
#include "FuzzSupport.h"
#include "Image.h"
#include "PlugInManager.h"
#include "PlugInQuarantine.h"
#include "PlugInText.h"

namespace {

CPlugInManager* g_manager = nullptr;
void (*g_setRecords)(const uint8_t*, size_t) = nullptr;
std::u16string g_file;

void Start() {
  // The plug-ins carry the fuzzer's coverage counters: they must stay mapped when the host lets them go.
  dlopen(ORVANE_FUZZ_PLUGIN_DIR "/QDE_FuzzRecords.qpl", RTLD_NOW | RTLD_NODELETE);
  dlopen(ORVANE_FUZZ_PLUGIN_DIR "/../PlugIns/QDE_QelStd.qpl", RTLD_NOW | RTLD_NODELETE);
  setenv("ORVANE_REGISTRY", (FuzzScratchFolder() + "/registry.sqlite").c_str(), 1);
  {
    CDualRegKey key;
    key.Open(HKEY_CURRENT_USER, u"Software\\Qel Systems\\PlugIns\\V2");
    uint8_t off = 0;
    key.SetBinary(u"HandleExceptions", &off, 1);
  }
  static PlugInQuarantine quarantine;
  quarantine.Create();
  g_manager = new CPlugInManager;
  g_manager->SetQuarantine(&quarantine);
  g_manager->Init(PlugInHostInfo(), 0);
  g_manager->SetNoPrompt();
  g_manager->AddFolder(PlugInWiden(ORVANE_FUZZ_PLUGIN_DIR, CP_UTF8).c_str());
  g_manager->ScanFolder(0x04);
  HMODULE module = LoadLibraryExW(PlugInWiden(ORVANE_FUZZ_PLUGIN_DIR "/QDE_FuzzRecords.qpl", CP_UTF8).c_str(),
                                  nullptr, 0);
  if (module)
    g_setRecords = reinterpret_cast<void (*)(const uint8_t*, size_t)>(
        reinterpret_cast<void*>(GetProcAddress(module, "FuzzRecords_Set")));
  if (!g_setRecords) {
    fprintf(stderr, "the fuzz records plug-in did not load\n");
    abort();
  }
  const std::string path = FuzzWriteFile("input.fuz", reinterpret_cast<const uint8_t*>("FUZZ"), 4);
  g_file = PlugInWiden(path.c_str(), CP_UTF8);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!g_manager) Start();
  for (int banded = 0; banded < 2; ++banded) {
    g_setRecords(data, size);
    Image image(g_file.c_str(), g_manager);
    ImageDecodeParams params;
    params.nativeOutput = 1;
    (void)image.GetBitDepth();
    if (!banded) {
      image.DecodePage(params);
    } else if (image.BeginDecode(params) == 1) {
      for (int step = 0; step < 70 && image.DecodeStep(1); ++step) {
      }
      image.EndDecode(false);
    }
  }
  return 0;
}
