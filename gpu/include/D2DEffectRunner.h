// Runs one configured effect over a DIB on a private off-screen context and reads the result
// back; the context and the effect stay from one run to the next.
#pragma once

#include "Direct2DManager.h"

class CD2DEffectRunner {
 public:
  explicit CD2DEffectRunner(bool needs16bpc);
  ~CD2DEffectRunner();
  CD2DEffectRunner(const CD2DEffectRunner&) = delete;
  CD2DEffectRunner& operator=(const CD2DEffectRunner&) = delete;

  bool SetInputDIB(CDIBHandle dib);
  void GetEffect(CComPtr<ID2D1Effect>& out);
  // Holds `effect` (dropping the previous one) and clears the caller's reference.
  void SetEffect(CComPtr<ID2D1Effect>& effect);
  std::shared_ptr<CDirect2DContextWrapper> GetContext() const { return m_context; }
  void Run(CDIBHandle& out);

 private:
  CComPtr<IDXGIDevice> m_dxgiDevice;
  CComPtr<ID3D11Device1> m_device;
  std::shared_ptr<CDirect2DContextWrapper> m_context;
  CComPtr<ID2D1Bitmap1> m_input;
  D2D1_SIZE_U m_size{0, 0};
  int32_t m_highBitDepth = 0;
  CComPtr<ID2D1Effect> m_effect;
};

// Lets the image filters' GPU route run on this context machinery: puts the runner into the
// program's context at start-up.
class CAppContext;
void RegisterImageFilterD2DRunner(CAppContext& context);
