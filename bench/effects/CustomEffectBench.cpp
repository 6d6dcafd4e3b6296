// Each transition effect (at progress 0.5) and each adjustment effect (at typical settings) drawn
// over a 1920x1080 BGRA frame, at 1 and at 4 worker threads. The shader descriptors are read from
// "D2DCustomEffects" beside the program. Run: build/bin/bench_effects
#include <benchmark/benchmark.h>

#include <D2DSoftware.h>
#include <d2d1effects.h>

#include <string>
#include <vector>

#include "D2DEffectBarn.h"
#include "D2DEffectBlackAndWhite.h"
#include "D2DEffectBlinds.h"
#include "D2DEffectCheckerboard.h"
#include "D2DEffectDepositUp.h"
#include "D2DEffectExposure.h"
#include "D2DEffectFade.h"
#include "D2DEffectFold.h"
#include "D2DEffectInsert.h"
#include "D2DEffectPixelate.h"
#include "D2DEffectRGB.h"
#include "D2DEffectRoundZoom.h"
#include "D2DEffectSkew.h"
#include "D2DEffectUnsharpMask.h"
#include "D2DEffectVibrance.h"
#include "D2DEffectVignette.h"
#include "D2DEffectWhiteBalance.h"
#include "D2DEffectZigZag.h"
#include "DibFactory.h"
#include "Direct2DContextWrapper.h"
#include "Direct2DManager.h"

namespace {

// Times a set of Direct2D effects through one template, BM_Effect, which is instantiated per
// effect class. main pairs each instance with a name and property values and registers it at 1 and
// 4 threads before the library runs anything. All runs share one context, built at first use: a
// device context, a source bitmap of fixed noise and a target bitmap. A run makes its effect and
// links it to the source outside the timed loop, so the loop measures drawing alone.
constexpr UINT32 kEffectW = 1920, kEffectH = 1080;

struct EffectBenchContext {
  EffectBenchContext() {
    CDIBFactory::CreateInstance();
    CDirect2DManager::CreateInstance();
    CComPtr<ID3D11Device1> device;
    CComPtr<IDXGIDevice> dxgi;
    CDirect2DManager::GetInstance()->CreateDirect2DDeviceContext(wrapper, device, dxgi, false, false);
    // Attach takes over a reference instead of adding one, so these two lines rely on the
    // wrapper's getters returning a reference that the caller owns.
    dc.Attach(wrapper->GetDeviceContext());
    factory.Attach(wrapper->GetFactory());
    dc->SetUnitMode(D2D1_UNIT_MODE_PIXELS);
    std::vector<uint8_t> px(static_cast<size_t>(kEffectW) * kEffectH * 4);
    // A fixed seed gives the same frame in each run, so timings compare. The three colours come
    // from bits 8 to 31 of the state, because the lowest bits of such a generator repeat after a
    // few steps. Seed 5 gives 1222621274 first, hence a first pixel of 184, 223, 72.
    unsigned v = 5;
    for (size_t i = 0; i < px.size(); i += 4) {
      v = v * 1103515245u + 12345u;
      px[i] = static_cast<uint8_t>(v >> 8);
      px[i + 1] = static_cast<uint8_t>(v >> 16);
      px[i + 2] = static_cast<uint8_t>(v >> 24);
      // Opaque alpha keeps the noise valid for the premultiplied format below, where no colour may
      // exceed its alpha.
      px[i + 3] = 255;
    }
    D2D1_BITMAP_PROPERTIES1 props{{DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED}, 96, 96,
                                  D2D1_BITMAP_OPTIONS_NONE, nullptr};
    dc->CreateBitmap(D2D1_SIZE_U{kEffectW, kEffectH}, px.data(), kEffectW * 4, &props, &source);
    // Direct2D accepts a bitmap in SetTarget only if it was made with the target option; the
    // source is just read and goes without it. The target starts without pixel data.
    props.bitmapOptions = D2D1_BITMAP_OPTIONS_TARGET;
    dc->CreateBitmap(D2D1_SIZE_U{kEffectW, kEffectH}, nullptr, 0, &props, &target);
  }
  std::shared_ptr<CDirect2DContextWrapper> wrapper;
  CComPtr<ID2D1DeviceContext> dc;
  CComPtr<ID2D1Factory1> factory;
  CComPtr<ID2D1Bitmap1> source, target;
};

// The context is built on the first call and never deleted, so its COM objects are not released
// during static destruction at exit.
EffectBenchContext& EffectBench() {
  static EffectBenchContext* context = new EffectBenchContext();
  return *context;
}

// Registers and makes the effect, sets (index, value) pairs, and draws it over the frame.
template <class Effect>
void BM_Effect(benchmark::State& state, std::vector<std::pair<UINT32, float>> values) {
  // Must come before the loop: range(0) is the Arg value set in main, 1 or 4.
  OrvaneD2DSetThreadCount(static_cast<UINT>(state.range(0)));
  EffectBenchContext& b = EffectBench();
  CComPtr<ID2D1Effect> fx;
  // Without its effect the run reports an error and returns before the timed loop, so one failing
  // effect does not stop the others.
  if (Effect::Register(b.factory) != S_OK || b.dc->CreateEffect(Effect::kClassId, &fx) != S_OK) {
    state.SkipWithError("the effect cannot be made (shader files missing?)");
    return;
  }
  for (const auto& [index, value] : values) fx->SetValue(index, value);
  fx->SetInput(0, b.source);
  CComPtr<ID2D1Image> output;
  // The output only stands for the effect's result; Direct2D computes it when it is drawn, so the
  // effect's work falls inside the loop.
  fx->GetOutput(&output);
  for (auto _ : state) {
    b.dc->BeginDraw();
    b.dc->SetTarget(b.target);
    // Source copy replaces the target's pixels instead of blending, so the previous iteration's
    // picture does not show through effects with transparent areas.
    b.dc->DrawImage(output, nullptr, nullptr, D2D1_INTERPOLATION_MODE_LINEAR, D2D1_COMPOSITE_MODE_SOURCE_COPY);
    b.dc->EndDraw();
    b.dc->SetTarget(nullptr);
  }
}

}  // namespace

