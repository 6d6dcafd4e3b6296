// A device context of the GPU code's own making, effects registered and made on it, and small
// pictures drawn through an effect and read back.
#pragma once

#include <d2d1effectauthor.h>

#include "Direct2DContextWrapper.h"
#include "gpu/GpuTestBase.h"

// Four bytes with no padding, so a vector of these can be handed to CreateBitmap as it is, at a
// row pitch of w * 4.
typedef std::array<uint8_t, 4> EffectDrawBgra;

// SetUp takes the context and factory from one wrapper, Make registers and creates an effect on
// them, and Run uploads a picture, draws it and reads it back. Failures inside Make and Run are
// only recorded, so execution goes on after them.
class EffectDrawTest : public GpuTest {
 public:
  void SetUp() override {
    GpuTest::SetUp();
    m_wrapper = Context();
    ASSERT_NE(m_wrapper, nullptr);
    // Attach adds no reference of its own; the CComPtr releases the one it is handed.
    m_dc.Attach(m_wrapper->GetDeviceContext());
    m_factory.Attach(m_wrapper->GetFactory());
    m_dc->SetUnitMode(D2D1_UNIT_MODE_PIXELS);
  }
  void TearDown() override {
    // The context and factory go before the wrapper they came from, and all three before the base
    // class tears down.
    m_dc.Release();
    m_factory.Release();
    m_wrapper.reset();
    GpuTest::TearDown();
  }
  template <class Effect>
  CComPtr<ID2D1Effect> Make() {
    // Tests call Make repeatedly on one factory, so registering an effect again has to return S_OK
    // as well. When creation fails the pointer returned is null, which callers check.
    EXPECT_EQ(Effect::Register(m_factory), S_OK);
    CComPtr<ID2D1Effect> e;
    EXPECT_EQ(m_dc->CreateEffect(Effect::kClassId, &e), S_OK);
    return e;
  }
  // Premultiplied B, G, R, A pixels in, drawn through the effect (over `part` when given), out.
  std::vector<EffectDrawBgra> Run(ID2D1Effect* effect, UINT32 w, UINT32 h, const std::vector<EffectDrawBgra>& px,
                                  const D2D1_RECT_F* part = nullptr) {
    D2D1_BITMAP_PROPERTIES1 props{{DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED}, 96, 96,
                                  D2D1_BITMAP_OPTIONS_NONE, nullptr};
    CComPtr<ID2D1Bitmap1> source;
    EXPECT_HRESULT_SUCCEEDED(m_dc->CreateBitmap(D2D1_SIZE_U{w, h}, px.data(), w * 4, &props, &source));
    effect->SetInput(0, source);
    // The casts drop fractions, so a part needs whole-pixel edges: 1 to 257 across and 2 to 60
    // down gives a 256 x 58 target.
    const UINT32 ow = part ? static_cast<UINT32>(part->right - part->left) : w;
    const UINT32 oh = part ? static_cast<UINT32>(part->bottom - part->top) : h;
    props.bitmapOptions = D2D1_BITMAP_OPTIONS_TARGET;
    CComPtr<ID2D1Bitmap1> target;
    EXPECT_HRESULT_SUCCEEDED(m_dc->CreateBitmap(D2D1_SIZE_U{ow, oh}, nullptr, 0, &props, &target));
    CComPtr<ID2D1Image> output;
    effect->GetOutput(&output);
    D2D1_POINT_2F at{0, 0};
    m_dc->BeginDraw();
    m_dc->SetTarget(target);
    m_dc->Clear(nullptr);
    // The part's top left corner lands on the target's origin, so the output holds the part alone.
    m_dc->DrawImage(output, &at, part);
    EXPECT_HRESULT_SUCCEEDED(m_dc->EndDraw());
    m_dc->SetTarget(nullptr);
    // A target bitmap cannot be mapped; the pixels are copied to a CPU-readable one, which
    // Direct2D requires to be marked as not drawable.
    props.bitmapOptions = static_cast<D2D1_BITMAP_OPTIONS>(D2D1_BITMAP_OPTIONS_CPU_READ | D2D1_BITMAP_OPTIONS_CANNOT_DRAW);
    CComPtr<ID2D1Bitmap1> staging;
    EXPECT_HRESULT_SUCCEEDED(m_dc->CreateBitmap(D2D1_SIZE_U{ow, oh}, nullptr, 0, &props, &staging));
    EXPECT_HRESULT_SUCCEEDED(staging->CopyFromBitmap(nullptr, target, nullptr));
    D2D1_MAPPED_RECT mapped;
    EXPECT_HRESULT_SUCCEEDED(staging->Map(D2D1_MAP_OPTIONS_READ, &mapped));
    std::vector<EffectDrawBgra> out(ow * oh);
    // Mapped rows may be padded to a larger pitch, while the output is packed.
    for (UINT32 y = 0; y < oh; ++y) memcpy(out.data() + y * ow, mapped.bits + y * mapped.pitch, ow * 4);
    staging->Unmap();
    return out;
  }

  std::shared_ptr<CDirect2DContextWrapper> m_wrapper;
  CComPtr<ID2D1DeviceContext> m_dc;
  CComPtr<ID2D1Factory1> m_factory;
};

