/*
 * Exercises the code that links Direct2D effects into chains and runs them on pictures. A node
 * pairs an effect with an input index, nodes form a chain, and ConnectEffectChains wires a list of
 * chains into a single run. CD2DEffectRunner needs both an input DIB and an effect before Run
 * gives a picture, and image filters reach a runner only after registration. The remaining tests
 * cover the colour, shader file and lookup table helpers, with small COM objects that count calls
 * instead of a real effect context.
 */
#include "D2DEffectRunner.h"
#include "Direct2DUtils.h"
#include "GpuTestBase.h"
#include "ImageFilter.h"
#include "LayerImageRendering.h"
#include "support/TestAppContext.h"

using ChainRunnerTest = GpuTest;

namespace {

// The least a concrete filter needs: Run only empties its output. The test calls the inherited
// RunD2DEffectOnDIB, so this override plays no part in the results.
class CRunnerTestFilter : public CImageFilter {
 public:
  CDIBHandle& Run(CDIBHandle& out, const CDIBHandle&, CFilterParams*) override {
    out.Release();
    return out;
  }
};

}  // namespace

TEST_F(ChainRunnerTest, NewNodesAndChainsAreEmptyAndDroppingAChainReleasesItsEffectsOnce) {
  auto node = CAdjustmentLayerEffect::Make();
  EXPECT_FALSE(node->effect);
  EXPECT_EQ(node->inputIndex, -1);
  EXPECT_TRUE(CAdjustmentLayerEffectChain::Make()->nodes.empty());

  auto wrapper = Context();
  CComPtr<ID2D1DeviceContext> dc;
  dc.Attach(wrapper->GetDeviceContext());
  CComPtr<ID2D1Effect> effect;
  ASSERT_HRESULT_SUCCEEDED(dc->CreateEffect(CLSID_D2D1Premultiply, &effect));
  auto chain = CAdjustmentLayerEffectChain::Make();
  node->effect = effect;
  node->inputIndex = 0;
  chain->nodes.push_back(node);
  // Leaves the chain as the node's only owner, so dropping the chain must destroy the node too.
  node.reset();
  // Release returns the count that remains, so the AddRef and Release pair reads the reference
  // count without changing it.
  auto countOf = [](IUnknown* p) {
    p->AddRef();
    return p->Release();
  };
  // One reference is the local pointer, the other the node's. After the chain goes, only the local
  // one may be left; a count of 2 would be a leak.
  EXPECT_EQ(countOf(effect), 2u);
  chain.reset();
  EXPECT_EQ(countOf(effect), 1u);
}

// Wires a, c and b over two chains, where c has input index -1. The source must enter a, a's
// output must enter b, and c must stay unconnected.
TEST_F(ChainRunnerTest, ConnectingWiresEachNodeToThePreviousOutput) {
  auto wrapper = Context();
  CComPtr<ID2D1DeviceContext> dc;
  dc.Attach(wrapper->GetDeviceContext());
  CComPtr<ID2D1Effect> a, b, c;
  dc->CreateEffect(CLSID_D2D1Blend, &a);
  dc->CreateEffect(CLSID_D2D1Premultiply, &b);
  dc->CreateEffect(CLSID_D2D1Premultiply, &c);
  CComPtr<ID2D1Bitmap1> source;
  wrapper->GetBlankD2DBitmap(source, D2D1_SIZE_U{1, 1}, DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_BITMAP_OPTIONS_NONE, false);
  auto list = std::make_shared<CAdjustmentLayerEffectChainList>();
  auto first = CAdjustmentLayerEffectChain::Make(), second = CAdjustmentLayerEffectChain::Make();
  auto add = [](const std::shared_ptr<CAdjustmentLayerEffectChain>& chain, ID2D1Effect* fx, int input) {
    auto n = CAdjustmentLayerEffect::Make();
    n->effect = fx;
    n->inputIndex = input;
    chain->nodes.push_back(n);
  };
  add(first, a, 1);   // the source goes to the blend's input 1
  add(first, c, -1);  // out of the run
  add(second, b, 0);
  list->push_back(first);
  list->push_back(nullptr);  // an empty pointer is no chain
  list->push_back(second);
  CComPtr<ID2D1Effect> last = ConnectEffectChains(list, source, nullptr);
  // The returned effect is the end of the run: b, the last node wired, across the chain boundary
  // and the null entry.
  EXPECT_EQ(last.p, b.p);
  CComPtr<ID2D1Image> in;
  a->GetInput(1, &in);
  EXPECT_EQ(in.p, static_cast<ID2D1Image*>(source.p));
  // CComPtr's address operator expects an empty pointer, so the reference is dropped before the
  // next GetInput. After c no release is needed, since its input came back null.
  in.Release();
  c->GetInput(0, &in);
  EXPECT_FALSE(in);
  b->GetInput(0, &in);
  EXPECT_TRUE(in);
  // Non-null but not the source: b is fed by the effect before it rather than by the original
  // bitmap.
  EXPECT_NE(in.p, static_cast<ID2D1Image*>(source.p));
}

