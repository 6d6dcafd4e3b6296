// Private to the Video for Windows stand-in: the counted file and stream objects and the
// compressor table the writer encodes with.
#pragma once

#include <atomic>
#include <string>

#include "Vfw.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

// Files and streams are counted; the last release deletes.
class CVfwObject {
 public:
  virtual ~CVfwObject() = default;
  ULONG AddRef() { return ++m_refs; }
  ULONG Release() {
    ULONG left = --m_refs;
    if (left == 0) delete this;
    return left;
  }

 private:
  std::atomic<ULONG> m_refs{1};
};

struct IAVIFile : CVfwObject {};

struct IAVIStream : CVfwObject {
  virtual HRESULT SetFormat(LONG pos, const void* format, LONG size) = 0;
  virtual HRESULT ReadFormat(LONG pos, void* format, LONG* size) = 0;
  virtual HRESULT Write(LONG start, LONG samples, const void* buffer, LONG bytes, DWORD flags, LONG* written,
                        LONG* bytesWritten) = 0;
  virtual HRESULT Info(AVISTREAMINFOW* info) = 0;
  // A stream read from a file (saving copies only those): its file and the stream's index there.
  virtual bool Source(std::string* path, int* index) {
    (void)path;
    (void)index;
    return false;
  }
};

// How the writer encodes for a handler: the codec (AV_CODEC_ID_NONE for a compressor installed
// as a function, which only answers queries) and whether it needs an even frame size.
struct VfwCodec {
  AVCodecID codec = AV_CODEC_ID_NONE;
  bool evenSize = false;
};
// The compressor of the handler code (case-insensitive), if one is installed.
bool VfwFindCodec(DWORD fccType, DWORD fccHandler, VfwCodec* codec);
std::string VfwNativePath(LPCWSTR path);
void VfwTrace(const char* fmt, ...);
