/*
 * Draws a Direct2D effect offscreen and reads the result back into a DIB, in two ways.
 * CD2DEffectRunner keeps its context, input and effect between calls, so SetInputDIB and SetEffect
 * must have supplied both before Run gives any output. RunnerRunEffectOnDIB sets up a context for
 * each call and lets a callback build the effect; RegisterImageFilterD2DRunner publishes it in the
 * app context under AppD2DEffectRunner.
 */
#include "D2DEffectRunner.h"

#include "Dib.h"
#include "ImageFilter.h"

CD2DEffectRunner::CD2DEffectRunner(bool needs16bpc) {
  CDirect2DManagerRef manager = CDirect2DManager::GetInstance();
  if (!manager) return;
  manager->CreateDirect2DDeviceContext(m_context, m_device, m_dxgiDevice, false, false);
  if (m_context && needs16bpc) {
    CComPtr<ID2D1DeviceContext> dc;
    dc.Attach(m_context->GetDeviceContext());
    if (dc && !dc->IsBufferPrecisionSupported(D2D1_BUFFER_PRECISION_16BPC_UNORM)) {
      // The local reference is dropped first, so that it does not keep the rejected context alive
      // while m_context is being replaced.
      dc.Release();
      manager->CreateDirect2DDeviceContext(m_context, m_device, m_dxgiDevice, true, false);
    }
  }
}

CD2DEffectRunner::~CD2DEffectRunner() {
  m_effect.Release();
  m_input.Release();
  m_context.reset();
  m_device.Release();
  m_dxgiDevice.Release();
}

bool CD2DEffectRunner::SetInputDIB(CDIBHandle dib) {
  if (!m_context) return false;
  m_context->GetD2DBitmapFromDIB(m_input, dib, false, false, true);
  int format = dib.IsNull() ? 0 : dib->GetFormat();
  // Run picks its target format from this flag, so a 16-bit source is drawn into 16 bits per
  // channel and not cut down to 8.
  m_highBitDepth = (format == DIB_FORMAT_RGBA64 || format == DIB_FORMAT_GREY16) ? 1 : 0;
  m_size = dib.IsNull() ? D2D1_SIZE_U{0, 0}
                        : D2D1_SIZE_U{static_cast<UINT32>(dib->GetWidth()), static_cast<UINT32>(dib->GetHeight())};
  return m_input != nullptr;
}

void CD2DEffectRunner::GetEffect(CComPtr<ID2D1Effect>& out) { out = m_effect; }

void CD2DEffectRunner::SetEffect(CComPtr<ID2D1Effect>& effect) {
  m_effect = effect;
  // The caller's pointer is emptied, which leaves the runner as the holder of the reference;
  // GetEffect hands a copy back.
  effect.Release();
}

void CD2DEffectRunner::Run(CDIBHandle& out) {
  // Clearing out first means that each early return below leaves the caller with a null DIB and
  // not the previous result.
  out.Release();
  if (!m_input || !m_effect || !m_context) return;
  CComPtr<ID2D1Bitmap1> target;
  m_context->GetBlankD2DBitmap(target, m_size, m_highBitDepth ? DXGI_FORMAT_R16G16B16A16_UNORM : DXGI_FORMAT_B8G8R8A8_UNORM,
                               D2D1_BITMAP_OPTIONS_TARGET, false);
  if (!target) return;
  CComPtr<ID2D1DeviceContext> dc;
  dc.Attach(m_context->GetDeviceContext());
  m_context->BeginDraw();
  dc->SetTarget(target);
  dc->Clear(nullptr);
  m_effect->SetInput(0, m_input, TRUE);
  CComPtr<ID2D1Image> output;
  m_effect->GetOutput(&output);
  dc->DrawImage(output, nullptr, nullptr, D2D1_INTERPOLATION_MODE_LINEAR, D2D1_COMPOSITE_MODE_SOURCE_OVER);
  m_context->EndDraw();  // a failure is traced there; the read-back follows all the same
  dc->SetTarget(nullptr);
  m_context->GetDIBFromD2DBitmap(out, target, true);
}

namespace {

CDIBHandle& RunnerRunEffectOnDIB(CDIBHandle& out, const CDIBHandle& source, SIZE targetSize,
                                 const CImageFilter::EffectBuilder& build) {
  out.Release();
  if (source.IsNull() || !build || targetSize.cx <= 0 || targetSize.cy <= 0) return out;
  CDirect2DManagerRef manager = CDirect2DManager::GetInstance();
  if (!manager) return out;
  int format = source->GetFormat();
  std::shared_ptr<CDirect2DContextWrapper> wrapper;
  CComPtr<ID2D1DeviceContext> dc;
  bool wide = format == DIB_FORMAT_RGBA64 || format == DIB_FORMAT_GREY16;
  if (!CDirect2DManager::CreateOffscreenDeviceContext(wrapper, dc, wide)) return out;
  CComPtr<ID2D1Bitmap1> sourceBitmap, target;
  wrapper->GetD2DBitmapFromDIB(sourceBitmap, source, false, false, true);
  wrapper->GetBlankD2DBitmap(target, D2D1_SIZE_U{static_cast<UINT32>(targetSize.cx), static_cast<UINT32>(targetSize.cy)},
                             format == DIB_FORMAT_RGBA64 ? DXGI_FORMAT_R16G16B16A16_UNORM : DXGI_FORMAT_B8G8R8A8_UNORM,
                             D2D1_BITMAP_OPTIONS_TARGET, false);
  if (!sourceBitmap || !target) return out;
  wrapper->BeginDraw();
  dc->SetTarget(target);
  dc->Clear(nullptr);
  // The callback runs between BeginDraw and EndDraw, and may return null. Drawing is then skipped,
  // but EndDraw must still close the batch.
  CComPtr<ID2D1Effect> effect = build(wrapper, sourceBitmap);
  if (effect) {
    CComPtr<ID2D1Image> output;
    effect->GetOutput(&output);
    dc->DrawImage(output, nullptr, nullptr, D2D1_INTERPOLATION_MODE_LINEAR, D2D1_COMPOSITE_MODE_SOURCE_OVER);
  }
  HRESULT hr = wrapper->EndDraw();
  dc->SetTarget(nullptr);
  // Unlike Run, this path gives no DIB when EndDraw fails.
  if (!effect || FAILED(hr)) return out;
  wrapper->GetDIBFromD2DBitmap(out, target, true);
  return out;
}

}  // namespace

void RegisterImageFilterD2DRunner(CAppContext& context) {
  context.SetValue(AppD2DEffectRunner, CImageFilter::D2DEffectRunner(&RunnerRunEffectOnDIB));
}
