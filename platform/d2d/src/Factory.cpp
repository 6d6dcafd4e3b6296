// Factories and devices, and the matrix helpers.
#include <cmath>

#include "CustomEffect.h"
#include "D2DDevices.h"
#include "D2DResources.h"

namespace d2dsw {

// Implemented in another source file and declared here for
// CSoftwareD2DDevice::CreateDeviceContext.
HRESULT CreateDeviceContextObject(ID2D1Device* device, bool supports16bpc, ID2D1DeviceContext** out);

namespace {

class CSoftwareFactory;

// The device carries what its contexts need: the 16-bit-per-channel flag, fixed when the device is
// made, and the effect registry of the factory that made it. The registry is a member of that
// factory, so its plain pointer is valid only as long as m_factory holds its reference.
class CSoftwareD2DDevice final : public CResource<ID2D1Device> {
 public:
  CSoftwareD2DDevice(bool supports16bpc, ID2D1Factory1* factory, CEffectRegistry* registry)
      : m_16bpc(supports16bpc), m_factory(factory), m_registry(registry) {}
  CEffectRegistry* Registry() const { return m_registry; }
  // The options are ignored, so every context is made the same way, from this device and its depth
  // flag.
  HRESULT STDMETHODCALLTYPE CreateDeviceContext(D2D1_DEVICE_CONTEXT_OPTIONS, ID2D1DeviceContext** context) override {
    if (!context) return E_POINTER;
    return CreateDeviceContextObject(this, m_16bpc, context);
  }

