// CLocalContrastEnhancement (filter type 0, name 8134): gains by each pixel's local black level
// and local white level. The object keeps the two 8-bit level maps (IP_LocalMinMax) under the
// keys they were made with (radii, level source mode, filter type) and an optional 8-byte token
// of the image, so that a caller re-runs the cheap apply stage with new gains; it builds the
// 256 x 256 gain table of a white-level gain curve, and can count joint histograms of levels and
// pixels. Run (through Apply, never in bands) applies a LocalContrastParams to a region of 8- and
// 16-bit grey, 24-, 32- and 64-bit images.
//
// Gain vectors hold 256 values: an empty one throws std::out_of_range, a shorter one gives an
// empty result. Intermediates below 0 are taken as 0; the 16-bit grey output histogram counts
// the values from 65408 up in its last bin.
#pragma once

#include <cstdint>
#include <vector>

#include "ImageFilter.h"

class LocalContrastParams : public CFilterParams {
 public:
  ORVANE_FILTER_PARAMS_COMMON(LocalContrastParams)
  std::vector<double> WhiteGains = std::vector<double>(256, 1.0);
  std::vector<double> BlackGains = std::vector<double>(256, 1.0);
  int32_t WhiteRadius = 100;
  int32_t BlackRadius = 100;
  int32_t ColorMix = 100;  // percent
  int32_t LogCurve = 0;
  int32_t SineCurve = 0;
  int32_t UseGainTable = 0;
  int32_t LevelSourceMode = 1;
  int32_t OffsetFollowsWhiteGain = 0;
  int32_t FilterType = 2;
  int32_t Brighten = 0;  // percent, held to 0..100
  int32_t SCurve = 0;    // percent
  int32_t ShowClipping = 0;
  RECT Region = {0, 0, 0, 0};  // empty: the whole image
  int32_t Stretch = 0;
};

class CLocalContrastEnhancement : public CImageFilter {
 public:
  CLocalContrastEnhancement();
  ~CLocalContrastEnhancement() override;

  void SetKeepCaches(int32_t keep) override;
  CDIBHandle& Run(CDIBHandle& out, const CDIBHandle& source, CFilterParams* params) override;
  bool PreservesAlpha(const CFilterParams*) override { return true; }
  int32_t GetFilterType() override { return 0; }
  int32_t GetNameStringID() override { return 8134; }

  void ClearCaches();
  void SetCollectInputHistograms(int32_t collect) { m_collectInput = collect; }
  void SetCollectOutputHistogram(int32_t collect) { m_collectOutput = collect; }

  int32_t ComputeLocalLevels(const CDIBHandle& source, int32_t whiteRadius, int32_t blackRadius,
                             int32_t levelSourceMode, int32_t filterType, int32_t stretch,
                             FilterProgressCallback progress, void* data, float progressStart, float progressEnd,
                             const uint64_t* token);
  int32_t PrepareLocalLevels(const CDIBHandle& source, int32_t whiteRadius, int32_t blackRadius,
                             int32_t levelSourceMode, int32_t filterType, int32_t stretch,
                             FilterProgressCallback progress, void* data, float progressStart, float progressEnd,
                             const uint64_t* token);
  int32_t BuildInputHistograms(const CDIBHandle& source);
  // A new float[65536], entry [white level x 256 + value]; the caller delete[]s it.
  static float* BuildLocalGainTable(const double* whiteGains, int32_t sixteenBit);

  int32_t ApplyLocalLevels(CDIBHandle& out, const CDIBHandle& source, const std::vector<double>& whiteGains,
                           const std::vector<double>& blackGains, int32_t colorMix, int32_t logCurve,
                           int32_t sineCurve, int32_t offsetFollowsWhiteGain, int32_t useGainTable, int32_t brighten,
                           int32_t sCurve, int32_t showClipping, const RECT& region, FilterProgressCallback progress,
                           void* data, float progressStart, float progressEnd);

  CDIBHandle GetBlackMap() const { return m_blackMap; }
  CDIBHandle GetWhiteMap() const { return m_whiteMap; }
  uint64_t GetToken() const { return m_token; }
  const uint32_t* GetBlackJointHistogram() const { return m_blackJoint; }
  const uint32_t* GetWhiteJointHistogram() const { return m_whiteJoint; }
  const int32_t* GetInputHistogram() const { return m_inputHistogram; }
  const int32_t* GetOutputHistogram() const { return m_outputHistogram; }

 private:
  CDIBHandle m_blackMap;
  CDIBHandle m_whiteMap;
  uint64_t m_token = 0;
  int32_t m_keyWhiteRadius = -9999;
  int32_t m_keyBlackRadius = -9999;
  int32_t m_keyMode = 1;
  int32_t m_keyFilterType = -1;
  int32_t m_keepCaches = 1;
  uint32_t* m_blackJoint = nullptr;
  uint32_t* m_whiteJoint = nullptr;
  int32_t m_inputHistogram[256] = {};
  int32_t m_outputHistogram[256] = {};
  int32_t m_collectInput = 0;
  int32_t m_collectOutput = 0;
};
