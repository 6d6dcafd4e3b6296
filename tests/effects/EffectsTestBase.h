// The filter tests' fixture with a private registry, and a developer tuning file that the
// developer setting names.
#pragma once

#include <fstream>
#include <string>

#include "DualRegKey.h"
#include "FilterTestBase.h"
#include "LCELightCurve.h"
#include "support/TestTempFolder.h"

class EffectsTest : public FilterTest {
 protected:
  // Writes `text` as the tuning file and names it in the developer setting.
  void UseTuningFile(const std::string& text) {
    const std::string path = m_registry.File("tuning.ini");
    std::ofstream(path, std::ios::binary) << text;
    const std::u16string wide(path.begin(), path.end());
    CDualRegKey key;
    key.Open(HKEY_CURRENT_USER, LCE_TUNING_KEY);
    ASSERT_EQ(key.SetString(LCE_TUNING_VALUE, wide.c_str()), ERROR_SUCCESS);
  }
  std::u16string TuningPath() const {
    const std::string path = m_registry.File("tuning.ini");
    return std::u16string(path.begin(), path.end());
  }
  // Every sample of an image set to one value per channel (8- or 16-bit samples by bit count).
  static void Fill(const CDIBHandle& h, const std::vector<int>& channel) {
    const int bits = h->GetBitCount(), n = int(channel.size());
    for (int y = 0; y < h->GetHeight(); ++y)
      for (int x = 0; x < h->GetWidth(); ++x)
        for (int c = 0; c < n; ++c) {
          const int v = channel[size_t(c)];
          if (bits == 16 || bits == 64) Pixel16(h, x, y)[c] = WORD(v);
          else Pixel(h, x, y)[c] = BYTE(v);
        }
  }

  CTestRegistryFolder m_registry{"orvane-effects-test"};
};
