// The plug-in host's registry caches: the information cache of each kind's test plug-in (the
// input after a valid cache header of that plug-in, so that the items are read) and the
// quarantine list. The first byte picks which.
#include <dlfcn.h>
#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "DualRegKey.h"
#include "FuzzSupport.h"
#include "PlugIn.h"
#include "PlugInManager.h"
#include "PlugInQuarantine.h"
#include "PlugInText.h"

namespace {

CPlugInManager* g_manager = nullptr;
PlugInQuarantine* g_quarantine = nullptr;
// Per kind: the plug-in and the 18-byte header of its own valid cache.
struct CachedPlugIn {
  PlugInKindIndex kind;
  PlugIn* plugIn;
  std::vector<uint8_t> header;
};
std::vector<CachedPlugIn> g_plugIns;

void Start() {
  // The plug-ins carry the fuzzer's coverage counters: they must stay mapped when the host lets them go.
  dlopen(ORVANE_FUZZ_PLUGIN_DIR "/QDE_FuzzRecords.qpl", RTLD_NOW | RTLD_NODELETE);
  dlopen(ORVANE_FUZZ_PLUGIN_DIR "/../PlugIns/QDE_QelStd.qpl", RTLD_NOW | RTLD_NODELETE);
  dlopen(ORVANE_FUZZ_KINDS_DIR "/QKinds.qpl", RTLD_NOW | RTLD_NODELETE);
  setenv("ORVANE_REGISTRY", (FuzzScratchFolder() + "/registry.sqlite").c_str(), 1);
  g_quarantine = new PlugInQuarantine;
  g_quarantine->Create();
  g_manager = new CPlugInManager;
  g_manager->SetQuarantine(g_quarantine);
  g_manager->Init(PlugInHostInfo(), 0);
  g_manager->SetNoPrompt();
  g_manager->AddFolder(PlugInWiden(ORVANE_FUZZ_KINDS_DIR, CP_UTF8).c_str());
  g_manager->AddFolder(PlugInWiden(ORVANE_FUZZ_PLUGIN_DIR, CP_UTF8).c_str());
  g_manager->ScanFolder(0x3F);
  for (PlugInKindIndex kind : {KIND_QAR, KIND_QCX, KIND_QCA, KIND_QDE, KIND_QEN, KIND_QPN}) {
    PlugInSnapshot snapshot;
    g_manager->CopyPlugIns(kind, snapshot);
    if (snapshot.GetCount() == 0) continue;
    PlugIn* plugIn = snapshot[0];
    CDualRegKey& key = g_manager->GetCacheKey(kind);
    plugIn->SaveInfoCache(key);
    DWORD size = 0;
    if (key.QueryBinary(plugIn->GetPath(), nullptr, &size) != ERROR_SUCCESS || size < 18) continue;
    std::vector<uint8_t> bytes(size);
    key.QueryBinary(plugIn->GetPath(), bytes.data(), &size);
    bytes.resize(18);
    g_plugIns.push_back({kind, plugIn, bytes});
  }
  if (g_plugIns.empty()) {
    fprintf(stderr, "no test plug-in wrote a cache\n");
    abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!g_manager) Start();
  if (size < 1) return 0;
  const uint8_t which = data[0];
  if (which >= 0xF0) {
    CDualRegKey key;
    key.Open(HKEY_CURRENT_USER, u"Software\\Qel Systems\\PlugIns\\V2\\Quarantine");
    key.SetBinary(u"quarantinedfiles", data + 1, DWORD(size - 1));
    g_quarantine->Create();
    g_quarantine->IsQuarantinedPath(u"/tmp/a.png");
    g_quarantine->GetQuarantinedFiles();
    return 0;
  }
  CachedPlugIn& cached = g_plugIns[which % g_plugIns.size()];
  std::vector<uint8_t> value = cached.header;
  // The flags word (bytes 2-3) comes from the input, so that information may follow or not.
  if (size >= 3) std::memcpy(value.data() + 2, data + 1, 2);
  if (size > 3) value.insert(value.end(), data + 3, data + size);
  CDualRegKey& key = g_manager->GetCacheKey(cached.kind);
  key.SetBinary(cached.plugIn->GetPath(), value.data(), DWORD(value.size()));
  cached.plugIn->LoadInfoCache(key);
  return 0;
}
