// Custom effects: registration from XML, property bindings and defaults, the effect context,
// shader descriptors, drawing through a draw transform and the rectangle mapping.
#include <d2d1effectauthor.h>

#include <cmath>
#include <string>

#include "D2DTestBase.h"

namespace {

// Names the probe effect in its factory: the tests register, create and count registrations under
// this id.
const GUID kCustomProbeClsid = {0x11c0ffee, 0x1234, 0x4abc, {0x80, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07}};
// Ties two steps together: Initialize loads the shader under this id and SetDrawInfo selects it by
// the same id.
const GUID kCustomProbeShader = {0x22c0ffee, 0x1234, 0x4abc, {0x80, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x08}};

// The 12 is the byte size of the three floats that PrepareForRender uploads;
// ShaderDescriptorsAreChecked expects the same text with 16 to be refused.
const char kCustomRgbDescriptor[] = "ORVANE-PIXEL-SHADER\nversion 1\nkernel D2DEffectRGB\nconstants 12\n";

// What the probe class does and saw; reset by each test.
struct CustomProbeLog {
  // Read anew by each Initialize, so a test can change it between two creations without
  // registering again.
  std::string descriptor = kCustomRgbDescriptor;
  bool skipGraph = false;  // Initialize answers S_FALSE without a graph
  HRESULT loadResult = S_OK;
  // live is constructions less destructions; gainSets counts calls that passed SetGain's size
  // check; prepares counts PrepareForRender calls.
  int live = 0, gainSets = 0, prepares = 0;
  D2D1_RECT_L lastOutputAsked = {0, 0, 0, 0};
};
// Global because Create is a plain function that takes no test state. A probe still alive when
// SetUp resets this would later bring live below zero.
CustomProbeLog g_customProbe;

// A single-pass effect whose one bound property, Gain, is the red offset of the RGB kernel.
class CCustomProbe final : public ID2D1EffectImpl, public ID2D1DrawTransform {
 public:
  CCustomProbe() { ++g_customProbe.live; }
  ~CCustomProbe() { --g_customProbe.live; }
  // Both bases derive from IUnknown, so IUnknown is answered from one fixed branch, as COM
  // identity requires. The three transform ids form a single inheritance chain and can share one
  // pointer.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    *ppv = nullptr;
    if (riid == IID_ID2D1EffectImpl || riid == IID_IUnknown)
      *ppv = static_cast<ID2D1EffectImpl*>(this);
    else if (riid == IID_ID2D1DrawTransform || riid == IID_ID2D1Transform || riid == IID_ID2D1TransformNode)
      *ppv = static_cast<ID2D1DrawTransform*>(this);
    else
      return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++m_refs; }
  ULONG STDMETHODCALLTYPE Release() override {
    // The count is copied first because m_refs no longer exists after the delete.
    ULONG left = --m_refs;
    if (left == 0) delete this;
    return left;
  }
  // Loads the shader, then makes this object the graph's one node. A load failure is returned as
  // it is, and the tests expect CreateEffect to hand on that same code.
  HRESULT STDMETHODCALLTYPE Initialize(ID2D1EffectContext* context, ID2D1TransformGraph* graph) override {
    m_context = context;
    // S_FALSE is a success code, so the effect still gets made, but with no shader loaded and no
    // node in its graph.
    if (g_customProbe.skipGraph) return S_FALSE;
    const std::string& d = g_customProbe.descriptor;
    g_customProbe.loadResult = context->LoadPixelShader(
        kCustomProbeShader, reinterpret_cast<const BYTE*>(d.data()), static_cast<UINT32>(d.size()));
    if (FAILED(g_customProbe.loadResult)) return g_customProbe.loadResult;
    return graph->SetSingleTransformNode(static_cast<ID2D1DrawTransform*>(this));
  }
  // Sends the gain as the red offset and zeros for the other two: a gain of 0.2 uploads {0.2, 0,
  // 0}, 12 bytes as the descriptor states. Needs the m_drawInfo that SetDrawInfo stored.
  HRESULT STDMETHODCALLTYPE PrepareForRender(D2D1_CHANGE_TYPE) override {
    ++g_customProbe.prepares;
    float block[3] = {m_gain, 0.0f, 0.0f};
    return m_drawInfo->SetPixelShaderConstantBuffer(reinterpret_cast<const BYTE*>(block), sizeof(block));
  }
  // The XML declares a fixed single input, so there is no graph to rebuild for a changed input
  // count.
  HRESULT STDMETHODCALLTYPE SetGraph(ID2D1TransformGraph*) override { return E_NOTIMPL; }
  UINT32 STDMETHODCALLTYPE GetInputCount() const override { return 1; }
  HRESULT STDMETHODCALLTYPE MapOutputRectToInputRects(const D2D1_RECT_L* out, D2D1_RECT_L* in,
                                                      UINT32 count) const override {
    if (count != 1) return E_INVALIDARG;
    // Lets a test see which rectangle was asked for last; the log is global, so this const method
    // can write it.
    g_customProbe.lastOutputAsked = *out;
    in[0] = *out;
    return S_OK;
  }
  // Output pixels match input pixels one to one. The empty opaque rectangle promises nothing about
  // alpha, as the source may be translucent.
  HRESULT STDMETHODCALLTYPE MapInputRectsToOutputRect(const D2D1_RECT_L* in, const D2D1_RECT_L*, UINT32 count,
                                                      D2D1_RECT_L* out, D2D1_RECT_L* opaque) override {
    if (count != 1) return E_INVALIDARG;
    *out = in[0];
    *opaque = D2D1_RECT_L{0, 0, 0, 0};
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE MapInvalidRect(UINT32, D2D1_RECT_L in, D2D1_RECT_L* out) const override {
    *out = in;
    return S_OK;
  }
  // Keeps the draw info for later PrepareForRender calls. The shader id must already be loaded,
  // which Initialize does before it puts this node in the graph.
  HRESULT STDMETHODCALLTYPE SetDrawInfo(ID2D1DrawInfo* info) override {
    m_drawInfo = info;
    return info->SetPixelShader(kCustomProbeShader, D2D1_PIXEL_OPTIONS_NONE);
  }

  // No AddRef here: m_refs starts at 1, and that reference goes to the caller.
  static HRESULT STDMETHODCALLTYPE Create(IUnknown** out) {
    *out = static_cast<ID2D1EffectImpl*>(new CCustomProbe());
    return S_OK;
  }
  // Reverses the cast made in Create. It holds only for the IUnknown of the ID2D1EffectImpl base;
  // the one of the ID2D1DrawTransform base would give a wrong address.
  static CCustomProbe* From(const IUnknown* u) {
    return static_cast<CCustomProbe*>(static_cast<ID2D1EffectImpl*>(const_cast<IUnknown*>(u)));
  }
  // Gain: at most 2, NaN and negatives give 0.
  static HRESULT STDMETHODCALLTYPE SetGain(IUnknown* effect, const BYTE* data, UINT32 size) {
    // Tested before the counter, so a refused size, such as a two-byte value, changes neither
    // gainSets nor the gain.
    if (size != 4) return E_INVALIDARG;
    ++g_customProbe.gainSets;
    float v;
    memcpy(&v, data, 4);
    // A comparison with NaN is false, so NaN takes the 0 branch along with negatives. 5.0 becomes
    // 2.0 and 0.75 stays.
    From(effect)->m_gain = v >= 0.0f ? std::min(v, 2.0f) : 0.0f;
    return S_OK;
  }
  // With no buffer or a size of 0 this succeeds and just reports the 4 bytes needed. A larger
  // buffer gets its first 4 bytes written.
  static HRESULT STDMETHODCALLTYPE GetGain(const IUnknown* effect, BYTE* data, UINT32 size, UINT32* actual) {
    if (actual) *actual = 4;
    if (data && size) {
      if (size < 4) return HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER);
      memcpy(data, &From(effect)->m_gain, 4);
    }
    return S_OK;
  }

