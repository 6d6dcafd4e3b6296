/*
 * Loads the settings of the level-map filters. Read takes a file path from the registry and hands
 * it to ReadFile, which reads that profile file entry by entry. Without the registry value or a
 * path, the result is the built-in defaults.
 */
#include "LocalLevelTuning.h"

#include <memory>

#include "DualRegKey.h"
#include "LCELightCurve.h"
#include "WinProfile.h"

namespace {

// A key of the file as a signed value; `current` when missing.
int32_t Value(LPCWSTR file, LPCWSTR section, LPCWSTR key, int32_t current) {
  return int32_t(GetPrivateProfileIntW(section, key, current, file));
}

}  // namespace

LocalLevelTuning LocalLevelTuning::ReadFile(LPCWSTR file) {
  LocalLevelTuning t;
  if (file == nullptr || *file == 0) return t;
  // An untouched second set, so that each entry falls back to its own default after `t` has
  // changed.
  const LocalLevelTuning d;
  t.IterDivFac = Value(file, u"LocalLevels", u"IterDivFac", d.IterDivFac);
  t.IterMinRad = Value(file, u"LocalLevels", u"IterMinRad", d.IterMinRad);
  // (r + 1) / 2 stays at 1 for ever; (r + 1) / 1 grows; a smallest radius of 0 repeats 0.
  if (t.IterDivFac < 2 || t.IterMinRad < 1 || (t.IterDivFac == 2 && t.IterMinRad < 2)) {
    // Both go back together, because the end of the radius schedule depends on the pair: divisor 2
    // with a smallest radius of 1 repeats for ever, divisor 3 with 1 stops.
    t.IterDivFac = d.IterDivFac;
    t.IterMinRad = d.IterMinRad;
  }
  t.MFac = Value(file, u"LocalLevels", u"MFac", d.MFac);
  if (t.MFac < 1) t.MFac = d.MFac;
  t.DFac = Value(file, u"LocalLevels", u"DFac", d.DFac);
  if (t.DFac < 1) t.DFac = d.DFac;
  // For entries that later serve as divisor, power base or centre weight, where zero or less falls
  // back to the default.
  auto positive = [&](LPCWSTR section, LPCWSTR key, int32_t fallback) {
    const int32_t v = Value(file, section, key, fallback);
    return v > 0 ? v : fallback;
  };
  t.Sigma = Value(file, u"Sigma", u"Sigma", d.Sigma);
  t.SigmaCenterWeight = positive(u"Sigma", u"10CenterWeight", d.SigmaCenterWeight);
  t.GiwoDivFac = positive(u"GIWO", u"DivFac", d.GiwoDivFac);
  t.GiwoExp = Value(file, u"GIWO", u"100000exp", d.GiwoExp);
  t.GiwoPow = Value(file, u"GIWO", u"100000pow", d.GiwoPow);
  t.GiwoCenterWeight = positive(u"GIWO", u"10CenterWeight", d.GiwoCenterWeight);
  t.SmcmE = positive(u"SMCM", u"100000e", d.SmcmE);
  t.SmcmT = positive(u"SMCM", u"T", d.SmcmT);
  t.SmcmCenterWeight = positive(u"SMCM", u"10CenterWeight", d.SmcmCenterWeight);
  t.Debug = Value(file, u"LocalLevels", u"Debug", d.Debug);
  // A missing entry gives -1 here, whatever the member's default is.
  t.BlackClippingType = Value(file, u"LocalLevels", u"BlackClippingType", -1);
  t.WhiteClippingType = Value(file, u"LocalLevels", u"WhiteClippingType", -1);
  return t;
}

LocalLevelTuning LocalLevelTuning::Read() {
  CDualRegKey key;
  if (key.OpenReadOnly(HKEY_CURRENT_USER, LCE_TUNING_KEY) != ERROR_SUCCESS) return LocalLevelTuning();
  std::unique_ptr<BYTE[]> value(key.QueryString(LCE_TUNING_VALUE));
  return value ? ReadFile(reinterpret_cast<LPCWSTR>(value.get())) : LocalLevelTuning();
}
