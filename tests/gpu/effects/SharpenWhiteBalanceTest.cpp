// The unsharp mask (its own graph of a blur and a draw transform) and the white balance (gains
// from a colour-temperature model): properties, graph wiring, pixels, and the layers' chains.
#include <cmath>

#include "AdjustmentLayerSharpenSettings.h"
#include "AdjustmentLayerWhiteBalanceSettings.h"
#include "ColorTemperatureModel.h"
#include "D2DEffectUnsharpMask.h"
#include "D2DEffectWhiteBalance.h"
#include "gpu/effects/EffectDrawTest.h"

namespace {

// Drives the unsharp mask and white balance effects on two levels. Some tests create the effect
// object directly and hand it a recording context, graph and draw info, so that the nodes, links,
// shader id and constant bytes it pushes can be read back. Others draw small pictures through the
// fixture's Run and compare pixels with a formula, a separate blur, or the same effect run with
// other threads, parts or vector widths. The colour model is checked by its numbers, and the layer
// settings by the effect chain they build.
class SharpenWhiteBalanceTest : public EffectDrawTest {};

// An effect context whose effects come from a real device context; the graph records its wiring.
class CSharpenContext final : public OrvaneComObject<ID2D1EffectContext> {
 public:
  // The smart pointer keeps its own reference to the device context for as long as the effect
  // context lives.
  explicit CSharpenContext(ID2D1DeviceContext* dc) : m_dc(dc) {}
  void STDMETHODCALLTYPE GetDpi(FLOAT* x, FLOAT* y) override { *x = *y = 96; }
  // Forwarding to the device context yields a real blur, so a test can read its deviation and
  // border mode back as properties.
  HRESULT STDMETHODCALLTYPE CreateEffect(REFCLSID id, ID2D1Effect** effect) override {
    return m_dc->CreateEffect(id, effect);
  }
  // Defined below CSharpenNode, because creating a node needs that class to be complete.
  HRESULT STDMETHODCALLTYPE CreateTransformNodeFromEffect(ID2D1Effect*, ID2D1TransformNode** node) override;
  // The shader bytes are ignored; the result is whatever the test put in loadResult, which is how
  // a failed load is played out.
  HRESULT STDMETHODCALLTYPE LoadPixelShader(REFGUID, const BYTE*, UINT32) override { return loadResult; }
  HRESULT STDMETHODCALLTYPE CreateResourceTexture(const GUID*, const D2D1_RESOURCE_TEXTURE_PROPERTIES*, const BYTE*,
                                                  const UINT32*, UINT32, ID2D1ResourceTexture**) override {
    return E_NOTIMPL;
  }
  BOOL STDMETHODCALLTYPE IsBufferPrecisionSupported(D2D1_BUFFER_PRECISION) override { return TRUE; }
  HRESULT loadResult = S_OK;
  CComPtr<ID2D1DeviceContext> m_dc;
};

// A placeholder for an effect within the graph. Only its address matters: the graph stores it and
// the wiring checks compare it.
class CSharpenNode final : public OrvaneComObject<ID2D1TransformNode> {
 public:
  UINT32 STDMETHODCALLTYPE GetInputCount() const override { return 1; }
};

// The effect passed in is ignored and each call makes a new node, whose first reference goes to
// the caller.
HRESULT CSharpenContext::CreateTransformNodeFromEffect(ID2D1Effect*, ID2D1TransformNode** node) {
  *node = new CSharpenNode();
  return S_OK;
}

// Records what an effect wires up and enforces one rule: a node has to be added before it can be
// linked or made the output. Nodes are held as raw pointers without a reference, so they serve for
// comparing addresses and must be kept alive elsewhere.
class CSharpenGraph final : public OrvaneComObject<ID2D1TransformGraph> {
 public:
  UINT32 STDMETHODCALLTYPE GetInputCount() const override { return 2; }
  HRESULT STDMETHODCALLTYPE SetSingleTransformNode(ID2D1TransformNode*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE AddNode(ID2D1TransformNode* node) override {
    nodes.push_back(node);
    return S_OK;
  }
  // The pointer is recorded before the check, so output shows what was asked for even when the
  // call fails.
  HRESULT STDMETHODCALLTYPE SetOutputNode(ID2D1TransformNode* node) override {
    output = node;
    return Has(node) ? S_OK : HRESULT_FROM_WIN32(ERROR_NOT_FOUND);
  }
  // An effectInput of -1 marks a link between two nodes. The link is recorded even if an end is
  // unknown and the call returns an error.
  HRESULT STDMETHODCALLTYPE ConnectNode(ID2D1TransformNode* from, ID2D1TransformNode* to, UINT32 index) override {
    links.push_back({from, to, index, -1});
    return Has(from) && Has(to) ? S_OK : HRESULT_FROM_WIN32(ERROR_NOT_FOUND);
  }
  // Here the source is an input of the whole effect, so from stays null and effectInput holds its
  // number.
  HRESULT STDMETHODCALLTYPE ConnectToEffectInput(UINT32 input, ID2D1TransformNode* to, UINT32 index) override {
    links.push_back({nullptr, to, index, static_cast<int>(input)});
    return Has(to) ? S_OK : HRESULT_FROM_WIN32(ERROR_NOT_FOUND);
  }
  // Only the nodes are dropped; links and output keep what was recorded.
  void STDMETHODCALLTYPE Clear() override { nodes.clear(); }
  // A null node is never found, so wiring with a null pointer fails in the same way as with a node
  // that was not added.
  bool Has(ID2D1TransformNode* node) const {
    for (ID2D1TransformNode* n : nodes)
      if (n == node && node) return true;
    return false;
  }
  struct Link {
    ID2D1TransformNode* from;
    ID2D1TransformNode* to;
    UINT32 index;
    int effectInput;
  };
  std::vector<ID2D1TransformNode*> nodes;
  std::vector<Link> links;
  ID2D1TransformNode* output = nullptr;
};

// Keeps what an effect pushes to its draw info. Input descriptions pile up in call order, repeats
// included, while constants and shader hold just the latest call.
class CSharpenDrawInfo final : public OrvaneComObject<ID2D1DrawInfo> {
 public:
  HRESULT STDMETHODCALLTYPE SetInputDescription(UINT32 index, D2D1_INPUT_DESCRIPTION d) override {
    descriptions.push_back({index, d.filter});
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetPixelShaderConstantBuffer(const BYTE* buffer, UINT32 count) override {
    // The bytes are copied, since the caller's buffer need not outlive the call.
    constants.assign(buffer, buffer + count);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetResourceTexture(UINT32, ID2D1ResourceTexture*) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE SetPixelShader(REFGUID id, D2D1_PIXEL_OPTIONS) override {
    shader = id;
    return S_OK;
  }
  std::vector<std::pair<UINT32, D2D1_FILTER>> descriptions;
  std::vector<uint8_t> constants;
  // Stays GUID_NULL until a shader is set, which lets a test tell when in the sequence that
  // happens.
  GUID shader = GUID_NULL;
};

// Reads a constant block as floats: 16 bytes become 4 values. The length must be a multiple of
// four, because memcpy copies the full byte count into the whole floats allotted. Copying also
// avoids reading floats through a byte pointer that may not be aligned for them.
std::vector<float> SharpenFloats(const std::vector<uint8_t>& bytes) {
  std::vector<float> out(bytes.size() / 4);
  memcpy(out.data(), bytes.data(), bytes.size());
  return out;
}

// Sends a value through a property's raw setter and returns what its getter reports, so the caller
// sees the stored value after any clamping.
float SharpenSet(IUnknown* object, HRESULT (*set)(IUnknown*, const BYTE*, UINT32),
                 HRESULT (*get)(const IUnknown*, BYTE*, UINT32, UINT32*), float value) {
  EXPECT_EQ(set(object, reinterpret_cast<const BYTE*>(&value), 4), S_OK);
  // A value outside the ranges checked here, so a getter that writes nothing shows up in the
  // caller's comparison.
  float back = -99.0f;
  EXPECT_EQ(get(object, reinterpret_cast<BYTE*>(&back), 4, nullptr), S_OK);
  return back;
}

}  // namespace

// Walks one object through the order Direct2D uses: Initialize with a graph, properties, rectangle
// mapping, SetDrawInfo, then PrepareForRender. The steps share that object, so later checks build
// on earlier ones.
TEST_F(SharpenWhiteBalanceTest, UnsharpMaskWiresABlurIntoItsSecondInput) {
  IUnknown* unknown = nullptr;
  ASSERT_EQ(CD2DEffectUnsharpMask::CreateInstance(&unknown), S_OK);
  // The class has several COM bases, so the cast goes through ID2D1EffectImpl, the base this
  // IUnknown belongs to, before reaching the class itself.
  auto* object = static_cast<CD2DEffectUnsharpMask*>(static_cast<ID2D1EffectImpl*>(unknown));
  // The graph compares addresses, and the node base can lie at another address than the object, so
  // the pointer is converted before it is compared.
  ID2D1TransformNode* self = static_cast<ID2D1DrawTransform*>(object);
  CComPtr<CSharpenContext> context;
  // Attach takes over the reference the new object starts with; a plain assignment would add a
  // second one and leak the object.
  context.Attach(new CSharpenContext(m_dc));
  CComPtr<CSharpenGraph> graph;
  graph.Attach(new CSharpenGraph());
  ASSERT_EQ(object->Initialize(context, graph), S_OK);

  // Blur node then the draw transform; effect input 0 feeds both, the blur feeds input 1.
  ASSERT_EQ(graph->nodes.size(), 2u);
  ID2D1TransformNode* blurNode = graph->nodes[0];
  EXPECT_EQ(graph->nodes[1], self);
  ASSERT_EQ(graph->links.size(), 3u);
  EXPECT_TRUE(graph->links[0].to == blurNode && graph->links[0].effectInput == 0 && graph->links[0].index == 0);
  EXPECT_TRUE(graph->links[1].to == self && graph->links[1].effectInput == 0 && graph->links[1].index == 0);
  EXPECT_TRUE(graph->links[2].from == blurNode && graph->links[2].to == self && graph->links[2].index == 1);
  EXPECT_EQ(graph->output, self);

  // The blur starts at 10 with a hard border; Radius gives it half the value passed in.
  ID2D1Effect* blur = object->BlurEffect();
  ASSERT_NE(blur, nullptr);
  EXPECT_EQ(blur->GetValue<float>(D2D1_GAUSSIANBLUR_PROP_STANDARD_DEVIATION), 10.0f);
  EXPECT_EQ(blur->GetValue<UINT32>(D2D1_GAUSSIANBLUR_PROP_BORDER_MODE), static_cast<UINT32>(D2D1_BORDER_MODE_HARD));
  struct RadiusCase {
    float set, stored, deviation;
  };
  // The property is clamped to 0..1000, but the blur gets half of the raw value: 2000 is stored as
  // 1000 and gives a deviation of 1000, not 500, and -2 is stored as 0 and gives -1.
  for (const RadiusCase& c : {RadiusCase{3.0f, 3.0f, 1.5f}, RadiusCase{2000.0f, 1000.0f, 1000.0f},
                              RadiusCase{-2.0f, 0.0f, -1.0f}}) {
    EXPECT_EQ(SharpenSet(unknown, &CD2DEffectUnsharpMask::SetRadius, &CD2DEffectUnsharpMask::GetRadius, c.set), c.stored);
    EXPECT_EQ(blur->GetValue<float>(D2D1_GAUSSIANBLUR_PROP_STANDARD_DEVIATION), c.deviation) << c.set;
  }
  EXPECT_EQ(SharpenSet(unknown, &CD2DEffectUnsharpMask::SetDetail, &CD2DEffectUnsharpMask::GetDetail, 150.0f), 100.0f);
  EXPECT_EQ(SharpenSet(unknown, &CD2DEffectUnsharpMask::SetThreshold, &CD2DEffectUnsharpMask::GetThreshold, -0.5f), 0.0f);
  // NaN ends up at the lower bound, -1, rather than being stored, so it cannot reach the
  // constants.
  EXPECT_EQ(SharpenSet(unknown, &CD2DEffectUnsharpMask::SetStrength, &CD2DEffectUnsharpMask::GetStrength,
                       std::nanf("")), -1.0f);
  // A value of the wrong size is refused; a float property takes exactly four bytes.
  const uint16_t small = 1;
  EXPECT_EQ(CD2DEffectUnsharpMask::SetStrength(unknown, reinterpret_cast<const BYTE*>(&small), 2), E_INVALIDARG);

  // Two inputs of one size; the constant block is the four values in order.
  D2D1_RECT_L out{}, opaque{};
  // The second pair differs by 3 pixels on each side, as if one input had grown. The effect
  // refuses it and accepts only inputs that cover the same rectangle.
  const D2D1_RECT_L same[2] = {{0, 0, 64, 48}, {0, 0, 64, 48}}, apart[2] = {{0, 0, 64, 48}, {-3, -3, 67, 51}};
  EXPECT_EQ(object->MapInputRectsToOutputRect(apart, apart, 2, &out, &opaque), E_INVALIDARG);
  EXPECT_EQ(object->MapInputRectsToOutputRect(same, same, 1, &out, &opaque), E_INVALIDARG);
  EXPECT_EQ(object->MapInputRectsToOutputRect(same, same, 2, &out, &opaque), S_OK);
  EXPECT_EQ(out.right, 64);
  D2D1_RECT_L in[2] = {};
  const D2D1_RECT_L asked = {5, 6, 7, 8};
  EXPECT_EQ(object->MapOutputRectToInputRects(&asked, in, 1), E_INVALIDARG);
  // The mapping is one to one: input 1 is asked for exactly the output rectangle, with no margin
  // for the blur, which is a node of its own.
  EXPECT_EQ(object->MapOutputRectToInputRects(&asked, in, 2), S_OK);
  EXPECT_EQ(in[1].left, 5);
  EXPECT_EQ(in[1].bottom, 8);
  CComPtr<CSharpenDrawInfo> info;
  info.Attach(new CSharpenDrawInfo());
  EXPECT_EQ(object->SetDrawInfo(info), S_OK);
  EXPECT_TRUE(info->shader == CD2DEffectUnsharpMask::kShaderGuid);
  ASSERT_EQ(info->descriptions.size(), 3u);  // input 0, then inputs 0 and 1
  EXPECT_EQ(info->descriptions[2].first, 1u);
  EXPECT_EQ(info->descriptions[2].second, D2D1_FILTER_MIN_MAG_MIP_POINT);
  // The order is that of the property indices, 0 strength, 1 radius, 2 threshold, 3 detail, and
  // the constant block below follows it.
  for (auto [set, value] : {std::pair{&CD2DEffectUnsharpMask::SetStrength, 0.7f},
                            std::pair{&CD2DEffectUnsharpMask::SetRadius, 3.0f},
                            std::pair{&CD2DEffectUnsharpMask::SetThreshold, 0.01f},
                            std::pair{&CD2DEffectUnsharpMask::SetDetail, 50.0f}})
    EXPECT_EQ(set(unknown, reinterpret_cast<const BYTE*>(&value), 4), S_OK);
  EXPECT_EQ(object->PrepareForRender(D2D1_CHANGE_TYPE_PROPERTIES), S_OK);
  // The block carries the radius as set, 3, and not the blur's deviation of 1.5.
  EXPECT_EQ(SharpenFloats(info->constants), (std::vector<float>{0.7f, 3.0f, 0.01f, 50.0f}));
  EXPECT_EQ(object->SetGraph(graph), E_NOTIMPL);
  // The raw pointer owns the reference from CreateInstance, so it is released by hand before the
  // variable is used again.
  unknown->Release();

  // A shader that does not load: the blur is made, no node is added and the wiring fails.
  ASSERT_EQ(CD2DEffectUnsharpMask::CreateInstance(&unknown), S_OK);
  object = static_cast<CD2DEffectUnsharpMask*>(static_cast<ID2D1EffectImpl*>(unknown));
  context->loadResult = E_INVALIDARG;
  CComPtr<CSharpenGraph> empty;
  empty.Attach(new CSharpenGraph());
  // The load error itself does not come back. With no node added, the graph answers the wiring
  // calls with ERROR_NOT_FOUND, and that is the result seen.
  EXPECT_EQ(object->Initialize(context, empty), HRESULT_FROM_WIN32(ERROR_NOT_FOUND));
  EXPECT_NE(object->BlurEffect(), nullptr);
  EXPECT_TRUE(empty->nodes.empty());
  unknown->Release();
}

// Properties are set by index here: 0 strength, 1 radius, 2 threshold, 3 detail. They stay set
// from one Run to the next, so each step changes just what it names.
TEST_F(SharpenWhiteBalanceTest, UnsharpMaskPushesThePictureAwayFromItsBlur) {
  CComPtr<ID2D1Effect> e = Make<CD2DEffectUnsharpMask>();
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->GetInputCount(), 2u);
  // A vertical edge from dark to light grey.
  const UINT32 w = 12, h = 4;
  std::vector<EffectDrawBgra> px(w * h);
  for (UINT32 i = 0; i < px.size(); ++i) {
    const uint8_t v = (i % w) < 6 ? 60 : 180;
    px[i] = EffectDrawBgra{v, v, v, 255};
  }
  ASSERT_EQ(e->SetValue(1, 2.0f), S_OK);  // blur deviation 1
  EXPECT_TRUE(Run(e, w, h, px) == px);      // Strength 0 leaves the picture alone

