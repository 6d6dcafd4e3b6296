// The pane's edits as the canvas shows them: the clip composed by the layer renderer after an
// opacity drag and a black-and-white drag matches a clip set to those values directly, and two
// undo steps give the first frame back.
#include <D2DSoftware.h>

#include "CanvasDimensionSettings.h"
#include "DibFactory.h"
#include "Direct2DManager.h"
#include "ImageProperty.h"
#include "MXLayerRenderer.h"
#include "MXMultiLayerManager.h"
#include "PropertyAdjustmentLayerPanels.h"
#include "PropertyImageWnd.h"
#include "PropertyPaneTestSupport.h"

namespace {
const COLORREF kPictureColour = RGB(200, 120, 40);
const CImageMatrix kWholeCanvas{1, 0, 0, 1, 0, 0};
}  // namespace

class PropertyPaneRenderTest : public PropertyPaneTest {
 protected:
  void SetUp() override {
    PropertyPaneTest::SetUp();
    OrvaneD2DResetSettings();
    CDIBFactory::CreateInstance();
    CDirect2DManager::CreateInstance();
    CComPtr<ID3D11Device1> device;
    CComPtr<IDXGIDevice> dxgi;
    CDirect2DManager::GetInstance()->CreateDirect2DDeviceContext(m_context, device, dxgi, false, false);
    ASSERT_TRUE(m_context);
    m_app.SetValue(AppCanvasSettingsSource, [] {
      auto settings = std::make_shared<CCanvasDimensionSettings>(64, 48);
      settings->SetBackgroundColor(RGB(0, 0, 0));
      return settings;
    });
    CDIBFactory::GetInstance()->GetDIB(m_picture, 64, 48, 32);
    for (int y = 0; y < 48; ++y)
      for (int x = 0; x < 64; ++x) {
        BYTE* p = m_picture->GetBits() + y * m_picture->GetStride() + x * 4;
        p[0] = GetBValue(kPictureColour), p[1] = GetGValue(kPictureColour), p[2] = GetRValue(kPictureColour), p[3] = 255;
      }
  }
  void TearDown() override {
    m_context.reset();
    CDirect2DManager::DestroyInstance();
    OrvaneD2DResetSettings();
    m_app.Clear(AppCanvasSettingsSource);
    PropertyPaneTest::TearDown();
  }
  // B, G, R, A of the composed frame's centre.
  std::array<int, 4> Compose(CImageProperty* property, const std::vector<CRefHandle<CPropertyLayer>>& layers) {
    auto stack = std::make_shared<CMXMultiLayerManager>();
    stack->AddGroup(0);
    CMXLayerDesc desc;
    desc.image = m_picture;
    desc.begin = CTimeStamp(0, 0, 30);
    desc.duration = CTimeStamp(10, 0, 30);
    desc.imageProperty = property;
    desc.layerProperties = layers;
    stack->AddLayer(desc, 0, 0);
    CMXLayerRenderer renderer;
    renderer.SetLayerStack(stack);
    m_context->BeginDraw();
    CComPtr<ID2D1Bitmap1> frame =
        renderer.RenderFrame(m_context, SIZE{64, 48}, POINT{0, 0}, 1.0f, SIZE{64, 48}, CTimeStamp(1, 0, 30), 0);
    m_context->EndDraw();
    renderer.SetLayerStack(nullptr);
    CDIBHandle dib;
    if (frame) m_context->GetDIBFromD2DBitmap(dib, frame, false);
    if (dib.IsNull()) return {-1, -1, -1, -1};
    const BYTE* p = dib->GetBits() + 24 * dib->GetStride() + 32 * 4;
    return {p[0], p[1], p[2], p[3]};
  }
  std::array<int, 4> ComposeClip(CTElement* clip) {
    std::vector<CRefHandle<CPropertyLayer>> layers;
    clip->GetLayerController()->GetLayers(layers);
    return Compose(clip->GetImageProperty(), layers);
  }
  // The same picture with these values set directly.
  std::array<int, 4> ComposeReference(int opacity, int red) {
    CImageProperty property;
    property.SetMatrix(kWholeCanvas, 0, 0);
    property.SetOpacity(opacity);
    CRefHandle<CFilterProperty> bar = CreateFilterProperty(FilterIdBlackWhite - FilterIndexBase);
    bar->SetTimeRange(Sec(0), Sec(5));
    auto settings = std::make_shared<CAdjustmentLayerBlackAndWhiteSettings>();
    settings->m_nRed = red;
    bar->SetSettings(settings);
    CRefHandle<CPropertyLayer> layer(new CPropertyLayer(nullptr, FilterIdBlackWhite));
    layer->AddProperty(CRefHandle<CLayerProperty>(bar));
    return Compose(&property, {layer});
  }
  static bool Near(const std::array<int, 4>& a, const std::array<int, 4>& b) {
    for (int i = 0; i < 4; ++i)
      if (std::abs(a[i] - b[i]) > 2) return false;
    return true;
  }

  std::shared_ptr<CDirect2DContextWrapper> m_context;
  CDIBHandle m_picture;
};

TEST_F(PropertyPaneRenderTest, DraggedValuesReachTheComposedFrameAndUndoTakesThemBack) {
  CTElement* clip = ImageClip();
  clip->GetImageProperty()->SetMatrix(kWholeCanvas, 0, 0);
  Bar(clip, FilterIdBlackWhite, 0, 5);
  Select({clip});
  const std::array<int, 4> before = ComposeClip(clip);
  ASSERT_TRUE(Near(before, ComposeReference(100, 30)));

  Drag(Page<CPropertyImageWnd>(1)->GetOpacitySlider(), {100, 70, 40});
  Drag(*Page<CPropertyAdjustmentLayerSettings>(FilterIdBlackWhite)->GetSlider(0), {30, 55, 80});
  const std::array<int, 4> after = ComposeClip(clip);
  EXPECT_TRUE(Near(after, ComposeReference(40, 80)));
  EXPECT_FALSE(Near(after, before));
  EXPECT_FALSE(Near(after, ComposeReference(40, 30))) << "the red weight shows";

  Undo()->Undo();
  Undo()->Undo();
  Pump();
  EXPECT_TRUE(Near(ComposeClip(clip), before));
}
