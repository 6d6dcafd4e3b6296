// Driving the properties pane as a person does, and composing a clip as the canvas's layer
// renderer does; shared by the pane's own tests and the editor's end-to-end test.
#pragma once

#include <array>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

#include "DibFactory.h"
#include "Direct2DManager.h"
#include "FancySlider.h"
#include "FilterProperty.h"
#include "ImageProperty.h"
#include "LayerPropertyController.h"
#include "MXLayerRenderer.h"
#include "MXMultiLayerManager.h"
#include "PropertyAdjustmentLayerPanels.h"
#include "PropertyLayer.h"
#include "TElement.h"
#include "UserTestDriver.h"

// Where on the screen the slider's track shows value v (its vertical middle).
inline CPoint SliderTrackPoint(CFancySlider& slider, int v) {
  CBitmapSlider& track = slider.GetTrack();
  CRect r;
  track.GetClientRect(&r);
  int x = track.ValueToPixel(v);
  for (int i = 0; i < r.Width(); ++i)
    if (track.PixelToValue(i) == v) {
      x = i;
      break;
    }
  CPoint p(x, r.Height() / 2);
  track.ClientToScreen(&p);
  return p;
}

// Presses the track at the first value, moves through the others and releases at the last;
// `pump` dispatches what each input queued.
inline void DragSlider(CFancySlider& slider, const std::vector<int>& values, const std::function<void()>& pump,
                       const std::function<void()>& eachStep = {}) {
  CPoint p = SliderTrackPoint(slider, values.front());
  CUserTestDriver::MouseDown(p.x, p.y);
  pump();
  if (eachStep) eachStep();
  for (size_t i = 1; i < values.size(); ++i) {
    p = SliderTrackPoint(slider, values[i]);
    CUserTestDriver::MouseMove(p.x, p.y);
    pump();
    if (eachStep) eachStep();
  }
  CUserTestDriver::MouseUp(p.x, p.y);
  pump();
}

// A committed bar of the filter id over [begin, end), its row created at the bottom.
inline CFilterProperty* AddFilterBar(CTElement* clip, int filterId, const CTimeStamp& begin, const CTimeStamp& end) {
  CLayerPropertyController* controller = clip->GetLayerController();
  CRefHandle<CFilterProperty> bar = CreateFilterProperty(filterId - FilterIndexBase);
  CRefHandle<CPropertyLayer> layer = controller->FindLayer(filterId);
  if (layer.IsNull()) layer = controller->CreateLayer(filterId, true);
  bar->SetLayer(layer.Get());
  bar->AssignId();
  bar->SetTimeRange(begin, end);
  bar->UpdateDockFlags();
  layer->AddProperty(bar);
  return bar.Get();
}

// One picture composed by the layer renderer over the canvas settings' background, at 1 s.
// Needs the DIB factory and the Direct2D manager.
class CLayerComposer {
 public:
  using Pixel = std::array<int, 4>;  // B, G, R, A

  CLayerComposer(COLORREF colour, int width, int height) : m_size{width, height} {
    CComPtr<ID3D11Device1> device;
    CComPtr<IDXGIDevice> dxgi;
    CDirect2DManager::GetInstance()->CreateDirect2DDeviceContext(m_context, device, dxgi, false, false);
    CDIBFactory::GetInstance()->GetDIB(m_picture, width, height, 32);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        BYTE* p = m_picture->GetBits() + y * m_picture->GetStride() + x * 4;
        p[0] = GetBValue(colour), p[1] = GetGValue(colour), p[2] = GetRValue(colour), p[3] = 255;
      }
  }
  bool IsReady() const { return m_context != nullptr && !m_picture.IsNull(); }

  // The composed frame's centre.
  Pixel Compose(CImageProperty* property, const std::vector<CRefHandle<CPropertyLayer>>& layers) {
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
    CComPtr<ID2D1Bitmap1> frame = renderer.RenderFrame(m_context, m_size, POINT{0, 0}, 1.0f, m_size, CTimeStamp(1, 0, 30), 0);
    m_context->EndDraw();
    renderer.SetLayerStack(nullptr);
    CDIBHandle dib;
    if (frame) m_context->GetDIBFromD2DBitmap(dib, frame, false);
    if (dib.IsNull()) return {-1, -1, -1, -1};
    const BYTE* p = dib->GetBits() + (m_size.cy / 2) * dib->GetStride() + (m_size.cx / 2) * 4;
    return {p[0], p[1], p[2], p[3]};
  }
  Pixel ComposeClip(CTElement* clip) {
    std::vector<CRefHandle<CPropertyLayer>> layers;
    clip->GetLayerController()->GetLayers(layers);
    return Compose(clip->GetImageProperty(), layers);
  }
  // The picture over the whole canvas with this opacity and one black-and-white layer of this red.
  Pixel ComposeReference(int opacity, int red) {
    CImageProperty property;
    property.SetMatrix(CImageMatrix{1, 0, 0, 1, 0, 0}, 0, 0);
    property.SetOpacity(opacity);
    CRefHandle<CFilterProperty> bar = CreateFilterProperty(FilterIdBlackWhite - FilterIndexBase);
    bar->SetTimeRange(CTimeStamp(0, 0, 30), CTimeStamp(5, 0, 30));
    auto settings = std::make_shared<CAdjustmentLayerBlackAndWhiteSettings>();
    settings->m_nRed = red;
    bar->SetSettings(settings);
    CRefHandle<CPropertyLayer> layer(new CPropertyLayer(nullptr, FilterIdBlackWhite));
    layer->AddProperty(CRefHandle<CLayerProperty>(bar));
    return Compose(&property, {layer});
  }
  static bool Near(const Pixel& a, const Pixel& b, int tolerance = 2) {
    for (int i = 0; i < 4; ++i)
      if (std::abs(a[i] - b[i]) > tolerance) return false;
    return true;
  }

 private:
  SIZE m_size;
  std::shared_ptr<CDirect2DContextWrapper> m_context;
  CDIBHandle m_picture;
};