  ASSERT_EQ(e->SetValue(0, 0.5f), S_OK);
  ASSERT_EQ(e->SetValue(3, 100.0f), S_OK);  // amount 0.5 × 2 = 1
  const std::vector<EffectDrawBgra> sharp = Run(e, w, h, px);
  // Against the blur drawn by itself: s + (s − blur).
  CComPtr<ID2D1Effect> blur;
  // The reference needs the same deviation and hard border as the blur inside the effect, or the
  // columns near the picture's sides would differ.
  ASSERT_EQ(m_dc->CreateEffect(CLSID_D2D1GaussianBlur, &blur), S_OK);
  blur->SetValue(D2D1_GAUSSIANBLUR_PROP_STANDARD_DEVIATION, 1.0f);
  blur->SetValue(D2D1_GAUSSIANBLUR_PROP_BORDER_MODE, D2D1_BORDER_MODE_HARD);
  const std::vector<EffectDrawBgra> blurred = Run(blur, w, h, px);
  for (UINT32 x = 0; x < w; ++x) {
    // Twice the pixel less its blur, cut to a byte: a pixel of 60 whose blur is 80 gives 120 - 80
    // = 40. The top row suffices, as the rows are alike. The tolerance of 2 covers this blur
    // having been rounded to bytes before the subtraction.
    const int expected = std::clamp(2 * px[x][0] - blurred[x][0], 0, 255);
    EXPECT_NEAR(sharp[x][0], expected, 2) << x;
  }
  EXPECT_LT(sharp[5][0], 60);   // darker just before the edge
  EXPECT_GT(sharp[6][0], 180);  // lighter just after it
  // Column 0 lies six columns from the first light one, at a deviation of 1, so the blur there
  // equals the pixel and nothing is added.
  EXPECT_EQ(sharp[0][0], 60);   // flat far from it

