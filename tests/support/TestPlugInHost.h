// A plug-in host of the test's own, started as the program starts its host: the program's PlugIns
// folder (and any folder given) scanned, the standard decoder loaded unless asked not to. Put into
// the test's application context (AppPlugInManager), it is the host the image helpers decode
// through (LoadImageFileToDIB, the watermark, the frame cache's images):
//
//   m_app.Use(AppPlugInManager, MakeTestPlugInHost());
//
// The host keeps its caches and quarantine list in the registry: the test's own registry file
// (ORVANE_REGISTRY) must be set before.
#pragma once

#include <memory>

#include "PlugInManager.h"
#include "PlugInQuarantine.h"

inline std::shared_ptr<CPlugInManager> MakeTestPlugInHost(const char16_t* folder = nullptr, bool loadStandard = true) {
  auto quarantine = std::make_shared<PlugInQuarantine>();
  quarantine->Create();
  // The quarantine goes after the host that reports to it.
  std::shared_ptr<CPlugInManager> host(new CPlugInManager(), [quarantine](CPlugInManager* manager) { delete manager; });
  host->SetQuarantine(quarantine.get());
  host->Init(PlugInHostInfo(), 0);
  host->SetNoPrompt();
  if (folder != nullptr) host->AddFolder(folder);
  host->ScanFolder(0x0C);
  if (loadStandard) host->LoadPlugInByName(u"QDE_QelStd.qpl");
  return host;
}

// The process's own plug-in manager started once, as the program starts it, for code that
// decodes stills through it (a project's photos probed and developed).
inline void StartProcessPlugInHost() {
  static PlugInQuarantine* quarantine = nullptr;
  if (quarantine) return;
  quarantine = new PlugInQuarantine();
  quarantine->Create();
  CPlugInManager& manager = CPlugInManager::GetInstance();
  manager.SetQuarantine(quarantine);
  manager.Init(PlugInHostInfo(), 0);
  manager.SetNoPrompt();
  manager.ScanFolder(0x0C);
  manager.LoadPlugInByName(u"QDE_QelStd.qpl");
}