 private:
  ULONG m_refs = 1;
  // Outside the 0 to 2 that SetGain can store, so reading -1 back would mean the setter had never
  // run.
  float m_gain = -1.0f;
  CComPtr<ID2D1EffectContext> m_context;
  CComPtr<ID2D1DrawInfo> m_drawInfo;
};

// Gain, Size and Mode take indices 0, 1 and 2 in this order, and the tests use those numbers. The
// four properties before Inputs are not in that count. Gain's default of 5.0 lies above the
// setter's limit on purpose of the defaults test.
const WCHAR kCustomProbeXml[] =
    u"<?xml version = '1.0'?> <Effect> <!--System Properties--> "
    u"<Property name = 'DisplayName' type = 'string' value = 'Probe'/> "
    u"<Property name = 'Author' type = 'string' value = 'Tests'/> "
    u"<Property name = 'Category' type = 'string' value = 'Stylize'/> "
    u"<Property name = 'Description' type = 'string' value = 'A test effect.'/> "
    u"<Inputs> <Input name = 'Source'/> </Inputs> <!--Custom Properties go here--> "
    u"<Property name = 'Gain' type = 'float'> <Property name = 'DisplayName' type = 'string' value = 'Gain'/> "
    u"<Property name = 'Min' type = 'float' value = '0.0'/> <Property name = 'Default' type = 'float' value = '5.0'/> "
    u"</Property> "
    u"<Property name = 'Size' type = 'vector2'> <Property name = 'DisplayName' type = 'string' value = 'Size'/> "
    u"<Property name = 'Default' type = 'vector2' value = '(3.0, 4.5)'/> </Property> "
    u"<Property name = 'Mode' type = 'uint32'> <Property name = 'DisplayName' type = 'string' value = 'Mode'/> "
    u"<Property name = 'Default' type = 'uint32' value = '7'/> </Property> "
    u"</Effect>";

