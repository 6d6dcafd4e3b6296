// A DIB factory and a Direct2D manager per test (the filters' GPU routes run on the software
// renderer), a check that no image outlives the test, and image helpers: seeded patterns,
// pixel access and whole-image comparison.
#pragma once

#include <gtest/gtest.h>
#include <omp.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

#include "D2DEffectRunner.h"
#include "Direct2DContextWrapper.h"
#include "DibFactory.h"
#include "Direct2DManager.h"
#include "FilterSupport.h"
#include "ImageFilter.h"
#include "support/TestAppContext.h"

class FilterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(CDIB::GetLiveCount(), 0);
    CDIBFactory::CreateInstance();
    m_factory = CDIBFactory::GetInstance();
    CDirect2DManager::CreateInstance();
    RegisterImageFilterD2DRunner(m_context);
    m_threads = omp_get_max_threads();
  }
  void TearDown() override {
    omp_set_num_threads(m_threads);
    filters::SetAvx2ForTesting(-1);
    filters::SetAvx512ForTesting(-1);
    m_context.Clear(AppD2DEffectRunner);
    CDirect2DManager::DestroyInstance();
    EXPECT_EQ(m_factory->GetRegisteredImageCount(), 0u);
    m_factory.Release();
    CDIBFactory::DestroyInstance();
    EXPECT_EQ(CDIB::GetLiveCount(), 0);
  }

  CDIBHandle Make(int width, int height, int bits, bool grey16 = false, const RGBQUAD* table = nullptr,
                  int colors = 0) {
    CDIBHandle h;
    m_factory->GetDIB(h, width, height, bits, colors, table, nullptr, grey16 ? TRUE : FALSE);
    return h;
  }
  // Fills the pixel bytes of every stored row from a seeded generator.
  static void Pattern(const CDIBHandle& h, unsigned seed = 1) {
    unsigned v = seed * 2654435761u + 1;
    const int bytes = (h->GetWidth() * h->GetBitCount() + 7) / 8;
    for (int y = 0; y < h->GetHeight(); ++y) {
      BYTE* row = h->GetScanLine(y);
      for (int i = 0; i < bytes; ++i) {
        v = v * 1103515245u + 12345u;
        row[i] = BYTE(v >> 16);
      }
    }
  }
  // A smooth picture with edges: gradients plus a few discs, `channels` bytes per pixel.
  static void Picture(const CDIBHandle& h) {
    const int w = h->GetWidth(), height = h->GetHeight(), step = h->GetBitCount() / 8;
    for (int y = 0; y < height; ++y) {
      BYTE* row = h->GetScanLine(y);
      for (int x = 0; x < w; ++x)
        for (int c = 0; c < step; ++c) {
          const int64_t dx = x - w / 3, dy = y - height / 2;
          const bool disc = dx * dx + dy * dy < int64_t(w) * w / 25;
          row[x * step + c] = BYTE(disc ? 230 - 40 * c : (x * (c + 1) * 255 / std::max(1, w) + y * 7) & 0xFF);
        }
    }
  }
  static BYTE* Pixel(const CDIBHandle& h, int x, int y) { return h->GetScanLine(y) + x * h->GetBitCount() / 8; }
  static WORD* Pixel16(const CDIBHandle& h, int x, int y) {
    return reinterpret_cast<WORD*>(h->GetScanLine(y)) + x * h->GetBitCount() / 16;
  }
  // Equal size, bit count and pixel bytes (row padding not compared).
  static bool SameImage(const CDIBHandle& a, const CDIBHandle& b) {
    if (a.IsNull() || b.IsNull()) return false;
    if (a->GetWidth() != b->GetWidth() || a->GetHeight() != b->GetHeight() || a->GetBitCount() != b->GetBitCount())
      return false;
    const size_t bytes = (size_t(a->GetWidth()) * a->GetBitCount() + 7) / 8;
    for (int y = 0; y < a->GetHeight(); ++y)
      if (std::memcmp(a->GetScanLine(y), b->GetScanLine(y), bytes) != 0) return false;
    return true;
  }
  // The largest difference of any sample (8- or 16-bit samples by the bit count).
  static int MaxDifference(const CDIBHandle& a, const CDIBHandle& b) {
    const bool wide = a->GetBitCount() == 64 || a->GetBitCount() == 16;
    int worst = 0;
    for (int y = 0; y < a->GetHeight(); ++y) {
      const int n = a->GetWidth() * a->GetBitCount() / (wide ? 16 : 8);
      for (int i = 0; i < n; ++i) {
        const int va = wide ? reinterpret_cast<const WORD*>(a->GetScanLine(y))[i] : a->GetScanLine(y)[i];
        const int vb = wide ? reinterpret_cast<const WORD*>(b->GetScanLine(y))[i] : b->GetScanLine(y)[i];
        worst = std::max(worst, std::abs(va - vb));
      }
    }
    return worst;
  }
  static CDIBHandle Apply(CImageFilter& filter, const CDIBHandle& source, CFilterParams& params) {
    CDIBHandle out;
    filter.Apply(out, source, &params);
    return out;
  }
  static CDIBHandle Run(CImageFilter& filter, const CDIBHandle& source, CFilterParams& params) {
    CDIBHandle out;
    filter.Run(out, source, &params);
    return out;
  }
  // The same run with 1 and with 8 OpenMP threads (and bands where the filter allows them).
  static void ExpectSameOnAnyThreads(const std::function<CDIBHandle()>& run) {
    omp_set_num_threads(1);
    CDIBHandle one = run();
    omp_set_num_threads(8);
    CDIBHandle eight = run();
    ASSERT_FALSE(one.IsNull());
    EXPECT_TRUE(SameImage(one, eight));
  }

  // A Direct2D effect drawn over the image straight on a runner of its own, its properties set by
  // `set`: what a filter's GPU route must give.
  template <class Effect, class Set>
  static CDIBHandle RunEffectDirectly(const CDIBHandle& image, Set&& set) {
    CD2DEffectRunner runner(image->IsHighBitDepth());
    EXPECT_TRUE(runner.SetInputDIB(image));
    std::shared_ptr<CDirect2DContextWrapper> context = runner.GetContext();
    CComPtr<ID2D1Factory1> factory;
    factory.Attach(context->GetFactory());
    EXPECT_EQ(Effect::Register(factory), S_OK);
    CComPtr<ID2D1DeviceContext> dc;
    dc.Attach(context->GetDeviceContext());
    CComPtr<ID2D1Effect> effect;
    EXPECT_EQ(dc->CreateEffect(Effect::kClassId, &effect), S_OK);
    if (!effect) return CDIBHandle();
    set(effect.p);
    runner.SetEffect(effect);
    CDIBHandle out;
    runner.Run(out);
    return out;
  }

  static int32_t CancelAlways(void*, int32_t, int32_t) { return 0; }
  // Cancels on the n-th call (counted in the int the data points at, which holds n).
  static int32_t CancelOnCall(void* data, int32_t, int32_t) { return --*static_cast<int*>(data) > 0 ? 1 : 0; }
  static int32_t Record(void* data, int32_t done, int32_t total) {
    static_cast<std::vector<std::pair<int, int>>*>(data)->push_back({done, total});
    return 1;
  }

  // Without the GPU route the filters' Direct2D paths fail or fall back.
  void DropGpuRoute() { m_context.Clear(AppD2DEffectRunner); }
  void RestoreGpuRoute() { RegisterImageFilterD2DRunner(m_context); }

  CTestAppContext m_context;
  CDIBFactoryRef m_factory;
  int m_threads = 1;
};
