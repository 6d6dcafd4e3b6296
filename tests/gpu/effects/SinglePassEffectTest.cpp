// The single-pass adjustment effects: their setters and getters, the COM pattern, the shader files
// beside the executable, their pixels on small pictures, and the adjustment layers' chains of them.
#include <cmath>
#include <functional>

#include "AdjustmentLayerBlackAndWhiteSettings.h"
#include "AdjustmentLayerEffect.h"
#include "AdjustmentLayerExposureSettings.h"
#include "AdjustmentLayerRGBSettings.h"
#include "AdjustmentLayerVibranceSettings.h"
#include "AdjustmentLayerVignetteSettings.h"
#include "D2DEffectBlackAndWhite.h"
#include "D2DEffectExposure.h"
#include "D2DEffectRGB.h"
#include "D2DEffectVibrance.h"
#include "D2DEffectVignette.h"
#include "Direct2DContextWrapper.h"
#include "gpu/effects/EffectDrawTest.h"

namespace {

// Each effect is checked along two routes. Through the fixture's Make and Run it is registered,
// created and drawn by the Direct2D context, and the pixels that come back are compared with
// values worked out by hand. Through CreateInstance and the recording draw info, context and graph
// below, the effect object is called directly, so the calls it makes and the references it holds
// can be counted. The later tests join the two: adjustment settings build chains whose effects are
// read back and drawn, and a probe effect made here drives one more shader file.
typedef EffectDrawBgra SinglePassBgra;

class SinglePassEffectTest : public EffectDrawTest {};

// Opaque straight colours given as R, G, B.
SinglePassBgra SinglePassRgb(int r, int g, int b) {
  // The bytes are stored blue first, so the arguments are turned round here. The casts are needed
  // because narrowing an int to uint8_t inside braces does not compile.
  return SinglePassBgra{static_cast<uint8_t>(b), static_cast<uint8_t>(g), static_cast<uint8_t>(r), 255};
}

::testing::AssertionResult SinglePassNear(const SinglePassBgra& got, const SinglePassBgra& want, int tolerance = 1) {
  // Alpha, channel 3, is compared as well. The unary plus in the message turns each uint8_t into
  // an int, which would otherwise print as a character.
  for (int c = 0; c < 4; ++c)
    if (std::abs(got[c] - want[c]) > tolerance)
      return ::testing::AssertionFailure() << "got BGRA {" << +got[0] << "," << +got[1] << "," << +got[2] << ","
                                           << +got[3] << "} want {" << +want[0] << "," << +want[1] << "," << +want[2]
                                           << "," << +want[3] << "}";
  return ::testing::AssertionSuccess();
}

// The gradient every colour test runs on.
const std::vector<SinglePassBgra> kSinglePassGradient = {SinglePassRgb(200, 100, 50), SinglePassRgb(0, 128, 255),
                                                         SinglePassRgb(64, 64, 64), SinglePassRgb(255, 255, 255)};

// A recording draw info and effect context for driving an effect object directly.
class CSinglePassDrawInfo final : public OrvaneComObject<ID2D1DrawInfo> {
 public:
  HRESULT STDMETHODCALLTYPE SetInputDescription(UINT32, D2D1_INPUT_DESCRIPTION) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE SetResourceTexture(UINT32, ID2D1ResourceTexture*) override { return S_OK; }
  // The bytes are copied, so a test can read the block after the caller's buffer has changed or
  // gone. Each call replaces the block before it, leaving the last one pushed.
  HRESULT STDMETHODCALLTYPE SetPixelShaderConstantBuffer(const BYTE* buffer, UINT32 count) override {
    constants.assign(buffer, buffer + count);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetPixelShader(REFGUID id, D2D1_PIXEL_OPTIONS) override {
    shader = id;
    return S_OK;
  }
  std::vector<uint8_t> constants;
  GUID shader = GUID_NULL;
};

class CSinglePassContext final : public OrvaneComObject<ID2D1EffectContext> {
 public:
  // At 96 DPI one device-independent pixel is one pixel, so no scaling enters.
  void STDMETHODCALLTYPE GetDpi(FLOAT* x, FLOAT* y) override { *x = *y = 96; }
  HRESULT STDMETHODCALLTYPE CreateEffect(REFCLSID, ID2D1Effect**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE CreateTransformNodeFromEffect(ID2D1Effect*, ID2D1TransformNode**) override {
    return E_NOTIMPL;
  }
  // Counts the calls and ignores the identifier and the bytes. A test can thus tell a shader file
  // that was found and handed over from one that never got this far.
  HRESULT STDMETHODCALLTYPE LoadPixelShader(REFGUID, const BYTE*, UINT32) override {
    ++loads;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE CreateResourceTexture(const GUID*, const D2D1_RESOURCE_TEXTURE_PROPERTIES*, const BYTE*,
                                                  const UINT32*, UINT32, ID2D1ResourceTexture**) override {
    return E_NOTIMPL;
  }
  BOOL STDMETHODCALLTYPE IsBufferPrecisionSupported(D2D1_BUFFER_PRECISION) override { return TRUE; }
  int loads = 0;
};

class CSinglePassGraph final : public OrvaneComObject<ID2D1TransformGraph> {
 public:
  UINT32 STDMETHODCALLTYPE GetInputCount() const override { return 1; }
  HRESULT STDMETHODCALLTYPE SetSingleTransformNode(ID2D1TransformNode* node) override {
    ++sets;
    // Kept without a reference and only compared by address. Taking one would upset the test that
    // expects the last release of the effect to let go of everything it holds.
    last = node;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE AddNode(ID2D1TransformNode*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetOutputNode(ID2D1TransformNode*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE ConnectNode(ID2D1TransformNode*, ID2D1TransformNode*, UINT32) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE ConnectToEffectInput(UINT32, ID2D1TransformNode*, UINT32) override { return E_NOTIMPL; }
  void STDMETHODCALLTYPE Clear() override {}
  int sets = 0;
  ID2D1TransformNode* last = nullptr;
};

// The RGB pattern with a shader file that is not there.
class CD2DEffectMissingShader final : public CD2DSinglePassEffect<CD2DEffectMissingShader, 1> {
 public:
  // An identifier of its own, shared with no other effect in this file. Initialize is expected to
  // give up on the file before any shader is loaded under it.
  static constexpr GUID kShaderGuid = {0x5eadbeef, 0x1, 0x2, {0, 0, 0, 0, 0, 0, 0, 3}};
  static constexpr const WCHAR* kShaderFile = u"NoSuchFolder\\D2DEffectMissing.cso";
  static HRESULT Create(IUnknown** out) { return MakeInstance(out); }
};

// Reads the current reference count: Release returns the count left after undoing the AddRef. An
// object held once goes 1, 2, 1 and gives 1. The object must be alive, and another thread changing
// the count would make the number meaningless.
template <class Effect>
ULONG SinglePassRefs(Effect* object) {
  object->AddRef();
  return object->Release();
}

}  // namespace

// Each case makes a new effect, sets one property and reads it back. The getter returns the stored
// value, which may be scaled, shifted or clamped, and not always the number that was set.
TEST_F(SinglePassEffectTest, SettersClampAndGettersReportSizes) {
  struct Case {
    const char* what;
    std::function<CComPtr<ID2D1Effect>()> make;
    UINT32 index;
    float set, expected;
  };
  auto rgb = [this] { return Make<CD2DEffectRGB>(); };
  auto bw = [this] { return Make<CD2DEffectBlackAndWhite>(); };
  auto exposure = [this] { return Make<CD2DEffectExposure>(); };
  auto vignette = [this] { return Make<CD2DEffectVignette>(); };
  auto vibrance = [this] { return Make<CD2DEffectVibrance>(); };
  // NaN fails every ordered comparison, so a clamp can let it through if written carelessly. The
  // cases expect it to end at the lower bound, -1.
  const float nan = std::nanf("");
  // The vignette rows fix the order of the steps: scale or shift first, clamp last. Distance 2 x
  // 0.7 = 1.4 is cut to 1.0, whereas clamping first would give 0.7, the result for distance 1.
  // Shape gets 0.5 added: -1 gives -0.5, cut to 0; 0 gives 0.5; 2 gives 2.5, cut to 2.
  const Case cases[] = {
      {"RGB red above", rgb, 0, 1.5f, 1.0f},
      {"RGB red below", rgb, 0, -3.0f, -1.0f},
      {"RGB red NaN", rgb, 0, nan, -1.0f},
      {"RGB blue inside", rgb, 2, -0.25f, -0.25f},
      {"BW green below 0", bw, 1, -0.2f, 0.0f},
      {"BW red above", bw, 0, 3.0f, 1.0f},
      {"BW brightness below", bw, 3, -2.0f, -1.0f},
      {"BW opacity", bw, 4, 0.5f, 0.5f},
      {"exposure below", exposure, 0, -2.5f, -2.0f},
      {"exposure above", exposure, 0, 7.0f, 2.0f},
      {"contrast NaN", exposure, 1, nan, -1.0f},
      {"vignette distance 2", vignette, 1, 2.0f, 1.0f},
      {"vignette distance 1", vignette, 1, 1.0f, 0.7f},
      {"vignette shape -1", vignette, 2, -1.0f, 0.0f},
      {"vignette shape 0", vignette, 2, 0.0f, 0.5f},
      {"vignette shape 2", vignette, 2, 2.0f, 2.0f},
      {"vignette strength NaN", vignette, 0, nan, -1.0f},
      {"vibrance above", vibrance, 3, 4.0f, 1.0f},
      {"hue below", vibrance, 0, -1.5f, -1.0f},
  };
  for (const Case& c : cases) {
    CComPtr<ID2D1Effect> e = c.make();
    ASSERT_NE(e, nullptr) << c.what;
    EXPECT_EQ(e->SetValue(c.index, c.set), S_OK) << c.what;
    EXPECT_FLOAT_EQ(e->GetValue<float>(c.index), c.expected) << c.what;
    // A two-byte value where the property takes a four-byte float. It must be refused by its size,
    // and its zero must not reach the stored value, which the next read confirms.
    uint16_t two = 0;
    EXPECT_EQ(e->SetValue(c.index, two), E_INVALIDARG) << c.what;
    EXPECT_FLOAT_EQ(e->GetValue<float>(c.index), c.expected) << c.what << " (kept after a refused size)";
  }

  // The getter itself: size only, then a buffer too small.
  CComPtr<ID2D1Effect> e = Make<CD2DEffectRGB>();
  UINT32 actual = 0;
  // A call with no buffer and size 0 asks only for the size, so it must succeed without touching
  // the null effect pointer.
  EXPECT_EQ(CD2DEffectRGB::GetRed(nullptr, nullptr, 0, &actual), S_OK);
  EXPECT_EQ(actual, 4u);
  // The fill pattern makes a partial write visible: a refused read has to leave the buffer as it
  // was.
  BYTE small[2] = {0xAA, 0xAA};
  EXPECT_EQ(e->GetValue(0, D2D1_PROPERTY_TYPE_UNKNOWN, small, 2), HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(small[0], 0xAA);
}

TEST_F(SinglePassEffectTest, ValuesAtCreationAfterTheDeclaredDefaults) {
  // Declared defaults go through the setters; properties without one keep the constructor's value.
  CComPtr<ID2D1Effect> bw = Make<CD2DEffectBlackAndWhite>();
  ASSERT_NE(bw, nullptr);
  EXPECT_EQ(bw->GetPropertyCount(), 5u);
  EXPECT_EQ(bw->GetValue<float>(0), 0.0f);
  // In the pixel test, cases that leave this property alone come out fully grey while 0 leaves the
  // picture unchanged, so the starting value of -1 acts as full strength.
  EXPECT_EQ(bw->GetValue<float>(4), -1.0f);
  CComPtr<ID2D1Effect> vignette = Make<CD2DEffectVignette>();
  // Zero passed to the setter would be stored as 0.5, so reading 0 here shows that no setter call
  // with 0 produced it.
  EXPECT_EQ(vignette->GetValue<float>(2), 0.0f);
  EXPECT_EQ(Make<CD2DEffectVibrance>()->GetPropertyCount(), 4u);
  EXPECT_EQ(Make<CD2DEffectExposure>()->GetPropertyCount(), 2u);
  // The count is kept per class, so the vignette, vibrance and exposure effects made above do not
  // add to it. Another black-and-white effect made before this line would.
  EXPECT_EQ(OrvaneD2DGetEffectRegistrationCount(m_factory, CD2DEffectBlackAndWhite::kClassId), 1u);
  // The returned effect is dropped at once. The registration is still counted, and it adds to the
  // first one instead of replacing it.
  Make<CD2DEffectBlackAndWhite>();
  EXPECT_EQ(OrvaneD2DGetEffectRegistrationCount(m_factory, CD2DEffectBlackAndWhite::kClassId), 2u);
}

TEST_F(SinglePassEffectTest, ComPatternMappingAndLifetime) {
  IUnknown* unknown = nullptr;
  ASSERT_EQ(CD2DEffectVignette::CreateInstance(&unknown), S_OK);
  // The cast goes through ID2D1EffectImpl because the class reaches IUnknown by two interfaces,
  // and a direct cast down from an ambiguous base does not compile. It is valid only because
  // CreateInstance hands out the IUnknown of that same interface, as the identity check below
  // confirms.
  auto* object = static_cast<CD2DEffectVignette*>(static_cast<ID2D1EffectImpl*>(unknown));

  void* p = reinterpret_cast<void*>(1);
  EXPECT_EQ(unknown->QueryInterface(IID_ID2D1TransformNode, &p), S_OK);
  EXPECT_EQ(p, static_cast<ID2D1DrawTransform*>(object));
  // Gives back the reference the successful query added. The refused query that follows adds none
  // and has to clear the pointer, which still holds the transform's address at that point.
  static_cast<ID2D1DrawTransform*>(object)->Release();
  EXPECT_EQ(unknown->QueryInterface(__uuidof(ID2D1Effect), &p), E_NOINTERFACE);
  EXPECT_EQ(p, nullptr);
  EXPECT_EQ(unknown->QueryInterface(IID_IUnknown, &p), S_OK);
  EXPECT_EQ(p, static_cast<ID2D1EffectImpl*>(object));
  unknown->Release();

  // The effect has one input, so a count of two is refused. The nines in the output rectangle are
  // there to be overwritten by the mapping call below.
  D2D1_RECT_L out{9, 9, 9, 9}, in[2] = {};
  EXPECT_EQ(object->MapOutputRectToInputRects(&out, in, 2), E_INVALIDARG);
  const D2D1_RECT_L seen = {0, 0, 640, 360};
  D2D1_RECT_L opaque{1, 1, 1, 1};
  // The output is the input rectangle and the opaque part is reported as empty. This call must
  // come before MapInvalidRect, which answers with the rectangle remembered here: a change in 5,5
  // to 6,6 invalidates everything down to row 360.
  EXPECT_EQ(object->MapInputRectsToOutputRect(&seen, &seen, 1, &out, &opaque), S_OK);
  EXPECT_EQ(out.right, 640);
  EXPECT_EQ(opaque.right, 0);
  D2D1_RECT_L invalid{};
  EXPECT_EQ(object->MapInvalidRect(0, D2D1_RECT_L{5, 5, 6, 6}, &invalid), S_OK);
  EXPECT_EQ(invalid.left, 0);
  EXPECT_EQ(invalid.bottom, 360);
  EXPECT_EQ(object->SetGraph(nullptr), E_NOTIMPL);

  // The constant block pushed is the stored values in order, after scaling.
  CComPtr<CSinglePassDrawInfo> info;
  // Attach takes over the pointer without adding a reference, so the new object is not left with
  // one too many when the smart pointer goes.
  info.Attach(new CSinglePassDrawInfo());
  CComPtr<CSinglePassContext> context;
  context.Attach(new CSinglePassContext());
  CComPtr<CSinglePassGraph> graph;
  graph.Attach(new CSinglePassGraph());
  EXPECT_EQ(object->Initialize(context, graph), S_OK);
  EXPECT_EQ(context->loads, 1);
  EXPECT_EQ(graph->last, static_cast<ID2D1TransformNode*>(static_cast<ID2D1DrawTransform*>(object)));
  // The shader identifier is handed to the draw info here, and the object keeps the draw info for
  // the constant push in PrepareForRender.
  EXPECT_EQ(object->SetDrawInfo(info), S_OK);
  EXPECT_TRUE(info->shader == CD2DEffectVignette::kShaderGuid);
  float one = 1.0f;
  // The static setter takes the IUnknown that CreateInstance returned, the same way Direct2D would
  // call it through a property binding.
  EXPECT_EQ(CD2DEffectVignette::SetDistance(unknown, reinterpret_cast<BYTE*>(&one), 4), S_OK);
  EXPECT_EQ(object->PrepareForRender(D2D1_CHANGE_TYPE_PROPERTIES), S_OK);
  // Three floats of four bytes: strength, distance, shape, in the order of the property indices.
  // Distance sits at position 1 and holds 1 x 0.7.
  ASSERT_EQ(info->constants.size(), 12u);
  float block[3];
  memcpy(block, info->constants.data(), 12);
  EXPECT_FLOAT_EQ(block[1], 0.7f);

  // The last release lets go of the draw info and the context once each.
  const ULONG infoRefs = SinglePassRefs(info.p), contextRefs = SinglePassRefs(context.p);
  // This was the last reference, so object and unknown must not be used afterwards. The counts
  // were taken before it, while the effect still held its share, and each has to fall by exactly
  // one.
  unknown->Release();
  EXPECT_EQ(SinglePassRefs(info.p), infoRefs - 1);
  EXPECT_EQ(SinglePassRefs(context.p), contextRefs - 1);
}

TEST_F(SinglePassEffectTest, MissingShaderFileGivesSFalseAndNoGraph) {
  IUnknown* unknown = nullptr;
  ASSERT_EQ(CD2DEffectMissingShader::Create(&unknown), S_OK);
  auto* impl = static_cast<ID2D1EffectImpl*>(unknown);
  CComPtr<CSinglePassContext> context;
  context.Attach(new CSinglePassContext());
  CComPtr<CSinglePassGraph> graph;
  graph.Attach(new CSinglePassGraph());
  // S_FALSE is a success code, so a caller testing with SUCCEEDED carries on. The zero counts show
  // that neither the context nor the graph was touched on the way out.
  EXPECT_EQ(impl->Initialize(context, graph), S_FALSE);
  EXPECT_EQ(context->loads, 0);
  EXPECT_EQ(graph->sets, 0);
  unknown->Release();
}

TEST_F(SinglePassEffectTest, PixelsOfTheGradient) {
  struct Setting {
    UINT32 index;
    float value;
  };
  // An empty settings list draws the effect with the values it has at creation. The expected list
  // needs an entry for each pixel drawn, because the comparison indexes it by the output.
  struct Case {
    const char* what;
    std::function<CComPtr<ID2D1Effect>()> make;
    std::vector<Setting> settings;
    std::vector<SinglePassBgra> expected;
  };
  auto rgb = [this] { return Make<CD2DEffectRGB>(); };
  auto bw = [this] { return Make<CD2DEffectBlackAndWhite>(); };
  auto exposure = [this] { return Make<CD2DEffectExposure>(); };
  auto vibrance = [this] { return Make<CD2DEffectVibrance>(); };
  const std::vector<SinglePassBgra>& same = kSinglePassGradient;
  // Offsets are in units of the full range: 0.2 is 51 and -0.4 is -102. Pixel 200,100,50 becomes
  // 251, -2 cut to 0, and 50. Black-and-white brightness works alike: 0.1 adds 25.5, so 124.5
  // becomes 150 and 64 becomes 89.5, rounded to 90. One stop of exposure doubles: 50 becomes 100
  // and 200 is cut to 255. Contrast turns about 127.5, so 200 becomes 72.5 x 1.5 + 127.5 = 236.
  const Case cases[] = {
      {"RGB neutral", rgb, {}, same},
      {"RGB offsets", rgb, {{0, 0.2f}, {1, -0.4f}},
       {SinglePassRgb(251, 0, 50), SinglePassRgb(51, 26, 255), SinglePassRgb(115, 0, 64), SinglePassRgb(255, 153, 255)}},
      // 0.3 R + 0.59 G + 0.11 B: 124.5, 103.57, 64, 255.
      {"BW default weights", bw, {{0, 0.3f}, {1, 0.59f}, {2, 0.11f}},
       {SinglePassRgb(125, 125, 125), SinglePassRgb(104, 104, 104), SinglePassRgb(64, 64, 64),
        SinglePassRgb(255, 255, 255)}},
      {"BW brightness", bw, {{0, 0.3f}, {1, 0.59f}, {2, 0.11f}, {3, 0.1f}},
       {SinglePassRgb(150, 150, 150), SinglePassRgb(129, 129, 129), SinglePassRgb(90, 90, 90),
        SinglePassRgb(255, 255, 255)}},
      {"BW opacity 0 leaves the picture", bw, {{0, 0.3f}, {1, 0.59f}, {2, 0.11f}, {4, 0.0f}}, same},
      {"exposure neutral", exposure, {}, same},
      {"exposure +1 stop", exposure, {{0, 1.0f}},
       {SinglePassRgb(255, 200, 100), SinglePassRgb(0, 255, 255), SinglePassRgb(128, 128, 128),
        SinglePassRgb(255, 255, 255)}},
      // (c - 0.5) x 1.5 + 0.5: 64 -> 32, 128 -> 128, 255 -> 255, 0 -> 0.
      {"contrast +0.5", exposure, {{1, 0.5f}},
       {SinglePassRgb(236, 86, 11), SinglePassRgb(0, 128, 255), SinglePassRgb(32, 32, 32), SinglePassRgb(255, 255, 255)}},
      {"vibrance neutral", vibrance, {}, same},
      // Saturation -1 leaves the lightness (max + min) / 2.
      {"saturation -1", vibrance, {{1, -1.0f}},
       {SinglePassRgb(125, 125, 125), SinglePassRgb(128, 128, 128), SinglePassRgb(64, 64, 64),
        SinglePassRgb(255, 255, 255)}},
      {"lightness +1", vibrance, {{2, 1.0f}}, std::vector<SinglePassBgra>(4, SinglePassRgb(255, 255, 255))},
      {"lightness -1", vibrance, {{2, -1.0f}}, std::vector<SinglePassBgra>(4, SinglePassRgb(0, 0, 0))},
  };
  for (const Case& c : cases) {
    CComPtr<ID2D1Effect> e = c.make();
    ASSERT_NE(e, nullptr) << c.what;
    for (const Setting& s : c.settings) EXPECT_EQ(e->SetValue(s.index, s.value), S_OK) << c.what;
    std::vector<SinglePassBgra> out = Run(e, 4, 1, kSinglePassGradient);
    for (size_t i = 0; i < out.size(); ++i) EXPECT_TRUE(SinglePassNear(out[i], c.expected[i])) << c.what << " #" << i;
  }
}

TEST_F(SinglePassEffectTest, VibranceTurnsHueAndRaisesLowSaturationMore) {
  CComPtr<ID2D1Effect> e = Make<CD2DEffectVibrance>();
  ASSERT_EQ(e->SetValue(0, 1.0f), S_OK);  // half a turn: red becomes cyan
  std::vector<SinglePassBgra> out = Run(e, 1, 1, {SinglePassRgb(255, 0, 0)});
  EXPECT_TRUE(SinglePassNear(out[0], SinglePassRgb(0, 255, 255)));

  // Saturation 0.2 becomes sqrt(0.2) = 0.447 (lightness 0.49 kept): 150,100,100 -> 181,69,69;
  // full saturation and grey stay.
  e = Make<CD2DEffectVibrance>();
  // A new effect was made because the first would still turn the hue. In bytes the result is 125
  // plus or minus 125 x 0.447, giving 181 and 69. The root leaves saturations 0 and 1 where they
  // are, which is why the red and the grey do not move.
  ASSERT_EQ(e->SetValue(3, 1.0f), S_OK);
  out = Run(e, 3, 1, {SinglePassRgb(150, 100, 100), SinglePassRgb(255, 0, 0), SinglePassRgb(64, 64, 64)});
  EXPECT_TRUE(SinglePassNear(out[0], SinglePassRgb(181, 69, 69)));
  EXPECT_TRUE(SinglePassNear(out[1], SinglePassRgb(255, 0, 0)));
  EXPECT_TRUE(SinglePassNear(out[2], SinglePassRgb(64, 64, 64)));
}

TEST_F(SinglePassEffectTest, VignetteFallsOffFromTheCentreAndSubRectanglesMatch) {
  const std::vector<SinglePassBgra> grey(25, SinglePassRgb(200, 200, 200));
  CComPtr<ID2D1Effect> e = Make<CD2DEffectVignette>();
  // The properties stay on the effect between runs, so the later parts of this test change only
  // the strength and keep this distance and shape.
  ASSERT_EQ(e->SetValue(0, 1.0f), S_OK);
  ASSERT_EQ(e->SetValue(1, 0.0f), S_OK);
  ASSERT_EQ(e->SetValue(2, 0.5f), S_OK);  // stored 1.0: an ellipse
  std::vector<SinglePassBgra> out = Run(e, 5, 5, grey);
  // Centre untouched; the top edge's middle at radius 0.8 and the corner at radius 1.131.
  EXPECT_TRUE(SinglePassNear(out[12], SinglePassRgb(200, 200, 200)));
  // Indices are row x 5 + column. The centre of an edge pixel lies 2 pixels from the middle, over
  // a half width of 2.5, which gives 0.8; at a corner both axes count, so 0.8 x 1.414 = 1.131. The
  // corner loses 0.8485 of its value: 200 x 0.1515 = 30.
  EXPECT_TRUE(SinglePassNear(out[2], SinglePassRgb(90, 90, 90)));
  EXPECT_TRUE(SinglePassNear(out[0], SinglePassRgb(30, 30, 30)));
  EXPECT_TRUE(SinglePassNear(out[24], SinglePassRgb(30, 30, 30)));

  // Left, top, right, bottom: three columns from column 1 and three rows from row 0, hence the
  // stride of 3 and the x + 1. The match must be exact, which holds only if the falloff is
  // measured from the centre of the whole picture and not of the part.
  D2D1_RECT_F part{1, 0, 4, 3};
  std::vector<SinglePassBgra> cropped = Run(e, 5, 5, grey, &part);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 3; ++x) EXPECT_EQ(cropped[y * 3 + x], out[y * 5 + x + 1]) << x << "," << y;

  // A negative strength lightens: 200 + 55 x 0.8485 at the corner.
  ASSERT_EQ(e->SetValue(0, -1.0f), S_OK);
  out = Run(e, 5, 5, grey);
  EXPECT_TRUE(SinglePassNear(out[0], SinglePassRgb(247, 247, 247)));
  // Strength 0 leaves the picture.
  ASSERT_EQ(e->SetValue(0, 0.0f), S_OK);
  out = Run(e, 5, 5, grey);
  // Tolerance 0: at strength 0 not even a rounding step is allowed.
  for (const SinglePassBgra& p : out) EXPECT_TRUE(SinglePassNear(p, SinglePassRgb(200, 200, 200), 0));
}

TEST_F(SinglePassEffectTest, AdjustmentLayersBuildOneNodeChains) {
  AdjustmentImageInfo info{1.0f, 4, 1};
  CAdjustmentLayerBlackAndWhiteSettings bw;
  std::shared_ptr<CAdjustmentLayerEffectChain> chain = bw.GetAdjustmentEffect(m_wrapper.get(), info);
  ASSERT_NE(chain, nullptr);
  ASSERT_EQ(chain->nodes.size(), 1u);
  EXPECT_EQ(chain->nodes[0]->inputIndex, 0);
  // A plain pointer that adds no reference; it is to be used only while this chain lives, so
  // before chain is assigned again below.
  ID2D1Effect* effect = chain->nodes[0]->effect;
  ASSERT_NE(effect, nullptr);
  EXPECT_FLOAT_EQ(effect->GetValue<float>(0), 0.30f);
  EXPECT_FLOAT_EQ(effect->GetValue<float>(1), 0.59f);
  EXPECT_FLOAT_EQ(effect->GetValue<float>(2), 0.11f);
  EXPECT_FLOAT_EQ(effect->GetValue<float>(3), 0.0f);
  EXPECT_FLOAT_EQ(effect->GetValue<float>(4), -1.0f);
  std::vector<SinglePassBgra> out = Run(effect, 4, 1, kSinglePassGradient);
  // The weights applied to 0,128,255 give 0.59 x 128 + 0.11 x 255 = 103.57, so the chain's effect
  // draws the same grey as one set by hand.
  EXPECT_TRUE(SinglePassNear(out[1], SinglePassRgb(104, 104, 104)));

  CAdjustmentLayerExposureSettings exposure;
  exposure.m_nBrightness = 50;  // one stop
  chain = exposure.GetAdjustmentEffect(m_wrapper.get(), info);
  ASSERT_NE(chain, nullptr);
  ASSERT_EQ(chain->nodes.size(), 1u);
  out = Run(chain->nodes[0]->effect, 4, 1, kSinglePassGradient);
  // The grey pixel shows the doubling exactly, 64 to 128, where a bright channel would be cut at
  // 255.
  EXPECT_TRUE(SinglePassNear(out[2], SinglePassRgb(128, 128, 128)));

  CAdjustmentLayerVignetteSettings vignette;
  chain = vignette.GetAdjustmentEffect(m_wrapper.get(), info);
  ASSERT_NE(chain, nullptr);
  EXPECT_FLOAT_EQ(chain->nodes[0]->effect->GetValue<float>(1), 0.35f);  // Distance 50 x 0.01 x 0.7
  EXPECT_FLOAT_EQ(chain->nodes[0]->effect->GetValue<float>(2), 1.0f);   // Shape 50 x 0.01 + 0.5

  // The builder lets go of the references it took to the device context and the factory.
  CAdjustmentLayerRGBSettings rgb;
  // Both counts are taken before the build. The chain returned below is a temporary that is gone
  // once its assertion ends, so a higher count afterwards would mean a reference was left behind.
  const ULONG contextRefs = SinglePassRefs(m_dc.p), factoryRefs = SinglePassRefs(m_factory.p);
  ASSERT_NE(rgb.GetAdjustmentEffect(m_wrapper.get(), info), nullptr);
  EXPECT_EQ(SinglePassRefs(m_dc.p), contextRefs);
  EXPECT_EQ(SinglePassRefs(m_factory.p), factoryRefs);
  CAdjustmentLayerVibranceSettings vibrance;
  ASSERT_NE(vibrance.GetAdjustmentEffect(m_wrapper.get(), info), nullptr);
  // One RGB chain was built in this test, so one registration is expected; the other settings
  // register classes of their own.
  EXPECT_EQ(OrvaneD2DGetEffectRegistrationCount(m_factory, CD2DEffectRGB::kClassId), 1u);
}

namespace {

// The white-balance shader file through the single-pass pattern: three gains, red, green, blue.
class CD2DEffectGainProbe final : public CD2DSinglePassEffect<CD2DEffectGainProbe, 3> {
 public:
  // Differs from the shader identifier below only in its last byte. The two name different things,
  // the effect class and the loaded shader, and have to stay distinct.
  static constexpr GUID kClassId = {0x5eadbeef, 0x7, 0x8, {0, 0, 0, 0, 0, 0, 0, 9}};
  static constexpr GUID kShaderGuid = {0x5eadbeef, 0x7, 0x8, {0, 0, 0, 0, 0, 0, 0, 10}};
  static constexpr const WCHAR* kShaderFile = u"D2DCustomEffects\\D2DEffectWhiteBalance.cso";
  static HRESULT STDMETHODCALLTYPE Create(IUnknown** out) { return MakeInstance(out); }
  // Red is the one gain exposed as a property, at position 0 of the block. The other two can be
  // set only by the constructor.
  static HRESULT STDMETHODCALLTYPE SetRed(IUnknown* e, const BYTE* d, UINT32 n) { return SetSlot(e, d, n, 0, 0, 4); }
  static HRESULT STDMETHODCALLTYPE GetRed(const IUnknown* e, BYTE* d, UINT32 n, UINT32* a) {
    return GetSlot(e, d, n, a, 0);
  }
  // A gain of 1 leaves a channel as it is, so green and blue pass through while the test changes
  // red.
  CD2DEffectGainProbe() { m_block[0] = m_block[1] = m_block[2] = 1.0f; }
};

// The property name here has to match the one in the binding table that is registered with it.
const WCHAR kGainProbeXml[] =
    u"<?xml version = '1.0'?> <Effect> <Inputs> <Input name = 'Source'/> </Inputs> "
    u"<Property name = 'Red' type = 'float'/> </Effect>";

}  // namespace

TEST_F(SinglePassEffectTest, EveryShaderFileLoads) {
  // The five effects above load theirs (their pictures change); the white-balance file is loaded here.
  const D2D1_PROPERTY_BINDING bindings[] = {{u"Red", &CD2DEffectGainProbe::SetRed, &CD2DEffectGainProbe::GetRed}};
  // Registration must come before CreateEffect, which finds the class by this identifier.
  ASSERT_EQ(m_factory->RegisterEffectFromString(CD2DEffectGainProbe::kClassId, kGainProbeXml, bindings,
                                                              1, &CD2DEffectGainProbe::Create),
            S_OK);
  CComPtr<ID2D1Effect> e;
  ASSERT_EQ(m_dc->CreateEffect(CD2DEffectGainProbe::kClassId, &e), S_OK);
  ASSERT_EQ(e->SetValue(0, 0.5f), S_OK);
  std::vector<SinglePassBgra> out = Run(e, 1, 1, {SinglePassRgb(200, 100, 50)});
  // Only red is halved, 200 to 100, which shows that the file was loaded and that the first float
  // of the block reaches the red channel.
  EXPECT_TRUE(SinglePassNear(out[0], SinglePassRgb(100, 100, 50)));

  for (const WCHAR* file : {CD2DEffectRGB::kShaderFile, CD2DEffectBlackAndWhite::kShaderFile,
                            CD2DEffectExposure::kShaderFile, CD2DEffectVignette::kShaderFile,
                            CD2DEffectVibrance::kShaderFile}) {
    CComPtr<CSinglePassContext> context;
    // A new context for each file, so a count of 1 belongs to that file alone. The null identifier
    // does no harm, since this context ignores it.
    context.Attach(new CSinglePassContext());
    EXPECT_EQ(LoadShaderBesideExecutable(context, GUID_NULL, file), S_OK);
    EXPECT_EQ(context->loads, 1);
  }
}

TEST_F(SinglePassEffectTest, BandsOnSeveralThreadsGiveTheSamePixels) {
  // Large enough to be drawn in bands across the workers.
  const UINT32 w = 256, h = 300;
  std::vector<SinglePassBgra> px(w * h);
  // Red repeats every 251 pixels while a row has 256, so each row starts 5 steps further on than
  // the last. A band written to the wrong rows would therefore show.
  for (UINT32 i = 0; i < px.size(); ++i) px[i] = SinglePassRgb(i % 251, (i / 7) % 256, (i * 13) % 256);
  CComPtr<ID2D1Effect> e = Make<CD2DEffectVignette>();
  ASSERT_EQ(e->SetValue(0, 0.8f), S_OK);
  OrvaneD2DSetThreadCount(1);
  std::vector<SinglePassBgra> one = Run(e, w, h, px);
  OrvaneD2DSetThreadCount(4);
  std::vector<SinglePassBgra> four = Run(e, w, h, px);
  // Compared without tolerance: each pixel must depend on its position in the picture and not on
  // the band that drew it.
  EXPECT_TRUE(one == four);
  // The middle pixel, row 150 and column 128, lies almost at the centre of the vignette and so
  // keeps its colour.
  EXPECT_TRUE(SinglePassNear(one[(h / 2) * w + w / 2], px[(h / 2) * w + w / 2]));
}
