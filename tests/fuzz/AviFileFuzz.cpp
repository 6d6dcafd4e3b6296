// Feeds arbitrary bytes as a media file to the AVI reader: the first byte picks the file's
// extension (which names no format to the demuxer: the bytes decide) and the stream kind; every
// stream found is described (information, format, length), and with bit 4 set the streams are
// saved into a new file, as the recorder's merge reads them.
#include <stdlib.h>

#include <cstdint>
#include <vector>

#include "FuzzSupport.h"
#include "Utf.h"
#include "Vfw.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  AVIFileInit();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  static const char* const kNames[] = {"fuzz.avi", "fuzz.wav", "fuzz.mkv", "fuzz.mp4"};
  const std::u16string path = Utf8ToUtf16(FuzzWriteFile(kNames[data[0] % 4], data + 1, size - 1));
  const DWORD kind = (data[0] >> 2) % 3 == 0 ? streamtypeVIDEO : (data[0] >> 2) % 3 == 1 ? streamtypeAUDIO : 0;
  std::vector<PAVISTREAM> streams;
  for (LONG nth = 0; nth < 4; ++nth) {
    PAVISTREAM stream = nullptr;
    if (AVIStreamOpenFromFileW(&stream, path.c_str(), kind, nth, OF_READ, nullptr) != AVIERR_OK) break;
    AVISTREAMINFOW info{};
    AVIStreamInfoW(stream, &info, sizeof info);
    LONG formatSize = 0;
    AVIStreamReadFormat(stream, 0, nullptr, &formatSize);
    if (formatSize > 0 && formatSize < (1 << 20)) {
      std::vector<BYTE> format(static_cast<size_t>(formatSize));
      AVIStreamReadFormat(stream, 0, format.data(), &formatSize);
    }
    AVIStreamLength(stream);
    streams.push_back(stream);
  }
  if ((data[0] & 16) && !streams.empty()) {
    std::vector<AVICOMPRESSOPTIONS> options(streams.size());
    std::vector<LPAVICOMPRESSOPTIONS> pointers;
    for (AVICOMPRESSOPTIONS& o : options) pointers.push_back(&o);
    const std::u16string out = Utf8ToUtf16(FuzzScratchFolder() + "/saved.avi");
    AVISaveVW(out.c_str(), nullptr, nullptr, int(streams.size()), streams.data(), pointers.data());
  }
  for (PAVISTREAM stream : streams) AVIStreamRelease(stream);
  return 0;
}