 private:
  // ID2D1Resource is a base of ID2D1Device, so the one pointer serves for both.
  bool QueryExtra(REFIID riid, void** ppv) override {
    if (riid == __uuidof(ID2D1Resource)) {
      *ppv = static_cast<ID2D1Device*>(this);
      return true;
    }
    return false;
  }
  bool m_16bpc;
  CComPtr<ID2D1Factory1> m_factory;  // keeps the registry alive
  CEffectRegistry* m_registry;
};

// Each factory owns its registry, so an effect registered with one factory is not registered with
// another. The Create methods share an order of checks: a null result pointer gives E_POINTER,
// then the result is cleared, then a null description gives E_INVALIDARG, so a caller never reads
// a stale pointer after a failure.
class CSoftwareFactory final : public OrvaneComObject<ID2D1Factory1> {
 public:
  HRESULT STDMETHODCALLTYPE CreateRectangleGeometry(const D2D1_RECT_F* r, ID2D1RectangleGeometry** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (!r) return E_INVALIDARG;
    return CreateRectangleGeometryObject(*r, out);
  }
  HRESULT STDMETHODCALLTYPE CreateRoundedRectangleGeometry(const D2D1_ROUNDED_RECT* r,
                                                           ID2D1RoundedRectangleGeometry** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (!r) return E_INVALIDARG;
    return CreateRoundedRectangleGeometryObject(*r, out);
  }
  HRESULT STDMETHODCALLTYPE CreateEllipseGeometry(const D2D1_ELLIPSE* e, ID2D1EllipseGeometry** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (!e) return E_INVALIDARG;
    return CreateEllipseGeometryObject(*e, out);
  }
  HRESULT STDMETHODCALLTYPE CreateStrokeStyle(const D2D1_STROKE_STYLE_PROPERTIES* p, const FLOAT* dashes, UINT32 count,
                                              ID2D1StrokeStyle** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (!p) return E_INVALIDARG;
    // The older structure has no transform type; NORMAL lets the stroke width follow the world
    // transform.
    D2D1_STROKE_STYLE_PROPERTIES1 full{p->startCap, p->endCap,     p->dashCap,   p->lineJoin,
                                       p->miterLimit, p->dashStyle, p->dashOffset, D2D1_STROKE_TRANSFORM_TYPE_NORMAL};
    // An ID2D1StrokeStyle** cannot be passed as an ID2D1StrokeStyle1**, hence the local pointer.
    // It stays null on failure, and so does the result.
    ID2D1StrokeStyle1* style = nullptr;
    HRESULT hr = CreateStrokeStyle1(&full, dashes, count, &style);
    *out = style;
    return hr;
  }
  // The dash check compares two conditions: a custom style with two lengths passes, a custom style
  // with a null array or a count of 0 fails, and a solid style given two lengths fails too.
  HRESULT STDMETHODCALLTYPE CreateStrokeStyle1(const D2D1_STROKE_STYLE_PROPERTIES1* p, const FLOAT* dashes,
                                               UINT32 count, ID2D1StrokeStyle1** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (!p) return E_INVALIDARG;
    // Custom dashes need their lengths; the other styles take none.
    if ((p->dashStyle == D2D1_DASH_STYLE_CUSTOM) != (dashes != nullptr && count > 0)) return E_INVALIDARG;
    *out = new CStrokeStyle(*p, dashes, count);
    return S_OK;
  }
  // Reports a fixed 96 DPI, at which one device-independent pixel is one pixel; either pointer may
  // be null.
  void STDMETHODCALLTYPE GetDesktopDpi(FLOAT* dpiX, FLOAT* dpiY) override {
    if (dpiX) *dpiX = 96.0f;
    if (dpiY) *dpiY = 96.0f;
  }
  HRESULT STDMETHODCALLTYPE CreateDevice(IDXGIDevice* dxgiDevice, ID2D1Device** device) override {
    if (!device) return E_POINTER;
    *device = nullptr;
    // Only this library's own DXGI device is accepted. The cast gives null for a null argument as
    // well, so both cases end in E_INVALIDARG.
    auto* d = dynamic_cast<CSoftwareDevice*>(dxgiDevice);
    if (!d) return E_INVALIDARG;
    *device = new CSoftwareD2DDevice(d->Supports16bpc(), this, &m_registry);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE RegisterEffectFromString(REFCLSID classId, PCWSTR xml, const D2D1_PROPERTY_BINDING* bindings,
                                                     UINT32 bindingsCount, PD2D1_EFFECT_FACTORY effectFactory) override {
    return m_registry.Register(classId, xml, bindings, bindingsCount, effectFactory);
  }
  CEffectRegistry& Registry() { return m_registry; }

 private:
  bool QueryExtra(REFIID riid, void** ppv) override {
    if (riid == __uuidof(ID2D1Factory)) {
      *ppv = static_cast<ID2D1Factory1*>(this);
      return true;
    }
    return false;
  }
  CEffectRegistry m_registry;
};

}  // namespace

// Gives null for a null device or one of another class. The pointer is borrowed: it lasts as long
// as the device, which keeps the factory alive.
CEffectRegistry* RegistryOfDevice(ID2D1Device* device) {
  auto* d = dynamic_cast<CSoftwareD2DDevice*>(device);
  return d ? d->Registry() : nullptr;
}

// The factory is made on the first call, once even if threads race, and is separate from those of
// D2D1CreateFactory, with its own registry. The caller gets a borrowed pointer without a reference
// added.
ID2D1Factory* GetResourceFactory() {
  static ID2D1Factory* factory = new CSoftwareFactory();  // lives to the end of the process
  return factory;
}

}  // namespace d2dsw

using namespace d2dsw;

UINT OrvaneD2DGetEffectRegistrationCount(ID2D1Factory1* factory, REFCLSID classId) {
  auto* f = dynamic_cast<CSoftwareFactory*>(factory);
  return f ? f->Registry().Count(classId) : 0;
}

// The threading type and the options are ignored. The local pointer owns the creation reference
// and QueryInterface adds the caller's, so a factory asked for an unsupported interface is freed
// on return.
HRESULT WINAPI D2D1CreateFactory(D2D1_FACTORY_TYPE, REFIID riid, const D2D1_FACTORY_OPTIONS*, void** ppIFactory) {
  if (!ppIFactory) return E_POINTER;
  *ppIFactory = nullptr;
  CComPtr<ID2D1Factory1> factory;
  factory.Attach(new CSoftwareFactory());
  return factory->QueryInterface(riid, ppIFactory);
}

// Points are row vectors: x' = x m11 + y m21 + dx. The translation keeps the centre in place: 90
// degrees about (10, 0) gives dx 10 and dy -10, so (10, 0) stays and (11, 0) goes to (10, 1),
// clockwise with y pointing down.
void WINAPI D2D1MakeRotateMatrix(FLOAT angle, D2D1_POINT_2F center, D2D1_MATRIX_3X2_F* matrix) {
  if (!matrix) return;
  double a = angle * 3.14159265358979323846 / 180.0;
  float c = static_cast<float>(std::cos(a)), s = static_cast<float>(std::sin(a));
  matrix->m11 = c;
  matrix->m12 = s;
  matrix->m21 = -s;
  matrix->m22 = c;
  matrix->dx = center.x - center.x * c + center.y * s;
  matrix->dy = center.y - center.x * s - center.y * c;
}

// Works out to x' = x + tx (y - center.y) and y' = y + ty (x - center.x). With angleX 45 and
// centre (0, 10), dx is -10: (0, 10) stays and (0, 20) moves to x 10.
void WINAPI D2D1MakeSkewMatrix(FLOAT angleX, FLOAT angleY, D2D1_POINT_2F center, D2D1_MATRIX_3X2_F* matrix) {
  if (!matrix) return;
  float tx = static_cast<float>(std::tan(angleX * 3.14159265358979323846 / 180.0));
  float ty = static_cast<float>(std::tan(angleY * 3.14159265358979323846 / 180.0));
  matrix->m11 = 1;
  matrix->m12 = ty;
  matrix->m21 = tx;
  matrix->m22 = 1;
  matrix->dx = -center.y * tx;
  matrix->dy = -center.x * ty;
}

BOOL WINAPI D2D1IsMatrixInvertible(const D2D1_MATRIX_3X2_F* m) {
  if (!m) return FALSE;
  // Products of two floats are exact in double, so very small scales do not underflow to a zero
  // determinant. The finite test is needed because NaN also compares unequal to 0.
  double det = static_cast<double>(m->m11) * m->m22 - static_cast<double>(m->m12) * m->m21;
  return det != 0.0 && std::isfinite(det) ? TRUE : FALSE;
}

// A null or singular matrix returns FALSE and is left untouched. The result is built in r because
// later elements still read the old ones, and the linear part must come first because the
// translation uses it. Scale 2 with dx 10 inverts to scale 0.5 with dx -5: 3 maps to 16, and 16
// back to 3.
BOOL WINAPI D2D1InvertMatrix(D2D1_MATRIX_3X2_F* m) {
  if (!D2D1IsMatrixInvertible(m)) return FALSE;
  double det = static_cast<double>(m->m11) * m->m22 - static_cast<double>(m->m12) * m->m21;
  D2D1_MATRIX_3X2_F r;
  r.m11 = static_cast<float>(m->m22 / det);
  r.m12 = static_cast<float>(-m->m12 / det);
  r.m21 = static_cast<float>(-m->m21 / det);
  r.m22 = static_cast<float>(m->m11 / det);
  r.dx = -(m->dx * r.m11 + m->dy * r.m21);
  r.dy = -(m->dx * r.m12 + m->dy * r.m22);
  *m = r;
  return TRUE;
}