int main(int argc, char** argv) {
  typedef std::vector<std::pair<UINT32, float>> Values;
  struct Entry {
    const char* name;
    // The instances differ only in their template argument and share this signature, so one table
    // can hold them all.
    void (*run)(benchmark::State&, Values);
    Values values;
  };
  // Each pair is a property index and its value, handed to SetValue in this order: Fold sets
  // property 0 to 0.25 and property 1 to 1.0. An index must match the effect's own property
  // numbering.
  const Entry entries[] = {
      {"Barn", &BM_Effect<CD2DEffectBarn>, {{0, 0.5f}}},
      {"Blinds", &BM_Effect<CD2DEffectBlinds>, {{0, 0.5f}}},
      {"Checkerboard", &BM_Effect<CD2DEffectCheckerboard>, {{0, 0.5f}}},
      {"DepositUp", &BM_Effect<CD2DEffectDepositUp>, {{0, 0.5f}}},
      {"Fade", &BM_Effect<CD2DEffectFade>, {{0, 0.5f}}},
      {"Fold", &BM_Effect<CD2DEffectFold>, {{0, 0.25f}, {1, 1.0f}}},
      {"Insert", &BM_Effect<CD2DEffectInsert>, {{0, 0.5f}}},
      {"Pixelate", &BM_Effect<CD2DEffectPixelate>, {{0, 0.5f}}},
      {"RoundZoom", &BM_Effect<CD2DEffectRoundZoom>, {{0, 0.5f}}},
      {"Skew", &BM_Effect<CD2DEffectSkew>, {{0, 0.5f}}},
      {"ZigZag", &BM_Effect<CD2DEffectZigZag>, {{0, 0.5f}}},
      {"RGB", &BM_Effect<CD2DEffectRGB>, {{0, 0.2f}, {1, -0.1f}, {2, 0.05f}}},
      {"BlackAndWhite", &BM_Effect<CD2DEffectBlackAndWhite>, {{0, 0.3f}, {1, 0.59f}, {2, 0.11f}, {3, 0.1f}}},
      {"Exposure", &BM_Effect<CD2DEffectExposure>, {{0, 0.5f}, {1, 0.2f}}},
      {"Vignette", &BM_Effect<CD2DEffectVignette>, {{0, 0.6f}, {1, 0.5f}, {2, 0.5f}}},
      {"Vibrance", &BM_Effect<CD2DEffectVibrance>, {{0, 0.1f}, {1, 0.2f}, {2, 0.0f}, {3, 0.4f}}},
      {"WhiteBalance", &BM_Effect<CD2DEffectWhiteBalance>, {{0, 0.3f}, {1, -0.2f}}},
      {"UnsharpMask", &BM_Effect<CD2DEffectUnsharpMask>, {{0, 0.7f}, {1, 3.0f}, {2, 0.01f}, {3, 50.0f}}},
  };
  // Argument: worker threads.
  for (const Entry& e : entries)
    benchmark::RegisterBenchmark((std::string("BM_Effect/") + e.name).c_str(), e.run, e.values)
        ->Arg(1)
        ->Arg(4)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
