// CDevelopRedEye: removes red eyes inside circular eye regions (CRedEyeParams: centres relative
// to the position size, radii relative to its diagonal, darkening amounts 0..1), desaturating and
// darkening red pixels with a strength that fades toward the rim. With develop parameters the
// eyes are mapped through the develop geometry first. 24- and 64-bit images; in place with the
// base's in-place flag. Progress: (data, rows done, region height).
#pragma once

#include <memory>
#include <vector>

#include "ImageFilter.h"

class CDevelopGeometry;
class CDevelopParams;
struct DevelopStageContext;

class CDevelopRedEye : public CImageFilter {
 public:
  CDevelopRedEye();
  ~CDevelopRedEye() override;
  // region: the part of the working image the source covers (pixels, y down); positionSize: the
  // size eye positions refer to; workingSize (0, 0): the geometry's final size.
  void SetContext(const RECT& region, SIZE positionSize, SIZE workingSize, const DevelopStageContext* context,
                  const CDevelopParams* developParams);
  CDIBHandle& Run(CDIBHandle& out, const CDIBHandle& source, CFilterParams* params) override;

  const std::vector<RECT>& GetEyeRectangles() const { return m_eyes; }

 private:
  bool Process(const CDIBHandle& output, const CDIBHandle& source);

  const CDevelopParams* m_developParams = nullptr;
  RECT m_region{0, 0, 0, 0};
  SIZE m_positionSize{0, 0};
  SIZE m_workingSize{0, 0};
  std::unique_ptr<CDevelopGeometry> m_geometry;
  std::vector<RECT> m_eyes;
  std::vector<double> m_hueWeights, m_saturationRamp, m_lightnessWeights;
  int32_t m_n = 255;
  int32_t m_builtN = 255;
  const DevelopStageContext* m_context = nullptr;
  const CRedEyeParams* m_params = nullptr;
  int32_t m_hasDevelopParams = 0;
};
