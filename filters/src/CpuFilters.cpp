/*
 * Ties numeric filter type ids to functions that construct the matching filter. A constant at
 * namespace scope makes the registrations during static initialisation, and RegisterCpuFilters can
 * also be called directly. No filter object is built here; that happens only when a registered
 * function is called.
 */
#include "CpuFilters.h"

#include "AddNoise.h"
#include "AntialiasAroundCircle.h"
#include "Bulge.h"
#include "ChannelMixer.h"
#include "Colorize.h"
#include "Convolve.h"
#include "Crosshatch.h"
#include "DistortionCorrection.h"
#include "Emboss.h"
#include "FreeAngleRotate.h"
#include "FilterTypes.h"
#include "GaussianBlur.h"
#include "HSL.h"
#include "HybridNoiseRemoval.h"
#include "Median.h"
#include "OilPaint.h"
#include "PyramidNoiseRemoval.h"
#include "RadialWaves.h"
#include "PerspectiveCorrection.h"
#include "Posterize.h"
#include "RGB.h"
#include "Resample.h"
#include "Ripple.h"
#include "Saturation.h"
#include "ScatteredTiles.h"
#include "Shear.h"
#include "Sobel.h"
#include "Solarize.h"
#include "SplitTone.h"
#include "Swirl.h"
#include "Threshold.h"
#include "UnsharpMask.h"
#include "Weave.h"

namespace {

// Gives every filter class a plain function of one and the same signature, which a constructor
// cannot offer since its address cannot be taken. F must derive from CImageFilter and have a
// default constructor. The object comes from new, so whoever calls the function takes ownership.
template <class F>
CImageFilter* Create() {
  return new F();
}

struct CRegistrar {
  CRegistrar() { RegisterCpuFilters(); }
};
// Nothing reads this object; it exists for its constructor. The order of initialisation between
// source files is unspecified, so RegisterFilterType must already work when called from here.
const CRegistrar g_registrar;

}  // namespace

// The ids are explicit and have gaps (3, 5 and 8, for instance), so a new filter must take its own
// number and not shift the others. Its header must be included above, because Create needs the
// complete class.
void RegisterCpuFilters() {
  RegisterFilterType(1, &Create<CHSL>);
  RegisterFilterType(2, &Create<CSobel>);
  RegisterFilterType(4, &Create<CConvolve>);
  RegisterFilterType(6, &Create<CRipple>);
  RegisterFilterType(7, &Create<CResample>);
  RegisterFilterType(9, &Create<CHybridNoiseRemoval>);
  RegisterFilterType(10, &Create<CGaussianBlur>);
  RegisterFilterType(11, &Create<CSolarize>);
  RegisterFilterType(12, &Create<CCrosshatch>);
  RegisterFilterType(13, &Create<CEmboss>);
  RegisterFilterType(14, &Create<CThreshold>);
  RegisterFilterType(17, &Create<COilPaint>);
  RegisterFilterType(18, &Create<CColorize>);
  RegisterFilterType(19, &Create<CSwirl>);
  RegisterFilterType(20, &Create<CBulge>);
  RegisterFilterType(21, &Create<CFreeAngleRotate>);
  RegisterFilterType(22, &Create<CDistortionCorrection>);
  RegisterFilterType(23, &Create<CRadialWaves>);
  RegisterFilterType(24, &Create<CShear>);
  RegisterFilterType(26, &Create<CChannelMixer>);
  RegisterFilterType(29, &Create<CSaturation>);
  RegisterFilterType(30, &Create<CAddNoise>);
  RegisterFilterType(31, &Create<CMedian>);
  RegisterFilterType(32, &Create<CAntialiasAroundCircle>);
  RegisterFilterType(33, &Create<CPosterize>);
  RegisterFilterType(34, &Create<CScatteredTiles>);
  RegisterFilterType(35, &Create<CWeave>);
  RegisterFilterType(36, &Create<CPerspectiveCorrection>);
  RegisterFilterType(37, &Create<CPyramidNoiseRemoval>);
  RegisterFilterType(39, &Create<CRGB>);
  RegisterFilterType(40, &Create<CUnsharpMask>);
  RegisterFilterType(43, &Create<CSplitTone>);
}
