/*
 * Keeps an effect's property bytes and input images, and leaves the pixel work to its
 * EffectKernel. The image handed out by GetOutput stores no pixels: it asks the effect again at
 * each call, so later changes to properties or inputs show through it. To render, the effect asks
 * the kernel which part of an input it needs, renders those parts, then runs the kernel over them.
 * The methods ending in With take the image list from the caller instead of m_inputs.
 */
#include "D2DEffect.h"

#include "D2DBitmap.h"

namespace d2dsw {
namespace {

// Image view of an effect. It holds a reference to the effect, so it keeps working after the
// caller releases the effect. The effect keeps no pointer back, so the pair forms no reference
// cycle.
class CEffectOutput final : public OrvaneComObject<ID2D1Image>, public ImageSource {
 public:
  explicit CEffectOutput(CSoftwareEffect* effect) : m_effect(effect) {}
  void STDMETHODCALLTYPE GetFactory(ID2D1Factory** factory) override {
    if (!factory) return;
    *factory = GetResourceFactory();
    // A returned COM pointer carries a reference that the caller must release.
    if (*factory) (*factory)->AddRef();
  }
  IRect Bounds() override { return m_effect->Bounds(); }
  int Halo() override { return m_effect->Halo(); }
  void Render(const IRect& rect, FImage& out) override { m_effect->Render(rect, out); }
  void PlanInputs(std::vector<ID2D1Image*>& inputs) override { inputs = m_effect->Inputs(); }
  void PlanInputRects(const IRect& rect, std::vector<IRect>& rects) override {
    m_effect->PlanRectsWith(m_effect->Inputs(), rect, rects);
  }
  bool PlanForwards() override { return m_effect->PlanForwards(); }