TEST_F(ChainRunnerTest, RunnerRunsItsEffectAndKeepsIt) {
  CD2DEffectRunner runner(false);
  ASSERT_TRUE(runner.GetContext());
  CDIBHandle first = Dib32(3, 2, std::vector<std::array<uint8_t, 4>>(6, {10, 20, 30, 255}));
  ASSERT_TRUE(runner.SetInputDIB(first));
  CDIBHandle out;
  runner.Run(out);
  EXPECT_TRUE(out.IsNull());  // no effect yet

  CComPtr<ID2D1Effect> effect;
  runner.GetEffect(effect);
  ASSERT_FALSE(effect);
  CComPtr<ID2D1DeviceContext> dc;
  dc.Attach(runner.GetContext()->GetDeviceContext());
  ASSERT_HRESULT_SUCCEEDED(dc->CreateEffect(CLSID_D2D1ArithmeticComposite, &effect));
  // The composite computes c1 * A * B + c2 * A + c3 * B + c4, so {0, 2, 0, 0} doubles input 0 and
  // needs no second picture. 10, 20, 30 become 20, 40, 60, and the doubled alpha is clamped back
  // to 255.
  effect->SetValue(D2D1_ARITHMETICCOMPOSITE_PROP_COEFFICIENTS, D2D1_VECTOR_4F{0, 2, 0, 0});
  // Kept only to compare identity later; it holds no reference.
  ID2D1Effect* raw = effect;
  runner.SetEffect(effect);
  // SetEffect takes the effect over and leaves the caller's pointer empty, which also makes it
  // ready for GetEffect below.
  EXPECT_FALSE(effect);
  runner.Run(out);
  ASSERT_FALSE(out.IsNull());
  EXPECT_EQ(PixelOf(out, 0, 0), (std::array<uint8_t, 4>{20, 40, 60, 255}));

  // A picture of another size goes in without setting the effect again. The width of 5 shows that
  // the output follows the new input, and GetEffect must still give the same object.
  CDIBHandle second = Dib32(5, 1, std::vector<std::array<uint8_t, 4>>(5, {1, 2, 3, 255}));
  ASSERT_TRUE(runner.SetInputDIB(second));
  runner.Run(out);
  ASSERT_FALSE(out.IsNull());
  EXPECT_EQ(out->GetWidth(), 5);
  runner.GetEffect(effect);
  EXPECT_EQ(effect.p, raw);
}

TEST_F(ChainRunnerTest, SixteenBitSourcesUseWarpWhenTheDeviceLacksWideBuffers) {
  OrvaneD2DSet16bpcSupport(FALSE, TRUE);
  // Throws away requests recorded so far, so the two counted below belong to the runner's
  // construction alone.
  OrvaneD2DTakeDeviceRequests();
  CD2DEffectRunner runner(true);
  std::vector<OrvaneDeviceRequest> requests = OrvaneD2DTakeDeviceRequests();
  // The first request did not settle the matter; the second one asks for WARP.
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[1].driverType, D3D_DRIVER_TYPE_WARP);
  CDIBHandle wide = Dib(2, 2, 64);
  uint16_t* w = reinterpret_cast<uint16_t*>(wide->GetBits());
  // Four pixels of four 16-bit channels. Alpha is full, so premultiplying changes nothing and the
  // second channel of the first pixel must still read 2000 at the end. A detour through 8 bits
  // could not keep that value exactly.
  for (int i = 0; i < 4; ++i) w[i * 4 + 0] = 1000, w[i * 4 + 1] = 2000, w[i * 4 + 2] = 3000, w[i * 4 + 3] = 65535;
  ASSERT_TRUE(runner.SetInputDIB(wide));
  CComPtr<ID2D1DeviceContext> dc;
  dc.Attach(runner.GetContext()->GetDeviceContext());
  CComPtr<ID2D1Effect> effect;
  dc->CreateEffect(CLSID_D2D1Premultiply, &effect);
  runner.SetEffect(effect);
  CDIBHandle out;
  runner.Run(out);
  ASSERT_FALSE(out.IsNull());
  EXPECT_EQ(out->GetFormat(), DIB_FORMAT_RGBA64);
  EXPECT_EQ(reinterpret_cast<uint16_t*>(out->GetBits())[1], 2000);
}

