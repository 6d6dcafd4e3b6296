/*
 * Keeps a fixed table describing filters by numeric code, and a registry, filled at run time, of
 * functions that create them. The two are independent, so a code can be listed without being
 * creatable. CImageFilter creates its band filters and its blur helper here, so their creators
 * have to be registered before it needs them.
 */
#include "FilterTypes.h"

#include <map>
#include <mutex>

#include "ImageFilter.h"

namespace {

// The codes are unique, but the last numbers are not (8152 belongs to both 10 and 49), so they
// cannot identify a filter.
const FilterTypeInfo kTypes[] = {
    {1, "CHSL", true, 8153},
    {2, "CSobel", true, 8167},
    {4, "CConvolve", true, 8142},
    {6, "CRipple", true, 8164},
    {7, "CResample", true, 8162},
    {9, "CHybridNoiseRemoval", true, 8154},
    {10, "CGaussianBlur", true, 8152},
    {11, "CSolarize", true, 8168},
    {12, "CCrosshatch", true, 8144},
    {13, "CEmboss", true, 8150},
    {14, "CThreshold", true, 8170},
    {17, "COilPaint", true, 8156},
    {18, "CColorize", true, 8141},
    {19, "CSwirl", true, 8169},
    {20, "CBulge", true, 8138},
    {21, "CFreeAngleRotate", true, 8151},
    {22, "CDistortionCorrection", true, 8149},
    {23, "CRadialWaves", true, 8161},
    {24, "CShear", true, 8166},
    {25, "CDemosaik", false, 8148},
    {26, "CChannelMixer", true, 8139},
    {29, "CSaturation", true, 8165},
    {30, "CAddNoise", true, 8135},
    {31, "CMedian", true, 8155},
    {32, "CAntialiasAroundCircle", true, 8136},
    {33, "CPosterize", true, 8158},
    {34, "CScatteredTiles", true, 8186},
    {35, "CWeave", true, 8193},
    {36, "CPerspectiveCorrection", true, 8157},
    {37, "CPyramidNoiseRemoval", true, 8159},
    {39, "CRGB", true, 8163},
    {40, "CUnsharpMask", true, 8134},
    {43, "CSplitTone", true, 8200},
    {49, "CVariableBlur", false, 8152},
    {51, "CPyramidNLMDenoise", false, 8159},
    {52, "CDevelopTuningPartIII", false, 8134},
    {55, "CCrop", false, 8206},
    {57, "CBorder", false, 8134},
    {60, "CGradientMap", false, 8236},
    {63, "CSkinTune", false, 8238},
    {64, "CDehaze", false, 8244},
    {67, "CPhotoEffect", false, 8240},
    {68, "CAddColor", false, 8226},
};

std::mutex& RegistryLock() {
  static std::mutex lock;
  return lock;
}

// Built on first use, so a registration made during static initialization of another source file
// finds it ready.
std::map<int32_t, FilterCreator>& Registry() {
  static std::map<int32_t, FilterCreator> creators;
  return creators;
}

}  // namespace

const FilterTypeInfo* GetFilterTypeInfo(int32_t code) {
  for (const FilterTypeInfo& t : kTypes)
    if (t.code == code) return &t;
  return nullptr;
}

const FilterTypeInfo* GetFilterTypeTable(int* count) {
  if (count) *count = int(sizeof(kTypes) / sizeof(kTypes[0]));
  return kTypes;
}

bool RegisterFilterType(int32_t code, FilterCreator creator) {
  // Zero is refused too; it is what CImageFilter::GetFilterType returns by default.
  if (code <= 0) return false;
  std::lock_guard<std::mutex> guard(RegistryLock());
  if (creator)
    Registry()[code] = creator;
  else
    Registry().erase(code);
  return true;
}

CImageFilter* CreateFilterByType(int32_t code) {
  // The creator is copied out and called after the lock is gone, so a creator may itself register
  // types without deadlocking. The caller owns the new object.
  FilterCreator creator = nullptr;
  {
    std::lock_guard<std::mutex> guard(RegistryLock());
    auto it = Registry().find(code);
    if (it != Registry().end()) creator = it->second;
  }
  return creator ? creator() : nullptr;
}
