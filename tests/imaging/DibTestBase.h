// A DIB factory per test, and a check that no image outlives the test.
#pragma once

#include <gtest/gtest.h>

#include <cstring>

#include "DibFactory.h"

class DibTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(CDIB::GetLiveCount(), 0);
    CDIBFactory::CreateInstance();
    m_factory = CDIBFactory::GetInstance();
  }
  void TearDown() override {
    EXPECT_EQ(m_factory->GetRegisteredImageCount(), 0u);
    EXPECT_EQ(m_factory->GetRegistryNodeCount(), 0u);
    EXPECT_EQ(CDIB::GetLiveCount(), 0);
    m_factory.Release();
    CDIBFactory::DestroyInstance();
    CDIB::SetAllocationLimit(0);
  }
  CDIBHandle Make(int width, int height, int bits, const RGBQUAD* table = nullptr, int colors = 0, BOOL grey16 = FALSE) {
    CDIBHandle h;
    m_factory->GetDIB(h, width, height, bits, colors, table, nullptr, grey16);
    return h;
  }
  // Fills every stored row with a pattern that differs per pixel and per row.
  static void Pattern(const CDIBHandle& h, unsigned seed = 1) {
    unsigned v = seed;
    int bytes = (h->GetWidth() * h->GetBitCount() + 7) / 8;
    for (int y = 0; y < h->GetHeight(); ++y) {
      BYTE* row = h->GetScanLine(y);
      for (int i = 0; i < bytes; ++i) {
        v = v * 1103515245u + 12345u;
        row[i] = BYTE(v >> 16);
      }
    }
  }
  CDIBFactoryRef m_factory;
};
