// Shared set-up of the plug-in host tests: a fresh registry and temporary folder per test, and a
// manager with its own quarantine.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "PlugInManager.h"
#include "PlugInQuarantine.h"
#include "PlugInText.h"
#include "support/TestTempFolder.h"
#include "support/TestBuild.h"

inline std::u16string PlugInTestWide(const std::string& text) { return PlugInWiden(text.c_str(), CP_UTF8); }

inline std::string PlugInTestDir(const char* set) { return TestProgramDir() + "/testplugins/" + set; }

class PlugInHostTest : public testing::Test {
 protected:
  ~PlugInHostTest() override {
    m_manager.reset();
    m_quarantine.reset();
  }

  // A manager as the application start makes it, with the test plug-in folders given.
  CPlugInManager& StartManager(std::initializer_list<const char*> sets, uint32_t mask = 0x0C, bool loadStandard = true) {
    m_manager.reset();
    m_quarantine = std::make_unique<PlugInQuarantine>();
    m_quarantine->Create();
    m_manager = std::make_unique<CPlugInManager>();
    m_manager->SetQuarantine(m_quarantine.get());
    m_manager->Init(PlugInHostInfo(), 0);
    m_manager->SetNoPrompt();
    for (const char* set : sets) m_manager->AddFolder(PlugInTestWide(PlugInTestDir(set)).c_str());
    m_manager->ScanFolder(mask);
    if (loadStandard) m_manager->LoadPlugInByName(u"QDE_QelStd.qpl");
    return *m_manager;
  }

  std::string Path(const std::string& name) const { return m_folder.File(name); }
  std::u16string WidePath(const std::string& name) const { return PlugInTestWide(Path(name)); }

  CTestRegistryFolder m_folder{"orvane-plugins-test"};  // first made, last gone
  std::unique_ptr<PlugInQuarantine> m_quarantine;
  std::unique_ptr<CPlugInManager> m_manager;
};

// The test's own reference on a test plug-in, for its control exports.
class TestPlugInHandle {
 public:
  explicit TestPlugInHandle(const std::string& path) {
    m_module = LoadLibraryExW(PlugInTestWide(path).c_str(), nullptr, 0);
  }
  ~TestPlugInHandle() { Release(); }
  void Release() {
    if (m_module) FreeLibrary(m_module);
    m_module = nullptr;
  }
  template <class F>
  F Get(const char* name) const {
    return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(m_module, name)));
  }
  void SetMode(int mode) const { Get<void (*)(int)>("TestPlugIn_SetMode")(mode); }
  int InitCalls() const { return Get<int (*)()>("TestPlugIn_GetInitCalls")(); }
  int OpenCalls() const { return Get<int (*)()>("TestPlugIn_GetOpenCalls")(); }
  int FreeCalls() const { return Get<int (*)()>("TestPlugIn_GetFreeCalls")(); }
  bool IsLoaded() const { return m_module != nullptr; }

 private:
  HMODULE m_module = nullptr;
};
