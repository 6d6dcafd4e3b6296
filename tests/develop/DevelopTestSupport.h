// Shared set-up of the develop tests: a registry file of the test's own (the RAW defaults are read
// from it) with the defaults cache emptied around every test, a DIB factory, and builders of
// typed settings texts.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/RegistryTestFolder.h"
#include "DefaultRawSettings.h"
#include "DibFactory.h"
#include "DualRegKey.h"
#include "WinReg.h"

class DevelopTest : public testing::Test {
 protected:
  void SetUp() override {
    ResetDefaultRawSettingsCache();
    CDIBFactory::CreateInstance();
    m_factory = CDIBFactory::GetInstance();
  }
  void TearDown() override {
    ResetDefaultRawSettingsCache();
    m_factory.Release();
    CDIBFactory::DestroyInstance();
    EXPECT_EQ(CDIB::GetLiveCount(), 0);
  }

  // An 8-bit grey mask of the given size.
  CDIBHandle Mask(int width = 4, int height = 3) {
    CDIBHandle mask;
    m_factory->CreateGrey8(mask, width, height);
    return mask;
  }

  // Stores a settings text for a camera under the RAW defaults key.
  static void StoreRawDefaults(LPCWSTR camera, const std::u16string& text) {
    CDualRegKey key;
    key.Open(HKEY_CURRENT_USER, DEFAULT_RAW_SETTINGS_KEY);
    ASSERT_EQ(key.SetString(camera, text.c_str()), ERROR_SUCCESS);
  }

  RegistryTestFolder m_registry;
  CDIBFactoryRef m_factory;
};

// Typed settings XML: Settings({Int(...), Float(...)}) gives the whole text.
inline std::u16string Widen(const std::string& narrow) {
  return std::u16string(narrow.begin(), narrow.end());
}
inline std::u16string Value(const char* type, const std::string& key, const std::string& text) {
  return Widen("<" + std::string(type) + " id=\"" + key + "\">" + text + "</" + type + ">");
}
inline std::u16string Int(const std::string& key, long long value) {
  return Value("int", key, std::to_string(value));
}
inline std::u16string Float(const std::string& key, const std::string& value) {
  return Value("float", key, value);
}
inline std::u16string String(const std::string& key, const std::string& value) {
  return Value("string", key, value);
}
// "count v1 v2 ..." of the given array type.
inline std::u16string Array(const char* type, const std::string& key, const std::vector<std::string>& values,
                            long long count = -1) {
  std::string text = std::to_string(count < 0 ? (long long)values.size() : count);
  for (const std::string& v : values)
    text += " " + v;
  return Value(type, key, text);
}
inline std::u16string Settings(const std::vector<std::u16string>& values) {
  std::u16string text = u"<command><parameters>";
  for (const std::u16string& v : values)
    text += v;
  return text + u"</parameters></command>";
}

// With ORVANE_FUZZ_SEEDS set, a settings text is also written there, one byte per character, as a
// seed of the develop settings fuzz target.
inline void DevelopFuzzSeed(const char* name, const std::u16string& text) {
  const char* seeds = std::getenv("ORVANE_FUZZ_SEEDS");
  if (!seeds || !*seeds)
    return;
  const std::string bytes(text.begin(), text.end());
  if (FILE* f = std::fopen((std::string(seeds) + "/" + name).c_str(), "wb")) {
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
}
