// Every registry test works on a database of its own in a fresh temporary folder.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <memory>

#include "WinReg.h"
#include "support/TestTempFolder.h"

class RegistryFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    m_temp = std::make_unique<CTestTempFolder>("orvane-reg-test");
    m_folder = m_temp->Path();
    m_database = m_folder + "/registry.sqlite";
    setenv("ORVANE_REGISTRY", m_database.c_str(), 1);
  }
  void TearDown() override {
    m_temp.reset();
  }

  HKEY Create(LPCWSTR path, REGSAM access = KEY_ALL_ACCESS) {
    HKEY key = nullptr;
    EXPECT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, path, 0, nullptr, 0, access, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    return key;
  }

  std::string m_folder;
  std::unique_ptr<CTestTempFolder> m_temp;
  std::string m_database;
};
