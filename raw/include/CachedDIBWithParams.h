// CCachedDIBWithParams: one intermediate image of the pyramid denoise kept with what it was made
// from: the input image (by identity; the cache holds a reference, so the identity stays unique)
// and the parameter fields the image depends on, compared as exact doubles. It answers only for
// the same input and the same values; an empty image never matches.
//   CCachedDIBWithParamsDetailPreserve: lumaStrength, color, colorStrength, scale (the lighter
//     denoise of detail preservation, handed out shared);
//   CCachedDIBWithParamsNoiseRemoved: lumaStrength, luma, color, colorStrength, scale (the denoised
//     image, handed out as a private copy);
//   CCachedDIBWithParamsPreserveDetailMask: preserveDetail, preserveDetailThreshold, scale (the
//     blurred detail mask, shared).
#pragma once

#include <vector>

#include "FilterParams.h"

class CCachedDIBWithParams {
 public:
  CCachedDIBWithParams() = default;
  CCachedDIBWithParams(const CCachedDIBWithParams&) = delete;
  CCachedDIBWithParams& operator=(const CCachedDIBWithParams&) = delete;

  // Null parameters store nothing.
  virtual void Store(CDIBHandle image, const CPyramidNLMDenoiseParams* params, const CDIBHandle& input);
  virtual CDIBHandle GetIfMatches(const CPyramidNLMDenoiseParams* params, const CDIBHandle& input);
  virtual void Clear();

 protected:
  ~CCachedDIBWithParams() = default;
  virtual std::vector<double> KeysOf(const CPyramidNLMDenoiseParams& params) const = 0;
  virtual CDIBHandle HandOut(const CDIBHandle& image) const { return image; }

 private:
  CDIBHandle m_image;
  CDIBHandle m_input;
  std::vector<double> m_keys;
};

class CCachedDIBWithParamsDetailPreserve final : public CCachedDIBWithParams {
 protected:
  std::vector<double> KeysOf(const CPyramidNLMDenoiseParams& params) const override;
};

class CCachedDIBWithParamsNoiseRemoved final : public CCachedDIBWithParams {
 protected:
  std::vector<double> KeysOf(const CPyramidNLMDenoiseParams& params) const override;
  CDIBHandle HandOut(const CDIBHandle& image) const override;
};

class CCachedDIBWithParamsPreserveDetailMask final : public CCachedDIBWithParams {
 protected:
  std::vector<double> KeysOf(const CPyramidNLMDenoiseParams& params) const override;
};
