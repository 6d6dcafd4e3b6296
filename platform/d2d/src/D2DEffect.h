// Built-in effects: an effect object holds its inputs and properties; its kernel maps rectangles
// and computes pixels.
#pragma once

#include <cstring>
#include <memory>

#include "CustomEffect.h"
#include "D2DInternal.h"

namespace d2dsw {

class CSoftwareEffect;

struct EffectProperty {
  D2D1_PROPERTY_TYPE type;
  std::vector<uint8_t> value;
};

// A row of an effect's output as it is made: its y and its pixels.
using EffectRowSink = std::function<void(int, const float*)>;
// Renders a rectangle of an effect's input.
using EffectInputRows = std::function<void(const IRect&, FImage&)>;
// Row y of an input given as the luminance and alpha of its pixels (two floats a pixel), from the
// first column of the rectangle it was given over.
using EffectLumaAlphaRows = std::function<const float*(int)>;

class EffectKernel {
 public:
  virtual ~EffectKernel() = default;
  virtual UINT32 DefaultInputCount() const { return 1; }
  virtual bool VariableInputs() const { return false; }
  // Bounds of the output for the given input bounds.
  virtual IRect OutputBounds(const CSoftwareEffect& fx, const std::vector<IRect>& inputs) const = 0;
  // The part of input `index` needed to compute `out`.
  virtual IRect InputRect(const CSoftwareEffect& fx, UINT32 index, const IRect& out, const IRect& inputBounds) const = 0;
  // Computes `result` (already sized to `out`, zeroed) from inputs rendered over their InputRect.
  virtual void Render(const CSoftwareEffect& fx, const IRect& out, const std::vector<FImage>& inputs,
                      const std::vector<IRect>& inputBounds, FImage& result) const = 0;
  // How far beyond the output the kernel reads its inputs.
  virtual int Halo(const CSoftwareEffect&) const { return 0; }
  // True when the output is input 0 with its edge pixels repeated outwards without end.
  virtual bool ClampsEdges(const CSoftwareEffect&) const { return false; }
  // Computes the same pixels as Render, each row of `out` in a buffer of one row handed to `row`
  // (on the workers, rows in any order) and not kept; false for a kernel that cannot.
  virtual bool RenderRows(const CSoftwareEffect&, const IRect& /*out*/, const std::vector<FImage>& /*inputs*/,
                          const std::vector<IRect>& /*inputBounds*/, const EffectRowSink& /*row*/) const {
    return false;
  }
  // Computes the same pixels as Render from one input that is not rendered beforehand: `input`
  // has the extent it would have had, without pixels, and each band of output rows renders the
  // rows of it that band reads through `rows` (on the workers); `result` is sized here. False,
  // with `result` untouched, for a kernel that cannot.
  virtual bool RenderFromInputRows(const CSoftwareEffect&, const IRect& /*out*/, const FImage& /*input*/,
                                   const IRect& /*inputBounds*/, const EffectInputRows& /*rows*/, FImage& /*result*/) const {
    return false;
  }
  // RenderRows of one input read only for its luminance: the input over `inputRect` (what
  // InputRect asks of it) as its pixels' luminance (of the premultiplied colour) and alpha, and
  // each output row handed on as the same of its pixels, pixel x's pair at 4 x (the two floats
  // after it are left as they are). False for a kernel that cannot.
  virtual bool RenderLumaAlphaRows(const CSoftwareEffect&, const IRect& /*out*/, const IRect& /*inputRect*/,
                                   const IRect& /*inputBounds*/, const EffectLumaAlphaRows& /*rows*/,
                                   const EffectRowSink& /*row*/) const {
    return false;
  }
};

class CSoftwareEffect final : public OrvaneComObject<ID2D1Effect>, public GraphEffect {
 public:
  CSoftwareEffect(std::unique_ptr<EffectKernel> kernel, std::vector<EffectProperty> properties);