TEST_F(ChainRunnerTest, ImageFiltersReachTheRunnerOnceItIsRegistered) {
  CRunnerTestFilter filter;
  CDIBHandle source = Dib32(4, 2, std::vector<std::array<uint8_t, 4>>(8, {40, 80, 120, 255}));
  // Builds an effect that halves both sides, 4 x 2 to 2 x 1. The hard border mode keeps
  // transparent black from blending in at the edges, so a picture of one colour keeps that exact
  // colour in the last pixel too.
  CImageFilter::EffectBuilder halve = [](const std::shared_ptr<CDirect2DContextWrapper>& context, ID2D1Bitmap1* bitmap) {
    CComPtr<ID2D1DeviceContext> dc;
    dc.Attach(context->GetDeviceContext());
    CComPtr<ID2D1Effect> fx;
    dc->CreateEffect(CLSID_D2D1Scale, &fx);
    fx->SetInput(0, bitmap);
    fx->SetValue(D2D1_SCALE_PROP_SCALE, D2D1_VECTOR_2F{0.5f, 0.5f});
    fx->SetValue(D2D1_SCALE_PROP_BORDER_MODE, static_cast<UINT32>(D2D1_BORDER_MODE_HARD));
    return fx;
  };
  // Without a runner the route fails and says what it missed.
  CTestAppContext context;
  CDIBHandle out;
  filter.RunD2DEffectOnDIB(out, source, SIZE{2, 1}, halve);
  EXPECT_TRUE(out.IsNull());
  EXPECT_TRUE(context.Missed(u"ImageFilter: no Direct2D effect runner"));
  RegisterImageFilterD2DRunner(context);
  filter.RunD2DEffectOnDIB(out, source, SIZE{2, 1}, halve);
  ASSERT_FALSE(out.IsNull());
  EXPECT_EQ(out->GetWidth(), 2);
  EXPECT_EQ(PixelOf(out, 1, 0), (std::array<uint8_t, 4>{40, 80, 120, 255}));
  // A builder without an effect, or a failed drawing frame, gives nothing.
  filter.RunD2DEffectOnDIB(out, source, SIZE{2, 1}, [](const std::shared_ptr<CDirect2DContextWrapper>&, ID2D1Bitmap1*) {
    return CComPtr<ID2D1Effect>();
  });
  // The output still held the picture of the previous call, so null here shows that a failed run
  // clears it.
  EXPECT_TRUE(out.IsNull());
  // Affects just the next EndDraw: the same builder that worked above must now give no picture.
  OrvaneD2DFailNextEndDraw(D2DERR_RECREATE_TARGET);
  filter.RunD2DEffectOnDIB(out, source, SIZE{2, 1}, halve);
  EXPECT_TRUE(out.IsNull());
}