 private:
  bool QueryExtra(REFIID riid, void** ppv) override {
    if (riid == __uuidof(ID2D1Resource)) {
      *ppv = static_cast<ID2D1Image*>(this);
      return true;
    }
    return false;
  }
  CComPtr<CSoftwareEffect> m_effect;
};

}  // namespace

CSoftwareEffect::CSoftwareEffect(std::unique_ptr<EffectKernel> kernel, std::vector<EffectProperty> properties)
    : m_kernel(std::move(kernel)), m_properties(std::move(properties)) {
  // This has to read m_kernel, because the kernel parameter has already been moved from.
  m_inputs.resize(m_kernel->DefaultInputCount());
}

bool CSoftwareEffect::QueryExtra(REFIID riid, void** ppv) {
  if (riid == __uuidof(ID2D1Properties)) {
    *ppv = static_cast<ID2D1Effect*>(this);
    return true;
  }
  return false;
}

// The size must match the stored value exactly, while D2D1_PROPERTY_TYPE_UNKNOWN skips the type
// check. All checks come before the copy, so a rejected call leaves the old value in place.
HRESULT CSoftwareEffect::SetValue(UINT32 index, D2D1_PROPERTY_TYPE type, const BYTE* data, UINT32 dataSize) {
  if (index >= m_properties.size()) return D2DERR_INVALID_PROPERTY;
  EffectProperty& p = m_properties[index];
  if (!data || dataSize != p.value.size()) return E_INVALIDARG;
  if (type != D2D1_PROPERTY_TYPE_UNKNOWN && type != p.type) return E_INVALIDARG;
  memcpy(p.value.data(), data, dataSize);
  return S_OK;
}

HRESULT CSoftwareEffect::GetValue(UINT32 index, D2D1_PROPERTY_TYPE type, BYTE* data, UINT32 dataSize) {
  if (index >= m_properties.size()) return D2DERR_INVALID_PROPERTY;
  EffectProperty& p = m_properties[index];
  // Unlike in SetValue, the buffer may be larger than the value; bytes past the value are left
  // untouched.
  if (!data || dataSize < p.value.size()) return E_INVALIDARG;
  if (type != D2D1_PROPERTY_TYPE_UNKNOWN && type != p.type) return E_INVALIDARG;
  memcpy(data, p.value.data(), p.value.size());
  return S_OK;
}

UINT32 CSoftwareEffect::GetValueSize(UINT32 index) {
  return index < m_properties.size() ? static_cast<UINT32>(m_properties[index].value.size()) : 0;
}

void CSoftwareEffect::SetInput(UINT32 index, ID2D1Image* input, BOOL) {
  // There is no result to report an error with, so an index out of range is ignored.
  if (index < m_inputs.size()) m_inputs[index] = input;
}

HRESULT CSoftwareEffect::SetInputCount(UINT32 inputCount) {
  // A kernel with a fixed number of inputs refuses the call even for its current count. At least
  // one input must remain, since kernels read in[0] directly.
  if (!m_kernel->VariableInputs() || inputCount < 1) return E_INVALIDARG;
  // Shrinking drops the images at the end; growing keeps the existing ones and adds empty slots.
  m_inputs.resize(inputCount);
  return S_OK;
}

void CSoftwareEffect::GetInput(UINT32 index, ID2D1Image** input) {
  if (!input) return;
  *input = nullptr;
  if (index < m_inputs.size()) m_inputs[index].CopyTo(input);
}

void CSoftwareEffect::GetOutput(ID2D1Image** outputImage) {
  if (outputImage) *outputImage = new CEffectOutput(this);
}

// True when the effect is a scale that changes nothing: factor 1, centre at the origin, and
// nearest or linear sampling.
bool CSoftwareEffect::PlanForwards() const {
  // The class test must come first, because the scale property indexes read below have that
  // meaning for this class alone.
  if (m_classId != CLSID_D2D1Scale || m_inputs.size() != 1 || UseReferencePaths()) return false;
  const D2D1_VECTOR_2F scale = Get<D2D1_VECTOR_2F>(D2D1_SCALE_PROP_SCALE);
  const D2D1_VECTOR_2F centre = Get<D2D1_VECTOR_2F>(D2D1_SCALE_PROP_CENTER_POINT);
  const UINT32 mode = Get<UINT32>(D2D1_SCALE_PROP_INTERPOLATION_MODE);
  return scale.x == 1.0f && scale.y == 1.0f && centre.x == 0.0f && centre.y == 0.0f &&
         (mode == D2D1_SCALE_INTERPOLATION_MODE_NEAREST_NEIGHBOR || mode == D2D1_SCALE_INTERPOLATION_MODE_LINEAR);
}

// Adds the kernel's own halo to the widest one among the images, with kFar as the upper limit.
// Image halos of 3 and 5 with a kernel halo of 2 give 7.
int CSoftwareEffect::HaloWith(const std::vector<ID2D1Image*>& images) {
  int inputs = 0;
  for (ID2D1Image* input : images) inputs = std::max(inputs, ImageHalo(input));
  return std::min(kFar, inputs + m_kernel->Halo(*this));
}

IRect CSoftwareEffect::BoundsWith(const std::vector<ID2D1Image*>& images) {
  std::vector<IRect> bounds;
  for (ID2D1Image* input : images) bounds.push_back(ImageBounds(input));
  return m_kernel->OutputBounds(*this, bounds);
}

// Puts the same InputRect question to the kernel as RenderInputsWith does, so planned and rendered
// rectangles agree for the same images.
void CSoftwareEffect::PlanRectsWith(const std::vector<ID2D1Image*>& images, const IRect& rect,
                                    std::vector<IRect>& out) {
  out.clear();
  for (size_t i = 0; i < images.size(); ++i)
    out.push_back(m_kernel->InputRect(*this, static_cast<UINT32>(i), rect, ImageBounds(images[i])));
}

// Fills bounds and inputs in image order, since the kernel addresses both by input index.
void CSoftwareEffect::RenderInputsWith(const std::vector<ID2D1Image*>& images, const IRect& rect,
                                       std::vector<IRect>& bounds, std::vector<FImage>& inputs) {
  bounds.clear();
  for (ID2D1Image* input : images) bounds.push_back(ImageBounds(input));
  inputs.clear();
  inputs.resize(images.size());
  for (size_t i = 0; i < images.size(); ++i) {
    IRect need = m_kernel->InputRect(*this, static_cast<UINT32>(i), rect, bounds[i]);
    RenderImage(images[i], need, inputs[i]);
  }
}

void CSoftwareEffect::RenderWith(const std::vector<ID2D1Image*>& images, const IRect& rect, FImage& out) {
  std::vector<IRect> bounds;
  std::vector<FImage> inputs;
  // This has to come before RenderInputsWith, which would convert the whole input part to floats
  // and lose the saving.
  if (images.size() == 1 && !rect.Empty() && RenderFromBitmapRows(images[0], rect, out)) return;
  RenderInputsWith(images, rect, bounds, inputs);
  // Kernels write every pixel of the output.
  out.Reset(rect, false);
  // The output has already been reset, so an empty request still leaves it with the requested
  // rectangle.
  if (rect.Empty()) return;
  m_kernel->Render(*this, rect, inputs, bounds, out);
}

// Returns false when the shortcut does not apply, and RenderWith then takes the normal path.
bool CSoftwareEffect::RenderFromBitmapRows(ID2D1Image* image, const IRect& rect, FImage& out) {
  // A large 8-bit picture: no drawing's plan holds its floats (each reader converts it), and the
  // kernel converts the rows each band reads instead of the whole part of it at once.
  auto* bitmap = dynamic_cast<CSoftwareBitmap*>(AsSource(image));
  if (!bitmap || BytesPerPixel(bitmap->Store().format) != 4) return false;
  const IRect bounds = ImageBounds(image);
  FImage extent;
  // The extent carries just the rectangle; the pixels come later through the callback.
  extent.rect = m_kernel->InputRect(*this, 0, rect, bounds);
  constexpr int64_t kLargePixels = int64_t(1) << 20;
  // The width is widened to 64 bits before multiplying, so a huge rectangle cannot overflow. 1024
  // x 1024 pixels just reaches the limit; 1024 x 1023 does not.
  if (static_cast<int64_t>(extent.rect.W()) * extent.rect.H() < kLargePixels) return false;
  return m_kernel->RenderFromInputRows(
      *this, rect, extent, bounds, [&](const IRect& rows, FImage& pixels) { bitmap->Render(rows, pixels); }, out);
}

// Passes the result to the row sink instead of filling an image. False means the rectangle was
// empty or the kernel returned false.
bool CSoftwareEffect::RenderRowsWith(const std::vector<ID2D1Image*>& images, const IRect& rect, const EffectRowSink& row) {
  if (rect.Empty()) return false;
  std::vector<IRect> bounds;
  std::vector<FImage> inputs;
  RenderInputsWith(images, rect, bounds, inputs);
  return m_kernel->RenderRows(*this, rect, inputs, bounds, row);
}

// The input image is used for its bounds alone; its pixels come from rows, which cover inputRect.
bool CSoftwareEffect::RenderLumaAlphaRowsWith(ID2D1Image* input, const IRect& inputRect, const EffectLumaAlphaRows& rows,
                                              const IRect& rect, const EffectRowSink& row) {
  if (rect.Empty() || m_inputs.size() != 1) return false;
  return m_kernel->RenderLumaAlphaRows(*this, rect, inputRect, ImageBounds(input), rows, row);
}

}  // namespace d2dsw
