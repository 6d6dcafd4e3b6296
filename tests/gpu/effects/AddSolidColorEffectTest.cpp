// The add-solid-colour effect's registration and properties as the colour-addition filter sets them.
#include <cmath>

#include "D2DEffectAddSolidColor.h"
#include "Direct2DContextWrapper.h"
#include "gpu/GpuTestBase.h"

TEST_F(GpuTest, AddSolidColorRegistersAndClampsItsColour) {
  std::shared_ptr<CDirect2DContextWrapper> wrapper = Context();
  ASSERT_NE(wrapper, nullptr);
  CComPtr<ID2D1DeviceContext> dc;
  dc.Attach(wrapper->GetDeviceContext());
  CComPtr<ID2D1Factory1> factory;
  factory.Attach(wrapper->GetFactory());
  // The class id is known to the factory only after this, so it has to come before CreateEffect.
  ASSERT_EQ(CD2DEffectAddSolidColor::Register(factory), S_OK);
  CComPtr<ID2D1Effect> effect;
  ASSERT_EQ(dc->CreateEffect(CD2DEffectAddSolidColor::kClassId, &effect), S_OK);
  EXPECT_EQ(effect->GetPropertyCount(), 4u);
  // Each channel is limited to 0 to 1 when it is set: 2 becomes 1, and -0.5 and NaN become 0. 255
  // / 256 is kept as it is and does not reach 1.
  struct Case {
    UINT32 index;
    float set, expected;
  } cases[] = {
      {0, 255 / 256.0f, 0.99609375f},  // the filter's 8-bit colour over 256
      {0, 2.0f, 1.0f},
      {1, 128 / 256.0f, 0.5f},
      {2, -0.5f, 0.0f},
      {2, std::nanf(""), 0.0f},
      {3, 0.3f, 0.3f},
  };
  for (const Case& c : cases) {
    // A value out of range is still accepted with S_OK and clamped.
    EXPECT_EQ(effect->SetValue(c.index, c.set), S_OK);
    EXPECT_FLOAT_EQ(effect->GetValue<float>(c.index), c.expected) << c.index << " " << c.set;
    const uint16_t two = 0;
    // Two bytes cannot hold a float, so the size alone makes the call fail.
    EXPECT_EQ(effect->SetValue(c.index, two), E_INVALIDARG);
  }
  UINT32 actual = 0;
  // Called without a buffer, the getter succeeds and reports the size needed, 4 bytes.
  EXPECT_EQ(CD2DEffectAddSolidColor::GetAlpha(nullptr, nullptr, 0, &actual), S_OK);
  EXPECT_EQ(actual, 4u);
  BYTE small[2] = {0xAA, 0xAA};
  EXPECT_EQ(effect->GetValue(3, D2D1_PROPERTY_TYPE_UNKNOWN, small, 2), HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER));
  // The fill value is still there, so nothing was written to the buffer that was too small.
  EXPECT_EQ(small[0], 0xAA);
}