  // A threshold above the edge's contrast fades the sharpening in: less overshoot.
  ASSERT_EQ(e->SetValue(2, 1.0f), S_OK);
  const std::vector<EffectDrawBgra> soft = Run(e, w, h, px);
  EXPECT_GT(soft[5][0], sharp[5][0]);
  // Fading may bring the pixel back to its own 60 but must not push it past that.
  EXPECT_LE(soft[5][0], 60);
}

// The one-thread drawing is the reference for both the four-thread one and the cropped one.
TEST_F(SharpenWhiteBalanceTest, UnsharpMaskInBandsAndPartsGivesTheSamePixels) {
  const UINT32 w = 256, h = 300;
  std::vector<EffectDrawBgra> px(w * h);
  // The channels repeat at different periods, and 251 does not divide the width of 256, so rows
  // differ and a band or part shifted by a pixel would show.
  for (UINT32 i = 0; i < px.size(); ++i)
    px[i] = EffectDrawBgra{static_cast<uint8_t>(i % 251), static_cast<uint8_t>((i / 7) % 256),
                           static_cast<uint8_t>((i * 13) % 256), 255};
  CComPtr<ID2D1Effect> e = Make<CD2DEffectUnsharpMask>();
  ASSERT_NE(e, nullptr);
  ASSERT_EQ(e->SetValue(0, 0.7f), S_OK);
  ASSERT_EQ(e->SetValue(1, 3.0f), S_OK);
  OrvaneD2DSetThreadCount(1);
  const std::vector<EffectDrawBgra> one = Run(e, w, h, px);
  OrvaneD2DSetThreadCount(4);
  EXPECT_TRUE(Run(e, w, h, px) == one);
  // The part lies well inside the picture, so the blur at its borders needs pixels from outside
  // it. Its first pixel has to equal index 120 * 256 + 100 = 30820 of the whole drawing.
  D2D1_RECT_F part{100, 120, 140, 150};
  const std::vector<EffectDrawBgra> cropped = Run(e, w, h, px, &part);
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x) ASSERT_EQ(cropped[y * 40 + x], one[(y + 120) * w + x + 100]) << x << "," << y;
}

TEST_F(SharpenWhiteBalanceTest, ColourTemperatureModel) {
  uint8_t bgr[3];
  struct TintCase {
    int32_t tint;
    uint8_t b, g, r;
  };
  // A positive tint takes its amount from blue and red, so 10 gives 245, 255, 245. A negative one
  // takes it from green and half of it from red, so -10 gives 255, 245, 250.
  for (const TintCase& c : {TintCase{0, 255, 255, 255}, TintCase{10, 245, 255, 245}, TintCase{-10, 255, 245, 250}}) {
    TintToColor(c.tint, bgr);
    EXPECT_EQ(bgr[0], c.b) << c.tint;
    EXPECT_EQ(bgr[1], c.g) << c.tint;
    EXPECT_EQ(bgr[2], c.r) << c.tint;
  }
  ColorTemperatureModel model;
  InitColorTemperatureModel(model);
  EXPECT_EQ(model.System.Name, u"CIE");
  EXPECT_EQ(model.System.WhiteX, 0.3457);
  SetColorSystem(model, 9, 7, 0);
  EXPECT_EQ(model.System.Name, u"CIE REC 709");
  EXPECT_EQ(model.System.WhiteX, 0.312713);  // its own white point
  EXPECT_EQ(model.System.Transfer, 0.00304);  // its own transfer, sRGB

  // The colours below depend on the system held in the model, so it is changed from the one just
  // checked before they are computed.
  SetColorSystem(model, 4, 2, 2);
  // Warm light is red-heavy, cold light blue-heavy; the largest channel is always 255.
  const uint32_t warm = TemperatureToColor(model, 1920), cold = TemperatureToColor(model, 50000);
  EXPECT_EQ(warm & 0xFF, 255u);
  EXPECT_LT((warm >> 16) & 0xFF, 128u);
  EXPECT_EQ((cold >> 16) & 0xFF, 255u);
  EXPECT_LT(cold & 0xFF, 255u);
  const uint32_t mid = TemperatureToColor(model, 5000);
  EXPECT_GE(std::min({mid & 0xFF, (mid >> 8) & 0xFF, (mid >> 16) & 0xFF}), 230u);  // near the D50 white
  EXPECT_EQ(TemperatureToColor(model, 0), 0xFFFFFFu);  // no blackbody: white, which shifts nothing

  float r = 0, g = 0, b = 0;
  // Zero offsets have to give gains of exactly 1, not nearly 1, for a neutral setting to leave
  // pixels as they are.
  WhiteBalanceGains(0.0f, 0.0f, r, g, b);
  EXPECT_EQ(r, 1.0f);
  EXPECT_EQ(g, 1.0f);
  EXPECT_EQ(b, 1.0f);
  // A green tint alone: 5000 K is near white, the tint (205, 255, 205) over its luma 234.
  WhiteBalanceGains(0.0f, 0.5f, r, g, b);
  EXPECT_GT(g, r);
  // Dividing the gains cancels the luma they share, leaving the tint's own 205 / 255, about 0.80.
  // The tolerance allows for 5000 K not being quite white.
  EXPECT_NEAR(r / g, 205.0 / 255.0, 0.03);
  WhiteBalanceGains(1.0f, 0.0f, r, g, b);
  EXPECT_GT(b, r);  // 50000 K: the illuminant is strong in blue
  WhiteBalanceGains(-1.0f, 0.0f, r, g, b);
  EXPECT_GT(r, b);
}

// Checks the constants on a directly created object first, then a failing load, and last the drawn
// pixels against the same WhiteBalanceGains.
TEST_F(SharpenWhiteBalanceTest, WhiteBalancePushesGainsAndDrawsWithThem) {
  IUnknown* unknown = nullptr;
  ASSERT_EQ(CD2DEffectWhiteBalance::CreateInstance(&unknown), S_OK);
  auto* object = static_cast<CD2DEffectWhiteBalance*>(static_cast<ID2D1EffectImpl*>(unknown));
  CComPtr<CSharpenDrawInfo> info;
  info.Attach(new CSharpenDrawInfo());
  EXPECT_EQ(object->SetDrawInfo(info), S_OK);
  EXPECT_TRUE(info->shader == GUID_NULL);  // set when prepared
  EXPECT_EQ(object->PrepareForRender(D2D1_CHANGE_TYPE_NONE), S_OK);
  EXPECT_TRUE(info->shader == CD2DEffectWhiteBalance::kShaderGuid);
  EXPECT_EQ(SharpenFloats(info->constants), (std::vector<float>{1.0f, 1.0f, 1.0f}));
  EXPECT_EQ(SharpenSet(unknown, &CD2DEffectWhiteBalance::SetTintOffset, &CD2DEffectWhiteBalance::GetTintOffset, 3.0f),
            1.0f);
  EXPECT_EQ(SharpenSet(unknown, &CD2DEffectWhiteBalance::SetTemperatureOffset,
                       &CD2DEffectWhiteBalance::GetTemperatureOffset, std::nanf("")),
            -1.0f);
  // The change type is again NONE, yet the new gains must arrive: the push does not wait for a
  // properties flag.
  EXPECT_EQ(object->PrepareForRender(D2D1_CHANGE_TYPE_NONE), S_OK);
  float r, g, b;
  WhiteBalanceGains(-1.0f, 1.0f, r, g, b);
  // Exact equality holds because the expected gains come from the same function, given the clamped
  // offsets -1 and 1.
  EXPECT_EQ(SharpenFloats(info->constants), (std::vector<float>{r, g, b}));
  D2D1_RECT_L in[2] = {}, out{};
  // The effect has a single input, so a count of two is refused.
  EXPECT_EQ(object->MapOutputRectToInputRects(&out, in, 2), E_INVALIDARG);
  unknown->Release();

  // A shader the context refuses fails the initialisation, traced, with the message for
  // E_NOINTERFACE.
  ASSERT_EQ(CD2DEffectWhiteBalance::CreateInstance(&unknown), S_OK);
  object = static_cast<CD2DEffectWhiteBalance*>(static_cast<ID2D1EffectImpl*>(unknown));
  CComPtr<CSharpenContext> context;
  context.Attach(new CSharpenContext(m_dc));
  context->loadResult = E_NOINTERFACE;
  CComPtr<CSharpenGraph> graph;
  graph.Attach(new CSharpenGraph());
  // Unlike the unsharp mask above, this effect returns the load's own error code unchanged.
  EXPECT_EQ(object->Initialize(context, graph), E_NOINTERFACE);
  EXPECT_TRUE(Traced(u"CD2DEffectWhiteBalance::Initialize"));
  EXPECT_EQ(Messages(), 1);
  unknown->Release();

  // Drawn: neutral offsets leave the picture; a green tint raises green over red.
  CComPtr<ID2D1Effect> e = Make<CD2DEffectWhiteBalance>();
  ASSERT_NE(e, nullptr);
  const std::vector<EffectDrawBgra> grey(4, EffectDrawBgra{100, 100, 100, 255});
  EXPECT_TRUE(Run(e, 4, 1, grey) == grey);
  ASSERT_EQ(e->SetValue(1, 0.5f), S_OK);
  WhiteBalanceGains(0.0f, 0.5f, r, g, b);
  const std::vector<EffectDrawBgra> tinted = Run(e, 4, 1, grey);
  // Index 1 is green and 2 is red. Were the 5000 K light pure white, the gains would be about 255
  // / 234 = 1.09 and 205 / 234 = 0.88, turning 100 into roughly 109 and 88. The tolerance of 1
  // covers rounding to a byte.
  EXPECT_NEAR(tinted[0][1], std::min(255.0f, 100.0f * g), 1);
  EXPECT_NEAR(tinted[0][2], std::min(255.0f, 100.0f * r), 1);
  EXPECT_GT(tinted[0][1], tinted[0][2]);
}

// Reads the settings back from the effects in the chains, which shows that each layer field lands
// on the right property index.
TEST_F(SharpenWhiteBalanceTest, SharpenAndWhiteBalanceLayersBuildTheirChains) {
  AdjustmentImageInfo info;
  info.scale = 1.0f;
  CAdjustmentLayerSharpenSettings sharpen;
  std::shared_ptr<CAdjustmentLayerEffectChain> chain = sharpen.GetAdjustmentEffect(m_wrapper.get(), info);
  ASSERT_NE(chain, nullptr);
  ASSERT_EQ(chain->nodes.size(), 1u);
  // Borrowed from the chain's node without a reference, so it is used only until chain is assigned
  // again below.
  ID2D1Effect* e = chain->nodes[0]->effect;
  EXPECT_EQ(chain->nodes[0]->inputIndex, 0);
  // 0.70 and 0.01 have no exact binary form, hence the tolerant comparison; 3 and 50 do and are
  // compared exactly.
  EXPECT_FLOAT_EQ(e->GetValue<float>(0), 0.70f);
  EXPECT_EQ(e->GetValue<float>(1), 3.0f);
  EXPECT_FLOAT_EQ(e->GetValue<float>(2), 0.01f);
  EXPECT_EQ(e->GetValue<float>(3), 50.0f);

  CAdjustmentLayerWhiteBalanceSettings balance;
  balance.m_fTemperatureOffset = 0.25f;
  chain = balance.GetAdjustmentEffect(m_wrapper.get(), info);
  ASSERT_NE(chain, nullptr);
  ASSERT_EQ(chain->nodes.size(), 1u);
  EXPECT_EQ(chain->nodes[0]->effect->GetValue<float>(0), 0.25f);
  EXPECT_EQ(chain->nodes[0]->effect->GetValue<float>(1), 0.0f);
  // Without an effect wrapper there is nothing to create effects with, and the layer returns a
  // null chain.
  EXPECT_EQ(balance.GetAdjustmentEffect(nullptr, info), nullptr);
}

// The kernel's AVX2 form (eight pixels a step, opaque runs without their divisions) against the
// baseline four-pixel form: the same bytes on opaque runs, on every kind of alpha, at row ends.
TEST_F(SharpenWhiteBalanceTest, UnsharpMaskEightLanesGiveTheBytesOfFour) {
  // 45 is 5 * 8 + 5 and also 11 * 4 + 1, so both step widths leave pixels over at the row's end.
  const UINT32 w = 45, h = 9;
  std::vector<EffectDrawBgra> px(w * h);
  unsigned v = 99;
  for (UINT32 i = 0; i < px.size(); ++i) {
    // A fixed seed and unsigned wraparound give the same picture on every run.
    v = v * 1103515245u + 12345u;
    // Left of column 20 opaque; beyond it alphas from transparent to opaque.
    const uint8_t a = (i % w) < 20 ? 255 : static_cast<uint8_t>((v >> 24) % 4 == 0 ? 0 : v >> 24);
    // Channels are premultiplied, so none exceeds its alpha: 128 at alpha 201 becomes 128 * 201 /
    // 255 = 100, and alpha 0 makes them 0.
    for (int c = 0; c < 3; ++c) px[i][c] = static_cast<uint8_t>(((v >> (8 * c)) & 255) * a / 255);
    px[i][3] = a;
  }
  CComPtr<ID2D1Effect> e = Make<CD2DEffectUnsharpMask>();
  ASSERT_NE(e, nullptr);
  ASSERT_EQ(e->SetValue(0, 0.8f), S_OK);
  ASSERT_EQ(e->SetValue(1, 3.0f), S_OK);
  ASSERT_EQ(e->SetValue(3, 60.0f), S_OK);
  // Runs the kernel both without a threshold and with one that fades small differences.
  for (float threshold : {0.0f, 0.3f}) {
    ASSERT_EQ(e->SetValue(2, threshold), S_OK);
    OrvaneD2DSetBaselineVectors(TRUE);
    const std::vector<EffectDrawBgra> four = Run(e, w, h, px);
    // The switch outlasts the call, so it is turned off before the second drawing; otherwise both
    // would use the baseline form and the comparison would prove nothing.
    OrvaneD2DSetBaselineVectors(FALSE);
    const std::vector<EffectDrawBgra> eight = Run(e, w, h, px);
    EXPECT_TRUE(four == eight) << "threshold " << threshold;
    // Guards against an empty pass, in which both forms return the picture untouched and so agree.
    EXPECT_FALSE(four == px);  // it sharpened
  }
}
