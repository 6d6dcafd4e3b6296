// orvane-lookgen <folder>: writes the lookup-table PNG of every photo-effect look into <folder>
// ("Look<resource id>.png") and the resource script "Looks.orc" that ships them as the program's
// "PNG" resources under those ids.
#include <cstdio>
#include <string>

#include "PhotoEffectLooks.h"
#include "Utf.h"
#include "atlimage.h"

namespace {

bool WriteLookImage(const PhotoEffectLookDescription& look, const std::string& path) {
  const int channels = look.storedWithAlpha ? 4 : 3;
  CImage image;
  // A top-down image, so that its rows run as the lookup table's rows do.
  if (!image.Create(kPhotoEffectLUTSize, -kPhotoEffectLUTSize, channels * 8,
                    look.storedWithAlpha ? CImage::createAlphaChannel : 0))
    return false;
  std::string rgb(static_cast<size_t>(kPhotoEffectLUTSize) * kPhotoEffectLUTSize * channels, '\0');
  FillPhotoEffectLUTImage(look, reinterpret_cast<uint8_t*>(rgb.data()), kPhotoEffectLUTSize * channels, channels);
  for (int y = 0; y < kPhotoEffectLUTSize; ++y) {
    BYTE* dst = static_cast<BYTE*>(image.GetPixelAddress(0, y));
    const char* src = rgb.data() + static_cast<size_t>(y) * kPhotoEffectLUTSize * channels;
    for (int x = 0; x < kPhotoEffectLUTSize; ++x) {
      // The image holds blue, green, red (and alpha).
      dst[x * channels + 0] = static_cast<BYTE>(src[x * channels + 2]);
      dst[x * channels + 1] = static_cast<BYTE>(src[x * channels + 1]);
      dst[x * channels + 2] = static_cast<BYTE>(src[x * channels + 0]);
      if (channels == 4) dst[x * channels + 3] = static_cast<BYTE>(src[x * channels + 3]);
    }
  }
  return SUCCEEDED(image.Save(Utf8ToUtf16(path).c_str()));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: orvane-lookgen <folder>\n");
    return 2;
  }
  const std::string folder = argv[1];
  int count = 0;
  const PhotoEffectLookDescription* looks = GetPhotoEffectLookDescriptions(&count);
  std::string script = "// Written by orvane-lookgen: the lookup tables of the photo-effect looks.\n";
  for (int i = 0; i < count; ++i) {
    const std::string file = "Look" + std::to_string(looks[i].lutResourceId) + ".png";
    if (!WriteLookImage(looks[i], folder + "/" + file)) {
      std::fprintf(stderr, "orvane-lookgen: cannot write %s/%s\n", folder.c_str(), file.c_str());
      return 1;
    }
    script += std::to_string(looks[i].lutResourceId) + " PNG \"" + file + "\"  // " + looks[i].name + "\n";
  }
  FILE* out = std::fopen((folder + "/Looks.orc").c_str(), "w");
  if (!out || std::fputs(script.c_str(), out) < 0 || std::fclose(out) != 0) {
    std::fprintf(stderr, "orvane-lookgen: cannot write %s/Looks.orc\n", folder.c_str());
    return 1;
  }
  return 0;
}