namespace {

// An effect context that records what the utilities ask of it.
class CUtilsTestContext final : public OrvaneComObject<ID2D1EffectContext> {
 public:
  void STDMETHODCALLTYPE GetDpi(FLOAT* x, FLOAT* y) override { *x = *y = 96; }
  HRESULT STDMETHODCALLTYPE CreateEffect(REFCLSID, ID2D1Effect**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE CreateTransformNodeFromEffect(ID2D1Effect*, ID2D1TransformNode**) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE LoadPixelShader(REFGUID, const BYTE*, UINT32) override {
    // Counting the loads lets the test prove that a missing shader file never gets as far as the
    // context.
    ++loads;
    return S_OK;
  }
  // Defined after CUtilsTestTexture, because its body creates one and needs that class complete.
  HRESULT STDMETHODCALLTYPE CreateResourceTexture(const GUID* id, const D2D1_RESOURCE_TEXTURE_PROPERTIES* p,
                                                  const BYTE* data, const UINT32* strides, UINT32 size,
                                                  ID2D1ResourceTexture** out) override;
  BOOL STDMETHODCALLTYPE IsBufferPrecisionSupported(D2D1_BUFFER_PRECISION) override { return TRUE; }
  int loads = 0, creates = 0, updates = 0;
  // Filled only by single-channel float textures; other formats leave the previous samples in
  // place.
  std::vector<float> lastFloats;
  UINT32 lastStride = 0;
  D2D1_BUFFER_PRECISION lastPrecision = D2D1_BUFFER_PRECISION_UNKNOWN;
};

class CUtilsTestTexture final : public OrvaneComObject<ID2D1ResourceTexture> {
 public:
  explicit CUtilsTestTexture(CUtilsTestContext* owner) : m_owner(owner) {}
  HRESULT STDMETHODCALLTYPE Update(const UINT32*, const UINT32*, const UINT32*, UINT32, const BYTE*, UINT32) override {
    ++m_owner->updates;
    return S_OK;
  }
  // A plain pointer without a reference, so the context must outlive its textures. The test
  // declares the context first, and locals are destroyed in reverse order.
  CUtilsTestContext* m_owner;
};

HRESULT CUtilsTestContext::CreateResourceTexture(const GUID* id, const D2D1_RESOURCE_TEXTURE_PROPERTIES* p,
                                                 const BYTE* data, const UINT32* strides, UINT32 size,
                                                 ID2D1ResourceTexture** out) {
  ++creates;
  EXPECT_EQ(id, nullptr);
  lastPrecision = p->bufferPrecision;
  lastStride = strides[0];
  if (p->bufferPrecision == D2D1_BUFFER_PRECISION_32BPC_FLOAT && p->channelDepth == D2D1_CHANNEL_DEPTH_1)
    lastFloats.assign(reinterpret_cast<const float*>(data), reinterpret_cast<const float*>(data) + size / 4);
  *out = new CUtilsTestTexture(this);
  return S_OK;
}

}  // namespace

TEST_F(ChainRunnerTest, UtilitiesConvertColoursLoadShadersAndFillLookupTables) {
  // A COLORREF is laid out as 0x00BBGGRR, so 0x00FF8000 has red 0, green 0x80 and blue 0xFF: 0,
  // 128 / 255 = 0.50196 and 1. The second argument is an opacity in percent, 90 giving 0.9.
  D2D1_COLOR_F c = ColorRefToD2DColor(0x00FF8000, 100);
  EXPECT_EQ(c.r, 0.0f);
  EXPECT_FLOAT_EQ(c.g, 0.50196081f);
  EXPECT_FLOAT_EQ(c.b, 1.0f);
  EXPECT_EQ(ColorRefToD2DColor(0x00FF8000, 90).a, 0.9f);
  D2D1_RECT_F r = RectToD2DRectF(RECT{1, 2, 3, 4});
  EXPECT_EQ(r.right, 3.0f);

  CComPtr<CUtilsTestContext> context;
  context.Attach(new CUtilsTestContext());
  EXPECT_EQ(LoadPixelShaderFromCustomEffectsFolder(context, GUID_NULL, u"NoSuchShader.cso"), E_FAIL);
  EXPECT_EQ(context->loads, 0);
  BYTE* bytes = nullptr;
  UINT32 count = 0;
  EXPECT_FALSE(LoadEffectFromFile(u"/nonexistent/shader.cso", bytes, count));
  EXPECT_EQ(bytes, nullptr);
  std::string path = ::testing::TempDir() + "orvane_gpu_shader.cso";
  FILE* f = fopen(path.c_str(), "wb");
  ASSERT_TRUE(f);
  // Eight bytes that are no real shader are enough, since the loader hands back the file's content
  // as it is.
  fwrite("DXBC1234", 1, 8, f);
  fclose(f);
  std::u16string wide(path.begin(), path.end());
  ASSERT_TRUE(LoadEffectFromFile(wide.c_str(), bytes, count));
  EXPECT_EQ(count, 8u);
  EXPECT_EQ(memcmp(bytes, "DXBC1234", 8), 0);
  // The loaded array belongs to the caller and was allocated with new[].
  delete[] bytes;
  remove(path.c_str());

  CComPtr<ID2D1ResourceTexture> texture;
  ASSERT_HRESULT_SUCCEEDED(SampleLUT2D(context, 2, 2, [](float u, float v) { return u + 10 * v; }, texture));
  // Samples run along u first, then v, and include both ends 0 and 1. For u + 10 * v that gives 0,
  // 1 in the first row and 10, 11 in the second; a row of two floats makes the stride 8 bytes.
  EXPECT_EQ(context->lastFloats, (std::vector<float>{0, 1, 10, 11}));
  EXPECT_EQ(context->lastStride, 8u);
  // The texture pointer is already filled, so this call must update it in place: still one
  // creation, now one update.
  ASSERT_HRESULT_SUCCEEDED(SampleLUT2D(context, 2, 2, [](float, float) { return 0.0f; }, texture));
  EXPECT_EQ(context->creates, 1);
  EXPECT_EQ(context->updates, 1);
  const uint8_t rgba[8] = {0};
  CComPtr<ID2D1ResourceTexture> other;
  // The element type picks the precision: bytes give 8 bits per channel, floats 32. Two texels of
  // four floats make a row of 2 * 4 * 4 = 32 bytes.
  ASSERT_HRESULT_SUCCEEDED(CreateOrUpdateResourceTextureLUT2D4(context, 2, 1, rgba, other));
  EXPECT_EQ(context->lastPrecision, D2D1_BUFFER_PRECISION_8BPC_UNORM);
  const float floats[8] = {0};
  CComPtr<ID2D1ResourceTexture> third;
  ASSERT_HRESULT_SUCCEEDED(CreateOrUpdateResourceTextureLUT2D4(context, 2, 1, floats, third));
  EXPECT_EQ(context->lastStride, 32u);
}

TEST_F(ChainRunnerTest, ShaderBytesAreReadOnceAndAMissingFileIsTriedAgain) {
  const std::string path = ::testing::TempDir() + "orvane_gpu_shader_once.cso";
  const std::u16string wide(path.begin(), path.end());
  // The ASSERT inside leaves only this lambda, not the test; the assertions after the call catch a
  // file that was not written.
  auto write = [&path](const char* text) {
    FILE* f = fopen(path.c_str(), "wb");
    ASSERT_TRUE(f);
    fwrite(text, 1, strlen(text), f);
    fclose(f);
  };
  // A file left by an earlier run would make the first load succeed.
  remove(path.c_str());
  std::shared_ptr<const BYTE[]> bytes;
  // Starts non-zero so that the 0 expected after the failed load must have been written by the
  // call.
  UINT32 count = 7;
  // Not there yet: nothing is kept, so the file is read once it is written.
  EXPECT_FALSE(LoadEffectFromFileOnce(wide.c_str(), bytes, count));
  EXPECT_EQ(bytes, nullptr);
  EXPECT_EQ(count, 0u);
  write("DXBC5678");
  ASSERT_TRUE(LoadEffectFromFileOnce(wide.c_str(), bytes, count));
  ASSERT_EQ(count, 8u);
  EXPECT_EQ(memcmp(bytes.get(), "DXBC5678", 8), 0);
  // Read once: a later call shares the same bytes, even with the file gone.
  remove(path.c_str());
  std::shared_ptr<const BYTE[]> again;
  UINT32 againCount = 0;
  ASSERT_TRUE(LoadEffectFromFileOnce(wide.c_str(), again, againCount));
  // The same address, not just equal content: both pointers share one buffer.
  EXPECT_EQ(again.get(), bytes.get());
  EXPECT_EQ(againCount, 8u);
  // An empty file is read as no bytes, not as a failure.
  const std::string emptyPath = ::testing::TempDir() + "orvane_gpu_shader_empty.cso";
  FILE* f = fopen(emptyPath.c_str(), "wb");
  ASSERT_TRUE(f);
  fclose(f);
  const std::u16string emptyWide(emptyPath.begin(), emptyPath.end());
  EXPECT_TRUE(LoadEffectFromFileOnce(emptyWide.c_str(), bytes, count));
  // The count was 8 from the earlier load, so 0 shows that success with an empty file resets it.
  EXPECT_EQ(count, 0u);
  remove(emptyPath.c_str());
}