// The name must match a property declared in the XML, or registration is refused. Size and Mode
// have no entry, so their values are kept outside the probe.
const D2D1_PROPERTY_BINDING kCustomProbeBindings[] = {{u"Gain", &CCustomProbe::SetGain, &CCustomProbe::GetGain}};

class CustomEffectTest : public D2DTest {
 protected:
  void SetUp() override {
    D2DTest::SetUp();
    // Restores the good descriptor and clears skipGraph, so one test's settings do not reach the
    // next.
    g_customProbe = CustomProbeLog();
  }
  HRESULT RegisterProbe() {
    return m_factory->RegisterEffectFromString(kCustomProbeClsid, kCustomProbeXml, kCustomProbeBindings, 1,
                                               &CCustomProbe::Create);
  }
  // Adds one registration per call. The EXPECT checks do not stop the test, so callers test the
  // result for null.
  CComPtr<ID2D1Effect> Probe() {
    EXPECT_EQ(RegisterProbe(), S_OK);
    CComPtr<ID2D1Effect> e;
    EXPECT_EQ(m_dc->CreateEffect(kCustomProbeClsid, &e), S_OK);
    return e;
  }
};

}  // namespace

TEST_F(CustomEffectTest, RegistrationIsCountedAndNeededBeforeCreation) {
  CComPtr<ID2D1Effect> e;
  EXPECT_EQ(m_dc->CreateEffect(kCustomProbeClsid, &e), D2DERR_EFFECT_IS_NOT_REGISTERED);
  EXPECT_EQ(e, nullptr);
  EXPECT_EQ(RegisterProbe(), S_OK);
  // Registering the same id again succeeds and raises the count, here to 2.
  EXPECT_EQ(RegisterProbe(), S_OK);
  EXPECT_EQ(OrvaneD2DGetEffectRegistrationCount(m_factory, kCustomProbeClsid), 2u);
  EXPECT_EQ(m_dc->CreateEffect(kCustomProbeClsid, &e), S_OK);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->GetPropertyCount(), 3u);
  EXPECT_EQ(e->GetInputCount(), 1u);

  // Registrations belong to their factory.
  CComPtr<ID2D1Factory1> other;
  ASSERT_HRESULT_SUCCEEDED(D2D1CreateFactory(D2D1_FACTORY_TYPE_MULTI_THREADED, &other));
  EXPECT_EQ(OrvaneD2DGetEffectRegistrationCount(other, kCustomProbeClsid), 0u);
}