  UINT32 STDMETHODCALLTYPE GetPropertyCount() override { return static_cast<UINT32>(m_properties.size()); }
  HRESULT STDMETHODCALLTYPE SetValue(UINT32 index, D2D1_PROPERTY_TYPE type, const BYTE* data, UINT32 dataSize) override;
  HRESULT STDMETHODCALLTYPE GetValue(UINT32 index, D2D1_PROPERTY_TYPE type, BYTE* data, UINT32 dataSize) override;
  UINT32 STDMETHODCALLTYPE GetValueSize(UINT32 index) override;
  void STDMETHODCALLTYPE SetInput(UINT32 index, ID2D1Image* input, BOOL invalidate) override;
  HRESULT STDMETHODCALLTYPE SetInputCount(UINT32 inputCount) override;
  void STDMETHODCALLTYPE GetInput(UINT32 index, ID2D1Image** input) override;
  UINT32 STDMETHODCALLTYPE GetInputCount() override { return static_cast<UINT32>(m_inputs.size()); }
  void STDMETHODCALLTYPE GetOutput(ID2D1Image** outputImage) override;

  template <class T>
  T Get(UINT32 index) const {
    T value{};
    if (index < m_properties.size() && m_properties[index].value.size() == sizeof(T))
      memcpy(&value, m_properties[index].value.data(), sizeof(T));
    return value;
  }

  IRect Bounds() { return BoundsWith(InputPointers()); }
  bool ClampsEdges() const { return m_kernel->ClampsEdges(*this); }
  void Render(const IRect& rect, FImage& out) { RenderWith(InputPointers(), rect, out); }
  int Halo() { return HaloWith(InputPointers()); }
  IRect BoundsWith(const std::vector<ID2D1Image*>& inputs) override;
  void RenderWith(const std::vector<ID2D1Image*>& inputs, const IRect& rect, FImage& out) override;
  // RenderWith a row at a time (EffectKernel::RenderRows): false, with nothing handed on, for a
  // kernel that cannot.
  bool RenderRowsWith(const std::vector<ID2D1Image*>& inputs, const IRect& rect, const EffectRowSink& row);
  // The same of an effect's one input read only for its luminance and alpha
  // (EffectKernel::RenderLumaAlphaRows), the input given over `inputRect` (what PlanRectsWith
  // asks of it for `rect`).
  bool RenderLumaAlphaRowsWith(ID2D1Image* input, const IRect& inputRect, const EffectLumaAlphaRows& rows,
                               const IRect& rect, const EffectRowSink& row);
  int HaloWith(const std::vector<ID2D1Image*>& inputs) override;
  void PlanInputsWith(const std::vector<ID2D1Image*>& inputs, std::vector<ID2D1Image*>& out) override { out = inputs; }
  void PlanRectsWith(const std::vector<ID2D1Image*>& inputs, const IRect& rect, std::vector<IRect>& out) override;
  // An effect whose output is exactly its input (a scale by one with its centre at the origin,
  // nearest or linear: each output pixel is one input pixel at weight one): a drawing's plan hands
  // the input on instead of copying it. Not on the reference paths.
  bool PlanForwards() const override;
  std::vector<ID2D1Image*> Inputs() const { return InputPointers(); }
  // The class the effect was made as (CreateEffect).
  void SetClassId(REFCLSID clsid) { m_classId = clsid; }
  const GUID& ClassId() const { return m_classId; }

 private:
  // RenderWith for a kernel that converts the rows of a large 8-bit picture (its only input) as
  // it reads them (EffectKernel::RenderFromInputRows); false, with nothing made, otherwise.
  bool RenderFromBitmapRows(ID2D1Image* image, const IRect& rect, FImage& out);
  // Each input drawn over the part of it the kernel reads for `rect`, with the inputs' bounds.
  void RenderInputsWith(const std::vector<ID2D1Image*>& images, const IRect& rect, std::vector<IRect>& bounds,
                        std::vector<FImage>& inputs);
  bool QueryExtra(REFIID riid, void** ppv) override;
  std::vector<ID2D1Image*> InputPointers() const {
    std::vector<ID2D1Image*> inputs;
    for (auto& input : m_inputs) inputs.push_back(input);
    return inputs;
  }
  std::unique_ptr<EffectKernel> m_kernel;
  std::vector<EffectProperty> m_properties;
  std::vector<CComPtr<ID2D1Image>> m_inputs;
  GUID m_classId{};
};

HRESULT CreateBuiltinEffect(REFCLSID clsid, ID2D1Effect** effect);

}  // namespace d2dsw
