// The process-wide DIB factory and Direct2D manager per test, the renderer's default settings,
// and the GPU code's traces and messages caught instead of shown.
#pragma once

#include <gtest/gtest.h>

#include <D2DSoftware.h>
#include <d2d1effects.h>

#include <array>
#include <string>
#include <vector>

#include "Dib.h"
#include "DibFactory.h"
#include "Direct2DManager.h"

#ifndef EXPECT_HRESULT_SUCCEEDED
// Stands in where gtest does not define the HRESULT macros. Success is any code that is not
// negative, so S_FALSE passes as well as S_OK.
#define EXPECT_HRESULT_SUCCEEDED(expr) EXPECT_GE(static_cast<long>(expr), 0L)
#define ASSERT_HRESULT_SUCCEEDED(expr) ASSERT_GE(static_cast<long>(expr), 0L)
#endif

// A derived fixture calls this SetUp before its own steps and this TearDown after them, because
// contexts come from the manager that lives between the two.
class GpuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    OrvaneD2DResetSettings();
    CDIBFactory::CreateInstance();
    m_dibs = CDIBFactory::GetInstance();
    CDirect2DManager::CreateInstance();
    // The lists are static and outlast a test, so what an earlier one left is cleared before the
    // hooks fill them again.
    Traces().clear();
    Messages() = 0;
    SetD2DTraceHook([](LPCWSTR text) { Traces().push_back(text); });
    SetD2DMessageHook([](LPCWSTR, LPCWSTR) { ++Messages(); });
    ResetUnsupportedSystemMessage();
  }
  void TearDown() override {
    SetD2DTraceHook(nullptr);
    SetD2DMessageHook(nullptr);
    // Undone in reverse order of SetUp, with the fixture's own factory reference given up before
    // the instance is destroyed.
    CDirect2DManager::DestroyInstance();
    m_dibs.Release();
    CDIBFactory::DestroyInstance();
    OrvaneD2DResetSettings();
  }
  static std::vector<std::u16string>& Traces() {
    static std::vector<std::u16string> traces;
    return traces;
  }
  static int& Messages() {
    static int messages = 0;
    return messages;
  }
  bool Traced(const std::u16string& part) {
    for (const auto& t : Traces())
      if (t.find(part) != std::u16string::npos) return true;
    return false;
  }
  // The device and DXGI references end with this call. The wrapper is empty when no device could
  // be created.
  std::shared_ptr<CDirect2DContextWrapper> Context() {
    std::shared_ptr<CDirect2DContextWrapper> wrapper;
    CComPtr<ID3D11Device1> device;
    CComPtr<IDXGIDevice> dxgi;
    CDirect2DManager::GetInstance()->CreateDirect2DDeviceContext(wrapper, device, dxgi, false, false);
    return wrapper;
  }
  CDIBHandle Dib(int w, int h, int bits) {
    CDIBHandle d;
    if (bits == 8) m_dibs->CreateGrey8(d, w, h);
    else m_dibs->GetDIB(d, w, h, bits);
    return d;
  }
  // A 32-bit DIB from stored rows of B, G, R, A bytes (straight alpha).
  CDIBHandle Dib32(int w, int h, const std::vector<std::array<uint8_t, 4>>& px) {
    CDIBHandle d = Dib(w, h, 32);
    // Copied row by row because the stride, not w * 4, separates the DIB's rows. px needs w * h
    // entries.
    for (int y = 0; y < h; ++y) memcpy(d->GetBits() + y * d->GetStride(), px.data() + y * w, w * 4);
    return d;
  }
  // For 32-bit DIBs only; storedRow counts rows in memory order.
  static std::array<uint8_t, 4> PixelOf(const CDIBHandle& d, int x, int storedRow) {
    std::array<uint8_t, 4> p;
    memcpy(p.data(), d->GetBits() + storedRow * d->GetStride() + x * 4, 4);
    return p;
  }
  CDIBFactoryRef m_dibs;
};