TEST_F(CustomEffectTest, MalformedRegistrationsAreRefused) {
  struct Case {
    const char* what;
    std::u16string xml;
    // False passes no bindings, so the wrong root element cannot be refused merely because Gain is
    // missing.
    bool bindGain;
  };
  // A sound beginning that the later rows complete, leaving the property part as the thing at
  // fault.
  const std::u16string head = u"<?xml version = '1.0'?> <Effect> <Inputs> <Input name = 'Source'/> </Inputs> ";
  const Case cases[] = {
      {"not XML", u"<Effect> <Property", true},
      {"root is not Effect", u"<?xml version = '1.0'?> <Effects/>", false},
      {"unknown type", head + u"<Property name = 'Gain' type = 'float9'/> </Effect>", true},
      {"binding names no property", head + u"</Effect>", true},
      {"default does not read", head +
           u"<Property name = 'Gain' type = 'float'> <Property name = 'Default' type = 'float' value = 'abc'/> "
           u"</Property> </Effect>", true},
      {"sub-property of another type", head +
           u"<Property name = 'Gain' type = 'float'> <Property name = 'Max' type = 'uint32' value = '1'/> "
           u"</Property> </Effect>", true},
      {"property declared twice", head +
           u"<Property name = 'Gain' type = 'float'/> <Property name = 'Gain' type = 'float'/> </Effect>", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(m_factory->RegisterEffectFromString(kCustomProbeClsid, c.xml.c_str(), kCustomProbeBindings,
                                                  c.bindGain ? 1 : 0, &CCustomProbe::Create),
              E_INVALIDARG)
        << c.what;
    EXPECT_EQ(OrvaneD2DGetEffectRegistrationCount(m_factory, kCustomProbeClsid), 0u) << c.what;
  }
  // Sound XML and bindings, so the missing creation function is what gets refused.
  EXPECT_EQ(m_factory->RegisterEffectFromString(kCustomProbeClsid, kCustomProbeXml, kCustomProbeBindings, 1, nullptr),
            E_INVALIDARG);
}

TEST_F(CustomEffectTest, ALoneSurrogateInTheTextDoesNotBreakTheXml) {
  std::u16string xml = kCustomProbeXml;
  // Replaces the 15 characters of value = 'Probe' with a name holding a high surrogate and no low
  // one. The literal is split after the escape because b and e are hex digits and would otherwise
  // be read as part of it.
  xml.replace(xml.find(u"value = 'Probe'"), 15, u"value = 'Pro" u"\xD800" u"be'");
  EXPECT_EQ(m_factory->RegisterEffectFromString(kCustomProbeClsid, xml.c_str(), kCustomProbeBindings, 1,
                                                &CCustomProbe::Create),
            S_OK);
  CComPtr<ID2D1Effect> e;
  EXPECT_EQ(m_dc->CreateEffect(kCustomProbeClsid, &e), S_OK);
}

TEST_F(CustomEffectTest, DefaultsGoThroughTheSettersAndUnboundPropertiesAreStored) {
  CComPtr<ID2D1Effect> e = Probe();
  ASSERT_NE(e, nullptr);
  // Default 5.0 pushed once through the setter, which limits it to 2.
  EXPECT_EQ(g_customProbe.gainSets, 1);
  EXPECT_EQ(e->GetValue<float>(0), 2.0f);
  // Size has no binding, so this is the XML default, parsed from '(3.0, 4.5)'.
  D2D1_VECTOR_2F size = e->GetValue<D2D1_VECTOR_2F>(1);
  EXPECT_EQ(size.x, 3.0f);
  EXPECT_EQ(size.y, 4.5f);
  EXPECT_EQ(e->GetValue<UINT32>(2), 7u);
  EXPECT_EQ(e->GetValueSize(0), 4u);
  EXPECT_EQ(e->GetValueSize(1), 8u);

  EXPECT_EQ(e->SetValue(0, 0.75f), S_OK);
  EXPECT_EQ(e->GetValue<float>(0), 0.75f);
  EXPECT_EQ(e->SetValue(0, std::nanf("")), S_OK);
  EXPECT_EQ(e->GetValue<float>(0), 0.0f);
  uint16_t small = 1;
  EXPECT_EQ(e->SetValue(0, small), E_INVALIDARG);  // the setter's own size check
  // Mode has no setter to refuse two bytes, so the check has to come from the effect's own
  // storage.
  EXPECT_EQ(e->SetValue(2, small), E_INVALIDARG);
  // Index 3 is one past the last property.
  EXPECT_EQ(e->SetValue(3, 1.0f), D2DERR_INVALID_PROPERTY);
  float f = 1.0f;
  // The size of 4 is right, but the type named is not Gain's float.
  EXPECT_EQ(e->SetValue(0, D2D1_PROPERTY_TYPE_UINT32, reinterpret_cast<const BYTE*>(&f), 4), E_INVALIDARG);
  // Too small for both: Gain needs 4 bytes and is refused by GetGain, while Size needs 8 and has
  // no getter, yet must give the same error.
  BYTE two[2];
  EXPECT_EQ(e->GetValue(0, D2D1_PROPERTY_TYPE_UNKNOWN, two, 2), HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(e->GetValue(1, D2D1_PROPERTY_TYPE_UNKNOWN, two, 2), HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER));
}

TEST_F(CustomEffectTest, DrawsThroughTheKernelAndSubRectanglesMatchTheWhole) {
  CComPtr<ID2D1Effect> e = Probe();
  ASSERT_NE(e, nullptr);
  ASSERT_EQ(e->SetValue(0, 0.2f), S_OK);
  // Red 0.2 (51) raised by 0.2 gives 102; the half-transparent pixel is raised on its straight
  // colour: 0.4 + 0.2 = 0.6 at alpha 0.5 -> 76.5 -> 77.
  std::vector<Bgra> px = {{10, 20, 51, 255}, {0, 0, 51, 128}, {0, 0, 0, 0}, {0, 0, 250, 255}};
  CComPtr<ID2D1Bitmap1> source = Pixels(4, 1, px);
  e->SetInput(0, source);
  std::vector<Bgra> out = DrawEffect(e, 4, 1);
  EXPECT_TRUE(NearBgra(out[0], Bgra{10, 20, 102, 255}, 0));
  EXPECT_TRUE(NearBgra(out[1], Bgra{0, 0, 77, 128}, 1));
  // Raising red must leave a fully transparent pixel at zero, since premultiplied colour cannot
  // exceed its alpha.
  EXPECT_TRUE(NearBgra(out[2], Bgra{0, 0, 0, 0}, 0));
  EXPECT_TRUE(NearBgra(out[3], Bgra{0, 0, 255, 255}, 0));  // clamped
  EXPECT_GT(g_customProbe.prepares, 0);

  // A drawn sub-rectangle asks the transform for that rectangle only and gives the same pixels.
  std::vector<Bgra> noise = Noise(8 * 6);
  CComPtr<ID2D1Bitmap1> big = Pixels(8, 6, noise);
  e->SetInput(0, big);
  // Drawn before the part, so the rectangle logged below comes from the cropped draw and not from
  // this one.
  std::vector<Bgra> whole = DrawEffect(e, 8, 6);
  // Right and bottom are exclusive: 7 - 3 by 5 - 2 gives the 4 by 3 pixels read back.
  D2D1_RECT_F part{3, 2, 7, 5};
  D2D1_POINT_2F at{0, 0};
  std::vector<Bgra> cropped = DrawEffect(e, 4, 3, &at, &part);
  EXPECT_EQ(g_customProbe.lastOutputAsked.left, 3);
  EXPECT_EQ(g_customProbe.lastOutputAsked.right, 7);
  // The part starts at column 3, row 2, so cropped pixel 0 is compared with whole pixel 2 * 8 + 3
  // = 19.
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(cropped[y * 4 + x], whole[(y + 2) * 8 + x + 3]) << x << "," << y;
}

TEST_F(CustomEffectTest, ShaderDescriptorsAreChecked) {
  struct Case {
    const char* what;
    std::string bytes;
    HRESULT expected;
  };
  // In the truncated row, sizeof counts the terminating null, so taking 6 off drops the text's
  // last five characters and it ends in "constant". The row with the other kernel is created but
  // never drawn, so the 12 bytes of PrepareForRender do not meet its 8.
  const Case cases[] = {
      {"good", kCustomRgbDescriptor, S_OK},
      {"other kernel", "ORVANE-PIXEL-SHADER\nversion 1\nkernel D2DEffectExposure\nconstants 8\n", S_OK},
      {"empty", "", E_INVALIDARG},
      {"truncated", std::string(kCustomRgbDescriptor, sizeof(kCustomRgbDescriptor) - 6), E_INVALIDARG},
      {"wrong magic", "ORVANE-PIXEL-SHADOW\nversion 1\nkernel D2DEffectRGB\nconstants 12\n", E_INVALIDARG},
      {"newer version", "ORVANE-PIXEL-SHADER\nversion 2\nkernel D2DEffectRGB\nconstants 12\n", E_INVALIDARG},
      {"unknown kernel", "ORVANE-PIXEL-SHADER\nversion 1\nkernel D2DEffectNone\nconstants 12\n", E_INVALIDARG},
      {"other buffer size", "ORVANE-PIXEL-SHADER\nversion 1\nkernel D2DEffectRGB\nconstants 16\n", E_INVALIDARG},
  };
  ASSERT_EQ(RegisterProbe(), S_OK);
  for (const Case& c : cases) {
    g_customProbe.descriptor = c.bytes;
    // Declared inside the loop so that effects that were made are released each round; the final
    // live count of 0 then covers them as well as the refused ones.
    CComPtr<ID2D1Effect> e;
    EXPECT_EQ(m_dc->CreateEffect(kCustomProbeClsid, &e), c.expected) << c.what;
    EXPECT_EQ(e != nullptr, c.expected == S_OK) << c.what;
  }
  EXPECT_EQ(g_customProbe.live, 0);  // failed creations free the object
}

TEST_F(CustomEffectTest, AnEffectWithoutGraphIsMadeAndDrawsNothing) {
  g_customProbe.skipGraph = true;
  CComPtr<ID2D1Effect> e = Probe();
  ASSERT_NE(e, nullptr);
  CComPtr<ID2D1Bitmap1> source = Pixels(2, 1, Fill(2, Bgra{10, 20, 30, 255}));
  e->SetInput(0, source);
  std::vector<Bgra> out = DrawEffect(e, 2, 1);
  EXPECT_EQ(out[0], (Bgra{0, 0, 0, 0}));
  // With no node in the graph there is nothing to prepare, and the output above stays transparent.
  EXPECT_EQ(g_customProbe.prepares, 0);
}

TEST_F(CustomEffectTest, ReleasingTheEffectFreesTheObjectOnce) {
  {
    CComPtr<ID2D1Effect> e = Probe();
    CComPtr<ID2D1Image> output;
    e->GetOutput(&output);
    EXPECT_EQ(g_customProbe.live, 1);
    // Drops the test's own reference; the object goes when the output leaves the scope.
    e.Release();
    EXPECT_EQ(g_customProbe.live, 1);  // the output still holds the effect
  }
  EXPECT_EQ(g_customProbe.live, 0);
}
