// The adjustment-layer settings readers: the first byte picks one of the ten kinds, the rest is
// UTF-16 text read both as the typed form (LoadFromString) and as the element form (Load of the
// parsed root); each result is saved, cloned and compared.
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "AdjustmentLayerBlackAndWhiteSettings.h"
#include "AdjustmentLayerBlurSettings.h"
#include "AdjustmentLayerExposureSettings.h"
#include "AdjustmentLayerLCESettings.h"
#include "AdjustmentLayerPhotoEffectSettings.h"
#include "AdjustmentLayerRGBSettings.h"
#include "AdjustmentLayerSharpenSettings.h"
#include "AdjustmentLayerVibranceSettings.h"
#include "AdjustmentLayerVignetteSettings.h"
#include "AdjustmentLayerWhiteBalanceSettings.h"
#include "XMLElement.h"
#include "XMLParser.h"

namespace {

std::shared_ptr<CAdjustmentLayerSettings> MakeKind(int which) {
  switch (which % 10) {
    case 0: return std::make_shared<CAdjustmentLayerExposureSettings>();
    case 1: return std::make_shared<CAdjustmentLayerBlurSettings>();
    case 2: return std::make_shared<CAdjustmentLayerBlackAndWhiteSettings>();
    case 3: return std::make_shared<CAdjustmentLayerRGBSettings>();
    case 4: return std::make_shared<CAdjustmentLayerVignetteSettings>();
    case 5: return std::make_shared<CAdjustmentLayerSharpenSettings>();
    case 6: return std::make_shared<CAdjustmentLayerVibranceSettings>();
    case 7: return std::make_shared<CAdjustmentLayerLCESettings>();
    case 8: return std::make_shared<CAdjustmentLayerPhotoEffectSettings>();
    default: return std::make_shared<CAdjustmentLayerWhiteBalanceSettings>();
  }
}

void Exercise(const CAdjustmentLayerSettings& settings) {
  CXMLElement parent(u"Fuzz");
  settings.Save(&parent);
  std::shared_ptr<CAdjustmentLayerSettings> copy = settings.Clone();
  if (copy && !copy->IsEqual(settings)) __builtin_trap();  // a clone always equals its source
  AdjustmentImageInfo info{1.0f, 64, 48};
  AdjustmentEffectSetup setup;
  settings.GetEffectSetup(info, setup);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  std::vector<char16_t> text((size - 1) / 2 + 1, 0);
  std::memcpy(text.data(), data + 1, (size - 1) / 2 * 2);
  const CString string(reinterpret_cast<LPCWSTR>(text.data()));

  std::shared_ptr<CAdjustmentLayerSettings> typed = MakeKind(data[0]);
  typed->LoadFromString(string);
  Exercise(*typed);

  CXMLParser parser;
  if (parser.Parse(reinterpret_cast<LPCWSTR>(text.data())) && parser.GetRoot()) {
    std::shared_ptr<CAdjustmentLayerSettings> element = MakeKind(data[0]);
    element->Load(parser.GetRoot());
    Exercise(*element);
  }
  return 0;
}
