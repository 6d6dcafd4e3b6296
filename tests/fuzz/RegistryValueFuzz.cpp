// Stores arbitrary bytes as registry values of every type the options read, then loads the
// option groups and reads the values back through the settings wrapper.
#include <stdlib.h>

#include <cstdint>

#include "AdvancedOptions.h"
#include "DualRegKey.h"
#include "FuzzSupport.h"
#include "GenericOptions.h"
#include "WatermarkOptions.h"

namespace {

const char16_t kFuzzKey[] = u"Software\\Qel Systems\\Orvane Montrix\\30";
const char16_t* const kFuzzNames[] = {u"OutputFolder",   u"HistoryOpenedFiles", u"AutoSaveFolder",
                                      u"AutoSaveFile",   u"WatermarkPath",      u"ThemeID",
                                      u"WatermarkOpacity", u"TimeLineZoomFactor"};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Set before the first input, so that the keys opened below land in the scratch folder.
  setenv("ORVANE_REGISTRY", (FuzzScratchFolder() + "/registry.sqlite").c_str(), 1);
  setenv("HOME", FuzzScratchFolder().c_str(), 1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  CDualRegKey key;
  key.Open(HKEY_CURRENT_USER, kFuzzKey);
  // The first byte picks both type and name: 22 gives 22 % 4 = 2, REG_DWORD, and 22 / 4 = 5,
  // ThemeID.
  DWORD type = data[0] % 4 == 0 ? REG_SZ : data[0] % 4 == 1 ? REG_BINARY : data[0] % 4 == 2 ? REG_DWORD : REG_EXPAND_SZ;
  const char16_t* name = kFuzzNames[(data[0] / 4) % (sizeof kFuzzNames / sizeof kFuzzNames[0])];
  // The length is not fitted to the type: a REG_DWORD may not have four bytes, and a string may
  // lack its terminator.
  key.SetValue(name, data + 1, static_cast<DWORD>(size - 1), type);
  DWORD got = 0;
  delete[] key.QueryString(name, &got);
  key.GetDWORD(name, 0);
  // Constructed only after the value is stored, under the same key.
  CGenericOptions generic(kFuzzKey);
  CAdvancedOptions advanced(kFuzzKey);
  CWatermarkOptions watermark(kFuzzKey);
  // The registry outlives this call, so the value is removed to keep it from the next input.
  RegDeleteValueW(key.GetWriteKey(), name);
  return 0;
}
