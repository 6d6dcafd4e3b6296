/*
 * Holds one denoise result with the input handle and parameter values it was made from, and gives
 * it back only while both still match. The derived classes choose through KeysOf which parameters
 * count, so a change to any other one still hits.
 */
#include "CachedDIBWithParams.h"

#include "DibFactory.h"
#include "PyramidNLMDenoise.h"

void CCachedDIBWithParams::Store(CDIBHandle image, const CPyramidNLMDenoiseParams* params, const CDIBHandle& input) {
  if (!params) return;
  m_image = image;
  m_input = input;
  m_keys = KeysOf(*params);
}

CDIBHandle CCachedDIBWithParams::GetIfMatches(const CPyramidNLMDenoiseParams* params, const CDIBHandle& input) {
  // The input is matched by identity, not by pixels, so an equal picture in another buffer misses.
  // Keys compare exactly, and a NaN key never matches.
  if (!params || m_image.IsNull() || input.IsNull() || m_input.Get() != input.Get() || m_keys != KeysOf(*params))
    return {};
  return HandOut(m_image);
}

void CCachedDIBWithParams::Clear() {
  m_image.Release();
  m_input.Release();
  m_keys.clear();
}

std::vector<double> CCachedDIBWithParamsDetailPreserve::KeysOf(const CPyramidNLMDenoiseParams& p) const {
  using namespace denoise;
  return {p.Strengths[kLumaStrength], p.Strengths[kColor], p.Strengths[kColorStrength], p.Strengths[kScale]};
}

std::vector<double> CCachedDIBWithParamsNoiseRemoved::KeysOf(const CPyramidNLMDenoiseParams& p) const {
  using namespace denoise;
  return {p.Strengths[kLumaStrength], p.Strengths[kLuma], p.Strengths[kColor], p.Strengths[kColorStrength],
          p.Strengths[kScale]};
}

CDIBHandle CCachedDIBWithParamsNoiseRemoved::HandOut(const CDIBHandle& image) const {
  CDIBHandle copy;
  // Without a factory the copy stays null, which the caller sees as a miss.
  if (auto factory = CDIBFactory::GetInstance()) factory->CopyDIB(copy, image);
  return copy;
}

std::vector<double> CCachedDIBWithParamsPreserveDetailMask::KeysOf(const CPyramidNLMDenoiseParams& p) const {
  return {p.Detail, p.Mix, p.Strengths[denoise::kScale]};
}
